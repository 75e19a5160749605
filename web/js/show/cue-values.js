// What a cue stands for on the rig of the moment. A cue stores only what it
// changes, so playing cue n sums cues 1 … n (from the last blocking cue),
// each entry overriding the one before attribute by attribute, with every
// value resolved to what each fixture can take: a colour name becomes that
// fixture's own colour, a gobo its own wheel's gobo, an aim a floor point.
// Pure: nothing here changes the rig.

import { DEFAULT_COLOR, DEFAULT_GOBO, DOTS_MATCH, LED_MACRO_COLOR, STROBE_OPEN } from '../rig/fixture.js';
import { cssRgb, hexToRgb } from '../core/util.js';
import { SCENE_ATTRS } from './scene-file.js';
import { isHex } from './scene-values.js';
import { resolveTarget } from './targets.js';

export { SCENE_ATTRS } from './scene-file.js';

/**
 * What a blocking cue gives every attribute it leaves alone: the Release all
 * look. Haze and fog are not in it; a head with no aim also goes home.
 */
export const SCENE_REST = Object.freeze({
  dimmer: 0,
  color: DEFAULT_COLOR,
  gobo: DEFAULT_GOBO,
  dots: DOTS_MATCH,
  strobe: STROBE_OPEN,
  speed: 0,
  beam: 255,
  beam2: 255,
  bubble: 0,
});

const REST_KEYS = Object.keys(SCENE_REST);

// A wheel or list that spells a colour differently from the LED table; the
// table still mixes it, so a split name may use either spelling.
const COLOUR_ALIASES = Object.freeze({ 'lt blue': 'light blue' });

/**
 * The effect slot an effect record occupies on a fixture: rainbow the colour,
 * move pan and tilt together, pulse the dimmer, bulbs the bar's bulbs, any
 * other its attribute.
 * @param {{type: string, attr?: string}} fx
 * @returns {string}
 */
export function fxSlot(fx) {
  switch (fx.type) {
    case 'rainbow':
      return 'color';
    case 'move':
      return 'move';
    case 'pulse':
      return 'dimmer';
    case 'bulbs':
      return 'bulbs';
    default:
      return fx.attr;
  }
}

const nameOfItem = (item) => (typeof item === 'string' ? item : item?.name);

/**
 * The name as the list writes it (matched case-insensitively), or fallback.
 * @param {Array<string|{name: string}>} list
 * @param {*} name
 * @param {*} fallback
 */
export function resolveName(list, name, fallback) {
  if (typeof name !== 'string' || !Array.isArray(list)) return fallback;
  const wanted = name.trim().toLowerCase();
  for (const item of list) {
    const written = nameOfItem(item);
    if (typeof written === 'string' && written.toLowerCase() === wanted) return written;
  }
  return fallback;
}

/** The entry of list nearest to rgb by squared distance of display colours; the earlier wins a tie. */
function nearestEntry(list, rgb) {
  let best = null;
  let bestD = Infinity;
  for (const entry of list) {
    if (entry.name === LED_MACRO_COLOR) continue;
    const c = cssRgb(entry.css);
    const d = (c.r - rgb.r) ** 2 + (c.g - rgb.g) ** 2 + (c.b - rgb.b) ** 2;
    if (d < bestD) {
      best = entry;
      bestD = d;
    }
  }
  return best;
}

/** A split wheel name ("Lt blue + pink") whose every part the fixture can make. */
function isSplitOf(name, list) {
  if (!name.includes('+')) return false;
  const makes = new Set(list.map((e) => e.name.toLowerCase()));
  return name.split('+').every((raw) => {
    const part = raw.trim().toLowerCase();
    return part !== '' && (makes.has(part) || makes.has(COLOUR_ALIASES[part]));
  });
}

/**
 * A colour value as the fixture takes it: a hex colour becomes the nearest
 * colour it has (an LED fixture also keeps the exact mix); a name, or a list
 * of names tried in order, the first it has; otherwise White.
 * @param {object} host answers isHead and colorsOf
 * @param {object} f the fixture record
 * @param {string|string[]} value
 * @returns {{name: string, mix: {r: number, g: number, b: number, a: number, uv: number}|null}}
 */
export function resolveColor(host, f, value) {
  const list = host.colorsOf(f) ?? [];
  const head = host.isHead(f);
  if (isHex(value)) {
    const rgb = hexToRgb(value);
    const name = nearestEntry(list, rgb)?.name ?? DEFAULT_COLOR;
    return { name, mix: head ? null : { r: rgb.r, g: rgb.g, b: rgb.b, a: 0, uv: 0 } };
  }
  const names = Array.isArray(value) ? value : [value];
  for (const name of names) {
    if (typeof name !== 'string') continue;
    const written = resolveName(list, name, null);
    if (written !== null) return { name: written, mix: null };
    if (!head && isSplitOf(name, list)) return { name, mix: null };
  }
  return { name: DEFAULT_COLOR, mix: null };
}

