// The fixture catalogue: every profile's channel layout and quirks, the colour
// and gobo wheels, LED emitter mixes, dead bands and strobe conventions, the
// placement vocabulary and the fixture record.
// Supporting a new fixture is an edit to these tables only.

import { clamp, clampNum } from '../core/util.js';

function deepFreeze(value) {
  if (value && typeof value === 'object' && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const v of Object.values(value)) deepFreeze(v);
  }
  return value;
}

const has = (obj, key) => typeof key === 'string' && Object.hasOwn(obj, key);

// ---- rig limits and fixed values ------------------------------------------

export const MAX_FIXTURES = 32;
export const DEFAULT_FIXTURES = 4;
export const DEFAULT_MODE = 'small-9';
export const DMX_UNIVERSE = 512;
export const DEFAULT_KIND = 'head';
export const DEFAULT_WHEEL = 'small';
export const DEFAULT_COLOR = 'White';
export const DEFAULT_GOBO = 'Open';
export const DEFAULT_HOME = deepFreeze({ pan: 128, tilt: 128 });
export const CONFIG_APP = 'ravelle-dmx';
export const CONFIG_VERSION = 3;

// ---- kinds and families -----------------------------------------------------

/** In picker order; a picker group is labelled with the noun plus "s". */
export const KINDS = deepFreeze([
  { id: 'head', noun: 'Head', tag: 'H' },
  { id: 'bar', noun: 'Bar', tag: 'B' },
  { id: 'par', noun: 'Par', tag: 'P' },
  { id: 'fogger', noun: 'Fogger', tag: 'F' },
  { id: 'hazer', noun: 'Hazer', tag: 'Z' },
]);

/** Kinds that give light but cannot pan or tilt. */
export const STATIC_LIGHTS = deepFreeze(['bar', 'par']);

/** Family id → the real product. */
export const FAMILIES = deepFreeze({
  lcb14c: 'BeamZ LCB14C',
  lcb14: 'BeamZ LCB14',
  slimpar64: 'Chauvet DJ SlimPAR 64 RGBA',
  par12x12l: 'Event Lighting PAR12X12L',
});

export const SECOND_LABEL = 'Second colour';

// ---- profiles ---------------------------------------------------------------

const SMALL_9_MAP = { pan: 1, tilt: 2, color: 3, gobo: 4, strobe: 5, dimmer: 6, speed: 7, auto: 8, reset: 9 };
const SMALL_11_MAP = {
  pan: 1, panFine: 2, tilt: 3, tiltFine: 4, color: 5, gobo: 6, strobe: 7, dimmer: 8, speed: 9, auto: 10, reset: 11,
};
const HEAD_11_MAP = {
  pan: 1, tilt: 2, speed: 3, dimmer: 4, strobe: 5, color: 6, gobo: 7, prism: 8, sevenColour: 9, auto: 10, reset: 11,
};
const HEAD_13_MAP = {
  pan: 1, panFine: 2, tilt: 3, tiltFine: 4, speed: 5, dimmer: 6, strobe: 7, color: 8, gobo: 9,
  prism: 10, sevenColour: 11, auto: 12, reset: 13,
};
const BAR_8_MAP = { dimmer: 1, strobe: 2, r: 3, g: 4, b: 5, w: 6, program: 7, speed: 8 };
const MEDIUM_HEAD = { kind: 'head', wheel: 'medium', invertTilt: true, home: { pan: 170, tilt: 128 } };
const LARGE_HEAD = { kind: 'head', wheel: 'large', home: { pan: 90, tilt: 128 }, panFlip: true };
const LCB14 = { kind: 'bar', family: 'lcb14', segments: 14, whiteIsBeam: true };

