// The realistic render of the stage on the GPU (three.js), drawn under the
// flat drawing: fixture models swinging on the real pan and tilt, spotlights
// that light the room and throw their gobos, volumetric beams in haze, smoke
// the beams show through, bloom. Cosmetic only: it reads the controller and
// changes nothing in it. It uses the stage view's camera exactly, so every
// model sits under the flat drawing's hit box and label.
//
// The room is built in the stage's co-ordinates (x across, y up, z upstage:
// left-handed as the stage projects it) under one root mirrored along z; the
// camera sits outside that root in three.js's own right-handed space.

import * as THREE from '../../vendor/three/three.module.js';
import { EffectComposer } from '../../vendor/three/addons/postprocessing/EffectComposer.js';
import { RenderPass } from '../../vendor/three/addons/postprocessing/RenderPass.js';
import { UnrealBloomPass } from '../../vendor/three/addons/postprocessing/UnrealBloomPass.js';
import { OutputPass } from '../../vendor/three/addons/postprocessing/OutputPass.js';
import { profileOf } from '../rig/fixture.js';
import { beamCone } from './vis3d-beam.js';
import { beamGeometry, beamMaterial } from './vis3d-beam-material.js';
import { cameraBasis, cameraKey, cameraOf, projectionRows, wallShown } from './vis3d-camera.js';
import { FOG_LIGHT_RANGE, lightBudget } from './vis3d-lights.js';
import { buildModel, disposeModel } from './vis3d-models.js';
import {
  animatesByItself, barCells, barLight, headOutput, headSpot, litOf, parLeds, parLight, rgbOf, strobeGate,
} from './vis3d-output.js';
import { beamLanding, drawnPose } from './vis3d-pose.js';
import { Particles } from './vis3d-particles.js';
import { buildRoom, disposeTree } from './vis3d-room.js';
import { Smoke3D, bubbleRadius, puffAlpha } from './vis3d-smoke.js';
import { displayCanvas, displayText, goboCanvases, puffCanvas } from './vis3d-textures.js';
import { HAZE_MAX } from '../rig/fixture.js';

const MAX_PIXEL_RATIO = 1.5;
const TRUSS_SNAP_M = 0.02;
const CHORD_OFFSET = 0.145;
const WASH_TILT = Math.atan(0.35);
const PAN_HALF_RAD = (270 * Math.PI) / 180;
const TILT_HALF_RAD = (102.5 * Math.PI) / 180;
const FOG_DENSITY = 0.022;
const SPOT_NEAR = 0.04;
const SHADOW_PX = 512;
const BUBBLE_SPIN = 1.6;

const v3 = (p) => new THREE.Vector3(p.x, p.y, p.z);
const num = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);

/** A dim blue-grey dome falling to black at the deck, with two strips where house lights would be. */
function environmentScene() {
  const scene = new THREE.Scene();
  const dome = new THREE.SphereGeometry(50, 32, 16);
  const colours = [];
  const pos = dome.attributes.position;
  for (let k = 0; k < pos.count; k++) {
    const t = Math.max(0, pos.getY(k) / 50);
    colours.push(0.05 * t + 0.002, 0.06 * t + 0.002, 0.085 * t + 0.003);
  }
  dome.setAttribute('color', new THREE.Float32BufferAttribute(colours, 3));
  scene.add(new THREE.Mesh(dome, new THREE.MeshBasicMaterial({ vertexColors: true, side: THREE.BackSide })));
  for (const z of [-20, 20]) {
    const strip = new THREE.Mesh(new THREE.BoxGeometry(30, 0.6, 0.6), new THREE.MeshBasicMaterial({ color: 0x3a3f48 }));
    strip.position.set(0, 18, z);
    scene.add(strip);
  }
  return scene;
}

