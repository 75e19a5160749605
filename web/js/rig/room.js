// The modelled room and where fixtures stand in it: the room record and its
// tidying, the stage geometry everything else reads, the automatic spread
// along the truss and up its legs, and snapping a floor fixture into line.
// Metres throughout: x across the stage (+x stage left), y up from the deck,
// z upstage from the downstage wall.

import { clampNum } from '../core/util.js';
import { PAN_TRAVEL_DEG, TILT_TRAVEL_DEG } from './fixture.js';

export const ROOM_MIN = 2;
export const ROOM_MAX = 80;
export const DEFAULT_ROOM = Object.freeze({ width: 11, depth: 8, height: 6.4, truss: 11, trussHeight: 5.5 });
/** The room's fields, in the order the log line and the boxes name them. */
export const ROOM_FIELDS = Object.freeze(['width', 'depth', 'height', 'truss', 'trussHeight']);
export const TRUSS_H_MIN = 1;
/** Half the truss section: its top chord sits this far above the centre line. */
export const VIS_TRUSS_HALF = 0.32;
/** Where a room saved before the truss had its own height hung it, as a share of the roof. */
export const TRUSS_Y_FRAC = 5.5 / 6.4;
/** How far upstage the truss hangs, as a share of the depth. */
export const TRUSS_Z_FRAC = 0.6875;
/** The default floor row, downstage of the truss line, as a share of the depth. */
export const FLOOR_Z_FRAC = 0.42;
/** Fixtures on a leg spread between these shares of the truss height. */
export const LEG_Y_LO = 0.25;
export const LEG_Y_HI = 0.85;
/** Typed and dragged positions snap to this grid. */
export const POS_SNAP_M = 0.05;
/** A floor fixture dragged this close to a line of others snaps onto it. */
export const FLOOR_SNAP_M = 0.25;
const BEAM_HALF_DEG = 5.5;
// The projection's constants: drawing size, centre, focal factor and scale.
const PROJECTION = Object.freeze({ W: 1000, H: 470, cx: 500, cy: 232, f: 6.4, scale: 74 });

/**
 * @typedef {{width: number, depth: number, height: number, truss: number, trussHeight: number}} Room
 *   the room record, in metres
 * @typedef {ReturnType<typeof stageGeometry>} StageGeometry what placement, projection and aiming read
 */

/** @param {number} v */
const tenth = (v) => Math.round(v * 10) / 10;

/**
 * The highest the truss may hang under a roof of this height, to 0.1 m below.
 * @param {number} height
 */
export function maxTrussHeight(height) {
  return Math.floor((height - VIS_TRUSS_HALF) * 10) / 10;
}

/**
 * A size in metres: finite → to 0.1 m within the room limits; otherwise the default.
 * @param {unknown} v
 * @param {number} def
 */
function roomSize(v, def) {
  const n = Number(v);
  return Number.isFinite(n) ? clampNum(tenth(n), ROOM_MIN, ROOM_MAX) : def;
}

/**
 * A room record made whole and in range. Anything that is not an object reads
 * as empty; a missing or non-numeric size takes its default; the truss never
 * hangs through the roof nor reaches past the walls.
 * @param {any} raw a stored or typed room, or anything else
 * @returns {Room}
 */
export function normaliseRoom(raw) {
  const r = raw && typeof raw === 'object' ? raw : {};
  const width = roomSize(r.width, DEFAULT_ROOM.width);
  const depth = roomSize(r.depth, DEFAULT_ROOM.depth);
  const height = roomSize(r.height, DEFAULT_ROOM.height);
  const given = r.trussHeight !== undefined && r.trussHeight !== null && r.trussHeight !== ''
    && Number.isFinite(Number(r.trussHeight));
  const hung = given ? tenth(Number(r.trussHeight)) : tenth(height * TRUSS_Y_FRAC);
  const trussHeight = clampNum(hung, TRUSS_H_MIN, maxTrussHeight(height));
  const truss = Math.min(roomSize(r.truss, Math.min(width, DEFAULT_ROOM.truss)), width);
  return { width, depth, height, truss, trussHeight };
}

/**
 * True when the two rooms have the same five fields.
 * @param {{[field: string]: unknown}} a
 * @param {{[field: string]: unknown}} b
 */
export function sameRoom(a, b) {
  return ROOM_FIELDS.every((k) => a[k] === b[k]);
}

