// What the page's benchmarks share: a controller on a read-only store with a
// clock that never moves, and a median timer.

import { MovingHeadController } from '../web/js/controller.js';
import { makeStore } from '../web/js/core/store.js';
import { NullView } from '../web/js/views/view.js';

export const BEAT_MS = 50;

// A clock that never moves and timers that never fire: the 2 s full refresh
// and the look save stay out of the figures.
const stillTime = {
  now: () => 1,
  wallNow: () => 0,
  setTimeout: () => 1,
  clearTimeout: () => {},
  setInterval: () => 1,
  clearInterval: () => {},
};

export function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
}

/** Median ns per call of fn, over `samples` batches of `batch` calls. */
export function measure(fn, { samples = 201, batch = 200 } = {}) {
  for (let i = 0; i < batch * 20; i++) fn(i); // warm-up for the JIT
  const per = [];
  for (let s = 0; s < samples; s++) {
    const t0 = process.hrtime.bigint();
    for (let i = 0; i < batch; i++) fn(i);
    per.push(Number(process.hrtime.bigint() - t0) / batch);
  }
  return median(per);
}

/**
 * A controller that starts from these stored values (objects as JSON) and
 * writes nothing back.
 * @param {Object<string, *>} stored
 * @param {object} [time] its clock and timers; by default a clock that never moves
 */
export function pageController(stored, time = stillTime) {
  const values = new Map(Object.entries(stored).map(([k, v]) => [k, typeof v === 'string' ? v : JSON.stringify(v)]));
  const backing = { getItem: (k) => values.get(k) ?? null, setItem: () => {}, removeItem: () => {} };
  return new MovingHeadController({ store: makeStore(backing), session: makeStore(null), view: new NullView(), time });
}
