// Pan and tilt against places in the room, both ways: the forward map (where
// a head's beam goes for given pan and tilt values) and the aim solver (the
// values that put the beam's centre on a point). Both work in the fixture's
// own frame, so a beam lands where it was asked to whichever way the head is
// clamped. Pure maths on plain {x, y, z} vectors; nothing here changes state.

import { ORIENTS, PAN_TRAVEL_DEG, TILT_TRAVEL_DEG } from './fixture.js';
import { vCross } from '../core/util.js';

/** The beam leaves the lens this far out from the fixture's place along its rest direction. */
export const LENS_OFFSET_M = 0.28;

const DEG = Math.PI / 180;
const TWO_PI = 2 * Math.PI;
// Values per radian either side of home: 128 values are half the travel.
const PAN_PER_RAD = 128 / ((PAN_TRAVEL_DEG / 2) * DEG);
const TILT_PER_RAD = 128 / ((TILT_TRAVEL_DEG / 2) * DEG);
// A candidate counts while its value still rounds into 0-255.
const VALUE_LO = -0.5;
const VALUE_HI = 255.5;

const neg = (v) => ({ x: -v.x || 0, y: -v.y || 0, z: -v.z || 0 });
const DOWN = Object.freeze({ x: 0, y: -1, z: 0 });

/**
 * The local axes of an orientation. Local −y is the rest direction, pan
 * turns about local y, and at pan 0 tilt swings toward local z. Sideways
 * fixtures pan about their rest direction and tilt down toward the deck at
 * pan 0; an upright bar's length (local x) points up; standing is hanging
 * with the vertical flipped.
 */
function buildFrame(id) {
  const rest = ORIENTS[id].dir;
  let ex;
  let ey;
  let ez;
  if (id === 'down') {
    [ex, ey, ez] = [{ x: 1, y: 0, z: 0 }, { x: 0, y: 1, z: 0 }, { x: 0, y: 0, z: 1 }];
  } else if (id === 'up') {
    [ex, ey, ez] = [{ x: 1, y: 0, z: 0 }, { x: 0, y: -1, z: 0 }, { x: 0, y: 0, z: 1 }];
  } else if (ORIENTS[id].upright) {
    ex = { x: 0, y: 1, z: 0 };
    ey = neg(rest);
    ez = vCross(ey, DOWN);
  } else {
    ey = neg(rest);
    ez = { ...DOWN };
    ex = vCross(ey, ez);
  }
  const clean = (v) => Object.freeze({ x: v.x + 0, y: v.y + 0, z: v.z + 0 });
  return Object.freeze({ ex: clean(ex), ey: clean(ey), ez: clean(ez), rest: clean(rest) });
}

/** Orientation id → {ex, ey, ez, rest}, worked out once. */
export const FRAMES = Object.freeze(Object.fromEntries(Object.keys(ORIENTS).map((id) => [id, buildFrame(id)])));

/** The frame of an orientation id (hanging for an unknown one). */
export function frameOf(orient) {
  return Object.hasOwn(FRAMES, orient) ? FRAMES[orient] : FRAMES.down;
}

/** Where the beam leaves a fixture standing at W with frame F. */
export function lensOf(W, F) {
  return {
    x: W.x + LENS_OFFSET_M * F.rest.x,
    y: W.y + LENS_OFFSET_M * F.rest.y,
    z: W.z + LENS_OFFSET_M * F.rest.z,
  };
}

/**
 * The unit direction of a head's beam in the room.
 * @param {number} pan 0-255
 * @param {number} tilt 0-255
 * @param {{pan:number, tilt:number}} home values at which the head points along its rest direction
 * @param {number} flip extra pan angle in radians (π for a head hung facing the other way)
 * @param {{ex:object, ey:object, ez:object}} F the fixture's frame
 */
export function beamDir(pan, tilt, home, flip, F) {
  const p = (pan - home.pan) / PAN_PER_RAD + flip;
  const t = (tilt - home.tilt) / TILT_PER_RAD;
  const st = Math.sin(t);
  const lx = st * Math.sin(p);
  const ly = -Math.cos(t);
  const lz = st * Math.cos(p);
  return {
    x: F.ex.x * lx + F.ey.x * ly + F.ez.x * lz,
    y: F.ex.y * lx + F.ey.y * ly + F.ez.y * lz,
    z: F.ex.z * lx + F.ey.z * ly + F.ez.z * lz,
  };
}

const roundValue = (v) => {
  const n = Math.round(v);
  return n < 0 ? 0 : n > 255 ? 255 : n;
};

/**
 * The pan and tilt values that put the beam's centre on target, or null when
 * no value pair inside the travel reaches it. Of the (up to six) mechanical
 * solutions — the yoke turned either way round, pan wrapped a turn either
 * side — the one that moves pan least from cur wins, then the one that moves
 * tilt least, then the earlier: so a head tracking a point that crosses under
 * it keeps its yoke still and tilts through home instead of swinging round.
 * @param {{x:number, y:number, z:number}} o the lens point
 * @param {object} F the fixture's frame
 * @param {{pan:number, tilt:number}} home
 * @param {number} flip extra pan angle in radians
 * @param {{x:number, y?:number, z:number}} target a missing y is the floor
 * @param {{pan:number, tilt:number}} cur the state movement is measured from
 * @returns {{pan:number, tilt:number}|null}
 */
export function solveAimFrom(o, F, home, flip, target, cur) {
  const dx = target.x - o.x;
  const dy = (target.y ?? 0) - o.y;
  const dz = target.z - o.z;
  const len = Math.hypot(dx, dy, dz) || 1;
  const ux = (dx * F.ex.x + dy * F.ex.y + dz * F.ex.z) / len;
  const uy = (dx * F.ey.x + dy * F.ey.y + dz * F.ey.z) / len;
  const uz = (dx * F.ez.x + dy * F.ez.y + dz * F.ez.z) / len;
  const tilt0 = Math.acos(Math.min(1, Math.max(-1, -uy)));
  const pan0 = Math.atan2(ux, uz);
  const curPan = Number.isFinite(cur?.pan) ? cur.pan : home.pan;
  const curTilt = Number.isFinite(cur?.tilt) ? cur.tilt : home.tilt;

  let bestPan = NaN;
  let bestTilt = NaN;
  let bestDp = Infinity;
  let bestDt = Infinity;
  for (let s = 0; s < 2; s++) {
    const tiltValue = home.tilt + (s === 0 ? tilt0 : -tilt0) * TILT_PER_RAD;
    if (tiltValue < VALUE_LO || tiltValue > VALUE_HI) continue;
    const dt = Math.abs(tiltValue - curTilt);
    const angle = (s === 0 ? pan0 : pan0 + Math.PI) - flip;
    for (let w = -1; w <= 1; w++) {
      const panValue = home.pan + (angle + w * TWO_PI) * PAN_PER_RAD;
      if (panValue < VALUE_LO || panValue > VALUE_HI) continue;
      const dp = Math.abs(panValue - curPan);
      if (dp < bestDp || (dp === bestDp && dt < bestDt)) {
        bestPan = panValue;
        bestTilt = tiltValue;
        bestDp = dp;
        bestDt = dt;
      }
    }
  }
  if (bestDp === Infinity) return null;
  return { pan: roundValue(bestPan), tilt: roundValue(bestTilt) };
}
