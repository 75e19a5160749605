// The plain rules of keeping the link: an error's text, a port's USB ids and
// whether a port is the remembered bridge, the link line's words, and the
// cutting of the bridge's bytes into reply lines.

import { UI_VERSION } from '../core/util.js';

// A bridge that never sends a line feed (wrong firmware, wrong speed) must not
// grow the buffer without end: past this a partial line is taken as it stands.
const MAX_LINE = 1024;

/**
 * An error's own text, or '' when it has none.
 * @param {any} err anything thrown or handed back as a failure
 * @returns {string}
 */
export function errorText(err) {
  if (err && typeof err.message === 'string') return err.message;
  return typeof err === 'string' ? err : '';
}

/**
 * @typedef {{usbVendorId?: number, usbProductId?: number}} PortIds a serial port's USB ids
 */

/**
 * The port's USB ids ({} when it has none or cannot say).
 * @param {{getInfo?: () => PortIds}|null|undefined} port
 * @returns {PortIds}
 */
export function portInfo(port) {
  try {
    const info = port?.getInfo?.();
    return info && typeof info === 'object' ? info : {};
  } catch {
    return {};
  }
}

/**
 * Whether port is the remembered bridge {usbVendorId?, usbProductId?}. A
 * remembered port without USB ids can only be told apart when it is the only
 * port there is (`only`).
 * @param {{getInfo?: () => PortIds}|null|undefined} port
 * @param {PortIds|null|undefined} remembered
 * @param {boolean} [only]
 * @returns {boolean}
 */
export function portMatches(port, remembered, only) {
  if (!remembered) return false;
  if (!Number.isInteger(remembered.usbVendorId)) return only === true;
  const info = portInfo(port);
  return info.usbVendorId === remembered.usbVendorId && info.usbProductId === remembered.usbProductId;
}

/**
 * The diagnostics panel's link line.
 * @param {{connected: boolean, sent: number, replies: number, failure?: string|null,
 *   beat?: import('../core/time.js').BeatSource}} facts
 *   failure: the text of the last failed open, shown until the next attempt; beat: what the 50 ms work rides on
 * @returns {{text: string, tone: 'muted'|'green'|'red'|'amber'}}
 */
export function linkLine({ connected, sent, replies, failure = null, beat }) {
  let text;
  /** @type {'muted'|'green'|'red'|'amber'} */
  let tone;
  if (failure !== null) {
    text = 'Serial link: FAILED to open the port — ' + failure
      + '. If it says "in use", close the Arduino IDE / serial monitor (or a second tab) and retry.';
    tone = 'red';
  } else if (!connected) {
    text = 'Serial link: not connected — click Connect above.';
    tone = 'muted';
  } else if (replies > 0) {
    text = 'Serial link: PORT OPEN ✓ · Arduino replying ✓ (sent ' + sent + ', replies ' + replies + ')';
    tone = 'green';
  } else if (sent > 0) {
    text = 'Serial link: PORT OPEN ✓ but NO reply from the Arduino (sent ' + sent + ', replies 0). '
      + 'The port opened, so the board is plugged in — but nothing is talking back. '
      + 'Most likely the DMX shield is sitting on the TX/RX pins (0/1), or the sketch isn\'t flashed.';
    tone = 'red';
  } else {
    text = 'Serial link: PORT OPEN ✓ — waiting for first reply…';
    tone = 'amber';
  }
  const beatText = beat === undefined ? '' : ' · beat: ' + (beat === 'host' ? 'the host’s' : 'the page’s timer');
  return { text: text + ' · ui ' + UI_VERSION + beatText, tone };
}

/** Streaming UTF-8 decoding and line cutting, one per read loop. */
export class LineSplitter {
  constructor() {
    this.decoder = new TextDecoder('utf-8');
    this.buf = '';
  }

  /**
   * The complete lines this chunk finishes, trimmed, empty ones left out.
   * @param {ArrayBufferView|ArrayBuffer|ArrayLike<number>} chunk
   * @returns {string[]}
   */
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
