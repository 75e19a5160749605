// A virtual clock with the controller's time interface. Timers run only when
// a test calls advance(ms), in due order (ties in the order they were set).

export class VirtualClock {
  constructor({ start = 10_000, wallStart = Date.UTC(2026, 4, 1, 18, 0, 0) } = {}) {
    this._now = start;
    this._wallOffset = wallStart - start;
    this._timers = new Map();
    this._seq = 0;
    this.now = () => this._now;
    this.wallNow = () => this._now + this._wallOffset;
    this.setTimeout = (fn, ms) => this._add(fn, ms, null);
    this.setInterval = (fn, ms) => this._add(fn, ms, Math.max(1, Number(ms) || 0));
    this.clearTimeout = (id) => this._timers.delete(id);
    this.clearInterval = (id) => this._timers.delete(id);
  }

  _add(fn, ms, every) {
    const id = ++this._seq;
    this._timers.set(id, { id, fn, due: this._now + Math.max(0, Number(ms) || 0), every });
    return id;
  }

  /** Number of timers waiting. */
  get pending() {
    return this._timers.size;
  }

  /** Number of repeating timers of period `ms` waiting. */
  intervalsOf(ms) {
    return [...this._timers.values()].filter((t) => t.every === ms).length;
  }

  /** Moves time forward by ms, running every timer that falls due on the way. */
  advance(ms) {
    const end = this._now + ms;
    for (;;) {
      let next = null;
      for (const t of this._timers.values()) {
        if (t.due <= end && (!next || t.due < next.due || (t.due === next.due && t.id < next.id))) next = t;
      }
      if (!next) break;
      this._now = next.due;
      if (next.every) next.due += next.every;
      else this._timers.delete(next.id);
      next.fn();
    }
    this._now = end;
  }
}
