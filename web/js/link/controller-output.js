// The way out to the bridge. Every line leaves through `_send`. With no port
// open a line is only counted and logged. The desktop host batches and paces
// lines itself, so its writer gets each line as it comes. A browser writer
// gets the page's own queue: one write in flight, while it is in flight only
// the newest bulk line per start address waits, everything waiting goes out
// as one write, and each bulk line is cut to the stretch of channels that
// differs from what this page last put on the wire (`_onWire`).

import { portWriter } from './port-writer.js';

// "B", the start address, ":" and the values: a line that may be merged and reduced.
const BULK = /^B(\d+):(.*)$/;

/** A line that can change any channel: nothing merges across it. */
const isBarrier = (cmd) => cmd[0] !== 'B';

/** The start-address text a bulk line is queued under, or null. */
function bulkKey(cmd) {
  const m = BULK.exec(cmd);
  return m ? m[1] : null;
}

/** A value as the bridge reads it when it is a plain 0-255 number, else undefined. */
function plainValue(text) {
  if (!/^\d{1,3}$/.test(text)) return undefined;
  const v = Number(text);
  return v <= 255 ? v : undefined;
}

function errorText(err) {
  if (err && typeof err.message === 'string' && err.message !== '') return err.message;
  return String(err);
}

export const outputMethods = {
  /** Hands one line towards the bridge; returns once it is handed on (never waits for the wire). */
  _send(cmd) {
    // Blackout, diagnostics and the channel walk write channels behind the
    // fixtures' backs; forgetting is cheaper than modelling what each did.
    if (cmd[0] !== 'B') this._txCache = [];
    const writer = this._writer;
    if (!writer) {
      this._noteSent(cmd);
      this._updateLink();
      return;
    }
    if (writer.native) {
      this._noteSent(cmd);
      this._updateLink();
      writer.write(cmd + '\n').catch((err) => {
        if (this._writer === writer) this._writeFailed(err);
      });
      return;
    }
    const key = bulkKey(cmd);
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
  },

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
        this._updateLink();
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
  },

  /**
   * A bulk line cut to the stretch that differs from `_onWire` (recorded there
   * as sent), null when nothing differs, or any other line unchanged.
   */
  _onlyChanged(cmd) {
    const m = BULK.exec(cmd);
    if (!m) return cmd;
    const start = Number(m[1]);
    const values = m[2].split(',');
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
    return 'B' + (start + first) + ':' + values.slice(first, last + 1).join(',');
  },

  /** Takes a stream writer (`port.writable.getWriter()`) as the way out; the queue starts empty. */
  _attachWriter(streamWriter) {
    this._resetOutput();
    // A loop still waiting on an earlier writer's write ends by itself when it wakes.
    this._pumping = false;
    this._writer = portWriter(streamWriter);
  },

  /**
   * Drops the writer and gives its lock back (before the port is closed);
   * whatever waits is discarded. A write still in flight settles on its own.
   */
  _detachWriter() {
    const writer = this._writer;
    this._writer = null;
    this._resetOutput();
    writer?.release();
  },

  /** Empties the queue, its index and the record of what is on the wire. */
  _resetOutput() {
    this._outQ = [];
    this._outIdx = new Map();
    this._onWire = [];
  },

  _noteSent(line) {
    this._txCount++;
    this._addLog('tx', '→ ' + line);
  },

  _writeFailed(err) {
    this._onWire = [];
    this._addLog('err', '! write failed: ' + errorText(err));
  },
};
