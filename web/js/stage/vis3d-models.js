// The fixture models of the 3D render, built in the fixture's own frame
// (local −y the rest direction, the mounting face at local y = 0, the body
// below it): a moving head's base, yoke and head on their pan and tilt
// pivots; a bar's slab with its fourteen cells; the two par families; the
// fogger with its nozzle LEDs; the hazer with its fan grille, bubble wheel
// and tanks. Bodies are drawn larger than life so a head across a big room
// still reads as a head. Geometries are shared by size.

import * as THREE from '../../vendor/three/three.module.js';
import { BAR_CELLS } from './vis3d-output.js';

/** Drawn this much larger than life, by kind. */
export const MODEL_SCALE = Object.freeze({ head: 1.6, par: 1.3, bar: 1.1, fogger: 1.2, hazer: 1.2 });

/** Moving heads by wheel size: base (w × h × d), head shape and size, lens radius, display colour. */
export const HEAD_SIZES = Object.freeze({
  small: Object.freeze({ base: [0.19, 0.085, 0.16], box: 0.11, lens: 0.029, display: '#3aa8ff' }),
  medium: Object.freeze({ base: [0.30, 0.12, 0.23], can: 0.095, lens: 0.058, display: '#3aa8ff' }),
  large: Object.freeze({ base: [0.38, 0.15, 0.29], can: 0.128, lens: 0.084, handles: true, display: '#ffb020' }),
});
const HOUSING = 0x1c1f24;
const SELF_LIGHT = 0x15171b;

const cache = new Map();
/** One geometry per shape and size, shared by every model that needs it. */
function shared(key, make) {
  if (!cache.has(key)) cache.set(key, make());
  return cache.get(key);
}
const box = (w, h, d) => shared(`box:${w}:${h}:${d}`, () => new THREE.BoxGeometry(w, h, d));
const cyl = (r, h, seg = 24) => shared(`cyl:${r}:${h}:${seg}`, () => new THREE.CylinderGeometry(r, r, h, seg));
const disc = (r) => shared(`disc:${r}`, () => new THREE.CircleGeometry(r, 28).rotateX(Math.PI / 2));

/** The housing: dark, satin, with a breath of self-light so it never vanishes against a drape. */
export function housingMaterial() {
  return new THREE.MeshStandardMaterial({ color: HOUSING, metalness: 0.35, roughness: 0.5, emissive: SELF_LIGHT });
}

function mesh(geometry, material, x = 0, y = 0, z = 0) {
  const m = new THREE.Mesh(geometry, material);
  m.position.set(x, y, z);
  m.castShadow = true;
  m.receiveShadow = true;
  return m;
}

/** A lens: glows in its colour; dark glass when off. */
function lensMaterial() {
  return new THREE.MeshStandardMaterial({ color: 0x0b0b0c, metalness: 0.1, roughness: 0.15, emissive: 0x000000 });
}

function displayMesh(doc, canvasFor, text, colour, w) {
  const tex = new THREE.CanvasTexture(canvasFor(doc, text, colour));
  tex.colorSpace = THREE.SRGBColorSpace;
  const m = new THREE.Mesh(new THREE.PlaneGeometry(w, w * 0.375), new THREE.MeshBasicMaterial({ map: tex }));
  return m;
}

/**
 * A moving head. The pan pivot turns about local y, the tilt pivot about
 * local x; the lens anchor sits on the head's face, looking down local −y.
 */
function headModel(size, display) {
  const s = MODEL_SCALE.head;
  const dims = HEAD_SIZES[size] ?? HEAD_SIZES.small;
  const [bw, bh, bd] = dims.base.map((v) => v * s);
  const housing = housingMaterial();
  const root = new THREE.Group();
  root.add(mesh(box(bw, bh, bd), housing, 0, -bh / 2, 0));
  const headR = (dims.can ?? dims.box / 2) * s;
  const headLen = (dims.can ? dims.can * 2.3 : dims.box * 1.35) * s;
  const armLen = headR * 1.25 + 0.03 * s;
  const pan = new THREE.Group();
  pan.position.y = -bh;
  root.add(pan);
  const armX = headR + 0.02 * s;
  const armT = 0.022 * s;
  pan.add(mesh(box(armX * 2 + armT, armT, armT * 2.2), housing, 0, -armT / 2, 0));
  for (const x of [-armX, armX]) pan.add(mesh(box(armT, armLen, armT * 2.2), housing, x, -armLen / 2, 0));
  const tilt = new THREE.Group();
  tilt.position.y = -armLen;
  pan.add(tilt);
  tilt.add(dims.can ? mesh(cyl(headR, headLen), housing) : mesh(box(headR * 2, headLen, headR * 2), housing));
  if (dims.handles) {
    for (const x of [-headR * 0.6, headR * 0.6]) tilt.add(mesh(box(0.02 * s, headLen * 0.5, 0.02 * s), housing, x, 0.02, headR + 0.02 * s));
  }
  const lensR = dims.lens * s;
  const lens = mesh(disc(lensR), lensMaterial(), 0, -headLen / 2 - 0.002, 0);
  lens.castShadow = false;
  tilt.add(lens);
  const anchor = new THREE.Object3D();
  anchor.position.y = -headLen / 2 - 0.004;
  tilt.add(anchor);
  if (display) {
    // On the base's front, above the head, facing downstage at rest.
    display.position.set(0, -bh * 0.5, -bd / 2 - 0.002);
    display.rotation.y = Math.PI;
    root.add(display);
  }
  return { root, pan, tilt, lens, anchor, lensRadius: lensR };
}

