// The stage (the visualiser) as one object that owns its state: the camera
// and its controls (orbit, pan, zoom, walking keys, Home), the projection
// helpers the drawing, smoke and the 3D render share, and the animation step:
// heads swing and fixtures slide toward where they are like real motors. The
// movement is cosmetic; DMX goes out at once. It owns the pointer's presses
// (stage-pick.js), the pop-out (stage-popout.js) and the 3D render's handle
// (stage-3d.js). The maths is stage-camera.js. It reads the rig and changes
// it only through the calls it is handed.

import { kindOfMode } from '../rig/fixture.js';
import { WALK_KEYS } from '../shell/key-map.js';
import { clamp } from '../core/util.js';
import {
  beamRim, cameraOf, defaultView, depthOf, flyStep, hull, lineXAt, lineYAt, orbitAfter, panLimits,
  pivotOf, planeAt, project, projectPoly, projectSeg, roomHit, screenToRoom, wheelPixels, zoomAfter,
} from './stage-camera.js';
import { roomWalls } from './stage-shell.js';
import { StagePick, uprightLift } from './stage-pick.js';
import { StagePopout } from './stage-popout.js';
import { Stage3D } from './stage-3d.js';

/** Head movement: time constant and the fastest a motor turns, in DMX units per second. */
export const VIS_SMOOTH_TAU = 0.085;
export const VIS_MAX_RATE = 900;
/** Sliding along the truss. */
export const VIS_SLIDE_TAU = 0.13;
const SLIDE_LAND_M = 0.002;
const TURN_LAND = 0.2;
const FRAME_MAX_S = 0.05;
const FLY_FRAME_MAX_S = 0.1;
/** Above this share of full a light shows its colour. */
const LIT_FROM = 0.04;
const STROBE_FLICKER_LO = 10;
const STROBE_FLICKER_HI = 249;

const DEG = 180 / Math.PI;

const FLY_KEYS = WALK_KEYS;

/** Keys a focused slider or list answers itself: they stay with it. */
const CONTROL_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home']);

const sameVec = (a, b) => a.x === b.x && a.y === b.y && a.z === b.z;

/**
 * What the stage is handed: time, the view's stage hooks, and the few calls
 * it needs from the rest of the page.
 * @typedef {object} StageDeps
 * @property {{setInterval: Function, clearInterval: Function}} time clocks and timers
 * @property {import('../views/view.js').NullStageView} view the stage's view: its drawing, 3D render and
 *   pop-out hooks
 * @property {() => import('../rig/room.js').StageGeometry} room the room's geometry as it is now (`_vis3d`)
 * @property {() => object[]} fixtures the live fixture records
 * @property {() => number} master the master level, 0-255
 * @property {(i: number) => object} visOf fixture i as the stage shows it (a blind preview's copy)
 * @property {(i: number) => {x: number, y: number, z: number}} placeOf where fixture i stands
 * @property {(f: object) => string} kindOf
 * @property {(f: object) => string} orientOf
 * @property {() => Set<number>} selected the selection
 * @property {() => void} markSelection marks the selection everywhere it shows (cards and stage), after a
 *   rebuild
 * @property {(i: number) => void} toggleSelect
 * @property {(i: number, at: {x: number, y: number, z: number}) => void} placeByHand places fixture i where
 *   it was dropped
 * @property {(i: number, x: number, z: number, free: boolean) => {x: number, z: number}} snapFloor
 *   a floor drag point snapped into line
 * @property {(i: number, target: {x: number, y: number, z: number}) => void} aimAt aims head i at a room point
 * @property {(i: number) => string} nameOf
 * @property {() => boolean} pickable whether the stage takes presses (never in Show mode)
 * @property {() => boolean} blinding whether a blind preview is on (aiming is refused)
 * @property {() => number} haze the room's haze, 0-1
 * @property {(dt: number) => boolean} stepSmoke one frame of the smoke; true while it moves
 * @property {(direction: string, text: string) => void} log a Console line
 * @property {object} keys what the show's keys drive, wired in the pop-out window too
 */

