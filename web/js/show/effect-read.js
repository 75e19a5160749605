// Reading an effect record: its type, the attribute it drives and its
// parameters, each defaulted or held to its range. An effect that could not
// run is dropped with a note; a shape or pattern this app does not know
// falls back to the default with a note; every other parameter quietly takes
// its default.

import {
  bulbPattern, effectAttr, effectType, moveShape, pulseShape, stepNoValues,
} from './scene-texts.js';
import { isRecord, readLevel, readNumber, readSecs, shown } from './scene-values.js';

export const WAVE_TYPES = Object.freeze(['sine', 'square', 'saw', 'triangle']);
export const EFFECT_TYPES = Object.freeze([...WAVE_TYPES, 'step', 'random', 'rainbow', 'move', 'pulse', 'bulbs']);
/** The numeric attributes an effect may drive; fog never is one. */
export const FX_LEVEL_ATTRS = Object.freeze(['dimmer', 'pan', 'tilt', 'strobe', 'speed', 'beam', 'beam2', 'haze']);
/** The attributes a step or random effect may drive by name. */
export const FX_NAME_ATTRS = Object.freeze(['color', 'gobo', 'dots']);
export const PULSE_SHAPES = Object.freeze(['blink', 'swell', 'bump']);
export const BULB_PATTERNS = Object.freeze(['chase', 'bounce', 'alternate', 'sparkle', 'wave', 'fill', 'centre', 'blink']);
export const MOVE_SHAPES = Object.freeze(['circle', 'figure8', 'sweep', 'nod', 'square', 'diamond']);
export const MOVE_DIRECTIONS = Object.freeze(['forward', 'reverse', 'alternate']);
export const FX_SPREADS = Object.freeze(['none', 'index', 'position', 'random', 'alternate']);
export const MOVE_SIZE_DEFAULT = 30;

const FX_PERIOD_MAX = 3600;
const STEP_ATTRS = Object.freeze([...FX_LEVEL_ATTRS, ...FX_NAME_ATTRS]);

const given = (v) => v !== undefined && v !== null;
const word = (v) => (typeof v === 'string' ? v.trim().toLowerCase() : null);
const hold = (n, lo, hi) => (n <= lo ? lo : n >= hi ? hi : n);

/** A period for waves, rainbow and move: 4 s when missing or 0. */
function cyclePeriod(v) {
  const p = readSecs(v, FX_PERIOD_MAX);
  return p === undefined || p === 0 ? 4 : p;
}

/** A period for pulse and bulbs: the default when missing or 0, never below 0.1 s. */
function beatPeriod(v, def) {
  const p = readSecs(v, FX_PERIOD_MAX);
  return p === undefined || p === 0 ? def : Math.max(0.1, p);
}

function stepHold(v) {
  const p = readSecs(v, FX_PERIOD_MAX);
  return p === undefined || p === 0 ? 0.5 : p;
}

function numberIn(v, lo, hi, def) {
  const n = readNumber(v);
  return n === undefined ? def : hold(n, lo, hi);
}

/** One of list, matched in lower case; the default (with a note when something else was given). */
function choice(v, list, def, notes, note) {
  if (!given(v)) return def;
  const w = word(v);
  if (w !== null && list.includes(w)) return w;
  if (note) notes.push(note(shown(v)));
  return def;
}

/** The surviving values: trimmed names for a listed attribute, levels otherwise. */
function readValues(v, attr) {
  if (!Array.isArray(v)) return [];
  const out = [];
  if (FX_NAME_ATTRS.includes(attr)) {
    for (const item of v) if (typeof item === 'string' && item.trim() !== '') out.push(item.trim());
  } else {
    for (const item of v) {
      const level = readLevel(item);
      if (level !== undefined) out.push(level);
    }
  }
  return out;
}

/** min and max when both read as levels. */
function readRange(x) {
  const min = readLevel(x.min);
  const max = readLevel(x.max);
  return min !== undefined && max !== undefined ? { min, max } : null;
}

