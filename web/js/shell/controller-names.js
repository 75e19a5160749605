// The names of the rig and of the scene set: what an export is called and,
// in the desktop app, the file autosave keeps each in. Both are cleaned the
// same way and kept in the local store.

import { NAME_KEYS } from './shell-keys.js';
import { cleanName, fileBaseFor } from '../core/util.js';
import { nameChip } from './settings-rules.js';

const LOG_NAMED = { rig: (name) => `Rig named “${name}”.`, scenes: (name) => `Scene set named “${name}”.` };
const isKind = (kind) => kind === 'rig' || kind === 'scenes';

export const namesMethods = {
  /** Both names, read from the store at start-up. */
  _loadNames() {
    this._names = {
      rig: cleanName(this.store.get(NAME_KEYS.rig, '')),
      scenes: cleanName(this.store.get(NAME_KEYS.scenes, '')),
    };
  },

  /** {rig, scenes}; an empty name means unnamed. */
  get names() {
    return { rig: this._names?.rig ?? '', scenes: this._names?.scenes ?? '' };
  },

  /** Names the rig or the scene set; any other kind is ignored. */
  setName(kind, name) {
    if (!isKind(kind)) return;
    const clean = cleanName(name);
    const changed = clean !== this.names[kind];
    this._names = { ...this.names, [kind]: clean };
    this.store.set(NAME_KEYS[kind], clean);
    this._showName(kind);
    if (changed && clean !== '') this._addLog('sys', LOG_NAMED[kind](clean));
  },

  /** The name in its Settings field and on the chip beside its panel's title. */
  _showName(kind) {
    const name = this.names[kind];
    this.view.settings.renderName(kind, name, nameChip(kind, name));
  },

  /** Both names, once the page is wired. */
  _showNames() {
    this._showName('rig');
    this._showName('scenes');
  },

  /** A click on a name chip: Settings at the kind's files, its name field focused and selected. */
  editName(kind) {
    if (!isKind(kind)) return;
    this.openMenu(kind);
    this.view.settings.focusName(kind);
  },

  /**
   * Names what is on stage after it came from somewhere else (an import, a
   * reset, an undo), and tells autosave that its old file no longer holds it.
   */
  _rebind(kind, name) {
    this.setName(kind, name);
    this.autosave?.detach(kind);
  },

  /** The file's own name field, cleaned; else the file's name without ".json", cleaned. */
  _nameFrom(data, file) {
    const own = data && typeof data === 'object' && typeof data.name === 'string' ? cleanName(data.name) : '';
    if (own !== '') return own;
    return cleanName(String(file?.name ?? '').replace(/\.json$/i, ''));
  },

  /** The export's file name: the kind's name made file-safe, else the fallback and today's UTC date. */
  _exportName(kind, fallback) {
    const base = fileBaseFor(this.names[kind] ?? '');
    if (base !== '') return base + '.json';
    return fallback + '-' + new Date(this.time.wallNow()).toISOString().slice(0, 10) + '.json';
  },
};