/** Profiles by mode id, in picker order within each kind. */
export const MODES = deepFreeze({
  'small-9': { label: 'Small head — 9 ch', channels: 9, kind: 'head', wheel: 'small', map: SMALL_9_MAP },
  'small-11': {
    label: 'Small head — 11 ch (fine pan/tilt)', channels: 11, kind: 'head', wheel: 'small', map: SMALL_11_MAP,
  },
  'medium-11': { label: 'Medium head — 11 ch', channels: 11, ...MEDIUM_HEAD, map: HEAD_11_MAP },
  'large-11': { label: 'Large head — 11 ch', channels: 11, ...LARGE_HEAD, map: HEAD_11_MAP },
  'medium-13': { label: 'Medium head — 13 ch (prism)', channels: 13, ...MEDIUM_HEAD, map: HEAD_13_MAP },
  'large-13': { label: 'Large head — 13 ch (prism)', channels: 13, ...LARGE_HEAD, map: HEAD_13_MAP },
  'geyser-p7': {
    label: 'Geyser P7 fogger — 15 ch', channels: 15, kind: 'fogger', ledMin: 15, ledResetMs: 60000,
    map: {
      fog: 1, r1: 2, g1: 3, b1: 4, a1: 5, uv1: 6, r2: 7, g2: 8, b2: 9, a2: 10, uv2: 11,
      macro: 12, macroSpeed: 13, strobe: 14, dimmer: 15,
    },
  },
  'lcb14c-8': {
    label: 'LCB14C beam bar — 8 ch', channels: 8, kind: 'bar', family: 'lcb14c', segments: 14, map: BAR_8_MAP,
  },
  'lcb14c-11': {
    label: 'LCB14C beam bar — 11 ch (separate dots)', channels: 11, kind: 'bar', family: 'lcb14c', segments: 14,
    secondLabel: 'Dots',
    map: { dimmer: 1, strobe: 2, dr: 3, dg: 4, db: 5, r: 6, g: 7, b: 8, w: 9, program: 10, speed: 11 },
  },
  'lcb14-6': {
    label: 'LCB14 hybrid bar — 6 ch (no dimmer/strobe)', channels: 6, ...LCB14,
    map: { r: 1, g: 2, b: 3, w: 4, program: 5, speed: 6 },
  },
  'lcb14-8': { label: 'LCB14 hybrid bar — 8 ch', channels: 8, ...LCB14, map: BAR_8_MAP },
  'lcb14-60': {
    label: 'LCB14 hybrid bar — 60 ch (all 14 sections)', channels: 60, ...LCB14,
    pixels: { count: 14, base: 3, size: 4 },
    map: { dimmer: 1, strobe: 2, program: 59, speed: 60 },
  },
  'lcb14-12': {
    label: 'LCB14 hybrid bar — 12 ch (two sections)', channels: 12, ...LCB14,
    secondLabel: 'Section 2', secondSplit: true,
    map: { dimmer: 1, strobe: 2, r: 3, g: 4, b: 5, w: 6, dr: 7, dg: 8, db: 9, dw: 10, program: 11, speed: 12 },
  },
  'slimpar64-8': {
    label: 'SlimPAR 64 RGBA — 8 ch', channels: 8, kind: 'par', family: 'slimpar64',
    map: { r: 1, g: 2, b: 3, a: 4, macro: 5, strobe: 6, program: 7, dimmer: 8 },
  },
  'slimpar64-4': {
    label: 'SlimPAR 64 RGBA — 4 ch (no dimmer channel)', channels: 4, kind: 'par', family: 'slimpar64',
    map: { r: 1, g: 2, b: 3, a: 4 },
  },
  'par12x12l-11': {
    label: 'Event PAR12X12L — 11 ch', channels: 11, kind: 'par', family: 'par12x12l', strobeMin: 13,
    map: { dimmer: 1, r: 2, g: 3, b: 4, w: 5, a: 6, uv: 7, strobe: 8, program: 9, speed: 10, fade: 11 },
  },
  'par12x12l-6': {
    label: 'Event PAR12X12L — 6 ch (no dimmer/strobe)', channels: 6, kind: 'par', family: 'par12x12l',
    map: { r: 1, g: 2, b: 3, w: 4, a: 5, uv: 6 },
  },
  'bubblehaze-4': {
    label: 'Hurricane Bubble Haze — 4 ch', channels: 4, kind: 'hazer',
    map: { bubble: 1, haze: 2, blower: 3, clean: 4 },
  },
});

