// The bridge link: connecting and disconnecting, remembering the bridge by its
// USB ids, finding it again by itself after a reload or a USB drop, the status
// in the top bar with the lost-link banner, the link line, the ping timeout,
// the read loop and what the bridge's replies mean, the boot fallback, and the
// one way out (`send`) with the per-fixture cache of what was last sent.
//
// It owns the port, its reader and writer (through the output queue), the
// timers and the link's counters. What it needs from the rest of the page is
// handed to its constructor. The serial port interface is the browser's Web
// Serial or the desktop host's; both have the same shape.

import { TX_REFRESH_MS } from '../rig/fixture.js';
import { BRIDGE_MAX_KEY, PORT_KEY } from './link-keys.js';
import { PING, frameLengthLine, isBarrier, readReply } from './bridge-lines.js';
import { OutputQueue } from './output-queue.js';
import { LedKeepalive, ledTargets } from './link-keeper.js';
import { LinkDiagnostics } from './link-diag.js';
import { LineSplitter, errorText, linkLine, portInfo, portMatches } from './link-rules.js';

const BAUD_RATE = 115200;
/** How long after opening the port the look is sent again when no ready line came. */
export const BRIDGE_BOOT_MS = 2200;
/** How long after opening the port a silent board is reported. */
const PING_TIMEOUT_MS = 2000;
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

/**
 * @typedef {object} BridgeReader the port's reader
 * @property {() => Promise<{value?: Parameters<LineSplitter['push']>[0], done?: boolean}>} read
 * @property {() => Promise<void>} cancel
 * @property {() => void} releaseLock
 *
 * @typedef {object} BridgePort a serial port, Web Serial's or the desktop host's
 * @property {(options: {baudRate: number}) => Promise<void>} open
 * @property {() => Promise<void>} close
 * @property {{getWriter: () => Parameters<OutputQueue['attach']>[0]}} writable
 * @property {{getReader: () => BridgeReader}} readable
 * @property {() => import('./link-rules.js').PortIds} [getInfo]
 *
 * @typedef {object} SerialPorts the serial port interface: Web Serial's, or the host's
 * @property {() => Promise<BridgePort>} requestPort the chooser; throws when nothing is chosen
 * @property {() => Promise<BridgePort[]>} getPorts the ports granted before
 * @property {(type: 'connect'|'disconnect', listener: (ev: {target?: BridgePort}|undefined) => void) => void}
 *   [addEventListener] ports plugged in and unplugged
 */

/**
 * @typedef {object} BridgeLinkDeps
 * @property {ReturnType<typeof import('../core/store.js').makeStore>} store the persistent store
 *   (remembered port, bridge ceiling, diagnostics shown)
 * @property {typeof import('../core/time.js').realTime} time clocks and timers
 * @property {SerialPorts|null} serial the serial port interface (Web Serial's, or the host's); null for none
 * @property {import('../views/view.js').NullLinkView} view the link's view: status, lost banner,
 *   link line, serial notice, diagnostics panel
 * @property {{fixtures: {mode: string}[], connected: boolean, status: string}} state the controller's live state;
 *   the link sets `connected` and `status`
 * @property {(direction: string, text: string) => void} log the command log (`_addLog`)
 * @property {() => number} frameEnd the rig's last channel
 * @property {() => void} pushAll pushes every fixture's bulk line (through `pushLine`)
 * @property {() => number[]} starts every fixture's start address
 * @property {(i: number) => number} startOf one fixture's start address
 * @property {(f: object) => number[]} channels the channel maths of one stored record
 * @property {(i: number) => string} nameOf a fixture's name in messages
 * @property {() => Iterable<number>} overMax the fixtures addressed past the bridge's ceiling
 * @property {() => void} redrawRig redraws what marks fixtures past the ceiling (summary, cards, wizard)
 * @property {() => void} stopScene stops the running scene
 * @property {() => void} fogRelease ends the fog hold at once
 * @property {() => void} flashOff switches the flash off at once
 * @property {(patch: object) => void} patchEvery sets every fixture, redraws and pushes (the sweep)
 * @property {() => string} uiMode the window's mode
 * @property {(tab: string) => void} setTab switches the side panel's tab
 * @property {(line: string) => void} mirror every line sent also goes here (the OLA road)
 */

