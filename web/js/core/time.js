// The page's clocks and timers, injected into the controller so tests can run
// fades, saves and timeouts on a virtual clock.

/** Monotonic now, wall-clock now and the browser's timers. */
export const realTime = Object.freeze({
  now: () => performance.now(),
  wallNow: () => Date.now(),
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (id) => globalThis.clearTimeout(id),
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (id) => globalThis.clearInterval(id),
});