/** Mode ids in picker order. */
export const MODE_IDS = deepFreeze(Object.keys(MODES));

/** Stored mode ids from older versions and what they read as. */
export const LEGACY_MODES = deepFreeze({ 'prism-13': 'medium-13' });

/** True when id names a profile. */
export function isMode(id) {
  return has(MODES, id);
}

/** The profile of a mode id; the default profile for an unrecognised one. */
export function profileOf(id) {
  return isMode(id) ? MODES[id] : MODES[DEFAULT_MODE];
}

/** The profile's kind; `head` for a profile without one or an unknown mode. */
export function kindOfMode(mode) {
  return (isMode(mode) && MODES[mode].kind) || DEFAULT_KIND;
}

/** The profile's family id, or null. */
export function familyOfMode(mode) {
  return (isMode(mode) && MODES[mode].family) || null;
}

/** The KINDS entry of a kind id (the head's for an unknown one). */
export function kindInfo(kind) {
  return KINDS.find((k) => k.id === kind) ?? KINDS[0];
}

// ---- colour and gobo wheels ------------------------------------------------

export const COLORS_SMALL = deepFreeze([
  { name: 'White', val: 0, css: '#fff6e8' },
  { name: 'Red', val: 15, css: '#e03b36' },
  { name: 'Green', val: 25, css: '#2fae4a' },
  { name: 'Blue', val: 35, css: '#18a0f0' },
  { name: 'Yellow', val: 45, css: '#f2d21b' },
  { name: 'Orange', val: 55, css: '#f2801b' },
  { name: 'Light blue', val: 65, css: '#7fd4f0' },
  { name: 'Pink', val: 75, css: '#f06fb0' },
  { name: 'Lt blue + pink', val: 85, css: '#c79ad6' },
  { name: 'Orange + lt blue', val: 95, css: '#b7a878' },
  { name: 'Yellow + orange', val: 105, css: '#f5aa1b' },
  { name: 'Blue + yellow', val: 115, css: '#8fc23f' },
  { name: 'Green + blue', val: 125, css: '#1fb0a6' },
  { name: 'Red + green', val: 135, css: '#c2a020' },
  { name: 'Auto cycle', val: 200, css: '#9aa5b1' },
]);

export const COLORS_MEDIUM = deepFreeze([
  { name: 'White', val: 8, css: '#fff6e8' },
  { name: 'Red', val: 24, css: '#e03b36' },
  { name: 'Yellow', val: 40, css: '#f2d21b' },
  { name: 'Blue', val: 72, css: '#18a0f0' },
  { name: 'Green', val: 88, css: '#2fae4a' },
  { name: 'Orange', val: 104, css: '#f2801b' },
  { name: 'Purple', val: 120, css: '#9b5de5' },
  { name: 'Auto cycle', val: 200, css: '#9aa5b1' },
]);

export const COLORS_LARGE = deepFreeze([
  { name: 'White', val: 5, css: '#fff6e8' },
  { name: 'Red', val: 15, css: '#e03b36' },
  { name: 'Yellow', val: 25, css: '#f2d21b' },
  { name: 'Blue', val: 35, css: '#18a0f0' },
  { name: 'Green', val: 45, css: '#2fae4a' },
  { name: 'Orange', val: 55, css: '#f2801b' },
  { name: 'Purple', val: 65, css: '#9b5de5' },
  { name: 'Light blue', val: 75, css: '#7fd4f0' },
  { name: 'Lt blue + purple', val: 85, css: '#9aa7e8' },
  { name: 'Purple + orange', val: 95, css: '#c77a9a' },
  { name: 'Orange + green', val: 105, css: '#b0983a' },
  { name: 'Green + blue', val: 115, css: '#1fb0a6' },
  { name: 'Blue + yellow', val: 125, css: '#8fc23f' },
  { name: 'Red + yellow', val: 135, css: '#ef7d24' },
  { name: 'Auto cycle', val: 200, css: '#9aa5b1' },
]);