/** A bar: its slab along local x, 14 backlight cells and 14 beam lenses facing −y. */
function barModel() {
  const s = MODEL_SCALE.bar;
  const [len, h, d] = [1.0 * s, 0.07 * s, 0.1 * s];
  const root = new THREE.Group();
  root.add(mesh(box(len, h, d), housingMaterial(), 0, -h / 2, 0));
  const pitch = len / BAR_CELLS;
  const cellMat = new THREE.MeshBasicMaterial({ color: 0xffffff });
  const back = new THREE.InstancedMesh(box(pitch * 0.82, 0.004, d * 0.8), cellMat, BAR_CELLS);
  const lensMat = new THREE.MeshBasicMaterial({ color: 0xffffff });
  const lenses = new THREE.InstancedMesh(disc(pitch * 0.22), lensMat, BAR_CELLS);
  const m = new THREE.Matrix4();
  for (let k = 0; k < BAR_CELLS; k++) {
    const x = -len / 2 + pitch * (k + 0.5);
    back.setMatrixAt(k, m.makeTranslation(x, -h - 0.002, 0));
    lenses.setMatrixAt(k, m.makeTranslation(x, -h - 0.005, 0));
    back.setColorAt(k, new THREE.Color(0, 0, 0));
    lenses.setColorAt(k, new THREE.Color(0, 0, 0));
  }
  root.add(back, lenses);
  const anchor = new THREE.Object3D();
  anchor.position.y = -h - 0.01;
  root.add(anchor);
  return { root, cells: back, beams: lenses, anchor, lensRadius: 0 };
}

/** A par: the round 64-LED can, or the 12-lens box with cooling fins. */
function parModel(family, display, ledTexture) {
  const s = MODEL_SCALE.par;
  const root = new THREE.Group();
  const housing = housingMaterial();
  let face;
  let depth;
  if (family === 'slimpar64') {
    const r = (0.276 / 2) * s;
    depth = 0.066 * s;
    root.add(mesh(cyl(r, depth, 32), housing, 0, -depth / 2, 0));
    face = mesh(disc(r * 0.86), new THREE.MeshBasicMaterial({ map: ledTexture, color: 0x000000 }), 0, -depth - 0.002, 0);
  } else {
    const [w, h, d] = [0.212 * s, 0.062 * s, 0.22 * s];
    depth = h;
    root.add(mesh(box(w, h, d), housing, 0, -h / 2, 0));
    for (let k = -3; k <= 3; k++) root.add(mesh(box(w * 0.9, 0.012 * s, 0.004 * s), housing, 0, -0.006 * s, (k * d) / 8));
    face = mesh(box(w * 0.8, 0.003, d * 0.8), new THREE.MeshBasicMaterial({ color: 0x000000 }), 0, -h - 0.002, 0);
    if (display) {
      display.position.set(0, -h / 2, -d / 2 - 0.002);
      display.rotation.y = Math.PI;
      root.add(display);
    }
  }
  face.castShadow = false;
  root.add(face);
  const anchor = new THREE.Object3D();
  anchor.position.y = -depth - 0.01;
  root.add(anchor);
  return { root, face, anchor, lensRadius: 0.1 * s };
}

