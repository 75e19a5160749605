// What the bridge says: its bytes are cut into lines, each line is logged as
// a reply, and two kinds of line mean something. A ready line means the bridge
// has just booted and holds nothing, so the whole look goes out again; a
// "max=" number is the highest channel it transmits, remembered and compared
// with the patch.

import { BRIDGE_MAX_KEY } from './link-keys.js';

/** How long after opening the port the look is sent again when no ready line came. */
export const BRIDGE_BOOT_MS = 2200;

// A bridge that never sends a line feed (wrong firmware, wrong speed) must not
// grow the buffer without end: past this a partial line is taken as it stands.
const MAX_LINE = 1024;

const READY = /bridge ready/i;
// "max" starting a word: "(max=300" and " max=300" count, "xmax=300" and "9max=300" do not.
const CEILING = /(?<![\p{L}\p{N}_])max=([0-9]+)/u;

/** Streaming UTF-8 decoding and line cutting, one per read loop. */
class LineSplitter {
  constructor() {
    this.decoder = new TextDecoder('utf-8');
    this.buf = '';
  }

  /** The complete lines this chunk finishes, trimmed, empty ones left out. */
  push(chunk) {
    const bytes = ArrayBuffer.isView(chunk) || chunk instanceof ArrayBuffer ? chunk : Uint8Array.from(chunk);
    let text = this.buf + this.decoder.decode(bytes, { stream: true });
    const lines = [];
    let nl;
    while ((nl = text.indexOf('\n')) >= 0) {
      lines.push(text.slice(0, nl).trim());
      text = text.slice(nl + 1);
    }
    if (text.length > MAX_LINE) {
      lines.push(text.trim());
      text = '';
    }
    this.buf = text;
    return lines.filter((line) => line !== '');
  }
}

export const readMethods = {
  /**
   * Reads the port until it ends, then gives the reader's lock back (so the
   * port can be closed). A read that fails is handed to `_onReadFailed(err)`
   * after the lock is released.
   */
  async _readLoop(reader) {
    const lines = new LineSplitter();
    let failed = false;
    let failure;
    try {
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        if (value) for (const line of lines.push(value)) this._takeLine(line);
      }
    } catch (err) {
      failed = true;
      failure = err;
    } finally {
      try {
        reader.releaseLock();
      } catch {
        // The reader already let go of a stream that is gone.
      }
    }
    if (failed) this._onReadFailed(failure);
  },

  /** One non-empty reply: logged (which counts it) and acted on. */
  _takeLine(line) {
    this._addLog('rx', '← ' + line);
    try {
      this._noteBridge(line);
    } catch (err) {
      // A fault acting on one reply must not stop the reading of the next.
      this._addLog('err', '! ' + (err?.message || String(err)));
    }
  },

  _noteBridge(line) {
    if (READY.test(line)) {
      this._cancelBootTimer();
      this._resendAll();
      return;
    }
    const m = CEILING.exec(line);
    if (!m) return;
    const max = Number(m[1]);
    if (!(max > 0) || max === this.bridgeMax) return;
    this.bridgeMax = max;
    this.store.set(BRIDGE_MAX_KEY, String(max));
    const over = [...this.overMax].sort((a, b) => a - b);
    if (over.length > 0) {
      this._addLog('err', '! The bridge only transmits channels 1–' + max + ', but '
        + over.map((i) => this.nameOf(i)).join(', ') + (over.length === 1 ? ' is' : ' are')
        + ' addressed past it — those channels never leave the board. '
        + 'Re-address them below ' + max + ', or reflash the firmware with a higher MAX_CHANNELS.');
    } else {
      this._addLog('sys', 'Bridge transmits channels 1–' + max + '.');
    }
    this._renderSummary();
    this._renderAll();
    // An open setup wizard checks its plan against the new ceiling.
    this.wizard?.refresh();
  },

  /** The bridge holds nothing: when connected, the frame length and every fixture whole. */
  _resendAll() {
    if (!this.state.connected) return;
    this._txCache = [];
    this._sendFrameLen();
    this._pushAll();
  },

  /** (Re)starts the boot fallback: `_resendAll` in BRIDGE_BOOT_MS unless a ready line comes first. */
  _armBootTimer() {
    this._cancelBootTimer();
    this._bootTimer = this.time.setTimeout(() => {
      this._bootTimer = null;
      this._resendAll();
    }, BRIDGE_BOOT_MS);
  },

  _cancelBootTimer() {
    if (this._bootTimer === null) return;
    this.time.clearTimeout(this._bootTimer);
    this._bootTimer = null;
  },
};
