// Hostile scene files from a seeded generator, and the check that what the
// reader made of one is a show the rest of the page can trust. Used by the
// page tests (a few thousand files) and by bench/fuzz-scenes.js (long runs).

import { CONFIG_APP, HAZE_MAX } from '../../js/rig/fixture.js';
import {
  BULB_PATTERNS, EFFECT_TYPES, FX_LEVEL_ATTRS, FX_NAME_ATTRS, FX_SPREADS, MOVE_DIRECTIONS, MOVE_SHAPES, PULSE_SHAPES,
  WAVE_TYPES,
} from '../../js/show/effect-read.js';
import { SCENE_ATTRS, SCENE_BUTTONS, readShow, showFile, slugify } from '../../js/show/scene-file.js';
import { checkSceneKey } from '../../js/show/scene-keys.js';
import * as T from '../../js/show/scene-texts.js';
import { parseTarget } from '../../js/show/targets.js';

/** mulberry32: a small seeded generator of numbers in [0, 1). */
export function makeRandom(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  const pick = (list) => list[int(list.length)];
  const chance = (p) => next() < p;
  return { next, int, pick, chance };
}

export const PROTO_KEYS = ['__proto__', 'constructor', 'prototype', 'toString', 'hasOwnProperty', 'valueOf'];
const TEXTS = [
  '', ' ', '\t\n', 'NaN', 'Infinity', '-Infinity', '1e999', '-1e999', '0x1f', '50%', ' 8 % ', '-20%', '150%', '12.5',
  '-0', 'on', '1', 'true', 'home', 'Red', ' #FF8000 ', '#gggggg', 'Purple', 'Open', 'Match', 'heads left',
  'Heads  LEFT sideways', '#3', '#0', '#123', 'family:lcb14', 'family:xyz', 'lights centre', 'all', 'j', 'F5', 'q',
  'f13', 'Crème brûlée', 'ﬁnale ２', '\u0000\u001f', '\ud800', '😀🎉', 'general', 'Half Time', 'sine', 'STEP',
  'bulbs', 'circle', 'bump', 'reverse', 'index', ...PROTO_KEYS,
];
const NUMBERS = [0, -0, 1, -1, 0.5, 127.5, 255, 256, 300, -4, 1e308, -1e308, 5e-324, 600, 601, 3600, 99999, 0.05, 0.1];
const ENTRY_KEYS = [...Object.keys(SCENE_ATTRS), 'target', 'aim', 'fx', 'clean', 'Dimmer', ...PROTO_KEYS];
const FX_KEYS = [
  'type', 'attr', 'period', 'low', 'shape', 'duty', 'pattern', 'size', 'direction', 'target', 'hold', 'min', 'max',
  'values', 'spread', 'width', 'jitter', 'phase', ...PROTO_KEYS,
];
const SCENE_KEYS = ['id', 'name', 'desc', 'section', 'button', 'cues', 'color', 'loop', 'key', ...PROTO_KEYS];
const CUE_KEYS = ['label', 'fade', 'set', 'delay', 'follow', 'block', ...PROTO_KEYS];
const WORDS = [
  ...EFFECT_TYPES, ...FX_LEVEL_ATTRS, ...FX_NAME_ATTRS, ...PULSE_SHAPES, ...BULB_PATTERNS, ...MOVE_SHAPES,
  ...MOVE_DIRECTIONS, ...FX_SPREADS, ...SCENE_BUTTONS, 'fog', 'strobe', 'all', 'bulbs',
];

/** Sets an own, enumerable property, even for keys such as "__proto__". */
export function put(obj, key, value) {
  Object.defineProperty(obj, key, { value, enumerable: true, writable: true, configurable: true });
}

/**
 * @param {ReturnType<typeof makeRandom>} r
 * @param {{raw: boolean}} opts raw: JavaScript values JSON cannot carry (NaN, Infinity, undefined) may appear
 */