export class Vis3D {
  /**
   * The render inside the visualiser's panel, or null when the GPU context
   * cannot be had (the reason goes to the browser's console; the caller
   * tells the operator).
   * @param {object} c the controller, for the rig it draws
   * @param {import('./stage-area.js').StageArea} area the stage: its camera, and where it draws each fixture
   * @param {HTMLElement} panel the visualiser's panel
   * @param {HTMLElement} stage the element the flat drawing fills
   */
  static create(c, area, panel, stage) {
    try {
      return new Vis3D(c, area, panel, stage);
    } catch (err) {
      console.warn('3D render unavailable:', err);
      panel.querySelector?.('canvas.vis3d-canvas')?.remove();
      return null;
    }
  }

  constructor(c, area, panel, stage) {
    this.c = c;
    this.area = area;
    this.panel = panel;
    this.stage = stage;
    this.time = 0;
    this.lost = false;
    this.roomKey = '';
    this.fixtureKey = '';
    this.camKey = '';
    this.sizeKey = '';
    this.rebuildFixtures = true;
    this.forced = true;
    this.frameCount = 0;
    /** Frames drawn so far (the render draws only while something changes or moves). */
    this.draws = 0;
    this.last = [];
    this.models = [];
    this.smoke = new Smoke3D();

    this.scene = new THREE.Scene();
    this.scene.background = new THREE.Color(0x040507);
    this.scene.fog = new THREE.FogExp2(0x0a0d12, 0);
    this.root = new THREE.Group();
    this.root.scale.z = -1;
    this.scene.add(this.root);
    this.fixtureGroup = new THREE.Group();
    this.root.add(this.fixtureGroup);
    this._lights();
    this.camera = new THREE.PerspectiveCamera();
    this.camera.matrixAutoUpdate = false;
    this.beamGeo = beamGeometry();

    this._makeSurface(panel.ownerDocument);
    panel.dataset.vis3d = 'on';
  }

  _lights() {
    const hemi = new THREE.HemisphereLight(0x33415a, 0x08090b, 0.9);
    this.scene.add(hemi);
    // From front of house (the audience side, −z in the room) and, fainter, from upstage.
    const front = new THREE.DirectionalLight(0xc8d4ff, 0.35);
    front.position.set(0, 6, 10);
    const back = new THREE.DirectionalLight(0xdfe4ee, 0.12);
    back.position.set(0, 5, -14);
    this.scene.add(front, back);
  }

  /** Canvas, renderer, environment and post-processing in this document (a GPU context belongs to it). */
  _makeSurface(doc) {
    this.doc = doc;
    const canvas = doc.createElement('canvas');
    canvas.className = 'vis3d-canvas';
    canvas.setAttribute('aria-hidden', 'true');
    this.panel.insertBefore(canvas, this.panel.firstChild);
    const renderer = new THREE.WebGLRenderer({ canvas, antialias: false, preserveDrawingBuffer: true, powerPreference: 'high-performance' });
    renderer.toneMapping = THREE.NeutralToneMapping;
    renderer.toneMappingExposure = 1;
    renderer.outputColorSpace = THREE.SRGBColorSpace;
    renderer.shadowMap.enabled = true;
    renderer.shadowMap.type = THREE.PCFSoftShadowMap;
    this.canvas = canvas;
    this.renderer = renderer;
    // Only the surface in use counts: one given up on a move loses its context on purpose.
    canvas.addEventListener('webglcontextlost', (ev) => {
      ev.preventDefault();
      if (canvas === this.canvas) this.lost = true;
    });
    canvas.addEventListener('webglcontextrestored', () => {
      if (canvas !== this.canvas) return;
      this.lost = false;
      this.roomKey = '';
      this.rebuildFixtures = true;
      this.forced = true;
    });

    const pmrem = new THREE.PMREMGenerator(renderer);
    this.envTarget = pmrem.fromScene(environmentScene(), 0.04);
    pmrem.dispose();
    this.scene.environment = this.envTarget.texture;

    this.gobos = goboCanvases(doc).map((cv) => {
      const tex = new THREE.CanvasTexture(cv);
      tex.userData.shared = true;
      return tex;
    });
    this.puffSprite = new THREE.CanvasTexture(puffCanvas(doc));
    if (!this.particles) {
      this.particles = new Particles(this.puffSprite);
      this.root.add(this.particles.puffs, this.particles.bubbles);
    } else {
      this.particles.puffs.material.uniforms.uSprite.value = this.puffSprite;
    }

    const target = new THREE.WebGLRenderTarget(2, 2, { type: THREE.HalfFloatType, samples: 4 });
    this.composer = new EffectComposer(renderer, target);
    this.composer.addPass(new RenderPass(this.scene, this.camera));
    this.bloom = new UnrealBloomPass(new THREE.Vector2(2, 2), 0.4, 0.4, 0.9);
    this.composer.addPass(this.bloom);
    this.composer.addPass(new OutputPass());
    this.sizeKey = '';
  }

