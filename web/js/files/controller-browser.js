// The browser edition's own parts of Settings, mounted at start-up only in a
// plain browser (`this.browserPage`): named files and autosave through the
// browser's File System Access API where it has one, a line in each section
// whose feature runs in the desktop app only, and the FTC Live feed over the
// browser's own clients, or the reason it cannot reach it from here.

import { AutosavePanel } from '../desktop/autosave-panel.js';
import { ftcBlocked } from '../match/ftc-road.js';
import { desktopOnlyNotes } from '../shell/desktop-only.js';

export const browserMethods = {
  _mountBrowser() {
    const page = this.browserPage;
    if (!page || this._browserMounted) return;
    this._browserMounted = true;
    const named = page.files.available;
    if (named && !this.saveFile && !this.autosave) {
      // Exports go through the browser's save picker, as the desktop app's go through its save dialog.
      this.saveFile = (name, data) => page.files.saveAs(name, data);
      this.autosave = new AutosavePanel({
        controller: this, files: page.files.folders, view: this.view, store: this.store, time: this.time,
      });
      this.view.edition.showSection('autosave', { note: '', only: false });
      this.autosave.mount();
      this.revealMenuSection('autosave');
    }
    for (const { section, text } of desktopOnlyNotes({ desktop: false, namedFiles: named })) {
      this.view.edition.showSection(section, { note: text, only: true });
      this.revealMenuSection(section);
    }
    if (page.net && !this.ftcNet) {
      this.ftcNet = page.net;
      this.ftcBlocked = ftcBlocked({ desktop: false, protocol: page.protocol });
      this.view.edition.showSection('ftclive', { note: this.ftcBlocked ?? '', only: false });
      this._mountFtcLive();
      this.revealMenuSection('ftclive');
    }
  },
};