/** The fogger: a box with a nozzle ringed by 7 LEDs, the nozzle along −y. */
function foggerModel(display) {
  const s = MODEL_SCALE.fogger;
  const [w, h, d] = [0.4 * s, 0.21 * s, 0.362 * s];
  const root = new THREE.Group();
  root.add(mesh(box(w, h, d), housingMaterial(), 0, -h / 2, 0));
  const nozzleR = 0.035 * s;
  root.add(mesh(cyl(nozzleR, 0.05 * s), housingMaterial(), 0, -h - 0.025 * s, 0));
  const ledMat = new THREE.MeshBasicMaterial({ color: 0x000000 });
  const leds = new THREE.InstancedMesh(disc(0.009 * s), ledMat, 7);
  const m = new THREE.Matrix4();
  for (let k = 0; k < 7; k++) {
    const a = (k / 7) * Math.PI * 2;
    leds.setMatrixAt(k, m.makeTranslation(Math.cos(a) * nozzleR * 1.9, -h - 0.002, Math.sin(a) * nozzleR * 1.9));
  }
  root.add(leds);
  if (display) {
    display.position.set(0, -h / 2, -d / 2 - 0.002);
    display.rotation.y = Math.PI;
    root.add(display);
  }
  const anchor = new THREE.Object3D();
  anchor.position.y = -h - 0.06 * s;
  root.add(anchor);
  return { root, leds, anchor, lensRadius: nozzleR };
}

/** The hazer: a box with a fan grille, a bubble wheel of 20 wands and two fluid tanks. */
function hazerModel(display) {
  const s = MODEL_SCALE.hazer;
  const [w, h, d] = [0.31 * s, 0.394 * s, 0.312 * s];
  const root = new THREE.Group();
  const housing = housingMaterial();
  root.add(mesh(box(w, h, d), housing, 0, -h / 2, 0));
  const grille = mesh(cyl(w * 0.36, 0.01, 24), new THREE.MeshStandardMaterial({ color: 0x0a0a0a, roughness: 0.8 }),
    0, -h * 0.55, -d / 2 - 0.005);
  grille.rotation.x = Math.PI / 2;
  root.add(grille);
  const wheel = new THREE.Group();
  wheel.position.set(0, -h * 0.55, -d / 2 - 0.03);
  const wand = box(0.006 * s, w * 0.3, 0.006 * s);
  for (let k = 0; k < 20; k++) {
    const arm = mesh(wand, housing);
    arm.position.set(Math.cos((k / 20) * Math.PI * 2) * w * 0.22, Math.sin((k / 20) * Math.PI * 2) * w * 0.22, 0);
    arm.rotation.z = (k / 20) * Math.PI * 2;
    wheel.add(arm);
  }
  root.add(wheel);
  const tank = new THREE.MeshStandardMaterial({ color: 0x9ab6d0, transparent: true, opacity: 0.55, roughness: 0.2 });
  for (const x of [-w * 0.3, w * 0.3]) root.add(mesh(box(w * 0.22, h * 0.35, d * 0.3), tank, x, -h * 0.25, d / 2 + d * 0.15));
  if (display) {
    display.position.set(0, -h * 0.15, -d / 2 - 0.003);
    display.rotation.y = Math.PI;
    root.add(display);
  }
  const anchor = new THREE.Object3D();
  anchor.position.set(0, -h * 0.55, -d / 2 - 0.05);
  root.add(anchor);
  return { root, wheel, anchor, lensRadius: 0.05 };
}

/**
 * The model of one fixture.
 * @param {{kind:string, wheel?:string, family?:string, addrText:string}} desc
 * @param {Document} doc
 * @param {{display: Function, ledTexture: THREE.Texture}} paint
 */
export function buildModel(desc, doc, paint) {
  const shows = (colour) => displayMesh(doc, paint.display, desc.addrText, colour, 0.09);
  switch (desc.kind) {
    case 'head':
      return { kind: 'head', ...headModel(desc.wheel, shows((HEAD_SIZES[desc.wheel] ?? HEAD_SIZES.small).display)) };
    case 'bar':
      return { kind: 'bar', ...barModel() };
    case 'par':
      return { kind: 'par', ...parModel(desc.family, desc.family === 'par12x12l' ? shows('#ff3030') : null, paint.ledTexture) };
    case 'fogger':
      return { kind: 'fogger', ...foggerModel(shows('#ff3030')) };
    default:
      return { kind: 'hazer', ...hazerModel(shows('#ff3030')) };
  }
}

/** Frees what a model owns (shared geometries stay). */
export function disposeModel(model) {
  model.root.traverse((o) => {
    const mats = Array.isArray(o.material) ? o.material : o.material ? [o.material] : [];
    for (const m of mats) {
      if (m.map && m.map !== undefined && m.map.isCanvasTexture && !m.map.userData.shared) m.map.dispose();
      m.dispose();
    }
    if (o.isInstancedMesh) o.dispose();
  });
}