export class StageArea {
  /** @param {StageDeps} deps */
  constructor({
    time, view, room, fixtures, master, visOf, placeOf, kindOf, orientOf, selected, toggleSelect, placeByHand,
    markSelection, snapFloor, aimAt, nameOf, pickable, blinding, haze, stepSmoke, log, keys,
  }) {
    this.view = view;
    this.markSelection = markSelection;
    this.room = room;
    this.fixtures = fixtures;
    this.master = master;
    this.visOf = visOf;
    this.placeOf = placeOf;
    this.orientOf = orientOf;
    this.selected = selected;
    this.roomHaze = haze;
    this.stepSmoke = stepSmoke;
    this.log = log;
    /** The view: it starts at front of house and is never stored. */
    this.visView = defaultView();
    /** Per fixture: the drawn {x, pan, tilt}. */
    this.anim = [];
    this.flyKeys = new Map();
    this.hover = false;
    this.orbitMoved = false;
    this.pick = new StagePick({
      stage: this, fixtures, kindOf, pickable, blinding, aimAt, nameOf, toggleSelect, placeByHand, snapFloor, log,
    });
    this.render3d = new Stage3D({ stage: this, view, log });
    this.popout = new StagePopout({ stage: this, view, time, log, keys });
    this.updateCam();
  }

  /** The fixture being dragged: {i, x, y, z, lineX?, lineZ?}, or null. */
  get drag() {
    return this.pick.drag;
  }

  /** The head being aimed by its pool's ring, or null. */
  get aiming() {
    return this.pick.aiming;
  }

  /** The camera, recomputed only when the view or the room changes. */
  updateCam() {
    this.cam = cameraOf(this.room(), this.visView);
  }

  pivot() {
    return pivotOf(this.room(), this.visView.pan);
  }

  /** After any view change: camera, stage shell, fixtures. */
  redrawView() {
    this.updateCam();
    this.drawShell();
    this.renderAll();
  }

  orbitView(dYaw, dPitch) {
    const next = orbitAfter(this.visView, dYaw, dPitch);
    if (next.yaw === this.visView.yaw && next.pitch === this.visView.pitch) return;
    this.visView = { ...this.visView, ...next };
    this.orbitMoved = true;
    this.redrawView();
  }

  /** The end of a right-button orbit: logs the view it left, if it moved. */
  endOrbit() {
    if (!this.orbitMoved) return;
    this.orbitMoved = false;
    const { yaw, pitch } = this.visView;
    this.log('sys', `View: yaw ${Math.round(yaw * DEG)}° · pitch ${Math.round(pitch * DEG)}°`);
  }

  /**
   * The wheel: delta in pixels (or lines and pages, by deltaMode); down zooms
   * out. Returns whether the view changed.
   */
  zoomView(delta, deltaMode = 0) {
    const zoom = zoomAfter(this.visView.zoom, wheelPixels(delta, deltaMode));
    if (zoom === this.visView.zoom) return false;
    this.visView = { ...this.visView, zoom };
    this.redrawView();
    return true;
  }

  /** Moves the pivot by metres on each axis, held inside the room; pushing on a wall banks nothing. */
  panView(dx, dy, dz) {
    const lim = panLimits(this.room());
    const cur = this.visView.pan;
    const hold = (v, [lo, hi]) => (v < lo ? lo : v > hi ? hi : v);
    const pan = { x: hold(cur.x + dx, lim.x), y: hold(cur.y + dy, lim.y), z: hold(cur.z + dz, lim.z) };
    if (sameVec(pan, cur)) return false;
    this.visView = { ...this.visView, pan };
    this.redrawView();
    return true;
  }

  /**
   * A middle-button (or Ctrl + right) drag of (dx, dy) screen pixels, with
   * the drawing shown at k pixels per unit: the pivot moves like a map.
   */
  panByPixels(dx, dy, k) {
    const cam = this.cam;
    const m = cam.dist / (cam.fs * k);
    this.panView(
      (dy * cam.up.x - dx * cam.right.x) * m,
      (dy * cam.up.y - dx * cam.right.y) * m,
      (dy * cam.up.z - dx * cam.right.z) * m,
    );
  }

