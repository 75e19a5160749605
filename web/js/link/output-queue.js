// The way out to the port. With no writer a line goes nowhere. The desktop
// host batches and paces lines itself, so its writer gets each line as it
// comes. A browser writer gets this page's own queue: one write in flight,
// while it is in flight only the newest bulk line per start address waits,
// everything waiting goes out as one write, and each bulk line is cut to the
// stretch of channels that differs from what this page last put on the wire
// (`_onWire`).

import { bulkLine, isBarrier, plainValue, readBulkLine } from './bridge-lines.js';
import { portWriter } from './port-writer.js';

/**
 * @typedef {object} OutputQueueDeps
 * @property {(line: string) => void} noteSent counts and logs one line as handed on
 * @property {() => void} refresh redraws the link line after lines went out
 * @property {(err: unknown) => void} writeFailed reports a write that failed
 */

export class OutputQueue {
  /** @param {OutputQueueDeps} deps */
  constructor({ noteSent, refresh, writeFailed }) {
    this._noteSent = noteSent;
    this._refresh = refresh;
    this._reportFailure = writeFailed;
    /** @type {ReturnType<typeof portWriter>|null} the open port's writer; `native` in the desktop app */
    this._writer = null;
    /** @type {{cmd: string}[]} lines waiting for the port, in order */
    this._outQ = [];
    /** @type {Map<string, {cmd: string}>} the waiting bulk line per start address since the last barrier */
    this._outIdx = new Map();
    this._pumping = false;
    /** @type {(number|undefined)[]} the value last put on the wire per DMX channel; a hole is not known */
    this._onWire = [];
  }

  /** Whether a port's writer is attached. */
  get attached() {
    return this._writer !== null;
  }

  /** Whether lines still wait for, or are being written to, the port. */
  get busy() {
    return this._outQ.length > 0 || this._pumping;
  }

  /**
   * Hands one line on; returns at once (never waits for the wire).
   * @param {string} cmd
   */
  send(cmd) {
    const writer = this._writer;
    if (!writer) {
      this._noteSent(cmd);
      this._refresh();
      return;
    }
    if (writer.native) {
      this._noteSent(cmd);
      this._refresh();
      writer.write(cmd + '\n').catch((err) => {
        if (this._writer === writer) this._writeFailed(err);
      });
      return;
    }
    const key = readBulkLine(cmd)?.key ?? null;
    const waiting = key === null ? undefined : this._outIdx.get(key);
    if (waiting) {
      waiting.cmd = cmd; // the newest line wins and keeps the older one's place
    } else {
      const entry = { cmd };
      this._outQ.push(entry);
      if (key === null) this._outIdx.clear();
      else this._outIdx.set(key, entry);
    }
    this._pump();
  }

  /**
   * The browser write loop: at most one write in flight; each round takes
   * everything waiting as one write. The loop belongs to the writer it started
   * with and ends when that writer is dropped.
   */
  async _pump() {
    const writer = this._writer;
    if (this._pumping || !writer) return;
    this._pumping = true;
    try {
      while (this._outQ.length > 0 && this._writer === writer) {
        const batch = this._outQ;
        this._outQ = [];
        this._outIdx = new Map();
        const lines = [];
        for (const { cmd } of batch) {
          if (isBarrier(cmd)) {
            this._onWire = [];
            lines.push(cmd);
          } else {
            const reduced = this._onlyChanged(cmd);
            if (reduced !== null) lines.push(reduced);
          }
        }
        if (lines.length === 0) continue;
        for (const line of lines) this._noteSent(line);
        this._refresh();
        try {
          await writer.write(lines.join('\n') + '\n');
        } catch (err) {
          // A writer already dropped belongs to a port that was closed or
          // lost, which that handling reports.
          if (this._writer === writer) this._writeFailed(err);
        }
      }
    } finally {
      if (this._writer === writer) this._pumping = false;
    }
  }

  /**
   * A bulk line cut to the stretch that differs from `_onWire` (recorded there
   * as sent), null when nothing differs, or any other line unchanged.
   * @param {string} cmd
   * @returns {string|null}
   */
  _onlyChanged(cmd) {
    const bulk = readBulkLine(cmd);
    if (!bulk) return cmd;
    const { start, values } = bulk;
    const known = values.map(plainValue);
    if (known.includes(undefined)) {
      // Typed by hand with a value the bridge may read its own way (empty,
      // signed, fractional, out of range): written as typed, and what it does
      // to its channels is no longer known.
      for (let k = 0; k < values.length; k++) delete this._onWire[start + k];
      return cmd;
    }
    let first = -1;
    let last = -1;
    for (let k = 0; k < known.length; k++) {
      if (this._onWire[start + k] !== known[k]) {
        if (first < 0) first = k;
        last = k;
      }
    }
    if (first < 0) return null;
    for (let k = first; k <= last; k++) this._onWire[start + k] = known[k];
    return bulkLine(start + first, values.slice(first, last + 1));
  }

  /**
   * Takes a stream writer (`port.writable.getWriter()`) as the way out; the queue starts empty.
   * @param {Parameters<typeof portWriter>[0]} streamWriter
   */
  attach(streamWriter) {
    this.reset();
    // A loop still waiting on an earlier writer's write ends by itself when it wakes.
    this._pumping = false;
    this._writer = portWriter(streamWriter);
  }

  /**
   * Drops the writer and gives its lock back (before the port is closed);
   * whatever waits is discarded. A write still in flight settles on its own.
   */
  detach() {
    const writer = this._writer;
    this._writer = null;
    this.reset();
    writer?.release();
  }

  /** Empties the queue, its index and the record of what is on the wire. */
  reset() {
    this._outQ = [];
    this._outIdx = new Map();
    this._onWire = [];
  }

  /** Nothing is known any more about what the bridge holds. */
  forgetWire() {
    this._onWire = [];
  }

  /** @param {unknown} err */
  _writeFailed(err) {
    this._onWire = [];
    this._reportFailure(err);
  }
}
