// The page's clocks and timers, injected into the controller so tests can run
// fades, saves and timeouts on a virtual clock.

/**
 * A timer's handle: the browser's number, or whatever a test clock hands out.
 * @typedef {any} TimerId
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
 */

/**
 * Monotonic now, wall-clock now and the browser's timers.
 * @type {Readonly<Time>}
 */
export const realTime = Object.freeze({
  now: () => performance.now(),
  wallNow: () => Date.now(),
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (id) => globalThis.clearTimeout(id),
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (id) => globalThis.clearInterval(id),
});
