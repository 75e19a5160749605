// The room and where each fixture stands in it: the room record and its
// boxes, the automatic spread along the truss and up the legs, and the
// placement operations of the setup cards and the visualiser (mount,
// position, orientation, section order, floor-par aim, drags). Nothing here
// changes what is sent over DMX, except that reversing a bar's sections
// clears its per-section state and re-sends it.

import {
  AIM_PERFORMER_Y, AIM_PIVOT_Y, MOUNTS, ORIENTS, aimDir, autoOrient, isOrient, kindOfMode, legOf, mountFits, normAim,
  posNum,
} from './fixture.js';
import { AIM_KEY, FLIP_KEY, MOUNT_KEY, ORIENT_KEY, POS_KEY, ROOM_KEY } from './rig-keys.js';
import {
  FLOOR_Z_FRAC, ROOM_FIELDS, axisRange, legX, legY, metresText, normaliseRoom, roomLine, sameRoom, slotX,
  snapFloorPoint, snapPos, stageGeometry,
} from './room.js';
import { clampNum } from '../core/util.js';

const AXES = ['x', 'y', 'z'];
const DEG = 180 / Math.PI;
// Standing closer than this under the performer leaves a par's turn as it was.
const UNDER_POINT_M = 0.01;

const lower = (text) => text.toLowerCase();
/** The axis a fixture travels along when spread or dragged: up a leg, across elsewhere. */
const travelAxis = (f) => (legOf(f.mount) ? 'y' : 'x');

