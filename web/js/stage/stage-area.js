// The stage view's camera and its controls (orbit, pan, zoom, walking keys,
// Home), the projection helpers the drawing, smoke and the 3D render share,
// and the animation step: heads swing and fixtures slide toward where they
// are like real motors. The movement is cosmetic; DMX goes out at once.
// The maths is stage-camera.js; picking and dragging are controller-pick.js.

import { kindOfMode } from '../rig/fixture.js';
import { clamp } from '../core/util.js';
import {
  beamRim, cameraOf, defaultView, depthOf, flyStep, hull, lineXAt, lineYAt, orbitAfter, panLimits,
  pivotOf, planeAt, project, projectPoly, projectSeg, roomHit, screenToRoom, wheelPixels, zoomAfter,
} from './stage-camera.js';
import { roomWalls } from './stage-shell.js';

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

/** Walking keys by physical key: which way each pushes {forward, right, up}; Home resets. */
const FLY_KEYS = Object.freeze({
  KeyW: { forward: 1 }, ArrowUp: { forward: 1 },
  KeyS: { forward: -1 }, ArrowDown: { forward: -1 },
  KeyA: { right: -1 }, ArrowLeft: { right: -1 },
  KeyD: { right: 1 }, ArrowRight: { right: 1 },
  Space: { up: 1 }, PageUp: { up: 1 },
  ShiftLeft: { up: -1 }, ShiftRight: { up: -1 }, PageDown: { up: -1 },
  Home: 'home',
});

/** Keys a focused slider or list answers itself: they stay with it. */
const CONTROL_KEYS = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home']);

const sameVec = (a, b) => a.x === b.x && a.y === b.y && a.z === b.z;