  resetView() {
    this.visView = defaultView();
    this.redrawView();
    this.log('sys', 'View reset to front of house.');
  }

  // ---- projection, for the drawing, the smoke and the 3D render ----

  p3(p) {
    return project(this.cam, p);
  }

  depth(p) {
    return depthOf(this.cam, p);
  }

  projectSeg(a, b) {
    return projectSeg(this.cam, a, b);
  }

  projectPoly(pts) {
    return projectPoly(this.cam, pts);
  }

  hull(points) {
    return hull(points);
  }

  /** The room's four walls: name, outward normal, corners, centre (the 3D render hangs its drapes by them). */
  roomWalls() {
    return roomWalls(this.room());
  }

  roomHit(origin, dir) {
    return roomHit(this.room(), origin, dir);
  }

  beamRim(origin, d, half = this.room().beamHalf) {
    return beamRim(this.cam, this.room(), origin, d, half);
  }

  screenToRoom(sx, sy) {
    return screenToRoom(this.cam, this.room(), sx, sy);
  }

  lineXAt(sx, y, z, half) {
    return lineXAt(this.cam, sx, y, z, half);
  }

  lineYAt(sy, x, z) {
    return lineYAt(this.cam, sy, x, z, this.room().trussY);
  }

  planeAt(sx, sy, y) {
    return planeAt(this.cam, sx, sy, y);
  }

  /**
   * How far an upright bar is drawn off its place, centred on its leg or
   * post: up standing on the floor, down hanging from its top bracket; 0 for
   * anything else.
   */
  uprightLift(f) {
    return uprightLift(f, this.orientOf(f));
  }

  // ---- walking keys ----

  /** The pointer came onto the stage or left it: walking keys are taken only over it. */
  setStageHover(on) {
    this.hover = Boolean(on);
  }

  /**
   * A key-down the show's keys did not take. Taken (true: its default is
   * cancelled and it goes no further) when it is a walking key pressed over
   * the stage, outside a text field, with no Ctrl, Alt or Meta — any of which
   * lets every walking key go. A taken key's own repeats are taken too; a
   * repeat of a key taken elsewhere is left alone. With a slider or a list
   * focused, the arrows, Page Up/Down and Home stay with it: the operator
   * nudging the master fader from the keyboard must not find it stuck
   * because the mouse happens to rest on the stage.
   * @param {object} press
   * @param {{typing?: boolean, dialogOpen?: boolean, focusTakesArrows?: boolean}} [where]
   */
  flyKeyDown(press, { typing = false, dialogOpen = false, focusTakesArrows = false } = {}) {
    if (!press) return false;
    if (press.ctrlKey || press.altKey || press.metaKey) {
      this.releaseFlyKeys();
      return false;
    }
    const move = FLY_KEYS[press.code];
    if (!move) return false;
    if (press.repeat) return this.flyKeys.has(press.code);
    if (typing || dialogOpen || !this.hover) return false;
    if (focusTakesArrows && CONTROL_KEYS.has(press.code)) return false;
    if (move === 'home') {
      this.resetView();
      return true;
    }
    this.flyKeys.set(press.code, move);
    this.kick();
    return true;
  }

  /** A key-up always ends its key; true when it was a walking key this handler took. */
  flyKeyUp(press) {
    return this.flyKeys.delete(press?.code);
  }

  releaseFlyKeys() {
    this.flyKeys.clear();
  }

  /** The stage left from under the pointer without a leave event: keys held over it are let go. */
  leftHover() {
    this.hover = false;
    this.releaseFlyKeys();
  }

  /** One frame of walking; true while any walking key is held. */
  flyFrame(dt) {
    if (this.flyKeys.size === 0) return false;
    const held = { forward: 0, right: 0, up: 0 };
    for (const move of this.flyKeys.values()) {
      for (const k of Object.keys(move)) held[k] += move[k];
    }
    const step = flyStep(this.visView, this.cam.dist, held, Math.min(FLY_FRAME_MAX_S, Math.max(0, dt)));
    if (step) this.panView(step.x, step.y, step.z);
    return true;
  }