export function makeHostile(r, { raw }) {
  const number = () => {
    if (raw && r.chance(0.1)) return r.pick([NaN, Infinity, -Infinity]);
    return r.chance(0.6) ? r.pick(NUMBERS) : (r.next() - 0.5) * 10 ** r.int(6);
  };
  const text = () => {
    if (r.chance(0.003)) return 'x'.repeat(20_000 + r.int(80_000));
    if (r.chance(0.2)) return r.pick(WORDS);
    return r.pick(TEXTS);
  };
  const deep = () => {
    let v = r.chance(0.5) ? 'sine' : 1;
    for (let i = 2000 + r.int(1000); i > 0; i--) v = i % 2 ? [v] : { type: v };
    return v;
  };
  function value(depth = 0) {
    const roll = r.int(depth > 2 ? 6 : 9);
    switch (roll) {
      case 0: return number();
      case 1: return text();
      case 2: return r.chance(0.5);
      case 3: return null;
      case 4: return raw && r.chance(0.3) ? undefined : text();
      case 5: return r.pick(WORDS);
      case 6: return Array.from({ length: r.int(4) }, () => value(depth + 1));
      case 7: return record(r.pick([ENTRY_KEYS, FX_KEYS, SCENE_KEYS, CUE_KEYS]), depth + 1, () => value(depth + 2));
      default: return r.chance(0.02) ? deep() : { x: number(), y: number(), z: number() };
    }
  }
  function record(keys, depth, make) {
    const out = {};
    for (let n = r.int(keys.length + 1); n > 0; n--) put(out, r.pick(keys), make());
    if (r.chance(0.1)) put(out, text(), value(depth + 1));
    return out;
  }
  /** Mostly a plausible value for the field, sometimes anything at all. */
  const field = (plausible) => (r.chance(0.7) ? plausible() : value(3));
  const list = (max, make) => (r.chance(0.9) ? Array.from({ length: r.int(max) }, make) : value(2));

  const point = () => field(() => ({ x: number(), z: number(), ...(r.chance(0.5) && { y: number() }) }));
  /** A plausible value for each effect parameter. */
  const FX_VALUES = {
    type: () => r.pick([...EFFECT_TYPES, ...EFFECT_TYPES, 'strobe', 'SINE', ' pulse']),
    attr: () => r.pick([...FX_LEVEL_ATTRS, ...FX_NAME_ATTRS, 'fog', 'Dimmer']),
    shape: () => r.pick([...PULSE_SHAPES, ...MOVE_SHAPES, 'star']),
    pattern: () => r.pick([...BULB_PATTERNS, 'zigzag']),
    direction: () => r.pick([...MOVE_DIRECTIONS, 'up']),
    spread: () => r.pick([...FX_SPREADS, 'sideways']),
    target: () => r.pick(['all', 'bulbs', 'heads']),
    values: () => list(5, () => (r.chance(0.5) ? text() : number())),
  };
  const effect = () => field(() => {
    const fx = {};
    put(fx, 'type', field(FX_VALUES.type));
    for (const key of FX_KEYS.slice(1, 18)) {
      if (!r.chance(0.35)) continue;
      const plausible = FX_VALUES[key] ?? number;
      put(fx, key, r.chance(0.8) ? plausible() : value(2));
    }
    if (r.chance(0.05)) put(fx, r.pick(PROTO_KEYS), value(2));
    return fx;
  });
  const entry = () => field(() => {
    const e = {};
    for (const key of ENTRY_KEYS) {
      if (!r.chance(key === 'fx' ? 0.5 : 0.25)) continue;
      if (key === 'target') put(e, key, field(() => (r.chance(0.7) ? text() : list(4, text))));
      else if (key === 'aim') put(e, key, field(() => r.pick(['home', point(), { fan: { from: point(), to: point() } }])));
      else if (key === 'fx') put(e, key, list(4, effect));
      else if (key === 'color') put(e, key, field(() => (r.chance(0.7) ? text() : list(4, text))));
      else put(e, key, r.chance(0.6) ? number() : text());
    }
    return e;
  });
  const cue = () => field(() => {
    const c = {};
    for (const key of CUE_KEYS) {
      if (key === 'set' ? r.chance(0.15) : !r.chance(0.4)) continue;
      put(c, key, key === 'set' ? list(6, entry) : r.chance(0.6) ? number() : value(2));
    }
    return c;
  });
  const scene = () => field(() => {
    const s = {};
    for (const key of SCENE_KEYS) {
      if (!r.chance(0.6)) continue;
      if (key === 'cues') put(s, key, list(4, cue));
      else if (key === 'key') put(s, key, field(() => r.pick(['q', 'Q', 'j', 'F5', 'f12', 5, 12, ' ', 'f13', 'z', '0'])));
      else if (key === 'id' || key === 'name' || key === 'section') put(s, key, field(() => r.pick(['intro', 'Intro', 'a', 'half-time', 'Half Time', text()])));
      else put(s, key, field(text));
    }
    return s;
  });
  const section = () => field(() => ({ id: field(() => r.pick(['general', 'loud', 'Loud', text()])), name: field(text) }));

  return function hostileFile() {
    if (r.chance(0.03)) return value(0);
    const file = {};
    if (!r.chance(0.03)) put(file, 'app', r.chance(0.95) ? CONFIG_APP : value(2));
    if (r.chance(0.7)) put(file, 'kind', field(() => 'scenes'));
    if (r.chance(0.7)) put(file, 'version', field(() => r.pick([1, 2, 0, '2', 1e9])));
    if (r.chance(0.03)) put(file, 'rig', value(1));
    if (r.chance(0.7)) put(file, 'sections', list(5, section));
    if (!r.chance(0.03)) put(file, 'scenes', list(8, scene));
    if (r.chance(0.1)) put(file, r.pick(PROTO_KEYS), value(1));
    return file;
  };
}

