// The serial port's two ends as the page sees them, at the edge of the
// system: a writer shaped like Web Serial's WritableStreamDefaultWriter (the
// desktop host's has `native` set) whose writes take a set time on the virtual
// clock and can be made to fail, and a reader shaped like its
// ReadableStreamDefaultReader that a test feeds chunk by chunk.

const encoder = new TextEncoder();
const decoder = new TextDecoder();

export class FakeWriter {
  /**
   * @param {object} opts
   * @param {import('./clock.js').VirtualClock} opts.clock
   * @param {number} [opts.latency] virtual milliseconds each write takes; 0 settles at once
   * @param {boolean} [opts.native] the desktop host's writer
   */
  constructor({ clock, latency = 0, native = false }) {
    this.clock = clock;
    this.latency = latency;
    if (native) this.native = true;
    this.writes = [];
    this.inFlight = 0;
    this.maxInFlight = 0;
    this.released = false;
    this._failures = [];
  }

  /** The next write (after its latency) rejects with err. */
  failNext(err) {
    this._failures.push(err);
  }

  write(bytes) {
    if (this.released) return Promise.reject(new TypeError('This writable stream writer has been released.'));
    if (!(bytes instanceof Uint8Array)) return Promise.reject(new TypeError('expected a Uint8Array chunk'));
    this.writes.push(decoder.decode(bytes));
    const failure = this._failures.shift();
    this.inFlight++;
    this.maxInFlight = Math.max(this.maxInFlight, this.inFlight);
    return new Promise((resolve, reject) => {
      const settle = () => {
        this.inFlight--;
        if (failure) reject(failure);
        else resolve();
      };
      if (this.latency > 0) this.clock.setTimeout(settle, this.latency);
      else settle();
    });
  }

  releaseLock() {
    this.released = true;
  }

  /** Every line written so far, in order. */
  get lines() {
    return this.writes.flatMap((w) => w.split('\n').slice(0, -1));
  }
}

export class FakeReader {
  constructor() {
    this._queue = [];
    this._waiting = null;
    this.released = false;
  }

  /** Delivers one chunk: text (encoded as UTF-8) or an array of byte values. */
  push(chunk) {
    this._deliver({ value: typeof chunk === 'string' ? encoder.encode(chunk) : Uint8Array.from(chunk), done: false });
  }

  /** The stream ends (the port was closed or the reader cancelled). */
  end() {
    this._deliver({ value: undefined, done: true });
  }

  /** The next read rejects with err (an unplugged adapter, a framing error). */
  fail(err) {
    this._deliver({ error: err });
  }

  read() {
    if (this.released) return Promise.reject(new TypeError('This reader has been released.'));
    const next = this._queue.shift();
    if (next) return next.error ? Promise.reject(next.error) : Promise.resolve(next);
    return new Promise((resolve, reject) => {
      this._waiting = { resolve, reject };
    });
  }

  releaseLock() {
    this.released = true;
  }

  _deliver(item) {
    const waiting = this._waiting;
    if (!waiting) {
      this._queue.push(item);
      return;
    }
    this._waiting = null;
    if (item.error) waiting.reject(item.error);
    else waiting.resolve(item);
  }
}

/** Lets every promise callback that is ready run. */
export const settle = () => new Promise((resolve) => setImmediate(resolve));

/**
 * Moves the virtual clock on by ms one millisecond at a time, letting promise
 * callbacks run after each step, so a write that follows another starts when
 * the first one settles rather than when the whole stretch has passed.
 */
export async function elapse(clock, ms) {
  for (let t = 0; t < ms; t++) {
    clock.advance(1);
    await settle();
  }
}