export class BridgeLink {
  /** @param {BridgeLinkDeps} deps */
  constructor(deps) {
    this.deps = deps;
    const { store, time, serial, view, state } = deps;
    this.store = store;
    this.time = time;
    this.serial = serial;
    this.view = view;
    this.state = state;

    const ceiling = parseInt(store.get(BRIDGE_MAX_KEY, ''), 10);
    /** @type {number|null} the highest channel the bridge transmits, when it has said */
    this.bridgeMax = ceiling > 0 ? ceiling : null;

    /** Lines sent and replies received since the port opened. */
    this._txCount = 0;
    this._rxCount = 0;
    /** @type {string[]} the bulk line last sent per fixture */
    this._txCache = [];
    this._txFullAt = 0;

    this.out = new OutputQueue({
      noteSent: (line) => this._noteSent(line),
      refresh: () => this.updateLink(),
      writeFailed: (err) => this._writeFailed(err),
    });
    this.keepalive = new LedKeepalive({
      time,
      connected: () => this.state.connected,
      targets: () => ledTargets(this.state.fixtures, deps.starts(), deps.channels),
      send: (line) => this.send(line),
      log: deps.log,
    });
    this.diag = new LinkDiagnostics({
      store, time, view, state,
      send: (line) => this.send(line),
      sendFrameLength: () => this.sendFrameLength(),
      log: deps.log,
      bridgeMax: () => this.bridgeMax,
      frameEnd: deps.frameEnd,
      starts: deps.starts,
      startOf: deps.startOf,
      nameOf: deps.nameOf,
      uiMode: deps.uiMode,
      setTab: deps.setTab,
      stopScene: deps.stopScene,
      patchEvery: deps.patchEvery,
    });

    /** @type {BridgePort|null} */
    this._port = null;
    /** @type {BridgeReader|null} */
    this._reader = null;
    /** @type {Promise<void>|null} */
    this._readDone = null;
    // While a loss or a Disconnect is letting go of the port: a promise of its end.
    /** @type {Promise<unknown>|null} */
    this._releasing = null;
    /** @type {string|null} */
    this._openFailure = null;
    this._bootTimer = null;
    this._pingTimer = null;
    this._portsWired = false;
  }

  // ---- the way out ----

  /**
   * Hands one line towards the bridge; returns once it is handed on (never waits for the wire).
   * @param {string} cmd
   */
  send(cmd) {
    // Blackout, diagnostics and the channel walk write channels behind the
    // fixtures' backs; forgetting is cheaper than modelling what each did.
    if (isBarrier(cmd)) this._txCache = [];
    this.out.send(cmd);
    this.deps.mirror(cmd);
  }

  /**
   * Fixture i's bulk line, sent only when it differs from the last one sent for it.
   * @param {number} i
   * @param {string} line
   */
  pushLine(i, line) {
    if (line === this._txCache[i]) return;
    this._txCache[i] = line;
    this.send(line);
  }

  /**
   * Called before every fixture is pushed: at least every TX_REFRESH_MS the
   * next lines all go out whole, healing lost bytes.
   */
  refreshWhenDue() {
    const now = this.time.now();
    if (this._txFullAt === 0 || now - this._txFullAt > TX_REFRESH_MS) {
      this._txCache = [];
      this._txFullAt = now;
      this.out.forgetWire();
    }
  }

  /** Forgets the per-fixture cache: the next push of every fixture goes out. */
  forgetSent() {
    this._txCache = [];
  }

  /** The frame length, when connected. */
  sendFrameLength() {
    if (this.state.connected) this.send(frameLengthLine(this.deps.frameEnd()));
  }

  /** The bridge holds nothing: when connected, the frame length and every fixture whole. */
  resendAll() {
    if (!this.state.connected) return;
    this._txCache = [];
    this.sendFrameLength();
    this.deps.pushAll();
  }

  /** @param {string} line */
  _noteSent(line) {
    this._txCount++;
    this.deps.log('tx', '→ ' + line);
  }

  /** @param {any} err */
  _writeFailed(err) {
    this.deps.log('err', '! write failed: ' + (errorText(err) || String(err)));
  }

  // ---- status and the link line ----

  /**
   * Sets `state.status` and draws the top bar's status and the lost banner.
   * @param {string} status
   */
  _setStatus(status) {
    if (status === 'connecting' || status === 'connected' || status === 'lost') this._openFailure = null;
    this.state.status = status;
    this.view.renderStatus({ status });
    this.view.renderLostBanner(status === 'lost');
  }

  /** Redraws the link line from the counters (and the status square from the same facts). */
  updateLink() {
    const facts = {
      status: this.state.status,
      connected: this.state.connected,
      sent: this._txCount,
      replies: this._rxCount,
    };
    this.view.renderLink(facts);
    this.view.renderLinkLine(linkLine({ ...facts, failure: this._openFailure, beat: this.time.beatSource }));
  }