  _dropSurface() {
    this.composer.dispose?.();
    this.envTarget.dispose();
    for (const t of this.gobos) t.dispose();
    this.puffSprite.dispose();
    this.renderer.dispose();
    this.renderer.forceContextLoss();
    this.canvas.remove();
    this.canvas = null;
    this.doc = null;
  }

  /**
   * Gives up the drawing surface before the panel moves to another window:
   * a GPU context belongs to the document that made it. The next frame makes
   * a new one wherever the panel is then.
   */
  releaseSurface() {
    if (this.canvas) this._dropSurface();
  }

  /** The rig changed: rebuild the fixtures at the next frame. */
  invalidate() {
    this.rebuildFixtures = true;
    this.forced = true;
  }

  /** Draw at the next frame. */
  touch() {
    this.forced = true;
  }

  /** The camera: the stage's own when it has one, else the front-of-house view of its room. */
  _camera(geo) {
    const cam = this.area.cam;
    return cam && cam.pos && cam.fwd ? cam : cameraOf(geo);
  }

  /**
   * One display frame.
   * @param {number} dt seconds since the last
   * @param {boolean} dirty whether the flat drawing was redrawn
   * @returns {boolean} whether a frame was drawn
   */
  frame(dt, dirty = false) {
    if (this.lost) return false;
    const doc = this.panel.ownerDocument;
    if (doc !== this.doc) {
      // Moved to the pop-out (or back): a new surface there; the scene carries over.
      if (this.canvas) this._dropSurface();
      this._makeSurface(doc);
      this.rebuildFixtures = true;
      this.forced = true;
    }
    const step = Math.max(0, Math.min(0.1, num(dt)));
    this.time += step;
    this.frameCount++;

    const w = this.stage.clientWidth;
    const h = this.stage.clientHeight;
    if (!(w > 0 && h > 0)) return false;
    const win = doc.defaultView;
    const ratio = Math.min(MAX_PIXEL_RATIO, win?.devicePixelRatio || 1);
    const box = this.stage.getBoundingClientRect();
    const home = this.panel.getBoundingClientRect();
    const left = Math.round(box.left - home.left - this.panel.clientLeft);
    const top = Math.round(box.top - home.top - this.panel.clientTop);
    const sizeKey = `${w}x${h}@${ratio}:${left},${top}`;
    if (sizeKey !== this.sizeKey) {
      this.sizeKey = sizeKey;
      const style = this.canvas.style;
      style.left = left + 'px';
      style.top = top + 'px';
      this.renderer.setPixelRatio(ratio);
      this.renderer.setSize(w, h, false);
      style.width = w + 'px';
      style.height = h + 'px';
      this.composer.setPixelRatio(ratio);
      this.composer.setSize(w, h);
      const rows = projectionRows(w, h);
      this.camera.projectionMatrix.set(...rows);
      this.camera.projectionMatrixInverse.copy(this.camera.projectionMatrix).invert();
      this.particles.setScale((rows[5] * h * ratio) / 2);
      this.forced = true;
    }

    const c = this.c;
    const geo = c._vis3d;
    const room = [geo.stageW, geo.stageD, geo.wallH, geo.trussLen, geo.trussY].join(',');
    if (room !== this.roomKey) {
      this.roomKey = room;
      if (this.room) {
        this.root.remove(this.room.group);
        disposeTree(this.room.group);
      }
      this.room = buildRoom(geo, this.doc);
      this.root.add(this.room.group);
      this.forced = true;
    }
    const fixtures = c.state.fixtures;
    const starts = c.starts;
    const fixtureKey = fixtures.map((f, i) => `${f.mode}@${starts[i]}`).join('|') + '#' + c.order.join(',');
    if (this.rebuildFixtures || fixtureKey !== this.fixtureKey) {
      this.fixtureKey = fixtureKey;
      this.rebuildFixtures = false;
      this._buildFixtures();
      this.forced = true;
    }
    const cam = this._camera(geo);
    const ck = cameraKey(cam);
    if (ck !== this.camKey) {
      this.camKey = ck;
      this.forced = true;
    }

    // Fixture records are replaced, never edited: when every input is the
    // same object or value as last frame and nothing animates by itself,
    // nothing can have moved and the fixtures are not posed again.
    const inputs = this._inputs();
    const same = !this.forced && this.lastInputs?.length === inputs.length
      && inputs.every((v, k) => v === this.lastInputs[k]);
    this.lastInputs = inputs;
    const changed = same && !this.animating ? false : this._pose(geo);
    const alive = this._stepSmoke(step, geo);
    const dustOnly = this.beamsLit && !changed && !dirty && !this.forced && !alive && !this.animating;
    const draw = this.forced || dirty || changed || alive || this.animating || (dustOnly && this.frameCount % 2 === 0);
    if (!draw) return false;
    this.forced = false;
    this._draw(cam, geo);
    return true;
  }