export const GOBOS_SMALL = deepFreeze([
  { name: 'Open', val: 0 },
  { name: 'Gobo 1', val: 11 },
  { name: 'Gobo 2', val: 19 },
  { name: 'Gobo 3', val: 27 },
  { name: 'Gobo 4', val: 35 },
  { name: 'Gobo 5', val: 43 },
  { name: 'Gobo 6', val: 51 },
  { name: 'Gobo 7', val: 59 },
  { name: 'Auto', val: 200 },
]);

export const GOBOS_MEDIUM = deepFreeze([
  { name: 'Open', val: 8 },
  { name: 'Gobo 1', val: 24 },
  { name: 'Gobo 2', val: 40 },
  { name: 'Gobo 3', val: 56 },
  { name: 'Gobo 4', val: 72 },
  { name: 'Gobo 5', val: 88 },
  { name: 'Gobo 6', val: 104 },
  { name: 'Gobo 7', val: 120 },
  { name: 'Auto', val: 200 },
]);

// The large head's gobo wheel has not been measured; it reads as the medium one.
export const GOBOS_LARGE = GOBOS_MEDIUM;

export const COLOR_WHEELS = deepFreeze({ small: COLORS_SMALL, medium: COLORS_MEDIUM, large: COLORS_LARGE });
export const GOBO_WHEELS = deepFreeze({ small: GOBOS_SMALL, medium: GOBOS_MEDIUM, large: GOBOS_LARGE });

/** Colours a random or stepped colour effect uses when a scene names none: on every head wheel. */
export const SEQ_COLORS = deepFreeze(['Red', 'Yellow', 'Blue', 'Green', 'Orange']);

// ---- LED emitter mixes ------------------------------------------------------

const mixOf = (r, g, b, a, uv) => ({ r, g, b, a, uv });

/** Colour name → emitter mix {r, g, b, a, uv}; table order matters for look-ups. */
export const LED_MIX = deepFreeze({
  White: mixOf(255, 255, 255, 180, 0),
  Red: mixOf(255, 0, 0, 0, 0),
  Green: mixOf(0, 255, 0, 0, 0),
  Blue: mixOf(0, 0, 255, 0, 0),
  Yellow: mixOf(255, 220, 0, 120, 0),
  Orange: mixOf(255, 105, 0, 200, 0),
  Amber: mixOf(255, 140, 0, 255, 0),
  Purple: mixOf(150, 0, 255, 0, 120),
  Pink: mixOf(255, 40, 150, 0, 60),
  'Hot pink': mixOf(255, 0, 120, 0, 90),
  Magenta: mixOf(255, 0, 255, 0, 0),
  Cyan: mixOf(0, 255, 255, 0, 0),
  'Light blue': mixOf(80, 200, 255, 0, 0),
  'Lt blue': mixOf(80, 200, 255, 0, 0),
  Ultraviolet: mixOf(0, 0, 60, 0, 255),
});

/** The small head's wheel spells Light blue so; never offered as a colour of its own. */
export const LED_MIX_ALIAS = 'Lt blue';
export const LED_MIX_DEFAULT = 'White';

export const LED_MACRO_COLOR = 'Auto cycle';
export const LED_MACRO_VAL = 128;
export const LED_MACRO_SPEED = 120;

// ---- levels, dead bands and conventions --------------------------------------

