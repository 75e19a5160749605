// The room of the 3D render, in the stage's own co-ordinates (the caller
// mirrors it into the GPU's): a satin deck with the metre grid taped on,
// black drapes with pleats and each wall's name, the box truss on its two
// legs with corner blocks and base plates, and the performer on the centre
// mark, pale and matte so a look can be judged by how it falls on a body.
// The truss's chords and braces are instanced: a long truss costs two draws.

import * as THREE from '../../vendor/three/three.module.js';
import { VIS_TRUSS_HALF } from '../rig/room.js';
import { roomWalls } from './vis3d-camera.js';
import { deckCanvas, labelCanvas, pleatCanvas } from './vis3d-textures.js';

/** The truss section, chord to chord, and its tubes. */
const SECTION = 0.29;
const CHORD_R = 0.024;
const BRACE_R = 0.009;
const CELL_M = 0.5;
const PLATE = 0.7;
const LABEL_OPACITY = 0.075;
const SELF_LIGHT = 0x15171b;

const Y = new THREE.Vector3(0, 1, 0);

/** A tube from a to b as an instance matrix of a unit cylinder (radius 1, height 1, centred). */
function tubeMatrix(a, b, radius, m = new THREE.Matrix4()) {
  const dir = new THREE.Vector3().subVectors(b, a);
  const len = dir.length();
  const q = new THREE.Quaternion().setFromUnitVectors(Y, dir.clone().normalize());
  const mid = new THREE.Vector3().addVectors(a, b).multiplyScalar(0.5);
  return m.compose(mid, q, new THREE.Vector3(radius, len, radius));
}

/**
 * The chords and braces of a box truss from p0 to p1 (horizontal or
 * vertical), as tube segments: four chords and zigzag bracing on every face.
 * @returns {{chords: [THREE.Vector3, THREE.Vector3][], braces: [THREE.Vector3, THREE.Vector3][]}}
 */
function boxTruss(p0, p1, across) {
  const axis = new THREE.Vector3().subVectors(p1, p0);
  const len = axis.length();
  axis.normalize();
  const u = across.clone().normalize();
  const v = new THREE.Vector3().crossVectors(axis, u).normalize();
  const h = SECTION / 2;
  const corners = [[-h, -h], [h, -h], [h, h], [-h, h]].map(([a, b]) => u.clone().multiplyScalar(a).addScaledVector(v, b));
  const chords = corners.map((c) => [p0.clone().add(c), p1.clone().add(c)]);
  const cells = Math.max(2, Math.round(len / CELL_M));
  const braces = [];
  for (let f = 0; f < 4; f++) {
    const c0 = corners[f];
    const c1 = corners[(f + 1) % 4];
    for (let k = 0; k < cells; k++) {
      const a = p0.clone().addScaledVector(axis, (len * k) / cells);
      const b = p0.clone().addScaledVector(axis, (len * (k + 1)) / cells);
      braces.push(k % 2 ? [a.clone().add(c0), b.clone().add(c1)] : [a.clone().add(c1), b.clone().add(c0)]);
    }
  }
  return { chords, braces };
}

/** Tubes as one instanced mesh. */
function tubes(list, radius, material) {
  const mesh = new THREE.InstancedMesh(new THREE.CylinderGeometry(1, 1, 1, 8, 1, true), material, list.length);
  const m = new THREE.Matrix4();
  list.forEach(([a, b], k) => mesh.setMatrixAt(k, tubeMatrix(a, b, radius, m)));
  mesh.castShadow = true;
  mesh.receiveShadow = true;
  return mesh;
}

/** The performer: 1.75 m, standing on the centre mark, facing the audience. */
function performer(depth) {
  const skin = new THREE.MeshStandardMaterial({ color: 0xd9d4cc, roughness: 0.92, metalness: 0 });
  const group = new THREE.Group();
  const part = (geometry, x, y, z) => {
    const mesh = new THREE.Mesh(geometry, skin);
    mesh.position.set(x, y, z);
    mesh.castShadow = true;
    mesh.receiveShadow = true;
    group.add(mesh);
    return mesh;
  };
  part(new THREE.CapsuleGeometry(0.07, 0.72, 4, 12), -0.1, 0.43, 0);
  part(new THREE.CapsuleGeometry(0.07, 0.72, 4, 12), 0.1, 0.43, 0);
  part(new THREE.CapsuleGeometry(0.17, 0.42, 4, 16), 0, 1.18, 0).scale.set(1, 1, 0.62);
  part(new THREE.CapsuleGeometry(0.05, 0.55, 4, 10), -0.25, 1.12, 0).rotation.z = -0.12;
  part(new THREE.CapsuleGeometry(0.05, 0.55, 4, 10), 0.25, 1.12, 0).rotation.z = 0.12;
  part(new THREE.SphereGeometry(0.105, 20, 14), 0, 1.64, 0);
  group.position.set(0, 0, depth / 2);
  return group;
}

/**
 * Builds the room into a fresh group (the old one is the caller's to dispose).
 * @param {object} geo the stage geometry
 * @param {Document} doc where the textures are painted
 * @returns {{group: THREE.Group, walls: {name: string, mesh: THREE.Object3D, wall: object}[]}}
 */
