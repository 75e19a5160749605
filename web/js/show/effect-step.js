// Effects applied to fixtures: the scene player's per-beat step, which
// writes a cue's running effects over what the fade wrote, and the live
// output stage, which lays the Programmer's live effects over a fixture's
// stored values without ever changing them. Each effect computes against the
// look underneath, never against what another effect just made of it.

import { DEFAULT_GOBO, DOTS_MATCH, HAZE_MAX, SEQ_COLORS, hueMix, ledMix, profileOf } from '../rig/fixture.js';
import { clamp } from '../core/util.js';
import { resolveColor, resolveName } from './cue-values.js';
import {
  VIS_BAR_LEN, barRainbow, bulbPatch, fxCycle, movePoint, pulseLevel, rainbowHue, randomDraw, randomValue,
  stepIndex, waveLevel, wheelRainbow, withFloor, WAVES,
} from './effect-maths.js';

const NAMED_ATTRS = new Set(['color', 'gobo', 'dots']);
const AUTO_GOBO = 'Auto';
const isMix = (m) => m !== null && typeof m === 'object';
const num = (v, def = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : def);

/**
 * A patch naming a beam or the dots would clear the fixture's exact mixes
 * (the patch rule restates colour); an effect on those keeps them as they are.
 */
function keepMixes(out, f, keys) {
  for (const key of keys) if (!Object.hasOwn(out, key)) out[key] = f[key] ?? null;
}

/** The names a step or random effect on a listed attribute picks from. */
function namedChoices(host, f, attr, values) {
  if (Array.isArray(values) && values.length > 0) return values;
  if (attr === 'gobo') return host.gobosOf(f).map((e) => e.name).filter((name) => name !== AUTO_GOBO);
  return SEQ_COLORS;
}

/** A picked value written as the fixture takes it; a gobo on anything but a head is skipped. */
function writePicked(host, f, attr, value, out) {
  switch (attr) {
    case 'color': {
      const colour = resolveColor(host, f, value);
      out.color = colour.name;
      out.mix = colour.mix;
      return;
    }
    case 'gobo':
      if (host.isHead(f)) out.gobo = resolveName(host.gobosOf(f), value, DEFAULT_GOBO);
      return;
    case 'dots':
      out.dots = resolveName(host.dotColorsOf(f), value, DOTS_MATCH);
      keepMixes(out, f, ['mix']);
      return;
    default:
      writeLevel(f, attr, value, out);
  }
}

/** A level as the fixture takes it; haze stays inside the hazer's continuous band, as a cue's does. */
function writeLevel(f, attr, value, out) {
  out[attr] = attr === 'haze' ? Math.min(HAZE_MAX, clamp(value)) : clamp(value);
  if (attr === 'beam' || attr === 'beam2') keepMixes(out, f, ['mix', 'dotsMix']);
}

/** Rainbow: a wheel colour on a head, a hue per section on a pixel bar, one hue on the rest; nothing on a hazer. */
function writeRainbow(host, inst, c, f, out) {
  const kind = host.kindOf(f);
  if (kind === 'hazer') return;
  if (kind === 'head') {
    out.color = wheelRainbow(host.colorsOf(f), c);
    out.mix = null;
    return;
  }
  const profile = profileOf(f.mode);
  out.mix = hueMix(rainbowHue(c));
  if (kind === 'bar' && profile.pixels) {
    const n = profile.pixels.count;
    const fx = inst.fx;
    const s = fx.spread === 'position' ? (num(fx.width, 1) * VIS_BAR_LEN) / Math.max(1, host.roomWidth) : 0;
    const mixes = barRainbow(n, c, s);
    const segs = new Array(n).fill(null);
    for (let k = 0; k < n; k++) segs[host.segAt(f, k, n)] = { mix: mixes[k] };
    out.segs = segs;
    return;
  }
  out.dots = DOTS_MATCH;
}

/**
 * The scene player's effect step: fixture i's running effects written over
 * what the fade wrote this beat (values). A wave or movement rides on the
 * value the fade just wrote, else the cue's solved aim (pan and tilt), else
 * the cue's own value, else the fixture's value when the cue activated. A
 * pulse or bar pattern takes the fade's (or the cue's) level as its ceiling,
 * full when the cue says nothing — never where the fixture is now, which is
 * mid-pulse. A bar pattern runs last, so on a bar's dimmer it wins.
 * @param {{host: object, i: number, state: {attrs: object}, values: object, fixture: object, now: number,
 *   run: {from: Map<number, object>, toAim: Map<number, object>}, instances: Map<string, object>}} step
 */
