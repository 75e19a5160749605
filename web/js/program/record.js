// Recording: the look on stage turned back into cue entries. Each picked
// fixture's values are taken from its stored record (never the output stage:
// live effects and the flash are written as what they are, not as values),
// fixtures that ended up with identical values are folded into one entry,
// and each entry names its fixtures as a group when a group fits exactly, so
// what is recorded stays readable and survives a rig change.

import { HAZE_MAX, ledMix, profileOf } from '../rig/fixture.js';
import { SCENE_ATTRS, cloneJson } from '../show/scene-file.js';
import { nameGroup } from '../show/targets.js';

/** The live effect kinds the Programmer starts, which Record stores as scene effects. */
export const LIVE_FX = Object.freeze(['move', 'pulse', 'bulbs']);

const EMITTERS = ['r', 'g', 'b', 'a', 'uv'];
const byte = (v) => Math.min(255, Math.max(0, Math.round(Number(v) || 0)));
const hex2 = (v) => byte(v).toString(16).padStart(2, '0');
const round2 = (v) => Math.round((Number(v) || 0) * 100) / 100;
const isMix = (m) => m !== null && typeof m === 'object';

/**
 * The attributes a fixture's look is made of, in the order they are written.
 * A pixel bar's per-section state has no single value and is left out; fog
 * and the cleaning pump are never recorded.
 * @param {object} host answers kindOf
 * @param {object} f the fixture record
 * @returns {string[]}
 */
export function recordValueAttrsFor(host, f) {
  switch (host.kindOf(f)) {
    case 'head':
      return ['color', 'gobo', 'dimmer', 'pan', 'tilt', 'strobe', 'speed'];
    case 'hazer':
      return ['haze', 'blower', 'bubble'];
    case 'fogger':
      return ['color', 'dimmer', 'strobe'];
    default: {
      const p = profileOf(f.mode);
      const attrs = ['color'];
      if (p.map.dr !== undefined) attrs.push('dots');
      attrs.push('dimmer');
      if (p.whiteIsBeam) {
        attrs.push('beam');
        if (p.map.dw !== undefined) attrs.push('beam2');
      }
      if (p.map.strobe !== undefined) attrs.push('strobe');
      return attrs;
    }
  }
}

/**
 * Everything recordable on fixture i: its value attributes, then the live
 * effect kinds running on it.
 * @param {object} host answers kindOf, state.fixtures and liveOf
 * @param {number} i
 */
export function recordAttrsFor(host, i) {
  const f = host.state.fixtures[i];
  if (!f) return [];
  return [...recordValueAttrsFor(host, f), ...LIVE_FX.filter((kind) => host.liveOf(kind, i))];
}

/**
 * A colour as it is written: an exact mix on an LED fixture as "#rrggbb",
 * unless it is exactly the mix of the colour's own name.
 */
function colourValue(host, f) {
  if (host.isHead(f) || !isMix(f.mix)) return f.color;
  const named = ledMix(f.color);
  if (EMITTERS.every((k) => byte(f.mix[k]) === byte(named[k]))) return f.color;
  return '#' + hex2(f.mix.r) + hex2(f.mix.g) + hex2(f.mix.b);
}

function valueOf(host, f, attr) {
  if (attr === 'color') return colourValue(host, f);
  if (attr === 'haze') return Math.min(HAZE_MAX, byte(f.haze));
  return f[attr];
}

/** One pick's values, aim and effects, or null when it has nothing to write. */
function pickValues(host, pick) {
  const f = host.state.fixtures[pick.i];
  if (!f) return null;
  const aim = pick.aim && typeof pick.aim === 'object' ? pick.aim : null;
  const values = {};
  const fx = [];
  for (const attr of pick.attrs) {
    if (LIVE_FX.includes(attr)) {
      const running = host.liveOf(attr, pick.i);
      if (running && !fx.some((r) => r.kind === attr)) fx.push({ kind: attr, record: running });
      continue;
    }
    if (aim && (attr === 'pan' || attr === 'tilt')) continue;
    if (!Object.hasOwn(SCENE_ATTRS, attr) || attr === 'fog') continue;
    const value = valueOf(host, f, attr);
    if (value !== undefined && value !== null) values[attr] = value;
  }
  if (aim) values.aim = { x: round2(aim.x), y: round2(aim.y ?? 0), z: round2(aim.z) };
  // A live effect is drawn around (or as a share of) the fixture's own
  // values, so those go with it.
  const p = profileOf(f.mode);
  for (const { kind } of fx) {
    if (kind === 'move' && !aim && values.pan === undefined) {
      values.pan = f.pan;
      values.tilt = f.tilt;
    } else if (kind === 'pulse' && values.dimmer === undefined) {
      values.dimmer = f.dimmer;
    } else if (kind === 'bulbs' && p.whiteIsBeam) {
      if (values.beam === undefined) values.beam = f.beam;
      if (p.map.dw !== undefined && values.beam2 === undefined) values.beam2 = f.beam2;
    }
  }
  if (fx.length > 0) values.fx = fx.map((r) => cloneJson(r.record));
  return Object.keys(values).length > 0 ? values : null;
}

/**
 * Picks to cue entries: each fixture's values, then the fixtures whose values
 * are identical (same attributes in the same order, same values) folded into
 * one entry named as a group.
 * @param {object} host the controller (or anything with its fixture, group and live-effect answers)
 * @param {{i: number, attrs: Iterable<string>, aim?: object|null}[]} picks in pick order
 * @param {Iterable<number>} [scope] the fixtures the group names are judged in; every fixture when left out
 * @returns {object[]} entries: {target, ...values, aim?, fx?}
 */
export function recordEntries(host, picks, scope) {
  const folds = new Map();
  for (const pick of picks) {
    const values = pickValues(host, pick);
    if (!values) continue;
    const key = JSON.stringify(values);
    const fold = folds.get(key);
    if (fold) fold.fixtures.push(pick.i);
    else folds.set(key, { values, fixtures: [pick.i] });
  }
  const scopeList = scope === undefined || scope === null ? undefined : [...scope];
  return [...folds.values()].map(({ values, fixtures }) => ({
    target: nameGroup(host, fixtures, scopeList),
    ...values,
  }));
}
