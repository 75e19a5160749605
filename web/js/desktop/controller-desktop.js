// The desktop app's companions on the controller: mounted at start-up only
// when the page interface offers them.

import { AutosavePanel } from './autosave-panel.js';
import { SystemPanel } from './system-panel.js';
import { UpdatePanel } from './update-panel.js';

export const desktopMethods = {
  /** Mounts Updates, Autosave and System, each only when the host offers its service. */
  _mountDesktop() {
    if (this.updater && !this.updates) {
      this.updates = new UpdatePanel({
        controller: this,
        updater: this.updater,
        view: this.view,
        store: this.store,
        time: this.time,
        version: this.edition?.version ?? '',
      });
      this.updates.mount();
    }
    if (this.hostFiles && !this.autosave) {
      this.autosave = new AutosavePanel({
        controller: this, files: this.hostFiles, view: this.view, store: this.store, time: this.time,
      });
      this.autosave.mount();
    }
    if (this.hostSystem && !this.system) {
      this.system = new SystemPanel({ system: this.hostSystem, view: this.view });
      this.system.mount();
    }
  },
};
