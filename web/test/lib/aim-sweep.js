// The aim solver's round trip over a grid of floor and wall points, for a
// head of every profile in every orientation on the truss, a leg and the
// floor: a solved pair, pointed through the forward map from the lens, must
// pass within rounding of the point; a point the solver calls unreachable
// must be out of reach of every one of the 256 × 256 pan/tilt pairs too.
// The page's tests run a coarse grid; `node bench/aim-sweep.js` a fine one.

import { MODE_IDS, ORIENTS, kindOfMode, profileOf, DEFAULT_HOME } from '../../js/rig/fixture.js';
import { beamDir, frameOf, lensOf } from '../../js/rig/aim.js';
import { makeRig } from './rig.js';

const DEG = Math.PI / 180;
const PAN_STEP = 540 / 256;
const TILT_STEP = 205 / 256;
// Rounding each value to a whole step moves the beam at most half a tilt step
// plus half a pan step (less away from the pan axis), in degrees.
export const ROUNDING_DEG = (PAN_STEP + TILT_STEP) / 2 + 1e-6;
// The fine search's grid inside a value cell.
const FINE = 8;
// What the pattern search's answer may still be off by.
const SEARCH_DEG = 1e-4;
// Values that still round into 0-255.
const VALUE_LO = -0.5;
const VALUE_HI = 255.5;

const MOUNTS = ['truss', 'legL', 'floor'];
const CURRENT = [{ pan: 128, tilt: 128 }, { pan: 0, tilt: 255 }, { pan: 255, tilt: 0 }, { pan: 60, tilt: 200 }];

const angleDeg = (a, b) => Math.acos(Math.min(1, Math.max(-1, a.x * b.x + a.y * b.y + a.z * b.z))) / DEG;

function unit(v) {
  const len = Math.hypot(v.x, v.y, v.z) || 1;
  return { x: v.x / len, y: v.y / len, z: v.z / len };
}

/** Every distinct travel of the head profiles: home and half-turn. */
function headTravels() {
  const seen = new Map();
  for (const id of MODE_IDS) {
    if (kindOfMode(id) !== 'head') continue;
    const p = profileOf(id);
    const home = p.home ?? DEFAULT_HOME;
    const key = `${home.pan}/${home.tilt}/${Boolean(p.panFlip)}`;
    if (!seen.has(key)) seen.set(key, { mode: id, home, flip: p.panFlip ? Math.PI : 0 });
  }
  return [...seen.values()];
}

/** Beam directions of all 256 × 256 pairs in the hanging frame (the identity), per travel. */
function pairTable({ home, flip }) {
  const down = frameOf('down');
  const dirs = new Float64Array(256 * 256 * 3);
  for (let pan = 0; pan < 256; pan++) {
    for (let tilt = 0; tilt < 256; tilt++) {
      const d = beamDir(pan, tilt, home, flip, down);
      const k = (pan * 256 + tilt) * 3;
      dirs[k] = d.x;
      dirs[k + 1] = d.y;
      dirs[k + 2] = d.z;
    }
  }
  return dirs;
}

/**
 * The closest any pan/tilt values come to direction u (a room direction):
 * the best whole pair; when that is within rounding, a fine search inside
 * the cells of every pair that comes near, then a pattern search from the
 * best of it — all held to the values that still round into 0-255.
 * @returns {number} degrees
 */
const COS = new Float64Array(256 * 256);