export const LED_DEAD_GEYSER = 15;
export const FOG_MIN = 10;
export const HAZE_MIN = 11;
export const HAZE_MAX = 126;
export const STROBE_MIN = 16;
export const STROBE_OPEN = 255;
/** Strobe values at and above this read as open on fixtures that translate strobe. */
export const STROBE_OPEN_FROM = 250;
export const STROBE_LO = 20;
export const STROBE_HI = 240;
export const STROBE_SPEEDS = deepFreeze([
  { name: 'Slow', val: 55 },
  { name: 'Medium', val: 130 },
  { name: 'Fast', val: 215 },
]);
export const HAZE_ON_DEFAULT = 70;
export const BLOWER_ON_DEFAULT = 230;
export const BLOWER_STEPS = deepFreeze([
  { name: 'Off', val: 0 },
  { name: 'Low', val: 55 },
  { name: 'Medium', val: 150 },
  { name: 'High', val: 230 },
]);
export const TX_REFRESH_MS = 2000;
export const PAN_TRAVEL_DEG = 540;
export const TILT_TRAVEL_DEG = 205;
export const LED_MISSING_MAX = 0.6;
export const DOTS_MATCH = 'Match';
/** Attributes that describe the whole fixture. */
export const SEG_KEYS = deepFreeze(['color', 'dots', 'beam', 'beam2']);
/** Finer statements of colour, cleared by a coarser one. */
export const COLOR_STATE = deepFreeze(['segs', 'mix', 'dotsMix']);

// ---- placement vocabulary ---------------------------------------------------

/** Mount id → {label, stand (stood on), kinds (only these kinds may use it), leg}. */
export const MOUNTS = deepFreeze({
  truss: { label: 'Truss' },
  trussTop: { label: 'Top of the truss', stand: true, kinds: ['fogger'] },
  legR: { label: 'Leg — stage right', leg: -1 },
  legL: { label: 'Leg — stage left', leg: 1 },
  floor: { label: 'Floor', stand: true },
});

export const DEFAULT_MOUNT = deepFreeze({
  head: 'truss', bar: 'truss', par: 'truss', fogger: 'floor', hazer: 'floor',
});

/** Orient id → {label, dir (rest direction), upright (offered for bars only)}. */
export const ORIENTS = deepFreeze({
  down: { label: 'Hanging — points down', dir: { x: 0, y: -1, z: 0 } },
  up: { label: 'Standing — points up', dir: { x: 0, y: 1, z: 0 } },
  sl: { label: 'Sideways — faces stage left', dir: { x: 1, y: 0, z: 0 } },
  sr: { label: 'Sideways — faces stage right', dir: { x: -1, y: 0, z: 0 } },
  fs: { label: 'Sideways — faces front stage', dir: { x: 0, y: 0, z: -1 } },
  bs: { label: 'Sideways — faces backstage', dir: { x: 0, y: 0, z: 1 } },
  slv: { label: 'Upright — faces stage left', dir: { x: 1, y: 0, z: 0 }, upright: true },
  srv: { label: 'Upright — faces stage right', dir: { x: -1, y: 0, z: 0 }, upright: true },
  fsv: { label: 'Upright — faces front stage', dir: { x: 0, y: 0, z: -1 }, upright: true },
  bsv: { label: 'Upright — faces backstage', dir: { x: 0, y: 0, z: 1 }, upright: true },
});

export const AIM_TILT_MAX = 90;
export const AIM_PERFORMER_Y = 1.45;
export const AIM_PIVOT_Y = 0.2;

export function isMount(id) {
  return has(MOUNTS, id);
}

export function isOrient(id) {
  return has(ORIENTS, id);
}

/** The mount exists and has no kind list or lists the mode's kind. */
export function mountFits(mount, mode) {
  if (!isMount(mount)) return false;
  const kinds = MOUNTS[mount].kinds;
  return !kinds || kinds.includes(kindOfMode(mode));
}

export function defaultMount(mode) {
  return DEFAULT_MOUNT[kindOfMode(mode)] ?? 'truss';
}

/** -1 for the stage-right leg, 1 for stage left, else 0. */
export function legOf(mount) {
  return (isMount(mount) && MOUNTS[mount].leg) || 0;
}

/** `up` for a mount that is stood on, else `down`. */
export function autoOrient(mount) {
  return isMount(mount) && MOUNTS[mount].stand ? 'up' : 'down';
}

/**
 * A stored coordinate: null for null, undefined, blank text or anything that
 * is not a finite number (a stored null must never read back as 0).
 * @returns {number|null}
 */
export function posNum(v) {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v !== 'string' || v.trim() === '') return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
}

