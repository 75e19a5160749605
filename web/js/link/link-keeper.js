// The LED keepalive. Some fixtures (the Geyser P7) switch their LEDs off after
// a minute of sustained output and relight them only when the dimmer channel
// is reset, so a controller streaming a steady value loses the colour a minute
// into the show. Every LED_KEEPALIVE_MS each lit one's dimmer is dipped to 0
// for about one DMX frame, too short to be seen.

import { profileOf } from '../rig/fixture.js';
import { setChannelLine } from './bridge-lines.js';

export const LED_KEEPALIVE_MS = 45000;
const LED_KEEPALIVE_DIP_MS = 60;

const KEEPALIVE_LINE = 'LED keepalive running: the fogger dimmer is re-cycled every ' + LED_KEEPALIVE_MS / 1000
  + 's, because that fixture switches its own LEDs off after 60s otherwise.';

/**
 * Each lit fixture that needs the keepalive: its absolute dimmer channel and
 * that channel's value.
 * @param {{mode: string}[]} fixtures the stored records (no flash, no effects)
 * @param {number[]} starts each fixture's start address
 * @param {(f: object) => number[]} channels the channel maths of one record
 * @returns {{ch: number, value: number}[]}
 */
export function ledTargets(fixtures, starts, channels) {
  /** @type {{ch: number, value: number}[]} */
  const out = [];
  fixtures.forEach((f, i) => {
    const p = profileOf(f.mode);
    const dimmer = p.map.dimmer;
    if (!p.ledResetMs || dimmer === undefined) return;
    const value = channels(f)[dimmer - 1];
    if (value > 0) out.push({ ch: starts[i] + dimmer - 1, value });
  });
  return out;
}

/**
 * @typedef {object} LedKeepaliveDeps
 * @property {typeof import('../core/time.js').realTime} time clocks and timers
 * @property {() => boolean} connected whether a port is open
 * @property {() => {ch: number, value: number}[]} targets the dimmers to dip, read when the dip starts
 * @property {(line: string) => void} send the link's way out
 * @property {(direction: string, text: string) => void} log the command log
 */

export class LedKeepalive {
  /** @param {LedKeepaliveDeps} deps */
  constructor({ time, connected, targets, send, log }) {
    this.time = time;
    this._connected = connected;
    this._targets = targets;
    this._send = send;
    this._log = log;
    this._ledTimer = null;
    this._ledDipTimer = null;
    this._ledLogged = false;
  }

  start() {
    this.stop();
    this._ledTimer = this.time.setInterval(() => this._keepalive(), LED_KEEPALIVE_MS);
  }

  stop() {
    if (this._ledTimer !== null) this.time.clearInterval(this._ledTimer);
    this._ledTimer = null;
    if (this._ledDipTimer !== null) this.time.clearTimeout(this._ledDipTimer);
    this._ledDipTimer = null;
  }

  /** Dips each target's dimmer to 0, and back to its value LED_KEEPALIVE_DIP_MS later. */
  _keepalive() {
    if (!this._connected()) return;
    const targets = this._targets();
    if (targets.length === 0) return;
    for (const { ch } of targets) this._send(setChannelLine(ch, 0));
    if (this._ledDipTimer !== null) this.time.clearTimeout(this._ledDipTimer);
    this._ledDipTimer = this.time.setTimeout(() => {
      this._ledDipTimer = null;
      if (!this._connected()) return;
      for (const { ch, value } of targets) this._send(setChannelLine(ch, value));
    }, LED_KEEPALIVE_DIP_MS);
    if (!this._ledLogged) {
      this._ledLogged = true;
      this._log('sys', KEEPALIVE_LINE);
    }
  }
}
