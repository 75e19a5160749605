// UpdatePanel: the Updates section. It asks the host's updater whether a
// newer version exists (quietly a few seconds after start, or when asked)
// and installs one only when the user presses Install: never in Show mode,
// and with a second press when the rig is connected or a scene plays, since
// the lights hold their last look while the app restarts. A copy from the
// Debian package is told about a newer version but offers no Install: the
// system's package manager updates it.
//
// It draws through the view (the section, its message line and the top
// bar's chip) and reads the controller's mode, link and live player.

import { UPDATE_AUTO_DELAY_MS, UPDATE_AUTO_KEY, UPDATE_TEXTS as T, downloadPercent } from './update-texts.js';

const reasonOf = (err) => (typeof err === 'string' && err) || (err && typeof err.message === 'string' && err.message)
  || 'unknown error';

export class UpdatePanel {
  /**
   * @param {object} deps
   * @param {{uiMode: string|null, state: {connected: boolean}, player?: {active: boolean},
   *   openMenu: (section: string) => void}} deps.controller
   * @param {ReturnType<import('./updater-hook.js').createUpdaterHook>|null} deps.updater `__rvUpdater`
   * @param {import('../views/view.js').NullView} deps.view
   * @param {{get: Function, set: Function}} deps.store
   * @param {{setTimeout: Function, clearTimeout: Function}} deps.time
   * @param {string} deps.version the running version (the edition record's)
   * @param {{warn: Function}} [deps.log] where a quiet check's failure goes
   */
  constructor({ controller, updater, view, store, time, version, log = console }) {
    this.controller = controller;
    this.updater = updater;
    this.view = view;
    this.store = store;
    this.time = time;
    this.version = version;
    this.log = log;
    /** @type {'idle'|'checking'|'available'|'downloading'} */
    this.state = 'idle';
    /** The update found: {version, notes, install}, or null. */
    this.found = null;
    this._warned = false;
    this._autoTimer = null;
  }

  /** Shows the section and starts the quiet check. Only with an updater; false without one. */
  mount() {
    if (!this.updater) return false;
    const auto = this.autoCheck;
    this.view.updates.showUpdates({ version: this.version, auto });
    if (this.updater.systemPackage) this.view.updates.renderUpdateSystemNote(T.systemPackage);
    if (auto) {
      this._autoTimer = this.time.setTimeout(() => {
        this._autoTimer = null;
        this.check({ manual: false });
      }, UPDATE_AUTO_DELAY_MS);
    }
    return true;
  }

  /** Whether the quiet check at start is on. */
  get autoCheck() {
    return this.store.get(UPDATE_AUTO_KEY) !== '0';
  }

  /** The switch "Look for updates when the app starts". */
  setAutoCheck(on) {
    this.store.set(UPDATE_AUTO_KEY, on ? '1' : '0');
  }

  /** The top bar's chip: Settings, at Updates. */
  openSettings() {
    this.controller.openMenu('updates');
  }

  /** Asks the updater; ignored while a check or a download runs. */
  async check({ manual = false } = {}) {
    if (this.state === 'checking' || this.state === 'downloading') return;
    this.state = 'checking';
    if (manual) {
      this._say(T.checking, '');
      this.view.updates.renderUpdateCheck(false);
    }
    try {
      const found = await this.updater.check();
      if (found && this.updater.systemPackage) {
        // Said, but not offered: the package manager installs it.
        this._forget();
        this.view.top.renderUpdateChip(true);
        this._say(T.availableFromSystem(found.version), 'success');
      } else if (found) {
        this.state = 'available';
        this.found = found;
        this._warned = false;
        this.view.updates.renderUpdateInstall({ shown: true, text: T.install(found.version), enabled: true });
        this.view.top.renderUpdateChip(true);
        this._say(T.available(found.version), 'success');
      } else {
        this._forget();
        this._say(manual ? T.upToDate(this.version) : '', 'success');
      }
    } catch (err) {
      // A button that would do nothing is not left on show.
      this._forget();
      if (manual) this._say(T.checkFailed(reasonOf(err)), 'error');
      else this.log.warn(T.quietFailed, reasonOf(err));
    }
    this.view.updates.renderUpdateCheck(true);
  }

  /** The Install button: see the class comment for when it goes ahead. */
  async install() {
    if (this.state !== 'available' || !this.found) return;
    const c = this.controller;
    if (c.uiMode === 'show') {
      this._say(T.leaveShow, 'error');
      return;
    }
    const live = Boolean(c.state?.connected || c.player?.active);
    if (live && !this._warned) {
      this._warned = true;
      this.view.updates.renderUpdateInstall({ shown: true, text: T.installAnyway, enabled: true });
      this._say(T.liveWarning, 'error');
      return;
    }

    const found = this.found;
    this.state = 'downloading';
    this.view.updates.renderUpdateInstall({ shown: true, text: null, enabled: false });
    this.view.updates.renderUpdateCheck(false);
    this.view.updates.renderUpdateProgress({ shown: true, value: null, max: null });
    this._say(T.downloading, '');
    try {
      await found.install((progress) => {
        const pct = downloadPercent(progress);
        if (pct === null) {
          this._say(T.downloading, '');
          return;
        }
        this.view.updates.renderUpdateProgress({ shown: true, value: Math.min(progress.done, progress.total), max: progress.total });
        this._say(T.downloadingPct(pct), '');
      });
      this._say(T.installing, 'success');
    } catch (err) {
      this.state = 'available';
      this._warned = false;
      this.view.updates.renderUpdateProgress({ shown: false, value: null, max: null });
      this.view.updates.renderUpdateInstall({ shown: true, text: T.install(found.version), enabled: true });
      this.view.updates.renderUpdateCheck(true);
      this._say(T.installFailed(reasonOf(err)), 'error');
    }
  }

  /** Stops the quiet check if it has not run yet. */
  unmount() {
    if (this._autoTimer !== null) this.time.clearTimeout(this._autoTimer);
    this._autoTimer = null;
  }

  _forget() {
    this.state = 'idle';
    this.found = null;
    this.view.updates.renderUpdateInstall({ shown: false, text: null, enabled: true });
    this.view.top.renderUpdateChip(false);
  }

  _say(text, kind) {
    this.view.updates.renderUpdateMessage({ text, kind: text ? kind : '' });
  }
}
