// The maths of effects, closed-form in the time since an effect started:
// where a cycle is, the waves, steps and random picks, the rainbow, movement
// shapes, pulses and bulb patterns along a bar. Nothing accumulates between
// beats, so a late or missed beat never drifts a pattern, and random choices
// come from a hash of the step number rather than a generator. Pure.

import { PAN_TRAVEL_DEG, TILT_TRAVEL_DEG, hueMix, ledMix, waveBand } from '../rig/fixture.js';
import { clamp } from '../core/util.js';

/** Degrees of beam swing per DMX unit of pan and of tilt. */
const PAN_DEG_PER_UNIT = PAN_TRAVEL_DEG / 256;
const TILT_DEG_PER_UNIT = TILT_TRAVEL_DEG / 256;
/** The bar length a rainbow along a bar is laid out on, in metres. */
export const VIS_BAR_LEN = 1.0;
/** What a head's rainbow falls back to when its wheel has none of a band's colours. */
const RAINBOW_LAST = 'White';

const TWO_PI = 2 * Math.PI;
const positive = (v) => (typeof v === 'number' && v > 0 ? v : undefined);
const numberOr = (v, def) => (typeof v === 'number' && Number.isFinite(v) ? v : def);

/** x − floor(x): in [0, 1) for any finite x. */
export function frac(x) {
  return x - Math.floor(x);
}

/**
 * A repeatable number in [0, 1) from three whole numbers. The sum is taken
 * in double precision, then reduced modulo 2³² (ToUint32 is exactly that),
 * then mixed with 32-bit multiplies.
 */
export function hash01(a, b, c) {
  let h = (a * 374761393 + b * 668265263 + c * 2246822519) >>> 0;
  h = Math.imul(h ^ (h >>> 13), 1274126177) >>> 0;
  return ((h ^ (h >>> 16)) >>> 0) / 4294967296;
}

// ---- the cycle ----

/**
 * How far behind the group's start this instance runs, in cycles: spreads
 * offset backwards along the group so the pattern travels forwards.
 * @param {{fx: object, j: number, n: number, u: number, rand: number}} inst
 */
function spreadOffset(inst) {
  const fx = inst.fx;
  const width = numberOr(fx.width, 1);
  switch (fx.spread) {
    case 'index':
      return (width * inst.j) / Math.max(1, inst.n);
    case 'position':
      return width * inst.u;
    case 'alternate':
      return inst.j % 2 === 1 ? width * 0.5 : 0;
    case 'random':
      return width * inst.rand;
    default:
      return 0;
  }
}

/**
 * The cycle position, in turns, `seconds` after the instance started.
 * @param {{fx: object, j: number, n: number, u: number, rand: number, rate: number}} inst
 * @param {number} seconds
 */
export function fxCycle(inst, seconds) {
  const fx = inst.fx;
  const period = positive(fx.period) ?? positive(fx.hold) ?? 1;
  return (seconds * numberOr(inst.rate, 1)) / period + numberOr(fx.phase, 0) - spreadOffset(inst);
}

// ---- waves ----

export const sineWave = (c) => Math.sin(TWO_PI * c);
export const squareWave = (c) => (frac(c) < 0.5 ? 1 : -1);
export const sawWave = (c) => 2 * frac(c) - 1;
export const triangleWave = (c) => 1 - 4 * Math.abs(frac(c) - 0.5);

/** Wave type → its function of the cycle position, from −1 to 1. */
export const WAVES = Object.freeze({ sine: sineWave, square: squareWave, saw: sawWave, triangle: triangleWave });

/**
 * The level a wave writes: across min-max when the record has both, else
 * base ± size. Whole and held to 0-255.
 * @param {{type: string, min?: number, max?: number, size?: number}} fx
 * @param {number} c the cycle position
 * @param {number} base the value the wave rides on
 */
export function waveLevel(fx, c, base) {
  const w = WAVES[fx.type](c);
  if (typeof fx.min === 'number' && typeof fx.max === 'number') return clamp(fx.min + ((fx.max - fx.min) * (w + 1)) / 2);
  return clamp(numberOr(base, 0) + numberOr(fx.size, 0) * w);
}

// ---- step and random ----

/**
 * Which of n values a step effect shows `seconds` after it started. The
 * spread counts in steps: one per fixture along the group for index.
 * @param {{fx: object, j: number, u: number, rand: number, rate: number}} inst
 * @param {number} seconds
 * @param {number} n at least 1
 */
export function stepIndex(inst, seconds, n) {
  const fx = inst.fx;
  const width = numberOr(fx.width, 1);
  let offset = 0;
  if (fx.spread === 'index') offset = width * inst.j;
  else if (fx.spread === 'position') offset = width * inst.u * n;
  else if (fx.spread === 'random') offset = inst.rand * n;
  const hold = positive(fx.hold) ?? 1;
  const k = Math.floor((seconds * numberOr(inst.rate, 1)) / hold - offset + numberOr(fx.phase, 0) * n);
  return ((k % n) + n) % n;
}