/**
 * One cue value as the fixture takes it, or undefined when the attribute
 * means nothing to it (a gobo on anything but a moving head).
 * @param {object} host
 * @param {object} f
 * @param {string} attr
 * @param {*} value
 */
export function resolveAttr(host, f, attr, value) {
  switch (attr) {
    case 'color':
      return resolveColor(host, f, value);
    case 'gobo':
      return host.isHead(f) ? resolveName(host.gobosOf(f), value, DEFAULT_GOBO) : undefined;
    case 'dots':
      return resolveName(host.dotColorsOf(f), value, DOTS_MATCH);
    default:
      return value;
  }
}

/** The fixture's place across the room: 0 at one wall, 1 at the other. */
export function roomPlace(host, i) {
  return host.placeX(i) / Math.max(1, host.roomWidth) + 0.5;
}

const between = (a, b, t) => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t, z: a.z + (b.z - a.z) * t });

/** Where entry's aim puts the fixture at position j of a group of n: a point, or a fan's share. */
function aimPoint(aim, j, n) {
  if (!aim.fan) return { x: aim.x, y: aim.y ?? 0, z: aim.z };
  return between(aim.fan.from, aim.fan.to, n === 1 ? 0.5 : j / (n - 1));
}

/** Applies one entry to the state of the fixture at position j of its group of n. */
function applyEntry(host, entry, st, f, i, j, n) {
  for (const key of Object.keys(entry)) {
    if (!Object.hasOwn(SCENE_ATTRS, key)) continue;
    const value = resolveAttr(host, f, key, entry[key]);
    if (value === undefined) continue;
    st.attrs[key] = value;
    delete st.fx[key];
    if (key === 'pan' || key === 'tilt') {
      st.aim = null;
      delete st.fx.move;
    } else if (key === 'beam' || key === 'beam2') {
      delete st.fx.bulbs;
    }
  }
  if (entry.aim !== undefined && host.isHead(f)) {
    if (entry.aim === 'home') {
      const home = host.homeOf(f);
      st.attrs.pan = home.pan;
      st.attrs.tilt = home.tilt;
      st.aim = null;
    } else {
      st.aim = aimPoint(entry.aim, j, n);
      delete st.attrs.pan;
      delete st.attrs.tilt;
    }
  }
  if (Array.isArray(entry.fx)) {
    if (entry.fx.length === 0) st.fx = {};
    for (const fx of entry.fx) st.fx[fxSlot(fx)] = { fx, j, n, u: roomPlace(host, i) };
  }
}

/** The rest look laid under everything a blocking cue leaves alone on fixture f. */
function restUnder(host, st, f) {
  for (const key of REST_KEYS) {
    if (Object.hasOwn(st.attrs, key) || Object.hasOwn(st.fx, key)) continue;
    const value = resolveAttr(host, f, key, SCENE_REST[key]);
    if (value !== undefined) st.attrs[key] = value;
  }
  if (!host.isHead(f) || st.aim) return;
  const home = host.homeOf(f);
  if (!Object.hasOwn(st.attrs, 'pan') && !Object.hasOwn(st.fx, 'pan')) st.attrs.pan = home.pan;
  if (!Object.hasOwn(st.attrs, 'tilt') && !Object.hasOwn(st.fx, 'tilt')) st.attrs.tilt = home.tilt;
}

/**
 * The tracked state of cue n: for each fixture an entry touched (and, after
 * a blocking cue, each fixture in scope), {attrs, aim, fx}: the values as
 * that fixture takes them, the floor point its beam is aimed at or null, and
 * the effects that run on it by slot, each {fx, j, n, u}.
 * @param {object} host the controller (fixtures, order, kindOf, familyOf, isHead, colorsOf, gobosOf,
 *   dotColorsOf, homeOf, placeX, roomWidth)
 * @param {{cues: object[]}} scene
 * @param {number} n the cue index, 0-based
 * @param {Iterable<number>} [scope] the fixtures the scene plays on; every fixture when left out
 * @returns {Map<number, {attrs: object, aim: {x: number, y: number, z: number}|null, fx: object}>}
 */
export function resolveCue(host, scene, n, scope) {
  const cues = scene.cues;
  const last = Math.min(Math.max(0, n), cues.length - 1);
  let first = 0;
  for (let k = last; k >= 0; k--) {
    if (cues[k].block) {
      first = k;
      break;
    }
  }
  const scopeList = scope === undefined || scope === null ? undefined : [...scope];
  const fixtures = host.fixtures;
  const states = new Map();
  const stateOf = (i) => {
    let st = states.get(i);
    if (!st) {
      st = { attrs: {}, aim: null, fx: {} };
      states.set(i, st);
    }
    return st;
  };

  for (let k = first; k <= last; k++) {
    for (const entry of cues[k].set) {
      const group = resolveTarget(host, entry.target, scopeList);
      group.forEach((i, j) => applyEntry(host, entry, stateOf(i), fixtures[i], i, j, group.length));
    }
  }

  if (cues[first].block) {
    for (const i of resolveTarget(host, 'all', scopeList)) restUnder(host, stateOf(i), fixtures[i]);
  }
  return states;
}
