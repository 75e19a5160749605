// RemoteHost: the page's side of remote control, in the desktop app only. It
// keeps the remote settings (on or off, port, PIN), switches the host's
// remote server on and off, publishes what the desk is doing for the phones
// to show, and runs each phone's command on the same controller operations
// the mouse uses. The page stays the one source of truth: a phone only sends
// commands and shows state.
//
// The server has already checked each command's shape; every command is
// checked again here against what exists, since a phone's page can be out of
// date.

import * as T from './remote-texts.js';

const reasonOf = (err) => (typeof err === 'string' && err) || (err && typeof err.message === 'string' && err.message)
  || 'unknown error';

/** A number, or a text that is one; NaN for anything else. */
const numberOf = (v) => (typeof v === 'number' || (typeof v === 'string' && v.trim() !== '') ? Number(v) : NaN);

/** A number for a rig's list of indices (or a count). */
const countOf = (v) => (Array.isArray(v) ? v.length : Number.isFinite(v) ? v : 0);

export class RemoteHost {
  /**
   * @param {object} deps
   * @param {object} deps.app the controller (`MovingHeadController`)
   * @param {ReturnType<import('./remote-hook.js').createRemoteHook>|null} deps.remote `__rvRemote`
   * @param {import('../views/view.js').NullView} deps.view
   * @param {{get: Function, getJSON: Function, setJSON: Function}} deps.store
   * @param {{setInterval: Function, clearInterval: Function}} deps.time
   * @param {string} [deps.version] the edition record's version
   * @param {() => number} [deps.random] uniform in [0, 1), for new PINs
   */
  constructor({ app, remote, view, store, time, version = '', random = Math.random }) {
    this.app = app;
    this.remote = remote;
    this.view = view;
    this.store = store;
    this.time = time;
    this.version = version;
    this.random = random;
    this.running = false;
    this.clients = 0;
    this._last = '';
    this._timer = null;
    this._flashing = false;
    this._fogging = false;
    /** Resolves to the functions that end the event subscriptions made at mount. */
    this._unlisten = null;
    this._starting = null;
    // A stop while a start is still pending ends that start's server as soon as it answers.
    this._generation = 0;
  }

  // ---- settings ----

  /** The stored settings, repaired; a missing or broken PIN is replaced and stored at once. */
  get settings() {
    const read = T.readRemoteSettings(this.store.getJSON(T.REMOTE_KEY, null));
    if (read.pin !== null) return read;
    const fixed = { ...read, pin: T.newPin(this.random) };
    this.store.setJSON(T.REMOTE_KEY, fixed);
    return fixed;
  }

  _save(patch) {
    this.store.setJSON(T.REMOTE_KEY, { ...this.settings, ...patch });
  }

  // ---- mount ----

  /** Shows the section and subscribes to the server's events; starts when the settings say on. */
  mount() {
    if (!this.remote) return false;
    const { on, port, pin } = this.settings;
    this.view.remote.showRemote({ on, port: String(port), pin });
    this._clients(0);
    this._unlisten = Promise.all([
      this.remote.onCommand((command) => this.run(command)),
      this.remote.onClients((count) => this._clients(count)),
      this.remote.onPins((waiting) => this._pins(waiting)),
    ]).catch(() => []);
    if (on) this.start();
    return true;
  }

  // ---- start and stop ----

  /** Starts the server with the saved port and PIN; resolves once it answered. */
  start() {
    if (this.running) return Promise.resolve();
    this._starting ??= this._start().finally(() => {
      this._starting = null;
    });
    return this._starting;
  }

  async _start() {
    this._save({ on: true });
    this.view.remote.renderRemoteSwitch(true);
    const { port, pin } = this.settings;
    const generation = this._generation;
    let info;
    try {
      info = await this.remote.start(port, pin);
    } catch (err) {
      if (generation !== this._generation) return;
      this.running = false;
      this._save({ on: false });
      this.view.remote.renderRemoteSwitch(false);
      this._say(T.startFailed(reasonOf(err), port), 'error');
      return;
    }
    if (generation !== this._generation) {
      // Switched off while it was starting: what started is stopped again.
      await this._stopServer();
      return;
    }
    this.running = true;
    this._showInfo(info ?? {});
    this._say(T.ON, 'success');
    this.app._addLog('sys', T.onLog(info?.urls, info?.port ?? port));
    this.publish(true);
    this._timer = this.time.setInterval(() => this.publish(), T.REMOTE_PUBLISH_MS);
  }

  /**
   * Switches remote control off: a flash or fog a phone holds through this
   * page is let go before the server stops, so nothing is left running.
   */
  async stop() {
    this._generation++;
    this._save({ on: false });
    if (this._timer !== null) this.time.clearInterval(this._timer);
    this._timer = null;
    this._letGo();
    const wasRunning = this.running;
    this.running = false;
    this._last = '';
    this.view.remote.renderRemoteInfo({ shown: false, url: '', qr: '' });
    this.view.remote.renderRemoteSwitch(false);
    this._clients(0);
    // A new start begins with no wrong PINs.
    this._pins(false);
    this._say(T.OFF, '');
    if (wasRunning) await this._stopServer();
  }

  _letGo() {
    const app = this.app;
    if (this._flashing) {
      this._flashing = false;
      app.flashAll(false);
    }
    if (this._fogging) {
      this._fogging = false;
      app.fogAll(false);
    }
  }