/**
 * The random number of the step `seconds` falls in, for one fixture: the
 * same for every beat inside the step (the rate does not apply).
 * @param {{fx: object, seed: number}} inst
 * @param {number} seconds
 * @param {number} index the fixture's index in the rig
 */
export function randomDraw(inst, seconds, index) {
  const hold = positive(inst.fx.hold) ?? 1;
  return hash01(Math.floor(seconds / hold), index + 1, inst.seed);
}

/** The value a random draw r picks: one of values, or a whole level between min and max. */
export function randomValue(fx, r, values) {
  if (values && values.length > 0) return values[Math.floor(r * values.length) % values.length];
  return Math.round(numberOr(fx.min, 0) + r * (numberOr(fx.max, 255) - numberOr(fx.min, 0)));
}

// ---- rainbow ----

/** The hue, in turns around the colour wheel, at offset d from the cycle position c. */
export function rainbowHue(c, d = 0) {
  return -(c + d);
}

/**
 * A wheel's colour for cycle position c: the first of the hue band's names
 * (then White) that the wheel has, by exact name.
 * @param {{name: string}[]} wheel
 * @param {number} c
 */
export function wheelRainbow(wheel, c) {
  for (const name of waveBand(rainbowHue(c))) if (wheel.some((e) => e.name === name)) return name;
  return RAINBOW_LAST;
}

/**
 * The mix of each of n sections along a bar, by physical place from stage
 * left; s is how far the hue turns along the bar's whole length.
 */
export function barRainbow(n, c, s) {
  const out = new Array(n);
  for (let k = 0; k < n; k++) out[k] = hueMix(rainbowHue(c, -((k + 0.5) / n - 0.5) * s));
  return out;
}

// ---- movement ----

const SQUARE_CORNERS = Object.freeze([[1, 1], [1, -1], [-1, -1], [-1, 1]]);
const DIAMOND_CORNERS = Object.freeze([[1, 0], [0, -1], [-1, 0], [0, 1]]);

function walkCorners(corners, pos) {
  const t = frac(pos) * 4;
  const k = Math.min(3, Math.floor(t));
  const a = corners[k];
  const b = corners[(k + 1) % 4];
  const f = t - k;
  return { x: a[0] + (b[0] - a[0]) * f, y: a[1] + (b[1] - a[1]) * f };
}

/**
 * The point of a movement shape at position pos (in turns), each axis −1 to 1.
 * @param {string} shape
 * @param {number} pos
 * @returns {{x: number, y: number}}
 */
export function moveShape(shape, pos) {
  const a = TWO_PI * pos;
  switch (shape) {
    case 'figure8':
      return { x: Math.sin(a), y: Math.sin(2 * a) / 2 };
    case 'sweep':
      return { x: Math.sin(a), y: 0 };
    case 'nod':
      return { x: 0, y: Math.sin(a) };
    case 'square':
      return walkCorners(SQUARE_CORNERS, pos);
    case 'diamond':
      return walkCorners(DIAMOND_CORNERS, pos);
    default:
      return { x: Math.cos(a), y: Math.sin(a) };
  }
}

/** −1 for a reversed movement and for odd fixtures of an alternating one, else 1. */
function moveDirection(fx, j) {
  if (fx.direction === 'reverse') return -1;
  if (fx.direction === 'alternate') return j % 2 === 1 ? -1 : 1;
  return 1;
}

/**
 * Pan and tilt of a movement around a centre; size is degrees of beam swing,
 * so a circle is round whichever head draws it.
 * @param {{fx: object, j: number}} inst
 * @param {number} c the cycle position
 * @param {number|undefined} pan the centre (128 when there is none)
 * @param {number|undefined} tilt
 */
export function movePoint(inst, c, pan, tilt) {
  const fx = inst.fx;
  const { x, y } = moveShape(fx.shape, moveDirection(fx, inst.j) * c);
  const size = numberOr(fx.size, 0);
  return {
    pan: clamp(numberOr(pan, 128) + (x * size) / PAN_DEG_PER_UNIT),
    tilt: clamp(numberOr(tilt, 128) + (y * size) / TILT_DEG_PER_UNIT),
  };
}

// ---- pulse ----

/** The pulse's level 0-1 at cycle position c. */
export function pulseLevel(fx, c) {
  const p = frac(c);
  switch (fx.shape) {
    case 'swell':
      return 0.5 - 0.5 * Math.cos(TWO_PI * p);
    case 'bump':
      return (1 - p) ** 2;
    default:
      return p < numberOr(fx.duty, 0.5) ? 1 : 0;
  }
}