/** {x, y, z} of posNum, whatever the input. */
export function normPos(pos) {
  const p = pos && typeof pos === 'object' ? pos : {};
  return { x: posNum(p.x), y: posNum(p.y), z: posNum(p.z) };
}

const wholeDeg = (v) => Math.round(v) + 0; // + 0 turns -0 into 0

/**
 * A floor par's aim in whole degrees: tilt 0-90, turn in [-180, 180); null
 * (straight up) when there is no tilt.
 * @returns {{tilt:number, turn:number}|null}
 */
export function normAim(aim) {
  if (!aim || typeof aim !== 'object') return null;
  const tilt = posNum(aim.tilt);
  if (tilt === null) return null;
  const turn = posNum(aim.turn) ?? 0;
  let t = wholeDeg((((turn + 180) % 360) + 360) % 360 - 180);
  if (t === 180) t = -180; // a turn just under 180 rounds up onto the far end of the range
  return { tilt: wholeDeg(clampNum(tilt, 0, AIM_TILT_MAX)), turn: t };
}

/** Unit direction of an aim: (sin t·sin s, cos t, sin t·cos s); straight up for none. */
export function aimDir(aim) {
  const t = ((aim?.tilt ?? 0) * Math.PI) / 180;
  const s = ((aim?.turn ?? 0) * Math.PI) / 180;
  return { x: Math.sin(t) * Math.sin(s), y: Math.cos(t), z: Math.sin(t) * Math.cos(s) };
}

// ---- the fixture record -------------------------------------------------------

/**
 * One patched fixture with every attribute fresh. All arguments optional.
 * @param {string} [mode]
 * @param {number|null} [addr] pinned start address, or null to pack automatically
 * @param {string} [mount]
 * @param {{x?:*, y?:*, z?:*}} [pos]
 * @param {boolean} [flip]
 * @param {string|null} [orient]
 * @param {{tilt?:*, turn?:*}|null} [aim]
 */
export function newFixture(mode, addr, mount, pos, flip, orient, aim) {
  const m = mode ?? DEFAULT_MODE;
  return {
    mode: m,
    addr: addr ?? null,
    mount: mountFits(mount, m) ? mount : defaultMount(m),
    pos: normPos(pos),
    orient: isOrient(orient) ? orient : null,
    aim: normAim(aim),
    pan: 128,
    tilt: 128,
    color: DEFAULT_COLOR,
    gobo: DEFAULT_GOBO,
    dimmer: 255,
    strobe: 255,
    speed: 0,
    dots: DOTS_MATCH,
    beam: 255,
    beam2: 255,
    flip: flip === true,
    segs: null,
    fog: 0,
    haze: 0,
    bubble: 0,
    blower: 0,
    clean: 0,
  };
}

// ---- LED colour functions ---------------------------------------------------

const EMITTERS = ['r', 'g', 'b', 'a', 'uv'];
const LED_MIX_NAMES = Object.keys(LED_MIX);
const compoundMixes = new Map(); // memo of ledMix for names that are not table entries

/**
 * The emitter mix of a colour name: the exact table entry, else the average
 * of the "+"-separated parts that match a table name (any case), else White.
 * @param {string} name
 * @returns {{r:number, g:number, b:number, a:number, uv:number}}
 */
export function ledMix(name) {
  if (has(LED_MIX, name)) return LED_MIX[name];
  const text = typeof name === 'string' ? name : '';
  let mix = compoundMixes.get(text);
  if (!mix) {
    mix = compoundMix(text);
    // Names come from wheels, scenes and typing: few distinct ones, but keep the memo bounded.
    if (compoundMixes.size >= 256) compoundMixes.clear();
    compoundMixes.set(text, mix);
  }
  return mix;
}

function compoundMix(text) {
  const parts = [];
  for (const raw of text.split('+')) {
    const part = raw.trim().toLowerCase();
    const hit = LED_MIX_NAMES.find((n) => n.toLowerCase() === part);
    if (hit) parts.push(LED_MIX[hit]);
  }
  if (parts.length === 0) return LED_MIX[LED_MIX_DEFAULT];
  const out = {};
  for (const k of EMITTERS) out[k] = Math.round(parts.reduce((s, p) => s + p[k], 0) / parts.length);
  return Object.freeze(out);
}

