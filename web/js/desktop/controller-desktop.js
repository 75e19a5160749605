// The desktop app's companions on the controller: mounted at start-up only
// when the page interface offers them.

import { AutosavePanel } from './autosave-panel.js';
import { SystemPanel } from './system-panel.js';
import { reasonOf } from '../core/util.js';
import { UpdatePanel } from './update-panel.js';
import { UPDATE_TEXTS } from './update-texts.js';
import { RemoteHost } from '../remote/remote-host.js';

export const desktopMethods = {
  /**
   * Mounts each companion whose host service exists. Each section joins the
   * Settings list here and now: several sections un-hidden in one go must not
   * wait on the view to notice each.
   */
  _mountDesktop() {
    this._mountUpdates();
    this._mountFiles();
    this._mountOutput();
    this._mountRemote();
    this._mountFtcLive();
  },

  /**
   * The Updates section, when there is an updater (`this.updater`); a desktop
   * build without one (no update address) shows only why.
   */
  _mountUpdates() {
    if (!this.updater && this.hostSystem) {
      this.view.edition.showSection('updates', { note: UPDATE_TEXTS.noChannel, only: true });
      this.revealMenuSection('updates');
    }
    if (!this.updater || this.updates) return;
    this.updates = new UpdatePanel({
      controller: this,
      updater: this.updater,
      view: this.view,
      store: this.store,
      time: this.time,
      version: this.edition?.version ?? '',
    });
    if (this.updates.mount()) this.revealMenuSection('updates');
  },

  /** Autosave and System, when the host offers named files and its own settings. */
  _mountFiles() {
    if (this.hostFiles && !this.autosave) {
      this.autosave = new AutosavePanel({
        controller: this, files: this.hostFiles, view: this.view, store: this.store, time: this.time,
      });
      this.autosave.mount();
      this.revealMenuSection('autosave');
    }
    if (this.hostSystem && !this.system) {
      this.system = new SystemPanel({ system: this.hostSystem, view: this.view });
      this.system.mount();
      this.revealMenuSection('system');
    }
  },

  /** The Output section and the OLA road, when the host offers its OLA output. */
  _mountOutput() {
    if (!this.ola.host) return;
    this.revealMenuSection('output');
    this.ola.mount().catch((err) => this._addLog('err', '! OLA output: ' + reasonOf(err)));
  },

  /** Remote control, when the host runs a remote server (`this.remoteHook`). */
  _mountRemote() {
    if (!this.remoteHook || this.remote) return;
    this.remote = new RemoteHost({
      app: this,
      remote: this.remoteHook,
      view: this.view,
      store: this.store,
      time: this.time,
      version: this.edition?.version ?? '',
    });
    this.remote.mount();
  },
};
