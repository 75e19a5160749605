// SystemPanel: the System section of Settings, the face of the host's own
// settings. The host keeps the tray setting in its settings folder (it must
// work before the page has loaded); the page only shows it and asks for
// changes, and the switch always ends up showing what is actually in force.

import { reasonOf } from '../core/util.js';

export const SYSTEM_TEXTS = Object.freeze({
  readFailed: (error) => 'Couldn’t read the app’s settings — ' + error,
  trayOn: 'Minimising now sends the app to the system tray.',
  trayOff: 'Minimising works as normal again.',
  saveFailed: (error) => 'Couldn’t save that — ' + error,
});
const T = SYSTEM_TEXTS;

export class SystemPanel {
  /**
   * @param {object} deps
   * @param {ReturnType<import('../core/host-files.js').createSystemHook>|null} deps.system `__rvSystem`
   * @param {import('../views/view.js').NullView} deps.view
   */
  constructor({ system, view }) {
    this.system = system;
    this.view = view;
    /** What the switch shows: the setting in force, as far as the page knows. */
    this.minimizeToTray = false;
    this.busy = false;
  }

  /** Shows the section and reads the settings. Only with the host's hook; false without one. */
  mount() {
    if (!this.system) return Promise.resolve(false);
    this.view.system.showSystem();
    this._render();
    return this.load().then(() => true);
  }

  /** Sets the switch from the host's settings. */
  async load() {
    try {
      const settings = await this.system.settings();
      this.minimizeToTray = settings?.minimizeToTray === true;
      this._render();
    } catch (err) {
      this._say(T.readFailed(reasonOf(err)), 'error');
    }
  }

  /** The switch "Minimise to system tray". */
  async setTray(on) {
    const want = Boolean(on);
    this.busy = true;
    this._render();
    try {
      const saved = await this.system.setMinimizeToTray(want);
      this.minimizeToTray = saved?.minimizeToTray === true;
      this._say(this.minimizeToTray ? T.trayOn : T.trayOff, 'success');
    } catch (err) {
      // A failed change leaves the setting as it was: the opposite of what was asked.
      this.minimizeToTray = !want;
      this._say(T.saveFailed(reasonOf(err)), 'error');
    } finally {
      this.busy = false;
      this._render();
    }
  }

  _render() {
    this.view.system.renderSystem({ on: this.minimizeToTray, enabled: !this.busy });
  }

  _say(text, kind) {
    this.view.system.renderSystemMsg({ text, kind });
  }
}