export const stageMethods = {
  /** The view starts at front of house; it is never stored. */
  _loadCamera() {
    this.visView = defaultView();
    /** Per fixture: the drawn {x, pan, tilt}. */
    this._visAnim = [];
    /** The fixture being dragged: {i, x, y, z, lineX?, lineZ?}, or null. */
    this._drag = null;
    /** The head being aimed by its pool's ring, or null. */
    this._aiming = null;
    this._flyKeys = new Map();
    this._stageHover = false;
    this._orbitMoved = false;
    this._updateCam();
  },

  /** The camera, recomputed only when the view or the room changes. */
  _updateCam() {
    this._cam = cameraOf(this._vis3d, this.visView);
  },

  _visPivot() {
    return pivotOf(this._vis3d, this.visView.pan);
  },

  /** After any view change: camera, stage shell, fixtures. */
  _redrawView() {
    this._updateCam();
    this._drawStage();
    this._renderVisAll();
  },

  orbitView(dYaw, dPitch) {
    const next = orbitAfter(this.visView, dYaw, dPitch);
    if (next.yaw === this.visView.yaw && next.pitch === this.visView.pitch) return;
    this.visView = { ...this.visView, ...next };
    this._orbitMoved = true;
    this._redrawView();
  },

  /** The end of a right-button orbit: logs the view it left, if it moved. */
  endOrbit() {
    if (!this._orbitMoved) return;
    this._orbitMoved = false;
    const { yaw, pitch } = this.visView;
    this._addLog('sys', `View: yaw ${Math.round(yaw * DEG)}° · pitch ${Math.round(pitch * DEG)}°`);
  },

  /**
   * The wheel: delta in pixels (or lines and pages, by deltaMode); down zooms
   * out. Returns whether the view changed.
   */
  zoomView(delta, deltaMode = 0) {
    const zoom = zoomAfter(this.visView.zoom, wheelPixels(delta, deltaMode));
    if (zoom === this.visView.zoom) return false;
    this.visView = { ...this.visView, zoom };
    this._redrawView();
    return true;
  },

  /** Moves the pivot by metres on each axis, held inside the room; pushing on a wall banks nothing. */
  panView(dx, dy, dz) {
    const lim = panLimits(this._vis3d);
    const cur = this.visView.pan;
    const hold = (v, [lo, hi]) => (v < lo ? lo : v > hi ? hi : v);
    const pan = { x: hold(cur.x + dx, lim.x), y: hold(cur.y + dy, lim.y), z: hold(cur.z + dz, lim.z) };
    if (sameVec(pan, cur)) return false;
    this.visView = { ...this.visView, pan };
    this._redrawView();
    return true;
  },

  /**
   * A middle-button (or Ctrl + right) drag of (dx, dy) screen pixels, with
   * the drawing shown at k pixels per unit: the pivot moves like a map.
   */
  panByPixels(dx, dy, k) {
    const cam = this._cam;
    const m = cam.dist / (cam.fs * k);
    this.panView(
      (dy * cam.up.x - dx * cam.right.x) * m,
      (dy * cam.up.y - dx * cam.right.y) * m,
      (dy * cam.up.z - dx * cam.right.z) * m,
    );
  },

  resetView() {
    this.visView = defaultView();
    this._redrawView();
    this._addLog('sys', 'View reset to front of house.');
  },

  // ---- projection, for the drawing, the smoke and the 3D render ----

  _p3(p) {
    return project(this._cam, p);
  },

  _depth(p) {
    return depthOf(this._cam, p);
  },

  _projectSeg(a, b) {
    return projectSeg(this._cam, a, b);
  },

  _projectPoly(pts) {
    return projectPoly(this._cam, pts);
  },

  _hull(points) {
    return hull(points);
  },

  /** The room's four walls: name, outward normal, corners, centre (the 3D render hangs its drapes by them). */
  _roomWalls() {
    return roomWalls(this._vis3d);
  },

  _roomHit(origin, dir) {
    return roomHit(this._vis3d, origin, dir);
  },

  _beamRim(origin, d, half = this._vis3d.beamHalf) {
    return beamRim(this._cam, this._vis3d, origin, d, half);
  },

  _screenToRoom(sx, sy) {
    return screenToRoom(this._cam, this._vis3d, sx, sy);
  },

  _lineXAt(sx, y, z, half) {
    return lineXAt(this._cam, sx, y, z, half);
  },

  _lineYAt(sy, x, z) {
    return lineYAt(this._cam, sy, x, z, this._vis3d.trussY);
  },

  _planeAt(sx, sy, y) {
    return planeAt(this._cam, sx, sy, y);
  },

  // ---- walking keys ----

  /** The pointer came onto the stage or left it: walking keys are taken only over it. */
  setStageHover(on) {
    this._stageHover = Boolean(on);
  },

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
    if (press.repeat) return this._flyKeys.has(press.code);
    if (typing || dialogOpen || !this._stageHover) return false;
    if (focusTakesArrows && CONTROL_KEYS.has(press.code)) return false;
    if (move === 'home') {
      this.resetView();
      return true;
    }
    this._flyKeys.set(press.code, move);
    this._visKick();
    return true;
  },

  /** A key-up always ends its key; true when it was a walking key this handler took. */
  flyKeyUp(press) {
    return this._flyKeys.delete(press?.code);
  },

  releaseFlyKeys() {
    this._flyKeys.clear();
  },

  /** One frame of walking; true while any walking key is held. */
  _flyFrame(dt) {
    if (this._flyKeys.size === 0) return false;
    const held = { forward: 0, right: 0, up: 0 };
    for (const move of this._flyKeys.values()) {
      for (const k of Object.keys(move)) held[k] += move[k];
    }
    const step = flyStep(this.visView, this._cam.dist, held, Math.min(FLY_FRAME_MAX_S, Math.max(0, dt)));
    if (step) this.panView(step.x, step.y, step.z);
    return true;
  },

  // ---- the animation ----

  /** Asks the view for a display frame (the loop sleeps while nothing moves). */
  _visKick() {
    this.view.renderStage();
  },

  /** Where fixture i is drawn: its animated x, the drag's place while dragged. */
  _visPlace(i) {
    const place = this._placeOf(i);
    const x = this._visAnim[i]?.x ?? place.x;
    const drag = this._drag;
    if (drag && drag.i === i) return { x, y: drag.y, z: drag.z };
    return { x, y: place.y, z: place.z };
  },

  /**
   * The drawn pan, tilt and x start where the fixtures are — x from the
   * previous build where there was one, so a dropped fixture slides home.
   */
  _seedVisAnim() {
    const before = this._visAnim ?? [];
    this._visAnim = this.state.fixtures.map((_, i) => {
      const f = this.visOf(i);
      return { x: before[i]?.x ?? this._placeOf(i).x, pan: f.pan, tilt: f.tilt };
    });
  },

  /** lit 0-1 of a fixture as drawn: its dimmer under the master, to a whole DMX step. */
  _visLit(f) {
    return clamp((Number(f.dimmer) || 0) * this.state.master / 255) / 255;
  },

  /**
   * One display frame of dt seconds: smoke, walking, every fixture's drawn
   * x, pan and tilt eased toward its own; the fixtures are redrawn when
   * anything moved or a redraw was asked for, and the realistic render is
   * handed the frame. Returns whether the loop should keep running.
   */
  _visFrame(dt, requested = false) {
    const step = Math.min(FRAME_MAX_S, Math.max(0, dt));
    let busy = this._flyFrame(dt);
    let moved = this._stepSmoke(step);
    busy ||= moved;
    const slide = 1 - Math.exp(-step / VIS_SLIDE_TAU);
    const turn = 1 - Math.exp(-step / VIS_SMOOTH_TAU);
    const maxTurn = VIS_MAX_RATE * step;
    const fixtures = this.state.fixtures;
    for (let i = 0; i < fixtures.length; i++) {
      const a = this._visAnim[i];
      if (!a) continue;
      const f = this.visOf(i);
      const drag = this._drag;
      const target = drag && drag.i === i ? drag.x : this._placeOf(i).x;
      if (a.x !== target) {
        const gap = target - a.x;
        a.x = Math.abs(gap) <= SLIDE_LAND_M ? target : a.x + gap * slide;
        moved = true;
      }
      for (const key of ['pan', 'tilt']) {
        const want = Number(f[key]) || 0;
        if (a[key] === want) continue;
        const gap = want - a[key];
        if (this._aiming === i || Math.abs(gap) <= TURN_LAND) a[key] = want;
        else a[key] += Math.max(-maxTurn, Math.min(maxTurn, gap * turn));
        moved = true;
      }
      const kind = kindOfMode(f.mode);
      // Bubbles rise and a strobing beam flickers on their own.
      if ((kind === 'hazer' && Number(f.bubble) > 0)
        || (kind === 'head' && f.strobe >= STROBE_FLICKER_LO && f.strobe <= STROBE_FLICKER_HI
          && this._visLit(f) > LIT_FROM)) {
        moved = true;
      }
    }
    const drew = moved || requested;
    if (drew) this._renderVisAll();
    this._vis3dFrame(step, drew);
    return busy || moved || Boolean(this.vis3dRunning);
  },

  /** The room's haze as the drawing uses it, 0-1. */
  get _visHaze() {
    return this.roomHaze ?? 0;
  },

  // ---- building and drawing ----

  /**
   * Rebuilds the whole drawing with the rig: the shell, the layers and every
   * fixture's elements; the realistic render, when it runs, is told the rig
   * changed.
   */
  _buildVis() {
    this._seedVisAnim();
    this.vis3d?.invalidate();
    this.view.buildStage(this.state.fixtures.length);
    this._drawStage();
    this._renderVisAll();
    this.view.renderSelection(this.selected);
  },

  /** Redraws the stage shell (every camera or room change). */
  _drawStage() {
    this.view.drawStageShell();
    this.vis3d?.touch();
  },

  /** Redraws every fixture, the drop marker and the haze veil at the next display frame. */
  _renderVisAll() {
    this.view.drawStageFixtures();
  },
};
