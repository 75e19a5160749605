// Keeping the link: connecting and disconnecting, remembering the bridge by
// its USB ids, finding it again by itself after a reload or a USB drop, the
// status in the top bar with the lost-link banner, the link line, the ping
// timeout and the LED keepalive. The serial port interface is the browser's
// Web Serial or the desktop host's (`this.serial`); both have the same shape.

import { profileOf } from '../rig/fixture.js';
import { PORT_KEY } from './link-keys.js';
import { UI_VERSION } from '../core/util.js';

const BAUD_RATE = 115200;
/** How long after opening the port a silent board is reported. */
const PING_TIMEOUT_MS = 2000;
export const LED_KEEPALIVE_MS = 45000;
const LED_KEEPALIVE_DIP_MS = 60;
// On Disconnect, how long lines already queued (a stopped scene, fog off) may
// take to reach the port before it is closed.
const DRAIN_MS = 500;
const DRAIN_POLL_MS = 10;

const LOST_LINE = '! LOST THE ARDUINO — the USB link dropped and the rig is no longer under control. '
  + 'Plug it back in: the app reconnects by itself and puts the look back.';
const NOT_PLUGGED_LINE = '! This page was connected before the reload, but the Arduino is not plugged in. '
  + 'Plug it in and it reconnects by itself — or press Disconnect to stop waiting.';
const SILENT_LINE = '! No reply within 2s. The port is open but the board is silent — check the DMX shield '
  + 'is not on pins 0/1 (TX/RX), and that the bridge sketch is flashed.';
const KEEPALIVE_LINE = 'LED keepalive running: the fogger dimmer is re-cycled every ' + LED_KEEPALIVE_MS / 1000
  + 's, because that fixture switches its own LEDs off after 60s otherwise.';

/** An error's own text, or '' when it has none. */
function errorText(err) {
  if (err && typeof err.message === 'string') return err.message;
  return typeof err === 'string' ? err : '';
}

/** The port's USB ids ({} when it has none or cannot say). */
function portInfo(port) {
  try {
    const info = port?.getInfo?.();
    return info && typeof info === 'object' ? info : {};
  } catch {
    return {};
  }
}

/**
 * The diagnostics panel's link line.
 * @param {{connected: boolean, sent: number, replies: number, failure?: string|null}} facts
 *   failure: the text of the last failed open, shown until the next attempt
 * @returns {{text: string, tone: 'muted'|'green'|'red'|'amber'}}
 */
export function linkLine({ connected, sent, replies, failure = null }) {
  let text;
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
  return { text: text + ' · ui ' + UI_VERSION, tone };
}

