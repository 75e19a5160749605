// Small helpers shared by every page module: number and colour maths, name
// cleaning, the busy chip's timing and the beat-riding interval.

import { localStore } from './store.js';

/** Shown in the link status and the start-up log so a stale cached page is obvious. */
export const UI_VERSION = 'v5-scenes';

/**
 * Nearest integer (halves upward), held to 0-255. Anything that is not a
 * number reads as 0, so a bad value can never reach a DMX channel.
 * @param {*} n
 * @returns {number}
 */
export function clamp(n) {
  const v = Math.round(Number(n));
  if (Number.isNaN(v)) return 0;
  return v <= 0 ? 0 : v >= 255 ? 255 : v;
}

/**
 * n held to lo-hi without rounding.
 * @param {number} n
 * @param {number} lo
 * @param {number} hi
 */
export function clampNum(n, lo, hi) {
  return n < lo ? lo : n > hi ? hi : n;
}

/**
 * @param {number} a
 * @param {number} b
 * @param {number} t
 */
export function lerp(a, b, t) {
  return a + (b - a) * t;
}

/** @param {number} t */
export function smoothstep(t) {
  return t * t * (3 - 2 * t);
}

/**
 * A stored decimal integer: the default when missing, zero or not a number,
 * then held to lo-hi.
 * @param {string} key
 * @param {number} def
 * @param {number} lo
 * @param {number} hi
 * @param {{get(key: string, def?: any): any}} [store] a store wrapper (store.js); the page's local store by default
 */
export function loadInt(key, def, lo, hi, store = localStore()) {
  const n = parseInt(store.get(key, ''), 10);
  return clampNum(!n ? def : n, lo, hi);
}

/** @typedef {{x: number, y: number, z: number}} Vec3 */

/**
 * @param {Vec3} a
 * @param {Vec3} b
 * @returns {Vec3}
 */
export function vSub(a, b) {
  return { x: a.x - b.x, y: a.y - b.y, z: a.z - b.z };
}

/**
 * @param {Vec3} a
 * @param {Vec3} b
 */
export function vDot(a, b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

/**
 * @param {Vec3} a
 * @param {Vec3} b
 * @returns {Vec3}
 */
export function vCross(a, b) {
  return { x: a.y * b.z - a.z * b.y, y: a.z * b.x - a.x * b.z, z: a.x * b.y - a.y * b.x };
}

/**
 * Unit vector along v; a zero vector normalises to itself.
 * @param {Vec3} v
 * @returns {Vec3}
 */
export function vNorm(v) {
  const len = Math.hypot(v.x, v.y, v.z);
  return len === 0 ? { x: v.x, y: v.y, z: v.z } : { x: v.x / len, y: v.y / len, z: v.z / len };
}

const HEX6 = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i;
const RGB_TEXT = /^rgba?\(\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*(?:,[^)]*)?\)$/;

/**
 * "#rrggbb" → {r, g, b}; anything else is black.
 * @param {string} hex
 */
export function hexToRgb(hex) {
  const m = HEX6.exec(String(hex ?? '').trim());
  if (!m) return { r: 0, g: 0, b: 0 };
  return { r: parseInt(m[1], 16), g: parseInt(m[2], 16), b: parseInt(m[3], 16) };
}

/**
 * Reads "#rrggbb" and "rgb(r,g,b)"; anything else is black.
 * @param {string} css
 * @returns {{r:number, g:number, b:number}}
 */
export function cssRgb(css) {
  const text = String(css ?? '').trim();
  if (HEX6.test(text)) return hexToRgb(text);
  const m = RGB_TEXT.exec(text);
  if (!m) return { r: 0, g: 0, b: 0 };
  return { r: clamp(m[1]), g: clamp(m[2]), b: clamp(m[3]) };
}

/** @param {{r: number, g: number, b: number}} rgb */
function rgbText({ r, g, b }) {
  return `rgb(${clamp(r)},${clamp(g)},${clamp(b)})`;
}

/**
 * Blends two CSS colours (t held to 0-1) into an "rgb(r,g,b)" text.
 * @param {string} a
 * @param {string} b
 * @param {number} t
 */
export function mixCss(a, b, t) {
  const u = clampNum(Number(t) || 0, 0, 1);
  const ca = cssRgb(a);
  const cb = cssRgb(b);
  return rgbText({ r: lerp(ca.r, cb.r, u), g: lerp(ca.g, cb.g, u), b: lerp(ca.b, cb.b, u) });
}

/**
 * A colour scaled by frac (held to 0-1), as "rgb(r,g,b)".
 * @param {string} hex
 * @param {number} frac
 */