  async _stopServer() {
    try {
      await this.remote.stop();
    } catch {
      // The page counts itself stopped either way.
    }
  }

  // ---- PIN and port ----

  /** A PIN typed in the field (or made by New PIN); the server restarts with it when running. */
  async setPin(pin) {
    const text = String(pin ?? '').trim();
    if (!T.isPin(text)) {
      this.view.remote.renderRemotePin(this.settings.pin);
      this._say(T.PIN_FORMAT, 'error');
      return;
    }
    this._save({ pin: text });
    this.view.remote.renderRemotePin(text);
    await this._restart(T.PIN_CHANGED);
  }

  /** New PIN: a fresh random PIN, as if typed. */
  newPin() {
    return this.setPin(T.newPin(this.random));
  }

  async setPort(text) {
    const port = T.typedPort(text);
    if (port === null) {
      this.view.remote.renderRemotePort(String(this.settings.port));
      this._say(T.PORT_FORMAT, 'error');
      return;
    }
    this._save({ port });
    this.view.remote.renderRemotePort(String(port));
    await this._restart(T.portChanged(port));
  }

  /** A new setting takes effect at once when running (every phone signs in again), else at the next start. */
  async _restart(reason) {
    if (!this.running) {
      this._say(reason, '');
      return;
    }
    await this.stop();
    this.view.remote.renderRemoteSwitch(true);
    await this.start();
    if (this.running) this._say(T.restarted(reason), 'success');
  }

  // ---- what the section shows ----

  _showInfo({ urls, qr }) {
    const url = Array.isArray(urls) && typeof urls[0] === 'string' ? urls[0] : '';
    this.view.remote.renderRemoteInfo({ shown: true, url, qr: typeof qr === 'string' ? qr : '' });
    this._clients(this.clients);
  }

  _clients(n) {
    this.clients = Number.isInteger(n) && n > 0 ? n : 0;
    this.view.remote.renderRemoteClients(T.clientsLine(this.clients));
  }

  _pins(waiting) {
    this.view.remote.renderRemotePins(waiting ? T.PINS_WAIT : '');
  }

  _say(text, kind) {
    this.view.remote.renderRemoteMessage({ text, kind });
  }

  // ---- publishing ----

  /** What the phones show. */
  state() {
    const app = this.app;
    const player = app.player;
    const scene = player?.active ? player.scene : null;
    const cue = scene ? player.cue : null;
    const library = app.library ?? { sections: [], scenes: [] };
    return {
      version: this.version || '',
      connected: Boolean(app.state?.connected),
      uiMode: app.uiMode ?? '',
      master: app.state?.master ?? 0,
      flashing: Boolean(app._flashing),
      hazers: countOf(app.hazers),
      hazing: Boolean(app.hazing),
      foggers: countOf(app.foggers),
      fogging: Boolean(app._fogging),
      playing: scene
        ? {
          id: scene.id,
          name: scene.name,
          cue: player.idx + 1,
          cues: scene.cues.length,
          label: typeof cue?.label === 'string' ? cue.label : '',
        }
        : null,
      sections: library.sections.map(({ id, name }) => ({ id, name })),
      scenes: library.scenes.map(({ id, name, section }) => ({ id, name, section })),
    };
  }

  /**
   * Hands the state to the server when it changed since the last time (or
   * always, with force). Nothing unless running; a failure is left for the
   * next change to mend.
   */
  publish(force = false) {
    if (!this.running) return;
    const text = JSON.stringify(this.state());
    if (!force && text === this._last) return;
    this._last = text;
    // A failure is ignored: the next change publishes again.
    try {
      Promise.resolve(this.remote.state(text)).catch(() => {});
    } catch {
      // As above.
    }
  }

  // ---- commands ----

  /** One command from a phone (or the server's release for one that dropped out). */
  run(command) {
    const cmd = command?.cmd;
    if (typeof cmd !== 'string') return;
    const action = this._action(cmd, command);
    if (!action) return;
    try {
      action();
    } catch (err) {
      this.app._addLog('err', T.failedLog(cmd, reasonOf(err)));
    }
    this.publish(true);
  }

  /** What a command does, or null for one that is ignored entirely. */
  _action(cmd, command) {
    const app = this.app;
    const log = (text) => app._addLog('sys', text);
    switch (cmd) {
      case 'scene': {
        const scene = app.sceneById(String(command.id));
        if (!scene) return null;
        return () => {
          log(T.playLog(scene.name));
          app.playScene(scene.id);
        };
      }
      case 'go':
        return () => app.sceneGo();
      case 'back':
        return () => app.sceneBack();
      case 'stop':
        return () => {
          log(T.STOP_LOG);
          app.onStopScene();
        };
      case 'master': {
        const value = numberOf(command.value);
        if (!Number.isFinite(value)) return null;
        return () => app.setMaster(value);
      }
      case 'blackout':
        return () => {
          log(T.BLACKOUT_LOG);
          app.releaseAll();
        };
      case 'flash':
        return () => {
          const on = command.on === true;
          this._flashing = on;
          app.flashAll(on);
        };
      case 'fog':
        return () => {
          const on = command.on === true;
          this._fogging = on;
          app.fogAll(on);
        };
      case 'haze':
        return () => {
          const on = typeof command.on === 'boolean' ? command.on : !app.hazing;
          log(T.hazeLog(on));
          app.setHaze(on);
        };
      default:
        return null;
    }
  }
}
