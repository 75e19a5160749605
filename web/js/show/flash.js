// The flash, the crowd-cheer blinder: its level over time, and what it makes
// of a fixture at the output stage — a bar's outer lights go toward bright
// white while its bulbs keep what they were putting out, every other light
// dips, hazers are left alone. Nothing here is ever stored in a fixture.
// Pure.

import { DOTS_MATCH, LED_MIX, STROBE_MIN, STROBE_OPEN, ledMix } from '../rig/fixture.js';

export const FLASH_FADE_IN_MS = 350;
export const FLASH_FADE_OUT_MS = 600;
export const FLASH_STEP_MS = 40;
export const FLASH_MAX_HOLD_MS = 60000;
/** The rest of the rig dims to this share of its own dimmer at full flash. */
export const FLASH_DIM_TO = 0.15;

const WHITE = LED_MIX.White;
const DOTS_WHITE = 'White';
const isMix = (m) => m !== null && typeof m === 'object';
const num = (v, def = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : def);

/** 0 to 1 over x = 0 to 1, eased at both ends. */
function rise(x) {
  return x >= 1 ? 1 : 0.5 - 0.5 * Math.cos(Math.PI * x);
}

/**
 * The flash level 0-1, t ms after the press. A release before the rise is
 * over still carries the flash up to full first: a glow nobody's eye caught
 * is a button that looks broken.
 * @param {number} t
 * @param {number|null} released ms after the press at which it was let go, or null while held
 */
export function flashLevel(t, released) {
  if (t <= 0) return 0;
  if (released === null || released === undefined) return rise(t / FLASH_FADE_IN_MS);
  const r = Math.max(released, FLASH_FADE_IN_MS);
  if (t < r) return rise(t / FLASH_FADE_IN_MS);
  const p = Math.min(1, (t - r) / FLASH_FADE_OUT_MS);
  return 0.5 + 0.5 * Math.cos(Math.PI * p);
}

/** When (ms after the press) a flash let go `released` ms after the press is over. */
export function flashEnd(released) {
  return Math.max(released, FLASH_FADE_IN_MS) + FLASH_FADE_OUT_MS;
}

/** How long into the rise the level k is reached: where a press during the fade back picks up. */
export function flashRiseTime(k) {
  if (!(k > 0)) return 0;
  if (k >= 1) return FLASH_FADE_IN_MS;
  return (FLASH_FADE_IN_MS * Math.acos(1 - 2 * k)) / Math.PI;
}

/** Any light but a bar at flash level k: its dimmer dipped, not off, so the room still reads. */
export function dippedLight(f, k) {
  return { ...f, dimmer: num(f.dimmer) * (1 - k * (1 - FLASH_DIM_TO)) };
}

/**
 * A bar at flash level k (0-1). Its outer lights go toward white while its
 * bulbs keep what they put out: the bulbs share the bar's dimmer, so as the
 * dimmer comes up their own level is scaled down by the same amount. A shut
 * bar (strobe below its profile's minimum) is opened so the glow shows, with
 * its bulbs held at the nothing they were showing; its glow rises from dark.
 * @param {object} f the bar's record
 * @param {number} k
 * @param {object} profile the bar's profile
 * @returns {object} a new record
 */
export function glowBar(f, k, profile) {
  const toward = (a, b) => a + (b - a) * k;
  const towardWhite = (m) => ({
    r: toward(m.r, WHITE.r), g: toward(m.g, WHITE.g), b: toward(m.b, WHITE.b),
    a: toward(m.a, WHITE.a), uv: toward(m.uv, WHITE.uv),
  });
  const shut = num(f.strobe) < (profile.strobeMin ?? STROBE_MIN);
  const own = num(f.dimmer);
  const dimmer = toward(shut ? 0 : own, 255);
  const keep = shut || dimmer === 0 ? 0 : own / dimmer;
  const mix = isMix(f.mix) ? f.mix : ledMix(f.color);
  const out = { ...f, dimmer };
  if (shut) out.strobe = STROBE_OPEN;
  const hasDots = profile.map.dr !== undefined;

  if (profile.whiteIsBeam) {
    out.beam = num(f.beam, 255) * keep;
    out.beam2 = num(f.beam2, 255) * keep;
    out.mix = towardWhite(mix);
    if (hasDots && f.dots !== DOTS_MATCH) out.dotsMix = towardWhite(isMix(f.dotsMix) ? f.dotsMix : ledMix(f.dots));
    if (Array.isArray(f.segs)) {
      out.segs = f.segs.map((seg) => {
        if (!seg || typeof seg !== 'object') return seg;
        const next = { ...seg };
        if (isMix(seg.mix)) next.mix = towardWhite(seg.mix);
        else if (typeof seg.color === 'string') next.mix = towardWhite(ledMix(seg.color));
        if (seg.beam !== null && seg.beam !== undefined) next.beam = num(seg.beam) * keep;
        return next;
      });
    }
    return out;
  }
  if (hasDots) {
    // The beams are the bar's colour, so the colour is what is held.
    out.mix = { r: mix.r * keep, g: mix.g * keep, b: mix.b * keep, a: mix.a * keep, uv: mix.uv * keep };
    const dots = f.dots === DOTS_MATCH ? mix : isMix(f.dotsMix) ? f.dotsMix : ledMix(f.dots);
    out.dots = DOTS_WHITE;
    out.dotsMix = towardWhite(dots);
    return out;
  }
  // No outer lights of its own: the whole bar glows, strobing or not.
  out.strobe = STROBE_OPEN;
  out.beam = toward(num(f.beam, 255), 255);
  out.beam2 = toward(num(f.beam2, 255), 255);
  out.mix = towardWhite(mix);
  return out;
}