  /** A reply was logged: counted, and the link line redrawn. */
  countReply() {
    this._rxCount++;
    this.updateLink();
  }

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
    this.updateLink();
    this.deps.log('sys', 'Requesting serial port…');
    let port;
    try {
      // Asked before anything is awaited: the browser's picker needs the click's user gesture.
      port = await this.serial.requestPort();
    } catch (err) {
      this._setStatus('idle');
      this.updateLink();
      this.deps.log('err', '! ' + (errorText(err) || 'connection cancelled'));
      return;
    }
    await this._openPort(port, 'Connected');
  }

  /**
   * The one way a port is opened: Connect, the board found again after a USB
   * drop, and after a reload. `how` starts the log line.
   * @param {BridgePort} port
   * @param {string} how
   * @returns {Promise<boolean>} whether the port is now open
   */
  async _openPort(port, how) {
    this._setStatus('connecting');
    this._port = port ?? null;
    this.out.reset();
    this.updateLink();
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

    this.out.attach(writer);
    this._reader = reader;
    this.state.connected = true;
    this._txCount = 0;
    this._rxCount = 0;
    this._setStatus('connected');
    this.updateLink();
    this._rememberPort(port);
    this.deps.log('sys', how + ' at ' + BAUD_RATE + ' baud.');
    this._readDone = this._readLoop(reader);
    this.keepalive.start();

    // "?" proves the link; then the frame length and the whole look.
    this.send(PING);
    this.sendFrameLength();
    this.deps.pushAll();
    // Opening resets the board, and it blacks the rig out while it boots: the
    // look goes out again on its ready line, or after BRIDGE_BOOT_MS without one.
    this._armBootTimer();
    this._armPingTimeout();
    return true;
  }

  /**
   * Gives back what a failed open took, so the port is not left held.
   * @param {BridgePort} port
   * @param {boolean} opened
   * @param {{releaseLock: () => void}|null} writer
   * @param {{releaseLock: () => void}|null} reader
   */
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
  }

  /**
   * @param {BridgePort|null} port
   * @param {unknown} err
   */
  _failOpen(port, err) {
    const text = errorText(err);
    this._port = null;
    this._setStatus(port ? 'error' : 'idle');
    this._openFailure = text || 'cancelled';
    this.updateLink();
    this.deps.log('err', '! ' + (text || 'connection cancelled'));
  }

  /**
   * Remembers the open port by its USB ids (keys left out when it has none).
   * @param {BridgePort} port
   */
  _rememberPort(port) {
    const info = portInfo(port);
    /** @type {import('./link-rules.js').PortIds} */
    const remembered = {};
    if (info.usbVendorId !== undefined) remembered.usbVendorId = info.usbVendorId;
    if (info.usbProductId !== undefined) remembered.usbProductId = info.usbProductId;
    this.store.setJSON(PORT_KEY, remembered);
  }

  /** The remembered port {usbVendorId?, usbProductId?}, or null. */
  _rememberedPort() {
    return this.store.getJSON(PORT_KEY, null, (v) => v !== null && typeof v === 'object' && !Array.isArray(v));
  }

  // ---- finding the board again ----

  /** After a reload: opens the remembered bridge if it is among the granted ports; else waits for it. */
  async autoConnect() {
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
    const port = list.find((p) => portMatches(p, remembered, only));
    if (port) {
      await this._openPort(port, 'Reconnected after the reload');
      return;
    }
    this._setStatus('lost');
    this.updateLink();
    this.deps.log('err', NOT_PLUGGED_LINE);
  }

  /** Listens for ports being plugged in and unplugged. */
  wirePorts() {
    const serial = this.serial;
    if (this._portsWired || typeof serial?.addEventListener !== 'function') return;
    this._portsWired = true;
    serial.addEventListener('connect', (ev) => this._onPortConnect(ev?.target));
    serial.addEventListener('disconnect', (ev) => this._onPortDisconnect(ev?.target));
  }

  /**
   * A port plugged in: while the link is lost, the remembered bridge is opened again.
   * @param {BridgePort|undefined} port
   */
  async _onPortConnect(port) {
    // Put back at once, it comes while its loss is still being handled, and
    // the link is only `lost` once that is done.
    if (this._releasing) await this._releasing;
    if (!port || this.state.status !== 'lost' || this.state.connected) return;
    if (!portMatches(port, this._rememberedPort(), false)) return;
    this._openPort(port, 'Found the Arduino again — reconnected');
  }

  /** @param {BridgePort|undefined} port */
  _onPortDisconnect(port) {
    if (port && port === this._port) this._portLost();
  }

  /**
   * A failed read: the browser reports an unplugged adapter this way,
   * sometimes before its disconnect event, and the desktop host reports a
   * port that failed the same way. Handled once the current work finishes.
   * @param {unknown} _err what the read failed with
   */
  _onReadFailed(_err) {
    const port = this._port;
    queueMicrotask(() => {
      if (port !== null && this._port === port) this._portLost();
    });
  }

  // ---- losing and letting go ----

  /**
   * The open port went away. Runs once per loss however many reports come.
   * A running scene carries on, so the look is current when the board is back.
   */
  async _portLost() {
    if (!this.state.connected || this._releasing) return;
    await this._whileReleasing(async () => {
      this._cancelBootTimer();
      this.keepalive.stop();
      this._cancelPingTimeout();
      await this._releasePort();
      this._setStatus('lost');
      this.updateLink();
      this.deps.log('err', LOST_LINE);
    });
  }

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
        this.updateLink();
        this.deps.log('sys', 'Stopped waiting for the Arduino.');
      }
      return;
    }
    await this._whileReleasing(async () => {
      this.deps.stopScene();
      this.diag.sweepStop();
      this.keepalive.stop();
      this.deps.fogRelease();
      this.deps.flashOff();
      this._cancelPingTimeout();
      await this._drainOutput();
      const closeError = await this._releasePort();
      this._setStatus('idle');
      this.updateLink();
      if (closeError) {
        this.deps.log('err', '! Disconnected, but the serial port would not close ('
          + (errorText(closeError) || String(closeError)) + '). Reload this page before reflashing the board.');
      } else {
        this.deps.log('sys', 'Disconnected — serial port released.');
      }
    });
  }

  /**
   * Runs work with `_releasing` set, so a second loss report or a Disconnect waits for it.
   * @param {() => Promise<void>} work
   */
  async _whileReleasing(work) {
    let finish = () => {};
    this._releasing = new Promise((resolve) => {
      finish = () => resolve(undefined);
    });
    try {
      await work();
    } finally {
      this._releasing = null;
      finish();
    }
  }

  /** Lets lines already queued for the port (a browser writer's) go out, for at most DRAIN_MS. */
  async _drainOutput() {
    const until = this.time.now() + DRAIN_MS;
    while (this.out.attached && this.out.busy && this.time.now() < until) {
      await new Promise((resolve) => this.time.setTimeout(() => resolve(undefined), DRAIN_POLL_MS));
    }
  }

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
    this.out.detach();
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
    this.out.reset();
    this.state.connected = false;
    return closeError;
  }

  // ---- what the bridge says ----

  /**
   * Reads the port until it ends, then gives the reader's lock back (so the
   * port can be closed). A read that fails is handed to `_onReadFailed(err)`
   * after the lock is released.
   * @param {BridgeReader} reader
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
  }

  /**
   * One non-empty reply: logged (which counts it) and acted on.
   * @param {string} line
   */
  _takeLine(line) {
    this.deps.log('rx', '← ' + line);
    try {
      this._noteBridge(line);
    } catch (/** @type {any} */ err) {
      // A fault acting on one reply must not stop the reading of the next.
      this.deps.log('err', '! ' + (err?.message || String(err)));
    }
  }

  /**
   * A ready line means the bridge has just booted and holds nothing, so the
   * whole look goes out again; a "max=" number is the highest channel it
   * transmits, remembered and compared with the patch.
   * @param {string} line
   */
  _noteBridge(line) {
    const reply = readReply(line);
    if (reply.kind === 'ready') {
      this._cancelBootTimer();
      this.resendAll();
      return;
    }
    const max = reply.max;
    if (max === null || max === this.bridgeMax) return;
    this.bridgeMax = max;
    this.store.set(BRIDGE_MAX_KEY, String(max));
    const over = [...this.deps.overMax()].sort((a, b) => a - b);
    if (over.length > 0) {
      this.deps.log('err', '! The bridge only transmits channels 1–' + max + ', but '
        + over.map((i) => this.deps.nameOf(i)).join(', ') + (over.length === 1 ? ' is' : ' are')
        + ' addressed past it — those channels never leave the board. '
        + 'Re-address them below ' + max + ', or reflash the firmware with a higher MAX_CHANNELS.');
    } else {
      this.deps.log('sys', 'Bridge transmits channels 1–' + max + '.');
    }
    this.deps.redrawRig();
  }

  // ---- timers ----

  /** (Re)starts the boot fallback: `resendAll` in BRIDGE_BOOT_MS unless a ready line comes first. */
  _armBootTimer() {
    this._cancelBootTimer();
    this._bootTimer = this.time.setTimeout(() => {
      this._bootTimer = null;
      this.resendAll();
    }, BRIDGE_BOOT_MS);
  }

  _cancelBootTimer() {
    if (this._bootTimer === null) return;
    this.time.clearTimeout(this._bootTimer);
    this._bootTimer = null;
  }

  _armPingTimeout() {
    this._cancelPingTimeout();
    this._pingTimer = this.time.setTimeout(() => {
      this._pingTimer = null;
      if (!this.state.connected || this._rxCount > 0) return;
      this.updateLink();
      this.deps.log('err', SILENT_LINE);
    }, PING_TIMEOUT_MS);
  }

  _cancelPingTimeout() {
    if (this._pingTimer === null) return;
    this.time.clearTimeout(this._pingTimer);
    this._pingTimer = null;
  }
}
