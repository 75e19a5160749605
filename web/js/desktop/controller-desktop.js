// The desktop app's companions on the controller: mounted at start-up only
// when the page interface offers them.

import { UpdatePanel } from './update-panel.js';
import { RemoteHost } from '../remote/remote-host.js';

export const desktopMethods = {
  /** Mounts each companion whose host service exists. */
  _mountDesktop() {
    this._mountUpdates();
    this._mountRemote();
    this._mountFtcLive();
  },

  /** The Updates section, when there is an updater (`this.updater`). */
  _mountUpdates() {
    if (!this.updater || this.updates) return;
    this.updates = new UpdatePanel({
      controller: this,
      updater: this.updater,
      view: this.view,
      store: this.store,
      time: this.time,
      version: this.edition?.version ?? '',
    });
    this.updates.mount();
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