export const linkMethods = {
  /** The link's own state; called once by the constructor. */
  _initLink() {
    this._port = null;
    this._reader = null;
    this._readDone = null;
    // While a loss or a Disconnect is letting go of the port: a promise of its end.
    this._releasing = null;
    this._openFailure = null;
    this._pingTimer = null;
    this._ledTimer = null;
    this._ledDipTimer = null;
    this._ledLogged = false;
    this._portsWired = false;
  },

  // ---- status and the link line ----

  /** Sets `state.status` and draws the top bar's status and the lost banner. */
  _setStatus(status) {
    if (status === 'connecting' || status === 'connected' || status === 'lost') this._openFailure = null;
    this.state.status = status;
    this.view.renderStatus({ status });
    this.view.renderLostBanner(status === 'lost');
  },

  /** Redraws the link line from the counters (and the status square from the same facts). */
  _updateLink() {
    const facts = {
      status: this.state.status,
      connected: this.state.connected,
      sent: this._txCount,
      replies: this._rxCount,
    };
    this.view.renderLink(facts);
    this.view.renderLinkLine(linkLine({ ...facts, failure: this._openFailure }));
  },

  // ---- connecting ----

  /** The Connect/Disconnect button. */
  async onToggleConnect() {
    if (this.state.connected || this.state.status === 'lost') {
      await this._disconnect();
      return;
    }
    // The chooser is already up, or a port is being opened.
    if (this.state.status === 'connecting') return;
    if (!this.serial) {
      this.view.showSerialNotice(true);
      return;
    }
    this._setStatus('connecting');
    this._updateLink();
    this._addLog('sys', 'Requesting serial port…');
    let port;
    try {
      // Asked before anything is awaited: the browser's picker needs the click's user gesture.
      port = await this.serial.requestPort();
    } catch (err) {
      this._setStatus('idle');
      this._updateLink();
      this._addLog('err', '! ' + (errorText(err) || 'connection cancelled'));
      return;
    }
    await this._openPort(port, 'Connected');
  },

  /**
   * The one way a port is opened: Connect, the board found again after a USB
   * drop, and after a reload. `how` starts the log line.
   * @returns {Promise<boolean>} whether the port is now open
   */
  async _openPort(port, how) {
    this._setStatus('connecting');
    this._port = port ?? null;
    this._resetOutput();
    this._updateLink();
    let opened = false;
    let writer = null;
    let reader = null;
    try {
      if (!port) throw new Error('no port was chosen');
      await port.open({ baudRate: BAUD_RATE });
      opened = true;
      writer = port.writable.getWriter();
      reader = port.readable.getReader();
    } catch (err) {
      await this._abandonOpen(port, opened, writer, reader);
      this._failOpen(port, err);
      return false;
    }

    this._attachWriter(writer);
    this._reader = reader;
    this.state.connected = true;
    this._txCount = 0;
    this._rxCount = 0;
    this._setStatus('connected');
    this._updateLink();
    this._rememberPort(port);
    this._addLog('sys', how + ' at ' + BAUD_RATE + ' baud.');
    this._readDone = this._readLoop(reader);
    this._startLedKeepalive();

    // "?" proves the link; then the frame length and the whole look.
    this._send('?');
    this._sendFrameLen();
    this._pushAll();
    // Opening resets the board, and it blacks the rig out while it boots: the
    // look goes out again on its ready line, or after BRIDGE_BOOT_MS without one.
    this._armBootTimer();
    this._armPingTimeout();
    return true;
  },

  /** Gives back what a failed open took, so the port is not left held. */
  async _abandonOpen(port, opened, writer, reader) {
    for (const stream of [reader, writer]) {
      try {
        stream?.releaseLock();
      } catch {
        // Already let go.
      }
    }
    if (!opened) return;
    try {
      await port.close();
    } catch {
      // The open already failed; that is what is reported.
    }
  },

  _failOpen(port, err) {
    const text = errorText(err);
    this._port = null;
    this._setStatus(port ? 'error' : 'idle');
    this._openFailure = text || 'cancelled';
    this._updateLink();
    this._addLog('err', '! ' + (text || 'connection cancelled'));
  },

  /** Remembers the open port by its USB ids (keys left out when it has none). */
  _rememberPort(port) {
    const info = portInfo(port);
    const remembered = {};
    if (info.usbVendorId !== undefined) remembered.usbVendorId = info.usbVendorId;
    if (info.usbProductId !== undefined) remembered.usbProductId = info.usbProductId;
    this.store.setJSON(PORT_KEY, remembered);
  },

  /** The remembered port {usbVendorId?, usbProductId?}, or null. */
  _rememberedPort() {
    return this.store.getJSON(PORT_KEY, null, (v) => v !== null && typeof v === 'object' && !Array.isArray(v));
  },

  /**
   * Whether port is the remembered bridge. A remembered port without USB ids
   * can only be told apart when it is the only port there is (`only`).
   */
  _portMatches(port, remembered, only) {
    if (!remembered) return false;
    if (!Number.isInteger(remembered.usbVendorId)) return only === true;
    const info = portInfo(port);
    return info.usbVendorId === remembered.usbVendorId && info.usbProductId === remembered.usbProductId;
  },

  // ---- finding the board again ----

  /** After a reload: opens the remembered bridge if it is among the granted ports; else waits for it. */
  async _autoConnect() {
    if (!this.serial || this.state.connected || this.state.status !== 'idle') return;
    const remembered = this._rememberedPort();
    if (!remembered) return;
    let ports;
    try {
      ports = await this.serial.getPorts();
    } catch {
      return;
    }
    // The operator may have pressed Connect meanwhile.
    if (this.state.connected || this.state.status !== 'idle') return;
    const list = Array.isArray(ports) ? ports : [];
    const only = list.length === 1;
    const port = list.find((p) => this._portMatches(p, remembered, only));
    if (port) {
      await this._openPort(port, 'Reconnected after the reload');
      return;
    }
    this._setStatus('lost');
    this._updateLink();
    this._addLog('err', NOT_PLUGGED_LINE);
  },

  /** Listens for ports being plugged in and unplugged. */
  _wirePorts() {
    const serial = this.serial;
    if (this._portsWired || typeof serial?.addEventListener !== 'function') return;
    this._portsWired = true;
    serial.addEventListener('connect', (ev) => this._onPortConnect(ev?.target));
    serial.addEventListener('disconnect', (ev) => this._onPortDisconnect(ev?.target));
  },

  /** A port plugged in: while the link is lost, the remembered bridge is opened again. */
  async _onPortConnect(port) {
    // Put back at once, it comes while its loss is still being handled, and
    // the link is only `lost` once that is done.
    if (this._releasing) await this._releasing;
    if (!port || this.state.status !== 'lost' || this.state.connected) return;
    if (!this._portMatches(port, this._rememberedPort(), false)) return;
    this._openPort(port, 'Found the Arduino again — reconnected');
  },

  _onPortDisconnect(port) {
    if (port && port === this._port) this._portLost();
  },

  /**
   * A failed read: the browser reports an unplugged adapter this way,
   * sometimes before its disconnect event, and the desktop host reports a
   * port that failed the same way. Handled once the current work finishes.
   */
  _onReadFailed() {
    const port = this._port;
    queueMicrotask(() => {
      if (port !== null && this._port === port) this._portLost();
    });
  },

  // ---- losing and letting go ----

  /**
   * The open port went away. Runs once per loss however many reports come.
   * A running scene carries on, so the look is current when the board is back.
   */
  async _portLost() {
    if (!this.state.connected || this._releasing) return;
    await this._whileReleasing(async () => {
      this._cancelBootTimer();
      this._stopLedKeepalive();
      this._cancelPingTimeout();
      await this._releasePort();
      this._setStatus('lost');
      this._updateLink();
      this._addLog('err', LOST_LINE);
    });
  },

  /**
   * Disconnect, pressed by the operator: the app stops looking for this
   * board, through reloads too. Sends no blackout; the bridge keeps its look.
   */
  async _disconnect() {
    this.store.remove(PORT_KEY);
    this._cancelBootTimer();
    // A loss being handled ends first; this is then a Disconnect while lost.
    if (this._releasing) await this._releasing;
    if (!this.state.connected) {
      if (this.state.status === 'lost') {
        this._setStatus('idle');
        this._updateLink();
        this._addLog('sys', 'Stopped waiting for the Arduino.');
      }
      return;
    }
    await this._whileReleasing(async () => {
      this.onStopScene();
      this._sweepStop();
      this._stopLedKeepalive();
      this._fogRelease();
      this._flashOff();
      this._cancelPingTimeout();
      await this._drainOutput();
      const closeError = await this._releasePort();
      this._setStatus('idle');
      this._updateLink();
      if (closeError) {
        this._addLog('err', '! Disconnected, but the serial port would not close ('
          + (errorText(closeError) || String(closeError)) + '). Reload this page before reflashing the board.');
      } else {
        this._addLog('sys', 'Disconnected — serial port released.');
      }
    });
  },

  /** Runs work with `_releasing` set, so a second loss report or a Disconnect waits for it. */
  async _whileReleasing(work) {
    let finish;
    this._releasing = new Promise((resolve) => {
      finish = resolve;
    });
    try {
      await work();
    } finally {
      this._releasing = null;
      finish();
    }
  },

  /** Lets lines already queued for the port (a browser writer's) go out, for at most DRAIN_MS. */
  async _drainOutput() {
    const until = this.time.now() + DRAIN_MS;
    while (this._writer && (this._outQ.length > 0 || this._pumping) && this.time.now() < until) {
      await new Promise((resolve) => this.time.setTimeout(resolve, DRAIN_POLL_MS));
    }
  },

  /**
   * In this order, waiting for each: cancel the reader, wait for the read
   * loop to give its lock back, release the writer, close the port (closing
   * while either side is locked fails and leaves the port held). Then nothing
   * is known about what the bridge holds.
   * @returns {Promise<unknown>} the close's error, or null
   */
  async _releasePort() {
    const port = this._port;
    const reader = this._reader;
    const readDone = this._readDone;
    try {
      await reader?.cancel();
    } catch {
      // A reader whose read already failed has let go by itself.
    }
    try {
      await readDone;
    } catch {
      // The loop reports its own failures.
    }
    this._detachWriter();
    let closeError = null;
    try {
      await port?.close();
    } catch (err) {
      closeError = err ?? new Error('unknown error');
    }
    this._port = null;
    this._reader = null;
    this._readDone = null;
    this._txCache = [];
    this._resetOutput();
    this.state.connected = false;
    return closeError;
  },

  // ---- a silent board ----

  _armPingTimeout() {
    this._cancelPingTimeout();
    this._pingTimer = this.time.setTimeout(() => {
      this._pingTimer = null;
      if (!this.state.connected || this._rxCount > 0) return;
      this._updateLink();
      this._addLog('err', SILENT_LINE);
    }, PING_TIMEOUT_MS);
  },

  _cancelPingTimeout() {
    if (this._pingTimer === null) return;
    this.time.clearTimeout(this._pingTimer);
    this._pingTimer = null;
  },

  // ---- LED keepalive ----

  _startLedKeepalive() {
    this._stopLedKeepalive();
    this._ledTimer = this.time.setInterval(() => this._ledKeepalive(), LED_KEEPALIVE_MS);
  },

  _stopLedKeepalive() {
    if (this._ledTimer !== null) this.time.clearInterval(this._ledTimer);
    this._ledTimer = null;
    if (this._ledDipTimer !== null) this.time.clearTimeout(this._ledDipTimer);
    this._ledDipTimer = null;
  },

  /**
   * Fixtures that switch their LEDs off after sustained output and relight
   * only when the dimmer channel is reset: each lit one's absolute dimmer
   * channel and its value, from the stored record (no flash, no effects).
   * @returns {{ch: number, value: number}[]}
   */
  _ledTargets() {
    const starts = this.starts;
    const out = [];
    this.state.fixtures.forEach((f, i) => {
      const p = profileOf(f.mode);
      const dimmer = p.map.dimmer;
      if (!p.ledResetMs || dimmer === undefined) return;
      const value = this._channels(f)[dimmer - 1];
      if (value > 0) out.push({ ch: starts[i] + dimmer - 1, value });
    });
    return out;
  },

  /** Dips each target's dimmer to 0 for about one DMX frame; too short to be seen. */
  _ledKeepalive() {
    if (!this.state.connected) return;
    const targets = this._ledTargets();
    if (targets.length === 0) return;
    for (const { ch } of targets) this._send('C' + ch + ':0');
    if (this._ledDipTimer !== null) this.time.clearTimeout(this._ledDipTimer);
    this._ledDipTimer = this.time.setTimeout(() => {
      this._ledDipTimer = null;
      if (!this.state.connected) return;
      for (const { ch, value } of targets) this._send('C' + ch + ':' + value);
    }, LED_KEEPALIVE_DIP_MS);
    if (!this._ledLogged) {
      this._ledLogged = true;
      this._addLog('sys', KEEPALIVE_LINE);
    }
  },
};