  /** Everything posing reads, as a flat list compared by identity. */
  _inputs() {
    const c = this.c;
    const out = [c.state.master, c.roomHaze, this.area.drag];
    const anims = this.area.anim;
    for (let i = 0; i < c.state.fixtures.length; i++) {
      const anim = anims?.[i];
      out.push(c.state.fixtures[i], c.visOf(i), anim?.x, anim?.pan, anim?.tilt);
    }
    return out;
  }

  // ---- fixtures ----

  _buildFixtures() {
    for (const m of this.models) {
      this.fixtureGroup.remove(m.holder);
      disposeModel(m);
      for (const extra of [m.spot, m.point, m.target, m.beam]) if (extra) this.root.remove(extra);
      m.beam?.material.dispose();
      m.spot?.dispose?.();
      m.point?.dispose?.();
    }
    const c = this.c;
    const fixtures = c.state.fixtures;
    const kinds = fixtures.map((f) => c.kindOf(f));
    const budget = lightBudget(kinds, c.order, this.renderer.capabilities.maxTextures);
    this.models = fixtures.map((f, i) => {
      const p = profileOf(f.mode);
      const leds = this.doc.createElement('canvas');
      leds.width = 128;
      leds.height = 128;
      const paint = { display: displayCanvas, ledTexture: new THREE.CanvasTexture(leds) };
      const model = buildModel({ kind: kinds[i], wheel: p.wheel, family: p.family, addrText: displayText(c._startOf(i)) },
        this.doc, paint);
      model.index = i;
      model.profile = p;
      model.ledCanvas = leds;
      model.ledTexture = paint.ledTexture;
      model.holder = new THREE.Group();
      model.inner = new THREE.Group();
      model.holder.add(model.inner);
      model.inner.add(model.root);
      this.fixtureGroup.add(model.holder);
      if (kinds[i] === 'head') {
        model.beam = new THREE.Mesh(this.beamGeo, beamMaterial());
        model.beam.matrixAutoUpdate = false;
        model.beam.frustumCulled = false;
        model.beam.renderOrder = 4;
        this.root.add(model.beam);
      }
      if (budget.light[i] === 'spot') {
        model.spot = new THREE.SpotLight(0xffffff, 0, 0, 0.2, 0.5, 2);
        model.target = new THREE.Object3D();
        model.spot.target = model.target;
        if (budget.shadow[i]) {
          model.spot.castShadow = true;
          model.spot.shadow.mapSize.set(SHADOW_PX, SHADOW_PX);
          model.spot.shadow.camera.near = 0.1;
          model.spot.shadow.camera.far = 40;
          model.spot.shadow.bias = -0.0004;
          model.spot.map = this.gobos[0];
        }
        this.root.add(model.spot, model.target);
      } else if (budget.light[i] === 'point') {
        model.point = new THREE.PointLight(0xffffff, 0, FOG_LIGHT_RANGE, 2);
        this.root.add(model.point);
      }
      return model;
    });
    this.last = [];
  }

