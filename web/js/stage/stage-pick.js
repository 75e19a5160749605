// Working the rig from the stage view with the left button: a click on a
// fixture selects it (or lets it go), a drag moves it along its line — the
// truss, up a leg, or across the floor into line with the others — and a
// drag on the ring round a head's pool aims the head at the room surface
// under the pointer. Nothing on stage is moved or picked in Show mode. The
// view hands pointer positions in drawing units (sx, sy) and screen pixels
// (px, py). The stage (stage-area.js) owns this and reads the drag and the
// aim from it.

import { ORIENTS, legOf } from '../rig/fixture.js';
import { clampNum } from '../core/util.js';
import { VIS_TRUSS_HALF } from '../rig/room.js';

/** A press that moves no further than this many screen pixels is a click. */
export const VIS_CLICK_PX = 5;
/** An upright bar stands this far up on the floor, and hangs this far down from the truss. */
const UPRIGHT_LIFT_UP = 0.55;
const UPRIGHT_LIFT_DOWN = 0.45;

/**
 * How far an upright bar is drawn off its place, centred on its leg or post:
 * up standing on the floor, down hanging from its top bracket; 0 for
 * anything else.
 * @param {{mount?: string}} f the fixture's record
 * @param {string} orient its orientation (orientOf)
 */
export function uprightLift(f, orient) {
  if (!ORIENTS[orient]?.upright) return 0;
  return f.mount === 'floor' ? UPRIGHT_LIFT_UP : -UPRIGHT_LIFT_DOWN;
}

/**
 * @typedef {{x: number, y: number, z: number}} Place a fixture's place in the room, in metres
 * @typedef {{i: number, x: number, y: number, z: number, lineX?: number, lineZ?: number}} Drag
 * @typedef {{sx: number, sy: number, px: number, py: number}} PointerAt drawing units and screen pixels
 */

/**
 * @typedef {object} PickDeps
 * @property {import('./stage-area.js').StageArea} stage the stage: drawn places, the inverse maps, frames
 * @property {() => {mount?: string, pan?: number, tilt?: number}[]} fixtures
 * @property {(f: object) => string} kindOf
 * @property {() => boolean} pickable
 * @property {() => boolean} blinding
 * @property {(i: number, target: object) => void} aimAt
 * @property {(i: number) => string} nameOf
 * @property {(i: number) => void} toggleSelect
 * @property {(i: number, at: object) => void} placeByHand
 * @property {(i: number, x: number, z: number, free: boolean) => {x: number, z: number}} snapFloor
 * @property {(direction: string, text: string) => void} log
 */

export class StagePick {
  /** @param {PickDeps} deps */
  constructor({ stage, fixtures, kindOf, pickable, blinding, aimAt, nameOf, toggleSelect, placeByHand, snapFloor, log }) {
    this.stage = stage;
    this.fixtures = fixtures;
    this.kindOf = kindOf;
    this.pickable = pickable;
    this.blinding = blinding;
    this.aimAt = aimAt;
    this.nameOf = nameOf;
    this.toggleSelect = toggleSelect;
    this.placeByHand = placeByHand;
    this.snapFloor = snapFloor;
    this.log = log;
    /** The press under way, or null. */
    this.current = null;
    /** @type {Drag|null} The fixture being dragged: {i, x, y, z, lineX?, lineZ?}, or null. */
    this.drag = null;
    /** @type {number|null} The head being aimed by its pool's ring, or null. */
    this.aiming = null;
  }

  /**
   * A left press on a fixture's hit box, or with `grip` on a head's pool
   * ring. Returns whether the press was taken (the view then captures the
   * pointer).
   * @param {number} i
   * @param {{sx:number, sy:number, px:number, py:number}} at
   * @param {{grip?: boolean}} [how]
   */
  press(i, at, { grip = false } = {}) {
    const f = this.fixtures()[i];
    if (!f || !this.pickable() || this.current) return false;
    if (grip) {
      if (this.kindOf(f) !== 'head' || this.blinding()) return false;
      this.current = { i, grip: true, aimed: false };
      this.aiming = i;
      return true;
    }
    const place = this.stage.visPlace(i);
    const p = this.stage.p3(place);
    this.current = {
      i, grip: false, px: at.px, py: at.py, dragging: false, place, offset: { x: at.sx - p.x, y: at.sy - p.y },
    };
    return true;
  }

  /**
   * The pointer moved while pressed. Aiming: the head points at the room
   * surface under the pointer. Dragging: once past the click distance, the
   * fixture follows the pointer along its line. Alt places a floor fixture
   * freely. A move whose inverse map has no answer is ignored.
   * @param {PointerAt} at
   * @param {{alt?: boolean}} [how]
   */
  move(at, { alt = false } = {}) {
    const press = this.current;
    if (!press) return;
    if (press.grip) {
      const target = this.stage.screenToRoom(at.sx, at.sy);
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
    this.drag = { i: press.i, ...drag };
    this.stage.kick();
  }

  /**
   * Where the pressed fixture goes for a pointer position, by its mount; null when it cannot say.
   * @param {PointerAt} at
   * @param {boolean} alt
   * @returns {Omit<Drag, 'i'>|null}
   */
  _dragPoint(press, at, alt) {
    const geo = this.stage.room();
    const f = this.fixtures()[press.i];
    const place = press.place;
    if (legOf(f.mount)) {
      const y = this.stage.lineYAt(at.sy, place.x, place.z);
      return y === null ? null : { x: place.x, y, z: place.z };
    }
    if (f.mount === 'floor') {
      const hit = this.stage.planeAt(at.sx - press.offset.x, at.sy - press.offset.y, place.y);
      if (!hit) return null;
      const x = clampNum(hit.x, -geo.stageW / 2, geo.stageW / 2);
      const z = clampNum(hit.z, geo.roomZ0, geo.stageD);
      const snapped = this.snapFloor(press.i, x, z, alt);
      return { ...snapped, y: place.y };
    }
    const raise = f.mount === 'trussTop' ? VIS_TRUSS_HALF : 0;
    const x = this.stage.lineXAt(at.sx, place.y + raise, place.z, geo.trussLen / 2);
    return x === null ? null : { x, y: place.y, z: place.z };
  }

  /** The press ends: a click toggles the selection, a drag places the fixture, an aim is logged. */
  release() {
    const press = this.current;
    if (!press) return;
    this.current = null;
    if (press.grip) {
      this.aiming = null;
      const f = this.fixtures()[press.i];
      if (f) this.log('sys', `${this.nameOf(press.i)} aimed: pan ${f.pan}, tilt ${f.tilt}`);
      return;
    }
    const drag = this.drag;
    this.drag = null;
    if (!press.dragging) {
      this.toggleSelect(press.i);
      return;
    }
    if (!drag) {
      this.stage.kick();
      return;
    }
    const { i: _i, ...at } = drag;
    this.placeByHand(press.i, at);
  }

  /** A cancelled pointer: a drag places nothing and the fixture slides back; an aim stays where it got to. */
  cancel() {
    if (!this.current) return;
    this.current = null;
    this.aiming = null;
    this.drag = null;
    this.stage.kick();
  }
}