/**
 * What placement, projection and aiming read instead of the room.
 * @param {ReturnType<typeof normaliseRoom>} room
 */
export function stageGeometry(room) {
  return {
    stageW: room.width,
    stageD: room.depth,
    wallH: room.height,
    roomZ0: 0,
    trussLen: room.truss,
    trussY: room.trussHeight,
    trussZ: room.depth * TRUSS_Z_FRAC,
    ...PROJECTION,
    beamHalf: (BEAM_HALF_DEG * Math.PI) / 180,
    panDeg: PAN_TRAVEL_DEG,
    tiltDeg: TILT_TRAVEL_DEG,
  };
}

/**
 * "Room: 11 × 8 × 6.4 m (w × d × h), truss 11 m long at 5.5 m."
 * @param {Room} room
 */
export function roomLine(room) {
  return `Room: ${room.width} × ${room.depth} × ${room.height} m (w × d × h), `
    + `truss ${room.truss} m long at ${room.trussHeight} m.`;
}

const SNAPS_PER_M = Math.round(1 / POS_SNAP_M);

/**
 * Metres to 2 decimals, with no "-0.00" for a place a hair left of centre.
 * @param {number} v
 */
export function metresText(v) {
  return (Math.abs(v) < 0.005 ? 0 : v).toFixed(2);
}

/**
 * v on the snapping grid (halves upward), without the float noise of multiplying by 0.05.
 * @param {number} v
 */
export function snapPos(v) {
  return Math.round(v * SNAPS_PER_M) / SNAPS_PER_M + 0;
}

/**
 * The range a typed position is held to on one axis.
 * @param {Pick<StageGeometry, 'stageW' | 'stageD' | 'wallH'>} geo
 * @param {string} axis 'x', 'y' or 'z'
 * @returns {[number, number]}
 */
export function axisRange(geo, axis) {
  if (axis === 'x') return [-geo.stageW / 2, geo.stageW / 2];
  if (axis === 'y') return [0, geo.wallH];
  return [0, geo.stageD];
}

/**
 * x of the p-th of n slots spread evenly along a truss of length len; the
 * middle for a slot of its own.
 * @param {number} len
 * @param {number} p
 * @param {number} n
 */
export function slotX(len, p, n) {
  return n <= 1 ? 0 : -len / 2 + (len * (p + 0.5)) / n;
}

/**
 * Height of the k-th of n fixtures up a leg, from the deck up, none on the deck or in the corner.
 * @param {number} trussY
 * @param {number} k
 * @param {number} n
 */
export function legY(trussY, k, n) {
  const t = n <= 1 ? 0.5 : k / (n - 1);
  return trussY * (LEG_Y_LO + (LEG_Y_HI - LEG_Y_LO) * t);
}

/**
 * x of a leg (-1 stage right, 1 stage left): half a truss section in from the bar's end.
 * @param {Pick<StageGeometry, 'trussLen'>} geo
 * @param {number} leg
 */
export function legX(geo, leg) {
  return leg * (geo.trussLen / 2 - VIS_TRUSS_HALF);
}

/**
 * The candidate nearest v within FLOOR_SNAP_M (the earlier one on a tie), or null.
 * @param {number} v
 * @param {number[]} candidates
 */
function nearestLine(v, candidates) {
  /** @type {number|null} */
  let best = null;
  for (const c of candidates) if (best === null || Math.abs(c - v) < Math.abs(best - v)) best = c;
  return best !== null && Math.abs(best - v) <= FLOOR_SNAP_M ? best : null;
}

/**
 * A floor point dragged across the deck, snapped onto the centre line, the
 * default row or the line of another floor fixture when close enough.
 * @param {number} x
 * @param {number} z
 * @param {{x:number, z:number}[]} others the places of the other floor fixtures
 * @param {number} defaultRowZ
 * @returns {{x:number, z:number, lineX?:number, lineZ?:number}}
 */
export function snapFloorPoint(x, z, others, defaultRowZ) {
  /** @type {{x:number, z:number, lineX?:number, lineZ?:number}} */
  const out = { x, z };
  const lineX = nearestLine(x, [0, ...others.map((p) => p.x)]);
  const lineZ = nearestLine(z, [defaultRowZ, ...others.map((p) => p.z)]);
  if (lineX !== null) {
    out.x = lineX;
    out.lineX = lineX;
  }
  if (lineZ !== null) {
    out.z = lineZ;
    out.lineZ = lineZ;
  }
  return out;
}