  /** Where each fixture stands and points, and what it shows; true when anything differs from the last draw. */
  _pose(geo) {
    const c = this.c;
    let changed = false;
    this.animating = false;
    this.beamsLit = false;
    this.heads = [];
    const poses = [];
    for (const m of this.models) {
      const i = m.index;
      const stored = c.state.fixtures[i];
      if (!stored) continue;
      const f = c.visOf(i);
      const { at, pan, tilt } = drawnPose(this.area, i, f);
      const names = m.kind === 'head' ? [c.colorOf(f).name, c.goboOf(f).name] : [];
      if (animatesByItself(m.kind, f, c.state.master, ...names)) this.animating = true;
      const F = c._frameOf(stored);
      const ex = v3(F.ex);
      const ey = v3(F.ey);
      const ez = v3(F.ez);
      // A mirrored frame (standing is hanging with the vertical flipped) is
      // made a rotation: local x the other way, so pan turns the other way.
      let panSign = 1;
      if (ex.dot(new THREE.Vector3().crossVectors(ey, ez)) < 0) {
        ex.negate();
        panSign = -1;
      }
      const mount = v3(at);
      if (stored.mount !== 'floor' && Math.abs(at.y - geo.trussY) <= TRUSS_SNAP_M) mount.addScaledVector(ey, -CHORD_OFFSET);
      const lift = this.area.uprightLift(stored);
      if (Number.isFinite(lift)) mount.y += lift;
      m.holder.matrixAutoUpdate = false;
      m.holder.matrix.makeBasis(ex, ey, ez).setPosition(mount);
      m.inner.quaternion.identity();
      if ((m.kind === 'bar' || m.kind === 'par') && c.orientOf(stored) === 'down') m.inner.rotation.set(WASH_TILT, 0, 0);
      const aim = m.kind === 'par' ? c.aimDirOf(stored) : null;
      if (aim) {
        const local = new THREE.Vector3(aim.x * ex.x + aim.y * ex.y + aim.z * ex.z,
          aim.x * ey.x + aim.y * ey.y + aim.z * ey.z, aim.x * ez.x + aim.y * ez.y + aim.z * ez.z);
        m.inner.quaternion.setFromUnitVectors(new THREE.Vector3(0, -1, 0), local.normalize());
      }
      if (m.kind === 'head') {
        const home = c.homeOf(stored);
        m.pan.rotation.y = panSign * (((pan - home.pan) / 128) * PAN_HALF_RAD + c.panFlipOf(stored));
        m.tilt.rotation.x = -((tilt - home.tilt) / 128) * TILT_HALF_RAD;
      }
      poses.push({ m, f, stored, mount, pose: { at, pan, tilt } });
    }
    this.root.updateMatrixWorld(true);
    for (const { m, f, stored, mount, pose } of poses) {
      const sig = this._output(m, f, stored, pose, geo, this.time);
      const key = [mount.x, mount.y, mount.z, pose.pan, pose.tilt, ...sig]
        .map((v) => (typeof v === 'number' ? Math.round(v * 1e4) : v)).join(',');
      if (this.last[m.index] !== key) {
        this.last[m.index] = key;
        changed = true;
      }
    }
    return changed;
  }

  /** Where a model's anchor is, in the room. */
  _anchorOf(m, local = null) {
    const world = local ? m.anchor.localToWorld(local) : m.anchor.getWorldPosition(new THREE.Vector3());
    return this.root.worldToLocal(world);
  }

