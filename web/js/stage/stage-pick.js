// Working the rig from the stage view with the left button: a click on a
// fixture selects it (or lets it go), a drag moves it along its line — the
// truss, up a leg, or across the floor into line with the others — and a
// drag on the ring round a head's pool aims the head at the room surface
// under the pointer. Nothing on stage is moved or picked in Show mode. The
// view hands pointer positions in drawing units (sx, sy) and screen pixels
// (px, py).

import { ORIENTS, legOf } from '../rig/fixture.js';
import { clampNum } from '../core/util.js';
import { VIS_TRUSS_HALF } from '../rig/room.js';

/** A press that moves no further than this many screen pixels is a click. */
export const VIS_CLICK_PX = 5;
/** An upright bar stands this far up on the floor, and hangs this far down from the truss. */
const UPRIGHT_LIFT_UP = 0.55;
const UPRIGHT_LIFT_DOWN = 0.45;

export const pickMethods = {
  /**
   * How far an upright bar is drawn off its place, centred on its leg or
   * post: up standing on the floor, down hanging from its top bracket; 0 for
   * anything else.
   */
  uprightLift(f) {
    if (!ORIENTS[this.orientOf(f)]?.upright) return 0;
    return f.mount === 'floor' ? UPRIGHT_LIFT_UP : -UPRIGHT_LIFT_DOWN;
  },

  /** Whether the stage takes presses now: never in Show mode. */
  get stagePickable() {
    return this.uiMode !== 'show';
  },

  /**
   * A left press on a fixture's hit box, or with `grip` on a head's pool
   * ring. Returns whether the press was taken (the view then captures the
   * pointer).
   * @param {number} i
   * @param {{sx:number, sy:number, px:number, py:number}} at
   * @param {{grip?: boolean}} [how]
   */
  stagePress(i, at, { grip = false } = {}) {
    const f = this.state.fixtures[i];
    if (!f || !this.stagePickable || this._press) return false;
    if (grip) {
      if (this.kindOf(f) !== 'head' || this.blinding) return false;
      this._press = { i, grip: true, aimed: false };
      this._aiming = i;
      return true;
    }
    const place = this._visPlace(i);
    const p = this._p3(place);
    this._press = {
      i, grip: false, px: at.px, py: at.py, dragging: false, place, offset: { x: at.sx - p.x, y: at.sy - p.y },
    };
    return true;
  },

  /**
   * The pointer moved while pressed. Aiming: the head points at the room
   * surface under the pointer. Dragging: once past the click distance, the
   * fixture follows the pointer along its line. Alt places a floor fixture
   * freely. A move whose inverse map has no answer is ignored.
   */
  stageMove(at, { alt = false } = {}) {
    const press = this._press;
    if (!press) return;
    if (press.grip) {
      const target = this._screenToRoom(at.sx, at.sy);
      if (!target) return;
      press.aimed = true;
      this.aimAt(press.i, target);
      return;
    }
    if (!press.dragging) {
      if (Math.hypot(at.px - press.px, at.py - press.py) <= VIS_CLICK_PX) return;
      press.dragging = true;
    }
    const drag = this._dragPoint(press, at, alt);
    if (!drag) return;
    this._drag = { i: press.i, ...drag };
    this._visKick();
  },

  /** Where the pressed fixture goes for a pointer position, by its mount; null when it cannot say. */
  _dragPoint(press, at, alt) {
    const geo = this._vis3d;
    const f = this.state.fixtures[press.i];
    const place = press.place;
    if (legOf(f.mount)) {
      const y = this._lineYAt(at.sy, place.x, place.z);
      return y === null ? null : { x: place.x, y, z: place.z };
    }
    if (f.mount === 'floor') {
      const hit = this._planeAt(at.sx - press.offset.x, at.sy - press.offset.y, place.y);
      if (!hit) return null;
      const x = clampNum(hit.x, -geo.stageW / 2, geo.stageW / 2);
      const z = clampNum(hit.z, geo.roomZ0, geo.stageD);
      const snapped = this._snapFloor(press.i, x, z, alt);
      return { ...snapped, y: place.y };
    }
    const raise = f.mount === 'trussTop' ? VIS_TRUSS_HALF : 0;
    const x = this._lineXAt(at.sx, place.y + raise, place.z, geo.trussLen / 2);
    return x === null ? null : { x, y: place.y, z: place.z };
  },

  /** The press ends: a click toggles the selection, a drag places the fixture, an aim is logged. */
  stageRelease() {
    const press = this._press;
    if (!press) return;
    this._press = null;
    if (press.grip) {
      this._aiming = null;
      const f = this.state.fixtures[press.i];
      if (f) this._addLog('sys', `${this.nameOf(press.i)} aimed: pan ${f.pan}, tilt ${f.tilt}`);
      return;
    }
    const drag = this._drag;
    this._drag = null;
    if (!press.dragging) {
      this.toggleSelect(press.i);
      return;
    }
    if (!drag) {
      this._visKick();
      return;
    }
    const { i: _i, ...at } = drag;
    this.placeByHand(press.i, at);
  },

  /** A cancelled pointer: a drag places nothing and the fixture slides back; an aim stays where it got to. */
  stageCancel() {
    const press = this._press;
    if (!press) return;
    this._press = null;
    this._aiming = null;
    this._drag = null;
    this._visKick();
  },
};