export function darken(hex, frac) {
  const k = clampNum(Number(frac) || 0, 0, 1);
  const c = cssRgb(hex);
  return rgbText({ r: c.r * k, g: c.g * k, b: c.b * k });
}

/**
 * The text of a failure, for a message: its message, or the thrown text, or "unknown error".
 * @param {any} err
 * @returns {string}
 */
export function reasonOf(err) {
  return (err && typeof err.message === 'string' && err.message) || (typeof err === 'string' && err) || 'unknown error';
}

const NAME_MAX = 60;

/**
 * A typed name made fit to show: control characters and runs of white space
 * become one space, the ends are trimmed, at most 60 characters are kept.
 * @param {*} name
 * @returns {string}
 */
export function cleanName(name) {
  const text = String(name ?? '')
    .replace(/[\u0000-\u001f]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  // Cut by code point so a character outside the BMP is never split in half.
  const chars = Array.from(text);
  return chars.length > NAME_MAX ? chars.slice(0, NAME_MAX).join('') : text;
}

const DEVICE_NAME = /^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\..*)?$/i;

/**
 * The cleaned name as the start of a Windows file name. May be empty.
 * @param {*} name
 * @returns {string}
 */
export function fileBaseFor(name) {
  const base = cleanName(name)
    .replace(/[\\/:*?"<>|]/g, '-')
    .replace(/^[ .]+|[ .]+$/g, '');
  return DEVICE_NAME.test(base) ? '_' + base : base;
}

/**
 * Makes the page's `withBusy`: runs asynchronous work and, when it is still
 * running after `delay` ms, shows the busy chip with the label of the newest
 * running job. Once shown the chip stays at least `min` ms; it hides when the
 * last job has ended.
 * @param {{view: {showBusy(label: string): void, hideBusy(): void}, time: {now(): number, setTimeout: Function, clearTimeout: Function}}} deps
 * @returns {(label: string, work: (() => Promise<*>)|Promise<*>, delay?: number, min?: number) => Promise<*>}
 */
export function makeBusy({ view, time }) {
  /** @typedef {{label: string, min: number, timer: unknown}} BusyJob */
  /** @type {BusyJob[]} */
  const running = []; // jobs in start order; the last is the newest
  /** @type {number|null} */
  let shownAt = null; // monotonic ms when the chip appeared, or null while hidden
  let minHold = 0;
  /** @type {unknown} */
  let hideTimer = null;

  const newestLabel = () => running[running.length - 1].label;

  const show = (/** @type {BusyJob} */ job) => {
    if (hideTimer !== null) {
      time.clearTimeout(hideTimer);
      hideTimer = null;
    }
    if (shownAt === null) shownAt = time.now();
    minHold = Math.max(minHold, job.min);
    view.showBusy(newestLabel());
  };

  const hide = () => {
    hideTimer = null;
    shownAt = null;
    minHold = 0;
    view.hideBusy();
  };

  const finish = (/** @type {BusyJob} */ job) => {
    time.clearTimeout(job.timer);
    running.splice(running.indexOf(job), 1);
    if (shownAt === null) return;
    if (running.length > 0) {
      view.showBusy(newestLabel());
      return;
    }
    const left = shownAt + minHold - time.now();
    if (left > 0) hideTimer = time.setTimeout(hide, left);
    else hide();
  };

  return async function withBusy(label, work, delay = 200, min = 500) {
    const job = { label, min, timer: null };
    running.push(job);
    // While the chip is up, a new job takes it over at once.
    if (shownAt !== null) show(job);
    else job.timer = time.setTimeout(() => show(job), delay);
    try {
      return await (typeof work === 'function' ? work() : work);
    } finally {
      finish(job);
    }
  };
}

/**
 * A repeating call that rides on the time's beat when it has one of the same
 * period, else an ordinary interval of that time.
 * @param {() => void} fn
 * @param {number} ms
 * @param {Pick<import('./time.js').Time, 'setInterval' | 'beat'>} time the clocks and timers the caller was
 *   handed (tests pass a virtual clock, with or without a beat)
 * @returns {{off?: Function, id?: *}}
 */
export function steadyInterval(fn, ms, time) {
  const beat = time.beat;
  if (beat && beat.period === ms) return { off: beat.subscribe(fn) };
  return { id: time.setInterval(fn, ms) };
}

/**
 * Stops what steadyInterval started; nothing for an empty handle.
 * @param {{off?: Function, id?: *}|null|undefined} handle
 * @param {Pick<import('./time.js').Time, 'clearInterval'>} time the same time steadyInterval was given
 */
export function steadyClear(handle, time) {
  if (!handle) return;
  if (handle.off) handle.off();
  else if (handle.id !== undefined && handle.id !== null) time.clearInterval(handle.id);
}