export function buildRoom(geo, doc) {
  const group = new THREE.Group();
  const { stageW: w, stageD: d, wallH: h } = geo;

  const deckTex = new THREE.CanvasTexture(deckCanvas(doc));
  deckTex.wrapS = THREE.RepeatWrapping;
  deckTex.wrapT = THREE.RepeatWrapping;
  deckTex.repeat.set(w, d);
  deckTex.offset.set((w / 2) % 1, 0);
  deckTex.colorSpace = THREE.SRGBColorSpace;
  deckTex.anisotropy = 4;
  const deck = new THREE.Mesh(
    new THREE.PlaneGeometry(w, d),
    new THREE.MeshStandardMaterial({ map: deckTex, roughness: 0.55, metalness: 0.05 }),
  );
  deck.rotation.x = -Math.PI / 2;
  deck.position.set(0, 0, d / 2);
  deck.receiveShadow = true;
  group.add(deck);

  const pleats = new THREE.CanvasTexture(pleatCanvas(doc));
  pleats.wrapS = THREE.RepeatWrapping;
  const drape = new THREE.MeshStandardMaterial({
    color: 0x0b0c0e, roughness: 0.95, metalness: 0, normalMap: pleats, side: THREE.DoubleSide,
  });
  const walls = [];
  for (const wall of roomWalls(geo)) {
    const mat = drape.clone();
    mat.normalMap = pleats.clone();
    mat.normalMap.repeat.set(wall.width / 0.6, 1);
    mat.normalMap.needsUpdate = true;
    const mesh = new THREE.Group();
    const cloth = new THREE.Mesh(new THREE.PlaneGeometry(wall.width, wall.height), mat);
    cloth.receiveShadow = true;
    mesh.add(cloth);
    // The name on the inside face, just in front of the drape.
    const letters = wall.name.length;
    const stripH = Math.min((wall.width * 0.82) / (letters * 0.62 + 0.3), h * 0.16, 0.95);
    const label = new THREE.Mesh(
      new THREE.PlaneGeometry(stripH * 6.4, stripH),
      new THREE.MeshBasicMaterial({
        map: new THREE.CanvasTexture(labelCanvas(doc, wall.name)), transparent: true, opacity: LABEL_OPACITY,
        depthWrite: false, side: THREE.DoubleSide,
      }),
    );
    label.position.set(0, 0.12 * h, 0.03);
    mesh.add(label);
    // Face the inside of the room, read from inside: across along up × out,
    // the plane's front (+z) along −out. (In the stage's co-ordinates that
    // basis is a mirror; under the mirrored root it comes out a rotation.)
    const out = new THREE.Vector3(wall.out.x, wall.out.y, wall.out.z);
    const reading = new THREE.Vector3().crossVectors(Y, out);
    mesh.matrixAutoUpdate = false;
    mesh.matrix.makeBasis(reading, Y, out.clone().negate()).setPosition(wall.c.x, wall.c.y, wall.c.z);
    group.add(mesh);
    walls.push({ name: wall.name, mesh, wall });
  }

  group.add(buildTruss(geo));
  group.add(performer(d));
  return { group, walls };
}

function buildTruss(geo) {
  const metal = new THREE.MeshStandardMaterial({ color: 0xb8bec6, metalness: 0.85, roughness: 0.35, emissive: SELF_LIGHT });
  const group = new THREE.Group();
  const y = geo.trussY;
  const z = geo.trussZ;
  const half = geo.trussLen / 2;
  const legX = half - VIS_TRUSS_HALF;
  const across = new THREE.Vector3(0, 0, 1);
  const bar = boxTruss(new THREE.Vector3(-half, y, z), new THREE.Vector3(half, y, z), new THREE.Vector3(0, 1, 0));
  const chords = [...bar.chords];
  const braces = [...bar.braces];
  for (const x of [-legX, legX]) {
    const leg = boxTruss(new THREE.Vector3(x, 0, z), new THREE.Vector3(x, y - SECTION / 2, z), across);
    chords.push(...leg.chords);
    braces.push(...leg.braces);
  }
  group.add(tubes(chords, CHORD_R, metal));
  group.add(tubes(braces, BRACE_R, metal));
  const block = new THREE.BoxGeometry(SECTION + 0.06, SECTION + 0.06, SECTION + 0.06);
  const plate = new THREE.BoxGeometry(PLATE, 0.012, PLATE);
  const dark = new THREE.MeshStandardMaterial({ color: 0x30353c, metalness: 0.7, roughness: 0.5, emissive: SELF_LIGHT });
  for (const x of [-legX, legX]) {
    const corner = new THREE.Mesh(block, metal);
    corner.position.set(x, y, z);
    corner.castShadow = true;
    group.add(corner);
    const base = new THREE.Mesh(plate, dark);
    base.position.set(x, 0.006, z);
    base.receiveShadow = true;
    group.add(base);
  }
  return group;
}

/** Frees a built room's GPU objects. */
export function disposeTree(root) {
  root.traverse((o) => {
    o.geometry?.dispose();
    const mats = Array.isArray(o.material) ? o.material : o.material ? [o.material] : [];
    for (const m of mats) {
      for (const key of ['map', 'normalMap', 'emissiveMap']) m[key]?.dispose();
      m.dispose();
    }
  });
}
