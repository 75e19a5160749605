// The desktop app's companions on the controller: mounted at start-up only
// when the page interface offers them.

import { AutosavePanel } from './autosave-panel.js';
import { SystemPanel } from './system-panel.js';
import { UpdatePanel } from './update-panel.js';

export const desktopMethods = {
  /**
   * Mounts Updates, Autosave and System, each only when the host offers its
   * service. Each section joins the Settings list here and now: several
   * sections un-hidden in one go must not wait on the view to notice each.
   */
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
      if (this.updates.mount()) this.revealMenuSection('updates');
    }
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
};