  /** Sets a fixture's lens, cells, beam and light; returns what it shows, to notice changes. */
  _output(m, f, stored, pose, geo, t) {
    const c = this.c;
    const master = c.state.master;
    const colour = new THREE.Color();
    if (m.kind === 'head') {
      const entry = c.colorOf(f);
      const gobo = c.goboOf(f);
      const out = headOutput(f, master, entry, c.colorsOf(f), gobo.name, t);
      colour.setStyle(out.css);
      m.lens.material.emissive.copy(colour).multiplyScalar(out.lit > 0.04 ? out.lensGlow : 0);
      // The beam lands where the stage's own centre ray from the ideal lens lands.
      const hit = beamLanding(c, geo, stored, pose);
      const lens = this._anchorOf(m);
      const cone = hit ? beamCone(lens, hit.point, m.lensRadius, geo.beamHalf) : null;
      const lit = cone ? out.lit : 0;
      m.beam.visible = lit > 0.002;
      if (cone) {
        const dir = v3(cone.dir);
        const tiltAxis = new THREE.Vector3(1, 0, 0).transformDirection(m.tilt.matrixWorld);
        tiltAxis.z = -tiltAxis.z;
        const y = dir.clone().negate();
        const x = tiltAxis.addScaledVector(y, -tiltAxis.dot(y));
        if (x.lengthSq() < 1e-8) x.set(1, 0, 0).addScaledVector(y, -y.x);
        x.normalize();
        const z = new THREE.Vector3().crossVectors(x, y);
        m.beam.matrix.makeBasis(x, y, z).setPosition(lens);
        const u = m.beam.material.uniforms;
        u.uR0.value = cone.r0;
        u.uR1.value = cone.r1;
        u.uLen.value = Math.max(0.05, cone.length - 0.02);
        u.uColor.value.copy(colour);
        u.uLit.value = lit;
        u.uGobo.value = this.gobos[out.gobo] ?? this.gobos[0];
        this.heads.push({ lens, dir, length: cone.length, r0: cone.r0, r1: cone.r1, colour: colour.clone(), lit });
        if (lit > 0.01) this.beamsLit = true;
        if (m.spot) {
          const spot = headSpot(m.profile.wheel, lit, geo.beamHalf);
          m.spot.color.copy(colour);
          m.spot.intensity = spot.intensity;
          m.spot.angle = spot.angle;
          m.spot.penumbra = spot.penumbra;
          m.spot.position.copy(lens).addScaledVector(dir, SPOT_NEAR);
          m.target.position.copy(lens).addScaledVector(dir, 1);
          if (m.spot.castShadow) m.spot.map = u.uGobo.value;
        }
      } else if (m.spot) {
        m.spot.intensity = 0;
      }
      return [lit, out.css, out.gobo];
    }
    if (m.kind === 'bar') {
      const lit = litOf(f, master) * strobeGate(f.mode, f.strobe, t);
      const cells = barCells(f, m.profile, {
        own: c.colorOf(f).css,
        second: c.dotColorOf(f).css,
        section: (s) => this._sectionCss(f, s),
      }, (k, n) => c.segAt(stored, k, n));
      const lights = [];
      cells.forEach((cell, k) => {
        const back = new THREE.Color(cell.colour.r, cell.colour.g, cell.colour.b).multiplyScalar(lit * 3);
        m.cells.setColorAt(k, back);
        const beam = cell.beam * lit * 3.2;
        m.beams.setColorAt(k, new THREE.Color(1, 0.913, 0.784).multiplyScalar(beam));
        lights.push({ r: cell.colour.r * lit + beam * 0.3, g: cell.colour.g * lit + beam * 0.27, b: cell.colour.b * lit + beam * 0.23 });
      });
      m.cells.instanceColor.needsUpdate = true;
      m.beams.instanceColor.needsUpdate = true;
      if (m.spot) this._washLight(m, barLight(lights), lit > 0 ? 1 : 0);
      return [lit, ...cells.map((cell) => cell.colour.r * 7 + cell.colour.g * 3 + cell.colour.b + cell.beam)];
    }
    if (m.kind === 'par') {
      const lit = litOf(f, master) * strobeGate(f.mode, f.strobe, t);
      const css = c.colorOf(f).css;
      colour.setStyle(css);
      if (m.profile.family === 'slimpar64') this._paintLeds(m, f, lit);
      else m.face.material.color.copy(colour).multiplyScalar(lit * 3);
      if (m.spot) {
        const light = parLight(m.profile.family, lit);
        this._washLight(m, { colour: { r: colour.r, g: colour.g, b: colour.b }, ...light }, 1);
      }
      return [lit, css];
    }
    if (m.kind === 'fogger') {
      const lit = litOf(f, master);
      const css = c.colorOf(f).css;
      colour.setStyle(css);
      m.leds.material.color.copy(colour).multiplyScalar(lit * 6);
      if (m.point) {
        m.point.position.copy(this._anchorOf(m));
        m.point.color.copy(colour);
        m.point.intensity = lit * 1.4;
      }
      return [lit, css, num(f.fog)];
    }
    // A hazer: its bubble wheel turns while bubbles are on.
    if (num(f.bubble) > 0) m.wheel.rotation.z = (m.wheel.rotation.z + BUBBLE_SPIN * (this.lastStep ?? 0)) % (Math.PI * 2);
    return [num(f.haze), num(f.bubble)];
  }