/** A level 0-1 lifted onto a floor: low (0-255) is where "off" stops. */
export function withFloor(level, low) {
  const lo = numberOr(low, 0) / 255;
  return lo + (1 - lo) * level;
}

// ---- bulb patterns ----

const unit = (v) => (v <= 0 ? 0 : v >= 1 ? 1 : v);

/**
 * The level 0-1 of each of n sections along a bar, left to right, for the
 * pattern at cycle position c; reversed for a reversed pattern.
 * @param {{pattern?: string, size?: number, direction?: string}} fx
 * @param {number} n
 * @param {number} c
 * @param {number} seed keeps one bar's sparkle from being every bar's
 */
export function bulbLevels(fx, n, c, seed) {
  const p = frac(c);
  const size = Math.max(1, numberOr(fx.size, 3));
  const half = size / 2;
  const tri = p < 0.5 ? 2 * p : 2 - 2 * p;
  const out = new Array(n);
  for (let k = 0; k < n; k++) {
    const at = k + 0.5;
    let level;
    switch (fx.pattern) {
      case 'bounce':
        level = 1 - Math.abs(at - tri * n) / half;
        break;
      case 'alternate':
        level = (k + Math.floor(2 * p)) % 2 === 0 ? 1 : 0;
        break;
      case 'sparkle': {
        const share = Math.min(0.9, Math.max(0.1, size / n));
        level = hash01(Math.floor(c * 4), k + 1, seed) < share ? 1 : 0;
        break;
      }
      case 'wave':
        level = 0.5 + 0.5 * Math.cos(TWO_PI * (p - at / size));
        break;
      case 'fill':
        level = at < p * (n + 1) ? 1 : 0;
        break;
      case 'centre':
        level = Math.abs(at - n / 2) < (tri * n) / 2 ? 1 : 0;
        break;
      case 'blink':
        level = p < 0.5 ? 1 : 0;
        break;
      default: {
        const d = Math.abs(at - p * n);
        level = 1 - Math.min(d, n - d) / half;
      }
    }
    out[k] = unit(level);
  }
  if (fx.direction === 'reverse') out.reverse();
  return out;
}

/** How a bar's profile takes a pattern: per section, two halves, or whole. */
function bulbLayout(profile) {
  if (profile.pixels) return { kind: 'pixels', n: profile.pixels.count };
  if (profile.whiteIsBeam && profile.secondSplit) return { kind: 'halves', n: 2 };
  return { kind: 'whole', n: 1 };
}

/** A section entry's own colour (its mix, else its colour name's), else the bar's. */
const sectionMix = (entry, mix) => {
  if (entry?.mix && typeof entry.mix === 'object') return entry.mix;
  return typeof entry?.color === 'string' ? ledMix(entry.color) : mix;
};
const scaleMix = (m, v) => ({ r: m.r * v, g: m.g * v, b: m.b * v, a: m.a * v, uv: m.uv * v });

/**
 * What a bar pattern writes on a bar of this profile, always as a share of
 * the look it sits on, so a pattern is never brighter than that look.
 * @param {object} profile the bar's profile
 * @param {object} fx the bulbs record (target, low, pattern, size, direction)
 * @param {number} c the cycle position
 * @param {number} seed
 * @param {{beam: number, beam2: number, dimmer: number, mix: object, segs?: Array<object|null>|null}} base
 *   the look underneath; segs, when given, are per-section entries kept under the pattern
 * @param {(k: number, n: number) => number} sectionAt the section at physical place k of n
 * @returns {object} the patch: segs, or beam and beam2, or beam, or dimmer
 */
export function bulbPatch(profile, fx, c, seed, base, sectionAt) {
  const { kind, n } = bulbLayout(profile);
  const levels = bulbLevels(fx, n, c, seed);
  const factor = (k) => withFloor(levels[k], fx.low);
  const hybrid = profile.whiteIsBeam === true;
  if (kind === 'pixels') {
    const segs = new Array(n).fill(null);
    const colours = !hybrid || fx.target === 'all';
    for (let k = 0; k < n; k++) {
      const s = sectionAt(k, n);
      const v = factor(k);
      const under = base.segs?.[s] ?? null;
      const entry = under ? { ...under } : {};
      if (hybrid) entry.beam = clamp((under?.beam ?? base.beam) * v);
      if (colours) entry.mix = scaleMix(sectionMix(under, base.mix), v);
      segs[s] = entry;
    }
    return { segs };
  }
  if (kind === 'halves') {
    const out = {};
    for (let k = 0; k < 2; k++) {
      if (sectionAt(k, 2) === 1) out.beam2 = clamp(base.beam2 * factor(k));
      else out.beam = clamp(base.beam * factor(k));
    }
    return out;
  }
  if (hybrid && fx.target !== 'all') return { beam: clamp(base.beam * factor(0)) };
  return { dimmer: clamp(base.dimmer * factor(0)) };
}
