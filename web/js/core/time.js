// The page's clocks and timers, injected into the controller so tests can run
// fades, saves and timeouts on a virtual clock. In the desktop app they carry
// the host's steady beat too, which repeating 50 ms work rides on.

/**
 * A timer's handle: the browser's number, or whatever a test clock hands out.
 * @typedef {any} TimerId
 */

/**
 * The host's steady beat, as the host bridge installs it (`__rvClock`).
 * @typedef {object} Beat
 * @property {number} period the beat in milliseconds
 * @property {(fn: () => void) => () => void} subscribe adds a subscriber; returns the function that removes it
 */

/**
 * The clocks and timers an area is handed.
 * @typedef {object} Time
 * @property {() => number} now monotonic milliseconds
 * @property {() => number} wallNow milliseconds since the epoch
 * @property {(fn: () => void, ms?: number) => TimerId} setTimeout
 * @property {(id: TimerId) => void} clearTimeout
 * @property {(fn: () => void, ms?: number) => TimerId} setInterval
 * @property {(id: TimerId) => void} clearInterval
 * @property {Beat|null} [beat] the host's beat, when the page rides on it
 * @property {BeatSource} [beatSource] what repeating 50 ms work rides on
 */

/**
 * The host's beat, or the page's own interval timer.
 * @typedef {'host'|'page'} BeatSource
 */

/**
 * Monotonic now, wall-clock now and the browser's timers.
 * @type {Readonly<Time>}
 */
export const realTime = Object.freeze({
  beatSource: /** @type {BeatSource} */ ('page'),
  now: () => performance.now(),
  wallNow: () => Date.now(),
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (id) => globalThis.clearTimeout(id),
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (id) => globalThis.clearInterval(id),
});

/**
 * Which beat repeating work should ride on. The host's beat exists for
 * Windows, whose ordinary timers in a page fire on a coarse 15.6 ms grid.
 * Elsewhere the page's own interval timer is steadier than a beat that has to
 * hop from the host into the renderer, so it is the one used.
 * @param {Beat|null|undefined} beat the host bridge's beat, or nothing in a plain browser
 * @param {string} platform the browser's platform name (`navigator.platform`)
 * @returns {BeatSource}
 */
export function beatSourceFor(beat, platform) {
  return beat && /^win/i.test(platform) ? 'host' : 'page';
}

/**
 * The real clocks and timers, with the host's beat where it is the better one.
 * @param {Beat|null|undefined} beat the host bridge's beat, or nothing in a plain browser
 * @param {string} [platform] the browser's platform name
 * @returns {Readonly<Time>}
 */
export function realTimeWith(beat, platform = globalThis.navigator?.platform ?? '') {
  return beatSourceFor(beat, platform) === 'host'
    ? Object.freeze({ ...realTime, beat, beatSource: /** @type {BeatSource} */ ('host') })
    : realTime;
}
