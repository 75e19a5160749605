// The channel maths: how one fixture record becomes the values of its DMX
// channels, by the rule of its profile's kind (head, fogger, hazer, or the
// LED-light rule of bars and pars). Pure: the only outside value it reads is
// the master level it is given.

import {
  COLOR_WHEELS, DEFAULT_COLOR, DEFAULT_GOBO, DEFAULT_WHEEL, DOTS_MATCH, FOG_MIN, GOBO_WHEELS, HAZE_MIN,
  LED_MACRO_COLOR, LED_MACRO_SPEED, LED_MACRO_VAL, STROBE_MIN, STROBE_OPEN_FROM, ledColorsFor, ledCss, ledMix,
  ledWhite, profileOf,
} from './fixture.js';
import { clamp } from '../core/util.js';

/** @typedef {{r: number, g: number, b: number, a: number, uv: number}} Mix */
/** @typedef {{name: string, val: number, css: string}} WheelEntry */
/** @typedef {ReturnType<typeof profileOf>} Profile */
/**
 * A fixture record as the channel maths reads it: levels may be missing or
 * typed as text; a mix is anything that reads as one.
 * @typedef {{mode: string, color: string, gobo: string, dots: string, mix?: unknown, dotsMix?: unknown,
 *   segs?: unknown, [level: string]: unknown}} ChannelRecord
 * @typedef {(name: string, v: number) => void} PutChannel sets a named channel of the profile, clamped
 */

/** @param {unknown} v */
const num = (v) => {
  const n = Number(v);
  return Number.isNaN(n) ? 0 : n;
};

/**
 * True for anything that can be read as an emitter mix (a non-null object).
 * @param {unknown} m
 * @returns {m is Mix}
 */
export const isMix = (m) => m !== null && typeof m === 'object';

/**
 * An LED level: 0 unless v is above 0; else v rounded (halves upward), at
 * most 255, and at least min.
 * @param {unknown} v
 * @param {number} [min] the fixture's dead-band floor
 * @returns {number}
 */
export function led(v, min = 0) {
  if (!(/** @type {number} */ (v) > 0)) return 0;
  const n = Math.min(255, Math.round(/** @type {number} */ (v)));
  return n < min ? min : n;
}

/**
 * The DMX values of one fixture record: one integer 0-255 per channel of its
 * profile (an unknown mode is sent as the default head). Channels no rule
 * drives stay 0.
 * @param {ChannelRecord} f a fixture record
 * @param {number} master the master level, 0-255; it scales light only
 * @returns {number[]}
 */
export function channelsOf(f, master) {
  const p = profileOf(f.mode);
  const map = p.map;
  const out = new Array(p.channels).fill(0);
  /** @type {PutChannel} */
  const put = (name, v) => {
    const ch = map[name];
    if (ch !== undefined) out[ch - 1] = clamp(v);
  };
  const lit = Math.round((num(f.dimmer) * master) / 255);

  switch (p.kind) {
    case 'fogger':
      foggerRule(f, p, put, lit);
      break;
    case 'hazer':
      hazerRule(f, put);
      break;
    case 'bar':
    case 'par':
      ledRule(f, p, put, out, lit);
      break;
    default:
      headRule(f, p, put, lit);
  }
  return out;
}

/**
 * @param {ChannelRecord} f
 * @param {Profile} p
 * @param {PutChannel} put
 * @param {number} lit
 */
function headRule(f, p, put, lit) {
  const tilt = num(f.tilt);
  put('pan', num(f.pan));
  put('tilt', p.invertTilt ? 255 - tilt : tilt);
  put('color', wheelEntry(f.mix, f.color, colorsOfProfile(f.mode, p)).val);
  put('gobo', gobosOfProfile(p).find((e) => e.name === f.gobo)?.val ?? openGobo(gobosOfProfile(p)).val);
  put('strobe', num(f.strobe));
  put('dimmer', lit);
  put('speed', num(f.speed));
}

/**
 * @param {ChannelRecord} f
 * @param {Profile} p
 * @param {PutChannel} put
 * @param {number} lit
 */
function foggerRule(f, p, put, lit) {
  const floor = p.ledMin ?? 0;
  const fog = num(f.fog);
  put('fog', fog > 0 ? Math.max(FOG_MIN, fog) : 0);
  const strobe = num(f.strobe);
  const open = strobe >= STROBE_OPEN_FROM;
  const shut = strobe < FOG_MIN;
  put('strobe', open || shut ? 0 : strobe);
  put('dimmer', led(shut ? 0 : lit, floor));
  if (f.color === LED_MACRO_COLOR) {
    put('macro', LED_MACRO_VAL);
    put('macroSpeed', LED_MACRO_SPEED);
    return;
  }
  const mix = isMix(f.mix) ? f.mix : ledMix(f.color);
  for (const zone of ['1', '2']) {
    put('r' + zone, led(mix.r, floor));
    put('g' + zone, led(mix.g, floor));
    put('b' + zone, led(mix.b, floor));
    put('a' + zone, led(mix.a, floor));
    put('uv' + zone, led(mix.uv, floor));
  }
}

