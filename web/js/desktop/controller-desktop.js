// The desktop app's companions on the controller: mounted at start-up only
// when the page interface offers them.

import { UpdatePanel } from './update-panel.js';

export const desktopMethods = {
  /** Mounts the Updates section when there is an updater (`this.updater`). */
  _mountDesktop() {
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
};