function readWave(x, fx) {
  fx.period = cyclePeriod(x.period);
  const range = readRange(x);
  if (range) Object.assign(fx, range);
  else fx.size = readLevel(x.size) ?? 50;
}

function readStep(x, fx, notes) {
  fx.hold = stepHold(x.hold);
  const values = readValues(x.values, fx.attr);
  if (values.length === 0) {
    notes.push(stepNoValues(fx.attr));
    return false;
  }
  fx.values = values;
  return true;
}

function readRandom(x, fx) {
  fx.hold = stepHold(x.hold);
  const values = readValues(x.values, fx.attr);
  if (FX_LEVEL_ATTRS.includes(fx.attr)) {
    const range = readRange(x);
    if (range) Object.assign(fx, range);
    else if (values.length === 0) Object.assign(fx, { min: 0, max: 255 });
  }
  if (values.length > 0) fx.values = values;
}

function readMove(x, fx, notes) {
  fx.shape = choice(x.shape, MOVE_SHAPES, 'circle', notes, moveShape);
  fx.size = numberIn(x.size, 0, 90, MOVE_SIZE_DEFAULT);
  fx.period = cyclePeriod(x.period);
  fx.direction = choice(x.direction, MOVE_DIRECTIONS, 'forward', notes, null);
}

function readPulse(x, fx, notes) {
  fx.shape = choice(x.shape, PULSE_SHAPES, 'blink', notes, pulseShape);
  if (fx.shape === 'blink') fx.duty = numberIn(x.duty, 0.05, 0.95, 0.5);
  fx.period = beatPeriod(x.period, 1);
  fx.low = readLevel(x.low) ?? 0;
}

function readBulbs(x, fx, notes) {
  fx.pattern = choice(x.pattern, BULB_PATTERNS, 'chase', notes, bulbPattern);
  fx.size = numberIn(x.size, 1, 14, 3);
  fx.direction = word(x.direction) === 'reverse' ? 'reverse' : 'forward';
  fx.target = word(x.target) === 'all' ? 'all' : 'bulbs';
  fx.period = beatPeriod(x.period, 3);
  fx.low = readLevel(x.low) ?? 0;
}

/** spread always; width, jitter and phase when given as numbers. */
function readShared(x, fx) {
  fx.spread = choice(x.spread, FX_SPREADS, 'none', null, null);
  const width = readNumber(x.width);
  if (width !== undefined) fx.width = hold(width, -16, 16);
  const jitter = readNumber(x.jitter);
  if (jitter !== undefined) fx.jitter = hold(jitter, 0, 1);
  const phase = readNumber(x.phase);
  if (phase !== undefined && Number.isFinite(phase)) fx.phase = phase;
}

/**
 * One effect record, read and defaulted; undefined for one that cannot run
 * (not an object: no note; an unknown type, an attribute it cannot drive or
 * a step with no values: a note).
 * @param {*} x
 * @param {string[]} notes
 * @returns {object|undefined}
 */
export function readEffect(x, notes) {
  if (!isRecord(x)) return undefined;
  const type = word(x.type);
  if (type === null || !EFFECT_TYPES.includes(type)) {
    notes.push(effectType(shown(x.type)));
    return undefined;
  }
  const fx = { type };
  const wave = WAVE_TYPES.includes(type);
  if (wave || type === 'step' || type === 'random') {
    const allowed = wave ? FX_LEVEL_ATTRS : STEP_ATTRS;
    if (typeof x.attr !== 'string' || !allowed.includes(x.attr)) {
      notes.push(effectAttr(type, shown(x.attr)));
      return undefined;
    }
    fx.attr = x.attr;
  }
  if (wave) readWave(x, fx);
  else if (type === 'step') {
    if (!readStep(x, fx, notes)) return undefined;
  } else if (type === 'random') readRandom(x, fx);
  else if (type === 'rainbow') fx.period = cyclePeriod(x.period);
  else if (type === 'move') readMove(x, fx, notes);
  else if (type === 'pulse') readPulse(x, fx, notes);
  else readBulbs(x, fx, notes);
  readShared(x, fx);
  return fx;
}
