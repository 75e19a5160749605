// Autosave's rules as plain data and functions: its stored record, the two
// kinds of file, the key that says whether data changed, free "(2)" names,
// folder comparison, and every text the Autosave section, the folder lists
// and the status lines show. Nothing here touches the page or the host.

import { fileBaseFor } from '../core/util.js';

export const AUTOSAVE_KEY = 'rvAutosave';
export const AUTOSAVE_TICK_MS = 2000;

/**
 * The two kinds of file: the record's members for the folder, the file and
 * the fingerprint of what was last written to it, the name used while the
 * kind is unnamed, and the word for it in messages.
 */
export const KINDS = Object.freeze({
  rig: Object.freeze({ dir: 'rigDir', file: 'rigFile', saved: 'rigSaved', unnamed: 'Untitled rig', word: 'rig' }),
  scenes: Object.freeze({
    dir: 'sceneDir', file: 'sceneFile', saved: 'sceneSaved', unnamed: 'Untitled scenes', word: 'scene set',
  }),
});
export const KIND_NAMES = Object.freeze(['rig', 'scenes']);
export const isKind = (kind) => kind === 'rig' || kind === 'scenes';

const TEXT_MEMBERS = ['rigDir', 'sceneDir', 'rigFile', 'sceneFile', 'rigSaved', 'sceneSaved'];

/**
 * The stored record, repaired: `on` only when truthy; every other member a
 * non-empty text or null. Text that is not JSON reads as an empty record.
 * `rigSaved` and `sceneSaved` fingerprint what was last written to each
 * file, so that a file changed after the store last reached disk is noticed.
 * @param {string|null} text
 */
export function readAutosave(text) {
  let raw = null;
  try {
    raw = text === null || text === undefined ? null : JSON.parse(text);
  } catch {
    raw = null;
  }
  const rec = raw !== null && typeof raw === 'object' && !Array.isArray(raw) ? raw : {};
  const out = { on: Boolean(rec.on) };
  for (const member of TEXT_MEMBERS) {
    const v = rec[member];
    out[member] = typeof v === 'string' && v !== '' ? v : null;
  }
  return out;
}

/** The data's JSON without its time stamp: equal keys mean nothing worth writing changed. */
export function comparisonKey(data) {
  if (data === null || typeof data !== 'object' || Array.isArray(data)) return JSON.stringify(data);
  const { exported, ...rest } = data;
  return JSON.stringify(rest);
}

/**
 * A short fingerprint of a comparison key (53-bit, cyrb53), small enough to
 * keep in the store beside the record.
 * @param {string} text
 */
export function fingerprint(text) {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < text.length; i++) {
    const ch = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ ch, 2654435761);
    h2 = Math.imul(h2 ^ ch, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36) + ':' + text.length.toString(36);
}

/**
 * Whether a parsed file holds exactly the data: the same rig, or the same
 * sections and scenes. Names, versions and time stamps do not count.
 */
export function holdsSame(kind, fileData, data) {
  if (fileData === null || typeof fileData !== 'object') return false;
  if (kind === 'rig') return fileData.rig !== undefined && JSON.stringify(fileData.rig) === JSON.stringify(data.rig);
  return JSON.stringify([fileData.sections, fileData.scenes]) === JSON.stringify([data.sections, data.scenes]);
}

/**
 * The file a kind's name asks for. An unnamed kind, or a name with nothing
 * a file name can hold ("..."), is saved as "Untitled …".
 */
export function wantName(name, kind) {
  const base = fileBaseFor(name);
  return (base !== '' ? base : fileBaseFor(KINDS[kind].unnamed)) + '.json';
}

/** A file name without its final ".json". */
export const baseOf = (file) => String(file).replace(/\.json$/, '');

/** File names compared as Windows compares them: letter case aside. */
export const sameFile = (a, b) => String(a).toLowerCase() === String(b).toLowerCase();

/**
 * The first "base (n).json", n = 2, 3, …, that is not taken.
 * @param {string} base
 * @param {Set<string>} taken lower-case names
 */
export function freeName(base, taken) {
  for (let n = 2; ; n++) {
    const name = `${base} (${n}).json`;
    if (!taken.has(name.toLowerCase())) return name;
  }
}