  _sectionCss(f, s) {
    const seg = Array.isArray(f.segs) ? f.segs[s] : null;
    if (seg && (seg.mix || seg.color)) return this.c.colorOf({ ...f, mix: seg.mix ?? null, color: seg.color ?? f.color }).css;
    return this.c.colorOf(f).css;
  }

  /** A bar's or par's spotlight, pointing along its output. */
  _washLight(m, light, on) {
    const from = this._anchorOf(m);
    const ahead = this._anchorOf(m, new THREE.Vector3(0, -1, 0));
    m.spot.position.copy(from);
    m.target.position.copy(ahead);
    m.spot.color.setRGB(light.colour.r, light.colour.g, light.colour.b);
    m.spot.intensity = light.intensity * on;
    m.spot.angle = light.angle;
    m.spot.penumbra = light.penumbra;
  }

  /** The round par's 180 LEDs, each lit by its own emitter from the fixture's colour mix. */
  _paintLeds(m, f, lit) {
    const mix = f.mix && typeof f.mix === 'object' ? f.mix : null;
    const base = rgbOf(this.c.colorOf(f).css);
    const level = {
      r: mix ? num(mix.r) / 255 : base.r, g: mix ? num(mix.g) / 255 : base.g,
      b: mix ? num(mix.b) / 255 : base.b, a: mix ? num(mix.a) / 255 : 0,
    };
    const key = [level.r, level.g, level.b, level.a, lit].map((v) => Math.round(v * 255)).join(',');
    if (m.ledKey === key) return;
    m.ledKey = key;
    const g = m.ledCanvas.getContext('2d');
    const tint = { r: [255, 40, 30], g: [40, 255, 60], b: [40, 80, 255], a: [255, 170, 20] };
    g.fillStyle = '#000';
    g.fillRect(0, 0, 128, 128);
    for (const led of parLeds()) {
      const k = Math.min(1, level[led.type] * lit * 1.6);
      const [r, gg, b] = tint[led.type];
      g.fillStyle = `rgb(${Math.round(20 + r * k)},${Math.round(20 + gg * k)},${Math.round(20 + b * k)})`;
      const rad = (led.ring / 8.6) * 60;
      g.beginPath();
      g.arc(64 + Math.cos(led.angle) * rad, 64 + Math.sin(led.angle) * rad, 2.6, 0, Math.PI * 2);
      g.fill();
    }
    m.ledTexture.needsUpdate = true;
    m.face.material.color.setRGB(1 + lit * 2, 1 + lit * 2, 1 + lit * 2);
  }

  // ---- smoke ----