const level = (v) => Number(v) || 0;

/** Preview colour of a mix as "rgb(R,G,B)", amber and UV folded into red, green and blue. */
export function ledCss(mix) {
  const m = mix && typeof mix === 'object' ? mix : {};
  const r = level(m.r) + 0.8 * level(m.a) + 0.25 * level(m.uv);
  const g = level(m.g) + 0.45 * level(m.a);
  const b = level(m.b) + 0.6 * level(m.uv);
  return `rgb(${clamp(r)},${clamp(g)},${clamp(b)})`;
}

const wrapUnit = (h) => {
  const n = Number(h);
  if (!Number.isFinite(n)) return 0;
  const t = n - Math.floor(n);
  return t >= 1 ? 0 : t; // a tiny negative hue can round up to exactly 1
};

/** A fully saturated mix for hue h (any real, wrapped into [0, 1)); no amber or UV. */
export function hueMix(h) {
  const t = wrapUnit(h);
  const f = (n) => {
    const k = (n + 6 * t) % 6;
    return Math.round(255 * (1 - Math.max(0, Math.min(k, 4 - k, 1))));
  };
  return { r: f(5), g: f(3), b: f(1), a: 0, uv: 0 };
}

export const WAVE_BANDS = deepFreeze([
  ['Red'], ['Orange'], ['Yellow'], ['Green'], ['Blue'], ['Purple', 'Pink', 'Blue'],
]);

/** Candidate colour names on a wheel for hue h, best first. */
export function waveBand(h) {
  return WAVE_BANDS[Math.min(5, Math.floor(6 * wrapUnit(h)))];
}

/** Each emitter linearly interpolated, unrounded. */
export function blendMix(a, b, t) {
  const out = {};
  for (const k of EMITTERS) out[k] = a[k] + (b[k] - a[k]) * t;
  return out;
}

/** The part of a colour a separate white emitter takes. */
export function ledWhite(mix) {
  return Math.min(mix.r, mix.g, mix.b);
}

/** Every colour an LED fixture could make, then its built-in colour macro. */
export const COLORS_LED = deepFreeze([
  ...LED_MIX_NAMES.filter((n) => n !== LED_MIX_ALIAS).map((name) => ({
    name, val: 0, css: ledCss(LED_MIX[name]),
  })),
  { name: LED_MACRO_COLOR, val: 0, css: '#9aa5b1' },
]);

const ledColorsCache = new Map();

function emittersOf(profile) {
  const present = new Set();
  for (const k of EMITTERS) {
    const pixel = profile.pixels && (k === 'r' || k === 'g' || k === 'b');
    if (pixel || has(profile.map, k) || has(profile.map, k + '1') || has(profile.map, k + '2')) present.add(k);
  }
  return present;
}

/**
 * The colours this profile can make (cached per mode id): a colour is
 * dropped once more than LED_MISSING_MAX of its mix falls on absent emitters;
 * "Auto cycle" only with a macro channel; the whole list when nothing is left.
 * @param {string} mode
 */
export function ledColorsFor(mode) {
  const key = String(mode);
  const cached = ledColorsCache.get(key);
  if (cached) return cached;
  const profile = profileOf(mode);
  const present = emittersOf(profile);
  const list = COLORS_LED.filter((c) => {
    if (c.name === LED_MACRO_COLOR) return has(profile.map, 'macro');
    const mix = LED_MIX[c.name];
    const total = EMITTERS.reduce((s, k) => s + mix[k], 0);
    if (total === 0) return true;
    const missing = EMITTERS.reduce((s, k) => s + (present.has(k) ? 0 : mix[k]), 0);
    return missing / total <= LED_MISSING_MAX;
  });
  const result = list.length > 0 ? Object.freeze(list) : COLORS_LED;
  ledColorsCache.set(key, result);
  return result;
}