/** Two folders are one when they differ only in trailing separators, the kind of slash, or letter case. */
export function sameFolder(a, b) {
  if (!a || !b) return false;
  const norm = (dir) => String(dir).replace(/[\\/]+$/, '').replace(/\//g, '\\').toLowerCase();
  return norm(a) === norm(b);
}

const two = (n) => String(n).padStart(2, '0');

/** Local hours, minutes and seconds: 09:41:07. */
export function clockSeconds(at) {
  const d = new Date(at);
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

/** A listed file's time: today as 09:41, another day as the local short date with day, month and year. */
export function listedTime(modified, now) {
  const d = new Date(modified);
  const today = new Date(now);
  if (d.getFullYear() === today.getFullYear() && d.getMonth() === today.getMonth() && d.getDate() === today.getDate()) {
    return `${two(d.getHours())}:${two(d.getMinutes())}`;
  }
  return d.toLocaleDateString(undefined, { day: 'numeric', month: 'short', year: 'numeric' });
}

// ---- texts ----

export const T = Object.freeze({
  title: 'Autosave',
  noFolder: 'No folder chosen',
  off: 'Autosave is off.',
  notSetUp: 'Saved once the rig has been set up.',
  waiting: 'Waiting to save…',
  turnedOn: 'Autosave is on.',
  turnedOff: 'Autosave is off — nothing more is written to the folders.',
  logOn: 'Autosave on.',
  logOff: 'Autosave off.',
  chooseFailed: (error) => 'Couldn’t choose a folder — ' + error,
  ownFolders: 'Rigs and scenes need folders of their own — choose a different one.',
  willSave: (word, folder) => `The ${word} will be saved in ${folder}.`,
  saveFailed: (error) => 'Couldn’t save — ' + error,
  saveFailedLog: (word, error) => `! Autosave (${word}): ${error}`,
  savedAs: (file, at) => `Saved as ${file} at ${clockSeconds(at)}`,
  alongside: (word, want, target) =>
    `There was already a ${word} called “${want}” in the folder, so this one is saved as “${target}”.`,
  leaveShow: (word) => `Leave Show mode to open a different ${word}.`,
  armed: (word) => `Autosave is off, so the ${word} you have now is not in a file. Press Open again to replace it anyway.`,
  openFailed: (file, error) => `Couldn’t open ${file} — ${error}`,
  notJson: 'it is not valid JSON',
  opened: (file) => `Opened ${file}`,
  openedSay: (file) => `Opened ${file}.`,
  opening: 'Opening…',
  noDefaults: 'No default folders:',
  // A bound file that holds what the store never saw (the store lost its last
  // moments in a crash, or the file was written from elsewhere).
  tookFile: (file, word) => `${file} had changes this app had not seen, so the ${word} was opened from it.`,
  keptAside: (aside) => ` What the app had is saved as ${aside}.`,
  tookFileLog: (text) => 'Autosave: ' + text,
  unreadable: (file, word, error) => `${file} is not a ${word} file any more (${error}), so it is left as it is.`,
  // The folder lists.
  listTitle: { rig: 'In your rigs folder', scenes: 'In your scenes folder' },
  emptyFolder: 'Nothing saved in the folder yet.',
  // The host's text names the folder and the reason.
  listFailed: (error) => 'Couldn’t list the files — ' + error,
  noFolderList: 'No folder chosen — see Autosave.',
  current: 'Current',
  replace: 'Replace?',
  replaceTip: (word) => `Autosave is off, so the ${word} you have now is not in a file — press again to replace it`,
  open: 'Open',
});

/**
 * A kind's status line: {text, kind} with kind 'error', 'success' or ''.
 * @param {{on: boolean, status: {text: string, kind: string}|null, kind: string, configured: boolean}} s
 */
export function statusLine({ on, status, kind, configured }) {
  if (!on) return { text: T.off, kind: '' };
  if (status) return status;
  if (kind === 'rig' && !configured) return { text: T.notSetUp, kind: '' };
  return { text: T.waiting, kind: '' };
}

/**
 * What a folder list shows: {title, note, tone} when empty or when the
 * listing failed (`error`, the host's text; a folder that fails is not an
 * empty one), else {title, rows} with one row per entry, newest first as
 * listed.
 * @param {{kind: string, dir: string|null, entries: {name: string, modified: number}[], file: string|null,
 *   armed: {kind: string, file: string}|null, now: number, error?: string|null}} s
 */
export function folderList({ kind, dir, entries, file, armed, now, error = null }) {
  const title = T.listTitle[kind];
  if (dir && error !== null) return { title, note: T.listFailed(error), tone: 'error', rows: [] };
  if (entries.length === 0) return { title, note: dir ? T.emptyFolder : T.noFolderList, tone: '', rows: [] };
  const rows = entries.map((entry) => {
    const row = { file: entry.name, name: baseOf(entry.name), time: listedTime(entry.modified, now) };
    if (file && sameFile(file, entry.name)) return { ...row, button: 'current', text: T.current, title: '' };
    if (armed && armed.kind === kind && armed.file === entry.name) {
      return { ...row, button: 'replace', text: T.replace, title: T.replaceTip(KINDS[kind].word) };
    }
    return { ...row, button: 'open', text: T.open, title: '' };
  });
  return { title, note: '', tone: '', rows };
}
