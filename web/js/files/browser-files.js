// The browser's own files, where it has the File System Access API (Chrome,
// Edge): an export saved through the browser's save picker, and the folders
// autosave keeps the rig and the scenes in, with the same operations and
// error texts as the desktop app's named files (`pickFolder`, `defaultDirs`,
// `list`, `read`, `write`, `rename`).
//
// Autosave keeps a folder as text. Here that text is a label (the folder's
// own name, made unique); the folder itself is a directory handle kept under
// the label in `store` (IndexedDB in the page), so it outlives a reload. After
// a reload the browser may want the user's leave again before the page
// touches the folder: that is asked for on the next operation, and it is only
// granted while a press is fresh (Change…, the switch, Open). A refusal is
// said as a plain sentence.
//
// The pickers and the store come in from outside, and stay replaceable on the
// object, so that tests can hand it handles of their own.

import { reasonOf } from '../core/util.js';

const FOLDER_KEY = 'folder:';
const RW = Object.freeze({ mode: 'readwrite' });

const FORBIDDEN = /["*/:<>?\\|\u0000-\u001f]/;
const RESERVED = /^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$/;

/**
 * The first rule a file name breaks, as the desktop app words it; null for a good name.
 * @param {string} name
 */
export function nameError(name) {
  const text = String(name);
  if (!text.endsWith('.json')) return 'the file name must end in .json';
  const base = text.slice(0, -'.json'.length);
  if (base.trim() === '') return 'the file name is empty';
  if (FORBIDDEN.test(text)) return '"' + text + '" has a character a file name can\u2019t hold';
  if (/^[. ]|[. ]$/.test(base)) return '"' + text + '" can\u2019t start or end with a dot or a space';
  if (RESERVED.test(text.split('.')[0].toUpperCase())) return '"' + text + '" is a name Windows keeps for itself';
  if (new TextEncoder().encode(text).length > 250) return 'the file name is too long';
  return null;
}

function checkName(name) {
  const error = nameError(name);
  if (error !== null) throw new Error(error);
}

/** The first of name, "name (2)", "name (3)", … that is not in taken. */
export function freeLabel(name, taken) {
  const base = String(name).trim() || 'Folder';
  if (!taken.has(base)) return base;
  for (let n = 2; ; n += 1) {
    const label = `${base} (${n})`;
    if (!taken.has(label)) return label;
  }
}

const PICKER_TYPES = Object.freeze({
  json: Object.freeze({ description: 'JSON', accept: Object.freeze({ 'application/json': ['.json'] }) }),
  pdf: Object.freeze({ description: 'PDF', accept: Object.freeze({ 'application/pdf': ['.pdf'] }) }),
});

/** The save picker's file types for a suggested name: one, named by its extension, when it is known. */
export function pickerTypes(name) {
  const match = /\.([A-Za-z0-9]+)$/.exec(String(name));
  const type = match ? PICKER_TYPES[match[1].toLowerCase()] : undefined;
  return type ? [type] : [];
}

export const ACCESS = Object.freeze({
  asked: (folder) => `the browser wants your leave again before this page uses the folder \u201c${folder}\u201d `
    + '\u2014 switch Save automatically off and on, or press Change\u2026, to give it',
  refused: (folder) => `the browser refused this page the folder \u201c${folder}\u201d `
    + '\u2014 press Change\u2026 to choose it again',
  unknown: (folder) => `this browser no longer knows the folder \u201c${folder}\u201d `
    + '\u2014 press Change\u2026 to choose it again',
});

const isCancel = (err) => err?.name === 'AbortError';

export class BrowserFiles {
  /**
   * @param {object} deps
   * @param {Function|undefined} deps.showSaveFilePicker
   * @param {Function|undefined} deps.showOpenFilePicker
   * @param {Function|undefined} deps.showDirectoryPicker
   * @param {{get: (key: string) => Promise<any>, set: (key: string, value: any) => Promise<void>,
   *   keys: () => Promise<string[]>}|null} deps.store where the folders' handles are kept
   */
  constructor({ showSaveFilePicker, showOpenFilePicker, showDirectoryPicker, store }) {
    this.showSaveFilePicker = showSaveFilePicker;
    this.showOpenFilePicker = showOpenFilePicker;
    this.showDirectoryPicker = showDirectoryPicker;
    this.store = store;
    /** The operations autosave calls, as the desktop app's named files offer them. */
    this.folders = Object.freeze({
      pickFolder: (start) => this.pickFolder(start),
      defaultDirs: () => this.defaultDirs(),
      list: (dir) => this.list(dir),
      read: (dir, name) => this.read(dir, name),
      write: (dir, name, data) => this.write(dir, name, data),
      rename: (dir, from, to) => this.rename(dir, from, to),
    });
  }

  /** Whether this browser can save, open and keep folders (all three pickers and a store). */
  get available() {
    return typeof this.showSaveFilePicker === 'function' && typeof this.showOpenFilePicker === 'function'
      && typeof this.showDirectoryPicker === 'function' && this.store !== null && this.store !== undefined;
  }

  // ---- an export through the save picker ----

  /**
   * Saves data as a file the user names in the browser's save picker: the
   * file's name, or null when the picker was cancelled.
   * @param {string} name the suggested name
   * @param {string|Uint8Array} data
   */
  async saveAs(name, data) {
    let handle;
    try {
      handle = await this.showSaveFilePicker({ suggestedName: name, types: pickerTypes(name) });
    } catch (err) {
      if (isCancel(err)) return null;
      throw err;
    }
    await writeHandle(handle, data);
    return handle.name;
  }

  // ---- the folders autosave keeps files in ----

  /** There are no default folders in a browser: autosave waits for one to be chosen. */
  async defaultDirs() {
    return { rigs: '', scenes: '' };
  }

  /**
   * The folder picker, opened where start's folder is: the chosen folder's
   * label, or null when cancelled. A folder chosen before keeps its label.
   * @param {string|null} start
   */
  async pickFolder(start) {
    const options = { mode: 'readwrite' };
    const from = start ? await this.store.get(FOLDER_KEY + start) : undefined;
    if (from) options.startIn = from;
    let handle;
    try {
      handle = await this.showDirectoryPicker(options);
    } catch (err) {
      if (isCancel(err)) return null;
      throw err;
    }
    const labels = (await this.store.keys()).filter((k) => k.startsWith(FOLDER_KEY)).map((k) => k.slice(FOLDER_KEY.length));
    for (const label of labels) {
      const known = await this.store.get(FOLDER_KEY + label);
      if (known && await handle.isSameEntry(known)) {
        // The fresh handle carries the leave just given.
        await this.store.set(FOLDER_KEY + label, handle);
        return label;
      }
    }
    const label = freeLabel(handle.name, new Set(labels));
    await this.store.set(FOLDER_KEY + label, handle);
    return label;
  }

  /** The folder's handle, with the browser's leave to write in it. */
  async _folder(dir) {
    if (typeof dir !== 'string' || dir.trim() === '') throw new Error('no folder chosen');
    const handle = await this.store.get(FOLDER_KEY + dir);
    if (!handle) throw new Error(ACCESS.unknown(dir));
    let state = await handle.queryPermission(RW);
    if (state === 'prompt') {
      try {
        state = await handle.requestPermission(RW);
      } catch {
        // Asked without a fresh press: the browser will not show its question.
        state = 'prompt';
      }
    }
    if (state === 'granted') return handle;
    throw new Error(state === 'denied' ? ACCESS.refused(dir) : ACCESS.asked(dir));
  }

  /** The folder's files with good names, newest first ({name, modified}); equal times by name. */
  async list(dir) {
    const folder = await this._folder(dir);
    const entries = [];
    for await (const [name, handle] of folder.entries()) {
      if (handle.kind !== 'file' || nameError(name) !== null) continue;
      const file = await handle.getFile();
      if (!(file.lastModified >= 0)) continue;
      entries.push({ name, modified: file.lastModified });
    }
    return entries.sort((a, b) => b.modified - a.modified || codePointOrder(a.name, b.name));
  }

  async read(dir, name) {
    const folder = await this._folder(dir);
    checkName(name);
    try {
      const handle = await folder.getFileHandle(name);
      return await (await handle.getFile()).text();
    } catch (err) {
      throw new Error(`could not read ${dir}/${name}: ${reasonOf(err)}`);
    }
  }

  /** Writes the whole file; the browser keeps the old one whole until the new one is complete. */
  async write(dir, name, data) {
    const folder = await this._folder(dir);
    checkName(name);
    try {
      const handle = await folder.getFileHandle(name, { create: true });
      await writeHandle(handle, data);
    } catch (err) {
      throw new Error(`could not write ${dir}/${name}: ${reasonOf(err)}`);
    }
  }

  /** Renames from to to; refused when another file already has that name (a change of case only is allowed). */
  async rename(dir, from, to) {
    const folder = await this._folder(dir);
    checkName(from);
    checkName(to);
    if (from === to) return;
    const caseOnly = from.toLowerCase() === to.toLowerCase();
    if (!caseOnly && await exists(folder, to)) throw new Error(`there is already a file called ${to}`);
    try {
      const handle = await folder.getFileHandle(from);
      if (typeof handle.move === 'function') {
        await handle.move(to);
        return;
      }
      // No move in this browser: copied, then the old one removed; a change of
      // case goes through a spare name, as the two may be one file.
      const text = await (await handle.getFile()).text();
      const step = caseOnly ? '.' + to + '.renaming' : to;
      await writeHandle(await folder.getFileHandle(step, { create: true }), text);
      await folder.removeEntry(from);
      if (step !== to) {
        await writeHandle(await folder.getFileHandle(to, { create: true }), text);
        await folder.removeEntry(step);
      }
    } catch (err) {
      throw new Error(`could not rename ${from} to ${to}: ${reasonOf(err)}`);
    }
  }
}

/** UTF-8 byte order, which is the order of code points. */
function codePointOrder(a, b) {
  const x = [...a];
  const y = [...b];
  for (let i = 0; i < Math.min(x.length, y.length); i += 1) {
    const d = x[i].codePointAt(0) - y[i].codePointAt(0);
    if (d !== 0) return d;
  }
  return x.length - y.length;
}

async function exists(folder, name) {
  try {
    await folder.getFileHandle(name);
    return true;
  } catch (err) {
    if (err?.name === 'NotFoundError') return false;
    // A folder of that name holds the name too.
    if (err?.name === 'TypeMismatchError') return true;
    throw err;
  }
}

/** Writes data whole through a file handle; a failed write is abandoned, leaving the file as it was. */
async function writeHandle(handle, data) {
  const writable = await handle.createWritable();
  try {
    await writable.write(data);
  } catch (err) {
    await writable.abort().catch(() => {});
    throw err;
  }
  await writable.close();
}