  // ---- the animation ----

  /** Asks the view for a display frame (the loop sleeps while nothing moves). */
  kick() {
    this.view.requestFrame();
  }

  /** Where fixture i is drawn: its animated x, the drag's place while dragged. */
  visPlace(i) {
    const place = this.placeOf(i);
    const x = this.anim[i]?.x ?? place.x;
    const drag = this.drag;
    if (drag && drag.i === i) return { x, y: drag.y, z: drag.z };
    return { x, y: place.y, z: place.z };
  }

  /**
   * The drawn pan, tilt and x start where the fixtures are — x from the
   * previous build where there was one, so a dropped fixture slides home.
   */
  seedAnim() {
    const before = this.anim ?? [];
    this.anim = this.fixtures().map((_, i) => {
      const f = this.visOf(i);
      return { x: before[i]?.x ?? this.placeOf(i).x, pan: f.pan, tilt: f.tilt };
    });
  }

  /** lit 0-1 of a fixture as drawn: its dimmer under the master, to a whole DMX step. */
  lit(f) {
    return clamp((Number(f.dimmer) || 0) * this.master() / 255) / 255;
  }

  /**
   * One display frame of dt seconds: smoke, walking, every fixture's drawn
   * x, pan and tilt eased toward its own; the fixtures are redrawn when
   * anything moved or a redraw was asked for, and the realistic render is
   * handed the frame. Returns whether the loop should keep running.
   */
  frame(dt, requested = false) {
    const step = Math.min(FRAME_MAX_S, Math.max(0, dt));
    let busy = this.flyFrame(dt);
    let moved = this.stepSmoke(step);
    busy ||= moved;
    const slide = 1 - Math.exp(-step / VIS_SLIDE_TAU);
    const turn = 1 - Math.exp(-step / VIS_SMOOTH_TAU);
    const maxTurn = VIS_MAX_RATE * step;
    const fixtures = this.fixtures();
    for (let i = 0; i < fixtures.length; i++) {
      const a = this.anim[i];
      if (!a) continue;
      const f = this.visOf(i);
      const drag = this.drag;
      const target = drag && drag.i === i ? drag.x : this.placeOf(i).x;
      if (a.x !== target) {
        const gap = target - a.x;
        a.x = Math.abs(gap) <= SLIDE_LAND_M ? target : a.x + gap * slide;
        moved = true;
      }
      for (const key of ['pan', 'tilt']) {
        const want = Number(f[key]) || 0;
        if (a[key] === want) continue;
        const gap = want - a[key];
        if (this.aiming === i || Math.abs(gap) <= TURN_LAND) a[key] = want;
        else a[key] += Math.max(-maxTurn, Math.min(maxTurn, gap * turn));
        moved = true;
      }
      const kind = kindOfMode(f.mode);
      // Bubbles rise and a strobing beam flickers on their own.
      if ((kind === 'hazer' && Number(f.bubble) > 0)
        || (kind === 'head' && f.strobe >= STROBE_FLICKER_LO && f.strobe <= STROBE_FLICKER_HI
          && this.lit(f) > LIT_FROM)) {
        moved = true;
      }
    }
    const drew = moved || requested;
    if (drew) this.renderAll();
    this.render3d.frame(step, drew);
    return busy || moved || this.render3d.running;
  }

  /** The room's haze as the drawing uses it, 0-1. */
  get haze() {
    return this.roomHaze() ?? 0;
  }

  // ---- building and drawing ----

  /**
   * Rebuilds the whole drawing with the rig: the shell, the layers and every
   * fixture's elements; the realistic render, when it runs, is told the rig
   * changed.
   */
  build() {
    this.seedAnim();
    this.render3d.invalidate();
    this.view.build(this.fixtures().length);
    this.drawShell();
    this.renderAll();
    this.markSelection();
  }

  /** Redraws the stage shell (every camera or room change). */
  drawShell() {
    this.view.drawShell();
    this.render3d.touch();
  }

  /** Redraws every fixture, the drop marker and the haze veil at the next display frame. */
  renderAll() {
    this.view.drawFixtures();
  }
}
