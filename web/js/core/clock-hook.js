// The page's side of the host's steady beat: `__rvClock`. Subscribers run on
// every `clock-tick` from the host; the host's beat runs only while someone
// is subscribed. If beats stop arriving, an ordinary 50 ms timer takes over
// so a scene never freezes, and falls silent as soon as beats return. That
// timer runs only while someone is subscribed: with nobody to run it would
// only wake the page twenty times a second for nothing.

export const BEAT_MS = 50;
const FALLBACK_AFTER_MS = 4 * BEAT_MS;

/**
 * Builds the clock hook on the page interface. Time and timers are passed in
 * so tests can run it on a virtual clock.
 * @param {object} deps
 * @param {(name: string, args: object) => Promise<unknown>} deps.invoke host command call
 * @param {(name: string, handler: Function) => Promise<Function>} deps.listen host event subscription
 * @param {() => number} deps.now monotonic milliseconds
 * @param {(fn: Function, ms: number) => unknown} deps.setInterval
 * @param {(id: unknown) => void} deps.clearInterval
 * @param {(err: unknown) => void} deps.logError
 * @returns {{period: number, subscribe: (fn: Function) => () => void}}
 */
export function createClockHook({ invoke, listen, now, setInterval, clearInterval, logError }) {
  /** @type {Set<Function>} */
  const subscribers = new Set();
  let lastBeat = now();
  /** @type {unknown} */
  let fallback = null;

  const runSubscribers = () => {
    // A snapshot: one added during the run waits for the next beat, one
    // removed during the run may still be called this once.
    for (const fn of [...subscribers]) {
      try {
        fn();
      } catch (err) {
        logError(err);
      }
    }
  };

  // Failures to reach the host are ignored: the fallback timer keeps the
  // subscribers going.
  /** @param {() => unknown} call */
  const ignoringFailure = (call) => {
    try {
      Promise.resolve(call()).catch(() => {});
    } catch {
      // Same as a rejected call.
    }
  };

  const setBeat = (/** @type {boolean} */ on) => ignoringFailure(() => invoke('clock_run', { on }));

  ignoringFailure(() =>
    listen('clock-tick', () => {
      lastBeat = now();
      runSubscribers();
    }),
  );

  const checkForBeats = () => {
    if (subscribers.size > 0 && now() - lastBeat > FALLBACK_AFTER_MS) runSubscribers();
  };

  return {
    period: BEAT_MS,
    /** @param {Function} fn */
    subscribe(fn) {
      subscribers.add(fn);
      if (subscribers.size === 1) {
        lastBeat = now();
        fallback ??= setInterval(checkForBeats, BEAT_MS);
        setBeat(true);
      }
      return () => {
        subscribers.delete(fn);
        if (subscribers.size === 0) {
          if (fallback !== null) clearInterval(fallback);
          fallback = null;
          setBeat(false);
        }
      };
    },
  };
}