export function cueEffects({ host, i, state, values, fixture, now, run, instances }) {
  const attrs = state.attrs;
  const from = run.from.get(i) ?? fixture;
  const aim = run.toAim.get(i);
  const fade = instances.size > 1 ? { ...values } : values;
  const riding = (attr) => fade[attr] ?? ((attr === 'pan' || attr === 'tilt') ? aim?.[attr] : undefined)
    ?? attrs[attr] ?? from[attr];
  const ceiling = (attr) => num(fade[attr] ?? attrs[attr], 255);
  let bulbs = null;

  for (const [slot, inst] of instances) {
    if (slot === 'bulbs') {
      bulbs = inst;
      continue;
    }
    const fx = inst.fx;
    const seconds = (now - inst.t0) / 1000;
    switch (fx.type) {
      case 'rainbow':
        writeRainbow(host, inst, fxCycle(inst, seconds), fixture, values);
        break;
      case 'move':
        if (host.isHead(fixture)) Object.assign(values, movePoint(inst, fxCycle(inst, seconds), riding('pan'), riding('tilt')));
        break;
      case 'pulse':
        if (host.kindOf(fixture) !== 'hazer') {
          values.dimmer = clamp(ceiling('dimmer') * withFloor(pulseLevel(fx, fxCycle(inst, seconds)), fx.low));
        }
        break;
      case 'step':
      case 'random': {
        const named = NAMED_ATTRS.has(fx.attr);
        const list = named ? namedChoices(host, fixture, fx.attr, fx.values) : fx.values;
        const value = fx.type === 'step'
          ? list[stepIndex(inst, seconds, list.length)]
          : randomValue(fx, randomDraw(inst, seconds, i), list);
        writePicked(host, fixture, fx.attr, value, values);
        break;
      }
      default:
        if (WAVES[fx.type]) writeLevel(fixture, fx.attr, waveLevel(fx, fxCycle(inst, seconds), riding(fx.attr)), values);
    }
  }

  if (bulbs && host.kindOf(fixture) === 'bar') {
    const base = {
      beam: ceiling('beam'),
      beam2: ceiling('beam2'),
      dimmer: ceiling('dimmer'),
      mix: cueMix(fade, attrs, fixture),
      // Only what a rainbow wrote this very beat: the fixture's own sections may be last beat's pattern.
      segs: Array.isArray(values.segs) ? values.segs : null,
    };
    writeBulbs(host, bulbs, (now - bulbs.t0) / 1000, fixture, base, values);
  }
}

/**
 * The mix a cue's bar pattern scales: the mix the fade wrote, else the cue
 * colour's exact mix, else the colour name's (this beat's, the cue's, or
 * the fixture's own colour).
 */
function cueMix(fade, attrs, f) {
  if (isMix(fade.mix)) return fade.mix;
  if (isMix(attrs.color?.mix)) return attrs.color.mix;
  const name = fade.color ?? attrs.color?.name;
  if (typeof name === 'string') return ledMix(name);
  return isMix(f.mix) ? f.mix : ledMix(f.color);
}

function writeBulbs(host, inst, seconds, f, base, out) {
  const patch = bulbPatch(profileOf(f.mode), inst.fx, fxCycle(inst, seconds), inst.seed, base,
    (k, n) => host.segAt(f, k, n));
  Object.assign(out, patch);
  if (!Object.hasOwn(patch, 'dimmer')) keepMixes(out, f, ['mix', 'dotsMix']);
}

/**
 * The live output stage: fixture f's stored values with its live effects on
 * top — movement around the stored pan and tilt, then a pulse under the
 * stored dimmer, then a bar pattern on the stored look (its dimmer winning
 * over the pulse's). The record itself is never changed.
 * @param {object} host the controller (kindOf, isHead, segAt)
 * @param {object} f the stored record
 * @param {Map<string, object>} running live kind → instance
 * @param {number} now
 * @returns {object} a new record
 */
export function liveOutput(host, f, running, now) {
  const out = { ...f };
  const kind = host.kindOf(f);
  const move = running.get('move');
  if (move && kind === 'head') {
    Object.assign(out, movePoint(move, fxCycle(move, (now - move.t0) / 1000), f.pan, f.tilt));
  }
  const pulse = running.get('pulse');
  if (pulse && kind !== 'hazer') {
    const level = withFloor(pulseLevel(pulse.fx, fxCycle(pulse, (now - pulse.t0) / 1000)), pulse.fx.low);
    out.dimmer = clamp(num(f.dimmer) * level);
  }
  const bulbs = running.get('bulbs');
  if (bulbs && kind === 'bar') {
    const base = {
      beam: num(f.beam, 255),
      beam2: num(f.beam2, 255),
      dimmer: num(f.dimmer),
      mix: isMix(f.mix) ? f.mix : ledMix(f.color),
      segs: Array.isArray(f.segs) ? f.segs : null,
    };
    Object.assign(out, bulbPatch(profileOf(f.mode), bulbs.fx, fxCycle(bulbs, (now - bulbs.t0) / 1000), bulbs.seed,
      base, (k, n) => host.segAt(f, k, n)));
  }
  return out;
}