// ---- the check ----

const fail = (where, what) => {
  throw new Error(`${where}: ${what}`);
};
const isSlug = (id) => typeof id === 'string' && id !== '' && id.length <= 48 && slugify(id) === id;
const chars = (s) => Array.from(s).length;
const isLevel = (v, max = 255) => Number.isInteger(v) && v >= 0 && v <= max;
const inRange = (v, lo, hi) => typeof v === 'number' && Number.isFinite(v) && v >= lo && v <= hi;
const isNameList = (v) => Array.isArray(v) && v.length > 0 && v.every((n) => typeof n === 'string' && n !== '' && n === n.trim());
const isPoint = (p) => p && Object.keys(p).join() === 'x,y,z' && [p.x, p.y, p.z].every(Number.isFinite);

function checkEffect(fx, where) {
  const wave = WAVE_TYPES.includes(fx.type);
  if (!EFFECT_TYPES.includes(fx.type)) fail(where, `type ${fx.type}`);
  if (wave && !FX_LEVEL_ATTRS.includes(fx.attr)) fail(where, `wave attr ${fx.attr}`);
  if ((fx.type === 'step' || fx.type === 'random') && ![...FX_LEVEL_ATTRS, ...FX_NAME_ATTRS].includes(fx.attr)) {
    fail(where, `attr ${fx.attr}`);
  }
  if (!FX_SPREADS.includes(fx.spread)) fail(where, `spread ${fx.spread}`);
  const limits = {
    period: [Number.MIN_VALUE, 3600], hold: [Number.MIN_VALUE, 3600], low: [0, 255], duty: [0.05, 0.95], width: [-16, 16], jitter: [0, 1],
    min: [0, 255], max: [0, 255], size: [0, 255],
  };
  for (const [key, [lo, hi]] of Object.entries(limits)) {
    if (key in fx && !inRange(fx[key], lo, hi)) fail(where, `${key} ${fx[key]}`);
  }
  if ('phase' in fx && !Number.isFinite(fx.phase)) fail(where, `phase ${fx.phase}`);
  if (fx.type === 'move' && !(MOVE_SHAPES.includes(fx.shape) && MOVE_DIRECTIONS.includes(fx.direction))) fail(where, 'move');
  if (fx.type === 'pulse' && !PULSE_SHAPES.includes(fx.shape)) fail(where, 'pulse shape');
  if ((fx.type === 'pulse' || fx.type === 'bulbs') && !(fx.period >= 0.1)) fail(where, `period ${fx.period}`);
  if (fx.type === 'bulbs' && !(BULB_PATTERNS.includes(fx.pattern) && inRange(fx.size, 1, 14))) fail(where, 'bulbs');
  if (fx.type === 'step' && !(Array.isArray(fx.values) && fx.values.length > 0)) fail(where, 'step without values');
  if ('values' in fx) {
    const ok = FX_NAME_ATTRS.includes(fx.attr) ? isNameList(fx.values) : fx.values.length > 0 && fx.values.every((v) => isLevel(v));
    if (!ok) fail(where, `values ${JSON.stringify(fx.values)}`);
  }
  if (fx.type === 'random' && FX_LEVEL_ATTRS.includes(fx.attr) && !('values' in fx) && !('min' in fx && 'max' in fx)) {
    fail(where, 'random without values or range');
  }
}

function checkEntry(e, where) {
  const bad = [];
  if (JSON.stringify(parseTarget(e.target, bad)) !== JSON.stringify(e.target) || bad.length > 0) {
    fail(where, `target ${JSON.stringify(e.target)}`);
  }
  for (const key of Object.keys(e)) {
    const v = e[key];
    if (key === 'target') continue;
    if (key === 'aim') {
      const fan = v && v.fan;
      if (!(v === 'home' || isPoint(v) || (fan && isPoint(fan.from) && isPoint(fan.to)))) fail(where, `aim ${JSON.stringify(v)}`);
    } else if (key === 'fx') {
      if (!Array.isArray(v)) fail(where, 'fx not a list');
      v.forEach((fx, i) => checkEffect(fx, `${where}.fx[${i}]`));
    } else if (key === 'color') {
      if (!((typeof v === 'string' && v !== '' && v === v.trim()) || isNameList(v))) fail(where, `color ${JSON.stringify(v)}`);
    } else if (key === 'gobo' || key === 'dots') {
      if (typeof v !== 'string' || v === '' || v !== v.trim()) fail(where, `${key} ${JSON.stringify(v)}`);
    } else if (key === 'bubble') {
      if (v !== 0 && v !== 1) fail(where, `bubble ${v}`);
    } else if (!Object.hasOwn(SCENE_ATTRS, key)) {
      fail(where, `unknown key ${key}`);
    } else if (!isLevel(v, key === 'haze' ? HAZE_MAX : 255)) {
      fail(where, `${key} ${v}`);
    }
  }
}

