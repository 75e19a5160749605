// The OLA road: the rig's universe sent to a universe of olad (the Open
// Lighting Architecture's daemon) through the desktop host, beside or
// instead of the Arduino bridge. It owns the Output settings, starts and
// stops the host's OLA output, mirrors every line the bridge link sends to
// it, and shows the connection in the top bar, its banner and the Output
// section. The host keeps the connection, paces the frames and tries a
// missing olad again every second; it sends the whole look when olad is back.

import { reasonOf } from '../core/util.js';
import {
  OUTPUT_KEY, olaConnectedLine, olaFoundLine, olaLinkStatus, olaLostLine, olaStateLine, readOutput, readUniverse,
  usesOla, ROADS,
} from './ola-rules.js';

const encoder = new TextEncoder();

/**
 * @typedef {object} OlaHost the page interface's calls the road needs
 * @property {(name: string, args?: unknown, options?: object) => Promise<any>} invoke
 * @property {(name: string, handler: (event: {payload: any}) => void) => Promise<unknown>} listen
 *
 * @typedef {{state: string, reason: string, universe: number, address: string}} OlaStatus
 */

export class OlaLink {
  /**
   * @param {object} deps
   * @param {OlaHost|null} deps.host the desktop host's page interface; null in a browser
   * @param {ReturnType<typeof import('../core/store.js').makeStore>} deps.store
   * @param {import('../views/null-output.js').NullOutputView} deps.view the Output section, the top bar's OLA status and banner
   * @param {(direction: string, text: string) => void} deps.log the command log
   * @param {() => void} deps.resend sends every fixture whole again
   */
  constructor({ host, store, view, log, resend }) {
    this.host = host;
    this.store = store;
    this.view = view;
    this._log = log;
    this._resend = resend;
    this.settings = readOutput(store.getJSON(OUTPUT_KEY, null, (v) => v !== null && typeof v === 'object'));
    /** Whether this build of the host carries OLA's client library, once asked. */
    this.available = false;
    this.missing = '';
    /** @type {OlaStatus} */
    this.status = { state: 'off', reason: '', universe: this.settings.universe, address: this.settings.address };
    this._active = false;
    /** @type {string[]} lines waiting for this turn's one host call */
    this._lines = [];
    this._flushing = false;
    /** Counts the host's ola-state events, so an answer older than one of them is not shown. */
    this._heard = 0;
  }

  /** Whether lines go to OLA now: the road includes it and the host's output runs. */
  get active() {
    return this._active;
  }

  /** In the desktop app: shows the Output section and starts the road when it is chosen. False in a browser. */
  async mount() {
    if (!this.host) return false;
    this.view.showOutput();
    this._render();
    await this.host.listen('ola-state', (ev) => {
      this._heard++;
      this._onState(ev.payload);
    });
    try {
      const info = await this.host.invoke('ola_state', {});
      this.available = info?.available === true;
      this.missing = String(info?.missing ?? '');
    } catch (err) {
      this._say('Couldn’t ask the app about OLA — ' + reasonOf(err), 'error');
    }
    this._render();
    if (this.available && usesOla(this.settings.road)) await this._start();
    return true;
  }

  /**
   * One line towards the bridge, mirrored to OLA; sent with the others of this turn as one call.
   * @param {string} line
   */
  send(line) {
    if (!this._active) return;
    this._lines.push(line);
    if (this._flushing) return;
    this._flushing = true;
    queueMicrotask(() => this._flush());
  }

  /** @param {string} road */
  async setRoad(road) {
    if (!ROADS.includes(road)) return;
    this._save({ road });
    if (usesOla(road) && this.available) await this._start();
    else if (!usesOla(road) && this._active) await this._stop();
    else this._render();
  }

  /** @param {string} text the typed universe */
  async setUniverse(text) {
    const universe = readUniverse(text);
    if (universe === null) {
      this._say('The OLA universe must be a whole number from 1 to 65535.', 'error');
      this._render();
      return;
    }
    this._save({ universe });
    if (this._active) await this._start();
    else this._render();
  }

  /** @param {string} text the typed address */
  async setAddress(text) {
    this._save({ address: String(text).trim() });
    if (this._active) await this._start();
    else this._render();
  }

  /** @param {Partial<{road: string, universe: number, address: string}>} patch */
  _save(patch) {
    this.settings = readOutput({ ...this.settings, ...patch });
    this.store.setJSON(OUTPUT_KEY, this.settings);
  }

  async _start() {
    const { universe, address } = this.settings;
    const heard = this._heard;
    try {
      const status = await this.host.invoke('ola_start', { universe, address });
      this._active = true;
      this._say('', '');
      if (this._heard === heard) this._onState(status);
      else this._render();
      // The host may hold an older look, or none: every fixture goes out whole.
      this._resend();
    } catch (err) {
      this._say('Couldn’t send to OLA — ' + reasonOf(err), 'error');
      this._render();
    }
  }

  async _stop() {
    this._active = false;
    this._lines = [];
    try {
      await this.host.invoke('ola_stop', {});
      this._say('The universe goes to the Arduino bridge only.', 'success');
    } catch (err) {
      this._say('Couldn’t stop sending to OLA — ' + reasonOf(err), 'error');
    }
    this._onState({ ...this.status, state: 'off', reason: '' });
  }

  _flush() {
    const body = encoder.encode(this._lines.join('\n') + '\n');
    this._lines = [];
    this._flushing = false;
    const headers = { 'x-universe': String(this.settings.universe) };
    this.host.invoke('ola_lines', body, { headers }).catch((err) => {
      if (this._active) this._log('err', '! OLA did not take the lines — ' + reasonOf(err));
    });
  }

  /** @param {any} payload the host's ola-state */
  _onState(payload) {
    const before = this.status.state;
    this.status = {
      state: String(payload?.state ?? 'off'),
      reason: String(payload?.reason ?? ''),
      universe: Number(payload?.universe ?? this.settings.universe),
      address: String(payload?.address ?? this.settings.address),
    };
    const now = this.status.state;
    if (now === 'lost' && before !== 'lost') this._log('err', olaLostLine(this.status.universe));
    if (now === 'connected' && before === 'lost') this._log('sys', olaFoundLine(this.status.universe));
    if (now === 'connected' && before === 'connecting') this._log('sys', olaConnectedLine(this.status.universe));
    this._render();
  }

  _render() {
    const shown = this._active && this.status.state !== 'off';
    this.view.renderOlaStatus({ shown, status: olaLinkStatus(this.status.state) });
    this.view.renderOlaBanner(shown && this.status.state === 'lost');
    this.view.renderOutput({
      ...this.settings,
      available: this.available,
      missing: this.missing,
      line: this._active ? olaStateLine(this.status) : olaStateLine({ ...this.status, state: 'off' }),
      tone: !this._active ? 'muted' : this.status.state === 'connected' ? 'green' : this.status.state === 'lost' ? 'red' : 'amber',
    });
  }

  /**
   * @param {string} text
   * @param {string} kind
   */
  _say(text, kind) {
    this.view.renderOutputMsg({ text, kind });
  }
}