function closestReach(u, F, travel, dirs) {
  const l = { x: u.x * F.ex.x + u.y * F.ex.y + u.z * F.ex.z, y: u.x * F.ey.x + u.y * F.ey.y + u.z * F.ey.z,
    z: u.x * F.ez.x + u.y * F.ez.y + u.z * F.ez.z };
  const cos = COS;
  let best = -1;
  for (let k = 0; k < cos.length; k++) {
    cos[k] = dirs[k * 3] * l.x + dirs[k * 3 + 1] * l.y + dirs[k * 3 + 2] * l.z;
    if (cos[k] > best) best = cos[k];
  }
  const wholeDeg = Math.acos(Math.min(1, best)) / DEG;
  if (wholeDeg > ROUNDING_DEG) return wholeDeg;

  const down = frameOf('down');
  const hold = (v) => Math.min(VALUE_HI, Math.max(VALUE_LO, v));
  const miss = (pan, tilt) => angleDeg(beamDir(hold(pan), hold(tilt), travel.home, travel.flip, down), l);
  let at = { pan: 0, tilt: 0, deg: Infinity };
  const near = Math.cos((wholeDeg + ROUNDING_DEG) * DEG);
  for (let k = 0; k < cos.length; k++) {
    if (cos[k] < near) continue;
    const pan = Math.floor(k / 256);
    const tilt = k % 256;
    for (let a = -FINE / 2; a <= FINE / 2; a++) {
      for (let b = -FINE / 2; b <= FINE / 2; b++) {
        const deg = miss(pan + a / FINE, tilt + b / FINE);
        if (deg < at.deg) at = { pan: hold(pan + a / FINE), tilt: hold(tilt + b / FINE), deg };
      }
    }
  }
  for (let step = 1 / FINE; step > 1e-7;) {
    let moved = false;
    for (const [dp, dt] of [[step, 0], [-step, 0], [0, step], [0, -step]]) {
      const pan = hold(at.pan + dp);
      const tilt = hold(at.tilt + dt);
      const deg = miss(pan, tilt);
      if (deg < at.deg) {
        at = { pan, tilt, deg };
        moved = true;
      }
    }
    if (!moved) step /= 2;
  }
  return at.deg;
}

/** Floor points and points on the four walls of the default 11 × 8 × 6.4 room, `step` metres apart. */
export function roomPoints(step) {
  const W = 11;
  const D = 8;
  const H = 6.4;
  const along = (lo, hi) => {
    const out = [];
    for (let v = lo + step / 2; v < hi; v += step) out.push(Math.round(v * 1000) / 1000);
    return out;
  };
  const points = [];
  for (const x of along(-W / 2, W / 2)) for (const z of along(0, D)) points.push({ x, y: 0, z });
  for (const y of along(0, H)) {
    for (const x of along(-W / 2, W / 2)) points.push({ x, y, z: D }, { x, y, z: 0 });
    for (const z of along(0, D)) points.push({ x: -W / 2, y, z }, { x: W / 2, y, z });
  }
  return points;
}

/**
 * Runs the sweep.
 * @param {number} step metres between grid points
 * @returns {{solved: number, unreachable: number, worstDeg: number, failures: string[]}}
 */
export function sweepAim(step) {
  const points = roomPoints(step);
  const out = { solved: 0, unreachable: 0, worstDeg: 0, failures: [] };
  for (const travel of headTravels()) {
    const dirs = pairTable(travel);
    for (const mount of MOUNTS) {
      for (const orient of Object.keys(ORIENTS)) {
        const { c } = makeRig({
          stored: { dmxFixtureCount: '1', dmxFixtureModes: [travel.mode], dmxFixtureMounts: [mount], dmxFixtureOrients: [orient] },
        });
        const f = c.state.fixtures[0];
        const F = frameOf(orient);
        const lens = lensOf(c._placeOf(0), F);
        points.forEach((target, n) => {
          const u = unit({ x: target.x - lens.x, y: target.y - lens.y, z: target.z - lens.z });
          const solved = c.solveAim(0, target, CURRENT[n % CURRENT.length]);
          const what = `${travel.mode} ${mount} ${orient} → (${target.x}, ${target.y}, ${target.z})`;
          if (solved) {
            out.solved++;
            const miss = angleDeg(beamDir(solved.pan, solved.tilt, travel.home, travel.flip, F), u);
            out.worstDeg = Math.max(out.worstDeg, miss);
            if (miss > ROUNDING_DEG) out.failures.push(`${what}: pan ${solved.pan} tilt ${solved.tilt} misses by ${miss.toFixed(3)}°`);
            if (c.state.fixtures[0] !== f) out.failures.push(`${what}: solving changed the fixture`);
          } else {
            out.unreachable++;
            const reach = closestReach(u, F, travel, dirs);
            if (reach <= SEARCH_DEG) out.failures.push(`${what}: called unreachable, but pan/tilt come within ${reach.toFixed(5)}°`);
          }
        });
      }
    }
  }
  return out;
}