function checkCue(c, where) {
  if (typeof c.label !== 'string' || chars(c.label) > 80) fail(where, 'label');
  if (!inRange(c.fade, 0, 600)) fail(where, `fade ${c.fade}`);
  if ('delay' in c && !(inRange(c.delay, 0, 600) && c.delay > 0)) fail(where, `delay ${c.delay}`);
  if ('follow' in c && !inRange(c.follow, 0, 3600)) fail(where, `follow ${c.follow}`);
  if ('block' in c && c.block !== true) fail(where, 'block');
  if (!Array.isArray(c.set)) fail(where, 'set');
  c.set.forEach((e, i) => checkEntry(e, `${where}.set[${i}]`));
}

/** Throws when a read show is outside what the scene model allows. */
export function checkShow(show) {
  const sectionIds = new Set();
  for (const sec of show.sections) {
    if (!isSlug(sec.id) || sectionIds.has(sec.id)) fail('sections', `id ${JSON.stringify(sec.id)}`);
    if (typeof sec.name !== 'string' || sec.name === '' || chars(sec.name) > 40) fail('sections', `name of ${sec.id}`);
    sectionIds.add(sec.id);
  }
  const ids = new Set();
  const keys = new Set();
  show.scenes.forEach((s, i) => {
    const where = `scenes[${i}]`;
    if (!isSlug(s.id) || ids.has(s.id)) fail(where, `id ${JSON.stringify(s.id)}`);
    ids.add(s.id);
    if (typeof s.name !== 'string' || s.name === '' || s.name !== s.name.trim() || chars(s.name) > 80) fail(where, 'name');
    if (typeof s.desc !== 'string' || chars(s.desc) > 200) fail(where, 'desc');
    if (!sectionIds.has(s.section)) fail(where, `section ${s.section}`);
    if (!SCENE_BUTTONS.includes(s.button)) fail(where, 'button');
    if ('color' in s && !/^#[0-9a-f]{6}$/.test(s.color)) fail(where, 'color');
    if ('loop' in s && s.loop !== true) fail(where, 'loop');
    if ('key' in s) {
      if (checkSceneKey(s.key).key !== s.key || keys.has(s.key)) fail(where, `key ${s.key}`);
      keys.add(s.key);
    }
    if (!Array.isArray(s.cues) || s.cues.length === 0) fail(where, 'no cues');
    s.cues.forEach((c, j) => checkCue(c, `${where}.cues[${j}]`));
  });
}

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** The error readShow must give for a file, or null when it must read it. */
export function expectedError(file) {
  if (!isRecord(file)) return T.NOT_A_SCENE_FILE;
  if (file.app !== CONFIG_APP) return T.NOT_RAVELLE;
  if (file.rig !== undefined && file.scenes === undefined) return T.RIG_NOT_SCENES;
  if (!Array.isArray(file.scenes)) return T.NO_SCENES;
  return null;
}

/**
 * Reads one file and checks the result: the right error or none, a show
 * inside the model, unique notes, and a show that reads back to itself
 * through the file shape with no notes.
 */
export function readAndCheck(file) {
  const result = readShow(file);
  const error = expectedError(file);
  if (error !== null || result.error !== undefined) {
    if (result.error !== error) fail('error', `${JSON.stringify(result.error)} for a file that should give ${JSON.stringify(error)}`);
    return result;
  }
  checkShow(result.show);
  if (new Set(result.notes).size !== result.notes.length || !result.notes.every((n) => typeof n === 'string')) {
    fail('notes', 'not unique texts');
  }
  const again = readShow(JSON.parse(JSON.stringify(showFile(result.show))));
  if (JSON.stringify(again.show) !== JSON.stringify(result.show)) fail('round trip', 'the show read back differs');
  if (again.notes.length > 0) fail('round trip', `notes ${JSON.stringify(again.notes)}`);
  return result;
}