export const roomMethods = {
  // ---- the room ----

  /** Reads the room before anything computes a place or a camera. */
  _loadRoom() {
    this.room = normaliseRoom(this.store.getJSON(ROOM_KEY, null));
  },

  _normaliseRoom(raw) {
    return normaliseRoom(raw);
  },

  /** The stage geometry, derived from the room on every read. */
  get _vis3d() {
    return stageGeometry(this.room);
  },

  get roomWidth() {
    return this._vis3d.stageW;
  },

  /**
   * One room field from its Setup box. A value that is not a number is
   * refused (the box shows the stored value again) rather than read as 0,
   * which would shrink the room to its minimum and cut the truss with it.
   */
  setRoom(dim, value) {
    const current = this.room;
    const typed = posNum(value);
    if (!ROOM_FIELDS.includes(dim) || typed === null) {
      this.view.room.renderRoom(current);
      return;
    }
    const next = normaliseRoom({ ...current, [dim]: typed });
    if (sameRoom(next, current)) {
      this.view.room.renderRoom(current);
      return;
    }
    this.room = next;
    this.store.setJSON(ROOM_KEY, next);
    this._markConfigured();
    this.view.room.renderRoom(next);
    // The camera, the stage shell and every fixture on auto read the room.
    this._updateCam();
    this._drawStage();
    this._renderAll();
    this._addLog('sys', roomLine(next));
  },

  // ---- where a fixture is ----

  /** Auto x along the truss: fixtures off the legs share it evenly in stage order. */
  _slotX(i) {
    const fixtures = this.state.fixtures;
    const list = this.order.filter((k) => fixtures[k] && !legOf(fixtures[k].mount));
    const p = Math.max(0, list.indexOf(i));
    return slotX(this._vis3d.trussLen, p, Math.max(1, list.length));
  },

  /** Auto height up a leg: the fixtures on it with no typed height, from the deck up in stage order. */
  _legY(i) {
    const fixtures = this.state.fixtures;
    const leg = legOf(fixtures[i]?.mount);
    const list = this.order.filter((k) => fixtures[k] && legOf(fixtures[k].mount) === leg && fixtures[k].pos.y === null);
    return legY(this._vis3d.trussY, Math.max(0, list.indexOf(i)), list.length);
  },

  /** Where fixture i is, in metres. */
  _placeOf(i) {
    const geo = this._vis3d;
    const f = this.state.fixtures[i];
    if (!f) return { x: 0, y: geo.trussY, z: geo.trussZ };
    const leg = legOf(f.mount);
    if (leg) {
      const y = f.pos.y === null ? this._legY(i) : clampNum(f.pos.y, 0, geo.trussY);
      return { x: legX(geo, leg), y, z: geo.trussZ };
    }
    const floor = f.mount === 'floor';
    const typed = (axis, auto) => (f.pos[axis] === null ? auto() : clampNum(f.pos[axis], ...axisRange(geo, axis)));
    return {
      x: typed('x', () => this._slotX(i)),
      y: typed('y', () => (floor ? 0 : geo.trussY)),
      z: typed('z', () => (floor ? geo.stageD * FLOOR_Z_FRAC : geo.trussZ)),
    };
  },

  placeX(i) {
    return this._placeOf(i).x;
  },

  /** The effective orientation: the fixture's own, else up on a mount that is stood on, down elsewhere. */
  orientOf(f) {
    return isOrient(f?.orient) ? f.orient : autoOrient(f?.mount);
  },

  /** A par standing upright on the floor can be tipped. */
  canAim(f) {
    return kindOfMode(f?.mode) === 'par' && f.mount === 'floor' && this.orientOf(f) === 'up';
  },

  /** The direction a tipped floor par throws light, or null for straight up. */
  aimDirOf(f) {
    return this.canAim(f) && f.aim && f.aim.tilt > 0 ? aimDir(f.aim) : null;
  },

  /**
   * The section at physical place k (0 at the end stage order counts from)
   * along a bar of n sections. Bars are hung counting back from the far end;
   * a flipped bar counts from the near one.
   */
  segAt(f, k, n) {
    return f?.flip ? k : n - 1 - k;
  },

  // ---- placement operations ----

  /** The fixture's record replaced with changes; the stored list saved; the rig marked configured. */
  _placeFixture(i, changes, key) {
    this.state.fixtures[i] = { ...this.state.fixtures[i], ...changes };
    this._saveList(key);
    this._markConfigured();
  },

  setFixtureMount(i, mount) {
    const f = this.state.fixtures[i];
    if (!this._validIndex(i) || !mountFits(mount, f.mode) || mount === f.mount) return;
    this.state.fixtures[i] = { ...f, mount, pos: { x: f.pos.x, y: null, z: null } };
    this._saveList(MOUNT_KEY);
    this._saveList(POS_KEY);
    this._markConfigured();
    this._rebuildFixtures();
    this._addLog('sys', `${this.nameOf(i)}: mounted on the ${lower(MOUNTS[mount].label)}.`);
  },

  /** One axis of the position override, held to the room and snapped; blank or not a number is auto. */
  setFixturePos(i, axis, v) {
    if (!this._validIndex(i) || !AXES.includes(axis)) return;
    const typed = posNum(v);
    const value = typed === null ? null : snapPos(clampNum(typed, ...axisRange(this._vis3d, axis)));
    const f = this.state.fixtures[i];
    this._placeFixture(i, { pos: { ...f.pos, [axis]: value } }, POS_KEY);
    this._rebuildFixtures();
    // A typed x is a jump, not a slide across the stage.
    if (axis === 'x') this._visSnap(i, { x: this._placeOf(i).x });
    this._addLog('sys', value === null
      ? `${this.nameOf(i)}: ${axis} back to auto.`
      : `${this.nameOf(i)}: ${axis} = ${metresText(value)} m.`);
  },

  /** The rest orientation; unknown or empty is auto. Pan and tilt stay, so the beam swings with it. */
  setFixtureOrient(i, orient) {
    if (!this._validIndex(i)) return;
    const value = isOrient(orient) ? orient : null;
    this._placeFixture(i, { orient: value }, ORIENT_KEY);
    this._renderFixture(i);
    const f = this.state.fixtures[i];
    this._addLog('sys', value === null
      ? `${this.nameOf(i)}: orientation auto (${lower(ORIENTS[this.orientOf(f)].label)}).`
      : `${this.nameOf(i)}: ${lower(ORIENTS[value].label)}.`);
  },

  setFixtureFlip(i, flip) {
    if (!this._validIndex(i)) return;
    const on = Boolean(flip);
    this._placeFixture(i, { flip: on, segs: null }, FLIP_KEY);
    this._renderFixture(i);
    this._pushFixture(i);
    this._addLog('sys', `${this.nameOf(i)}: ${on ? 'sections reversed' : 'sections in the default order'}`
      + ' — effects travel along it the other way now.');
  },

  /** Tilt and/or turn of a floor par, as typed, over its current aim; a blank tilt stands it up. */
  setFixtureAim(i, patch) {
    const f = this.state.fixtures[i];
    if (!this._validIndex(i) || !this.canAim(f) || !patch || typeof patch !== 'object') return;
    const merged = { ...(f.aim ?? { tilt: 0, turn: 0 }) };
    if (Object.hasOwn(patch, 'tilt')) merged.tilt = patch.tilt;
    if (Object.hasOwn(patch, 'turn')) merged.turn = patch.turn;
    const aim = normAim(merged);
    this._placeFixture(i, { aim }, AIM_KEY);
    this._renderFixture(i);
    this._addLog('sys', aim === null
      ? `${this.nameOf(i)}: standing straight up.`
      : `${this.nameOf(i)}: tipped ${aim.tilt}° from upright, turned ${aim.turn}°.`);
  },

  /** Tips a floor par at the upper chest of a performer on the centre mark. */
  aimAtPerformer(i) {
    const f = this.state.fixtures[i];
    if (!this._validIndex(i) || !this.canAim(f)) return;
    const geo = this._vis3d;
    const at = this._placeOf(i);
    const dx = 0 - at.x;
    const dz = (geo.roomZ0 + geo.stageD) / 2 - at.z;
    const reach = Math.hypot(dx, dz);
    const turn = reach < UNDER_POINT_M ? (f.aim?.turn ?? 0) : Math.atan2(dx, dz) * DEG;
    const tilt = Math.atan2(reach, AIM_PERFORMER_Y - AIM_PIVOT_Y) * DEG;
    this.setFixtureAim(i, { tilt, turn });
  },

  /** Every fixture back on auto along its mount; typed heights and depths on the bar and floor stay. */
  spreadEvenly() {
    this.state.fixtures = this.state.fixtures.map((f) => ({ ...f, pos: { ...f.pos, [travelAxis(f)]: null } }));
    this._saveList(POS_KEY);
    this._markConfigured();
    this._rebuildFixtures();
    this._addLog('sys', 'Fixtures spread evenly along the truss and its legs, in stage order.');
  },

  /**
   * The end of a drag in the visualiser: fixture i takes the dropped place
   * and every other fixture on auto is fixed where it is drawn, so moving one
   * never shuffles the rest; stage order then follows the places.
   * @param {number} i
   * @param {{x?:number, y?:number, z?:number, lineX?:number, lineZ?:number}} at
   */
  placeByHand(i, at) {
    if (!this._validIndex(i) || !at || typeof at !== 'object') return;
    const geo = this._vis3d;
    const f = this.state.fixtures[i];
    const axis = travelAxis(f);
    const onLine = axis === 'x' ? posNum(at.lineX) : null;
    const dropped = posNum(at[axis]);
    if (onLine === null && dropped === null) return;
    const snapIn = (v, ax) => snapPos(clampNum(v, ...axisRange(geo, ax)));

    const before = this.state.fixtures.map((_, k) => this._placeOf(k));
    let frozen = 0;
    const fixtures = this.state.fixtures.map((g, k) => {
      const ax = travelAxis(g);
      if (k === i || g.pos[ax] !== null) return g;
      frozen++;
      return { ...g, pos: { ...g.pos, [ax]: snapPos(before[k][ax]) } };
    });
    const pos = { ...f.pos, [axis]: onLine ?? snapIn(dropped, axis) };
    const floor = f.mount === 'floor';
    if (floor) {
      const lineZ = posNum(at.lineZ);
      const z = posNum(at.z);
      if (lineZ !== null) pos.z = lineZ;
      else if (z !== null) pos.z = snapIn(z, 'z');
    }
    fixtures[i] = { ...f, pos };
    this.state.fixtures = fixtures;

    const places = fixtures.map((_, k) => this._placeOf(k));
    // Array sort is stable: ties keep their previous order.
    this.order = [...this.order].sort((a, b) => places[a].x - places[b].x || places[a].y - places[b].y);
    this._saveList(POS_KEY);
    this._saveOrder();
    this._markConfigured();
    this._rebuildFixtures();

    const name = this.nameOf(i);
    const place = places[i];
    if (axis === 'y') {
      this._addLog('sys', `${name}: ${metresText(place.y)} m up the ${lower(MOUNTS[f.mount].label)}.`);
    } else {
      this._addLog('sys', `${name}: x = ${metresText(place.x)} m${floor ? `, z = ${metresText(place.z)} m` : ''}.`);
    }
    if (frozen > 0) {
      const many = frozen > 1;
      this._addLog('sys', `${frozen} other ${many ? 'fixtures' : 'fixture'} fixed where ${many ? 'they were' : 'it was'}`
        + ' so nothing moved. Spread evenly puts the rig back on auto.');
    }
    this._addLog('sys', 'Stage order: ' + this.order.map((k) => k + 1).join(' · '));
  },

  /**
   * A floor fixture's drag point snapped onto the centre line, the default
   * row or another floor fixture's line; unchanged when free (Alt held).
   */
  _snapFloor(i, x, z, free) {
    if (free) return { x, z };
    const others = [];
    this.state.fixtures.forEach((f, k) => {
      if (k !== i && f.mount === 'floor') others.push(this._placeOf(k));
    });
    return snapFloorPoint(x, z, others, this._vis3d.stageD * FLOOR_Z_FRAC);
  },

  /** Shows fixture i at once with these animated values (x, pan, tilt) instead of easing there. */
  _visSnap(i, values) {
    const anim = this._visAnim?.[i];
    if (anim) Object.assign(anim, values);
  },
};