  _stepSmoke(dt, geo) {
    this.lastStep = dt;
    const c = this.c;
    const sources = [];
    for (const m of this.models) {
      if (m.kind !== 'fogger' && m.kind !== 'hazer') continue;
      const f = c.visOf(m.index);
      const F = c._frameOf(c.state.fixtures[m.index]);
      const at = this._anchorOf(m);
      const level = m.kind === 'fogger' ? num(f.fog) / 255 : num(f.haze) / HAZE_MAX;
      sources.push({
        key: m.index, kind: m.kind, level, blower: num(f.blower) / 255, bubbles: m.kind === 'hazer' && num(f.bubble) > 0,
        at, dir: m.kind === 'fogger' ? { x: F.rest.x, y: F.rest.y, z: F.rest.z } : { x: 0, y: 0, z: -1 },
        colour: m.kind === 'fogger' ? rgbOf(c.colorOf(f).css) : null, lit: litOf(f, c.state.master),
      });
    }
    const room = { x0: -geo.stageW / 2, x1: geo.stageW / 2, y0: 0, y1: geo.wallH, z0: 0, z1: geo.stageD };
    this.smoke.step(dt, sources, room);
    this.smokeSources = sources;
    return this.smoke.alive;
  }

  /** Each puff coloured by what lights it: the room's dim grey, a fogger's LEDs, the beams it lies in. */
  _puffs() {
    const heads = this.heads.filter((h) => h.lit > 0.01);
    const foggers = (this.smokeSources ?? []).filter((s) => s.kind === 'fogger' && s.lit > 0.01);
    return this.smoke.puffs.map((p) => {
      const grey = p.kind === 'fogger' ? 0.12 : 0.07;
      const tint = { r: grey, g: grey, b: grey * 1.08 };
      for (const s of foggers) {
        const k = s.lit * 6 * Math.exp(-0.55 * Math.max(0, Math.abs(p.y - s.at.y))) * 0.15;
        tint.r += s.colour.r * k;
        tint.g += s.colour.g * k;
        tint.b += s.colour.b * k;
      }
      for (const h of heads) {
        const rx = p.x - h.lens.x;
        const ry = p.y - h.lens.y;
        const rz = p.z - h.lens.z;
        const along = rx * h.dir.x + ry * h.dir.y + rz * h.dir.z;
        if (along <= 0 || along > h.length) continue;
        const off = Math.hypot(rx - h.dir.x * along, ry - h.dir.y * along, rz - h.dir.z * along);
        const radius = h.r0 + ((h.r1 - h.r0) * along) / h.length + p.r;
        if (off >= radius) continue;
        const k = (1 - off / radius) * h.lit * Math.min(3, 1 / (0.4 + along * 0.25));
        tint.r += h.colour.r * k;
        tint.g += h.colour.g * k;
        tint.b += h.colour.b * k;
      }
      return { x: p.x, y: p.y, z: p.z, r: p.r, tint, alpha: puffAlpha(p) };
    });
  }

  // ---- drawing ----

  _draw(cam, geo) {
    const b = cameraBasis(cam);
    this.camera.matrixWorld.makeBasis(v3(b.right), v3(b.up), v3(b.back)).setPosition(v3(b.pos));
    this.camera.matrixWorldInverse.copy(this.camera.matrixWorld).invert();
    this.scene.fog.density = this.c.roomHaze * FOG_DENSITY;
    for (const w of this.room.walls) w.mesh.visible = wallShown(w.wall, cam.pos);
    this.root.updateMatrixWorld(true);
    const haze = Math.max(0, Math.min(1, num(this.c.roomHaze)));
    const eye = new THREE.Vector3(cam.pos.x, cam.pos.y, -cam.pos.z);
    const inverse = new THREE.Matrix4();
    for (const m of this.models) {
      if (!m.beam) continue;
      const u = m.beam.material.uniforms;
      inverse.copy(m.beam.matrixWorld).invert();
      u.uEye.value.copy(eye).applyMatrix4(inverse);
      u.uHaze.value = haze;
      u.uTime.value = this.time;
    }
    const bubbles = this.smoke.bubbles.map((bb) => ({ x: bb.x, y: bb.y, z: bb.z, r: bubbleRadius(bb) }));
    this.particles.update(this._puffs(), bubbles);
    this.composer.render();
    this.draws++;
  }

  /** Frees the GPU objects and takes the canvas away. */
  dispose() {
    this.releaseSurface();
    delete this.panel.dataset.vis3d;
  }
}