/**
 * @param {ChannelRecord} f
 * @param {PutChannel} put
 */
function hazerRule(f, put) {
  const haze = num(f.haze);
  put('haze', haze > 0 ? Math.max(HAZE_MIN, haze) : 0);
  put('bubble', num(f.bubble) !== 0 ? 255 : 0);
  put('blower', num(f.blower));
  put('clean', num(f.clean) !== 0 ? 255 : 0);
}

/**
 * @param {ChannelRecord} f
 * @param {Profile} p
 * @param {PutChannel} put
 * @param {number[]} out
 * @param {number} lit
 */
function ledRule(f, p, put, out, lit) {
  const map = p.map;
  const floor = p.ledMin ?? 0;
  const strobe = num(f.strobe);
  const open = strobe >= STROBE_OPEN_FROM;
  const shut = strobe < (p.strobeMin ?? STROBE_MIN);
  put('strobe', open || shut ? 0 : strobe);
  const level = shut ? 0 : lit;
  put('dimmer', led(level, floor));
  const scale = map.dimmer !== undefined ? 1 : level / 255;
  /** @param {unknown} v */
  const scaled = (v) => led(num(v) * scale, floor);
  const ownMix = () => (isMix(f.mix) ? f.mix : ledMix(f.color));

  if (p.pixels) {
    const { count, base, size } = p.pixels;
    const segs = Array.isArray(f.segs) ? f.segs : null;
    /** @type {(ch: number, v: number) => void} */
    const putCh = (ch, v) => {
      if (ch >= 1 && ch <= out.length) out[ch - 1] = v;
    };
    for (let k = 0; k < count; k++) {
      const seg = segs && isMix(segs[k]) ? segs[k] : null;
      let mix;
      if (seg && isMix(seg.mix)) mix = seg.mix;
      else if (seg && typeof seg.color === 'string') mix = ledMix(seg.color);
      else mix = ownMix();
      const beam = seg && seg.beam != null ? seg.beam : f.beam;
      const white = p.whiteIsBeam ? (shut ? 0 : num(beam)) : ledWhite(mix);
      const b = base + k * size;
      putCh(b, scaled(mix.r));
      putCh(b + 1, scaled(mix.g));
      putCh(b + 2, scaled(mix.b));
      putCh(b + 3, scaled(white));
    }
  } else if (f.color === LED_MACRO_COLOR && map.macro !== undefined) {
    put('macro', LED_MACRO_VAL);
    put('macroSpeed', LED_MACRO_SPEED);
  } else {
    const mix = ownMix();
    put('r', scaled(mix.r));
    put('g', scaled(mix.g));
    put('b', scaled(mix.b));
    put('a', scaled(mix.a));
    put('uv', scaled(mix.uv));
    put('w', scaled(p.whiteIsBeam ? (shut ? 0 : num(f.beam)) : ledWhite(mix)));
    if (map.dr !== undefined) {
      const match = f.dots === DOTS_MATCH;
      const given = match ? f.mix : f.dotsMix;
      const d = isMix(given) ? given : ledMix(match ? f.color : f.dots);
      put('dr', scaled(d.r));
      put('dg', scaled(d.g));
      put('db', scaled(d.b));
      put('dw', scaled(p.whiteIsBeam ? (shut ? 0 : num(f.beam2)) : ledWhite(d)));
    }
  }
  // Built-in programs, sound mode and colour fades stay off.
  put('program', 0);
  put('speed', 0);
  put('fade', 0);
}

/**
 * The colours a profile can make: a head's colour wheel (the small one when
 * it names none), or the colours an LED profile can mix.
 * @param {string} mode
 * @param {Profile} p the profile of mode
 * @returns {readonly WheelEntry[]}
 */
export function colorsOfProfile(mode, p) {
  return (p.kind ?? 'head') === 'head' ? COLOR_WHEELS[p.wheel ?? DEFAULT_WHEEL] : ledColorsFor(mode);
}

/**
 * A profile's gobo wheel (the small one when it names none).
 * @param {Profile} p
 * @returns {readonly {name: string, val: number}[]}
 */
export function gobosOfProfile(p) {
  return GOBO_WHEELS[p.wheel ?? DEFAULT_WHEEL];
}

/**
 * The Open entry of a gobo wheel, else its first.
 * @template {{name: string}} T
 * @param {readonly T[]} list
 * @returns {T}
 */
export const openGobo = (list) => list.find((e) => e.name === DEFAULT_GOBO) ?? list[0];

/**
 * The entry a colour resolves to: a mix's own preview, else by name, else
 * White, else the first.
 * @param {unknown} mix the record's mix, if any
 * @param {string} name the colour name
 * @param {readonly WheelEntry[]} list the colours the fixture can make
 * @returns {WheelEntry}
 */
export function wheelEntry(mix, name, list) {
  if (isMix(mix)) return { name, val: 0, css: ledCss(/** @type {Mix} */ (mix)) };
  return list.find((e) => e.name === name) ?? list.find((e) => e.name === DEFAULT_COLOR) ?? list[0];
}
