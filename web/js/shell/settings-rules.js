// The Settings dialog's rules as plain data and functions: its sections and
// which of them every page has, moving through the list with the keyboard,
// the name chips, the Reset hold's texts, the Setup actions and the first-run
// welcome. Nothing here touches the page.

/** Every section in list order; Reset stands apart at the foot. `desktop` ones wait for their module. */
export const MENU_SECTIONS = Object.freeze([
  Object.freeze({ name: 'rig', title: 'Rig files' }),
  Object.freeze({ name: 'scenes', title: 'Scene files' }),
  Object.freeze({ name: 'autosave', title: 'Autosave', desktop: true }),
  Object.freeze({ name: 'remote', title: 'Remote control', desktop: true }),
  Object.freeze({ name: 'ftclive', title: 'FTC Live', desktop: true }),
  Object.freeze({ name: 'updates', title: 'Updates', desktop: true }),
  Object.freeze({ name: 'output', title: 'Output', desktop: true }),
  Object.freeze({ name: 'system', title: 'System', desktop: true }),
  Object.freeze({ name: 'reset', title: 'Reset' }),
]);

export const MENU_ORDER = Object.freeze(MENU_SECTIONS.map((s) => s.name));
/** The sections every page shows; the others appear when their desktop module reveals them. */
export const ALWAYS_SHOWN = Object.freeze(MENU_SECTIONS.filter((s) => !s.desktop).map((s) => s.name));
export const DEFAULT_SECTION = 'rig';

export const isMenuSection = (name) => MENU_ORDER.includes(name);

/**
 * The section a key moves to from current, among the shown sections in list
 * order: Down and Right the next, Up and Left the previous (both wrapping),
 * Home the first, End the last. Null for any other key.
 * @param {string[]} shown
 * @param {string} current
 * @param {string} key
 */
export function stepSection(shown, current, key) {
  const list = MENU_ORDER.filter((name) => shown.includes(name));
  if (list.length === 0) return null;
  const at = Math.max(0, list.indexOf(current));
  switch (key) {
    case 'ArrowDown':
    case 'ArrowRight':
      return list[(at + 1) % list.length];
    case 'ArrowUp':
    case 'ArrowLeft':
      return list[(at - 1 + list.length) % list.length];
    case 'Home':
      return list[0];
    case 'End':
      return list[list.length - 1];
    default:
      return null;
  }
}

/** "Version 0.3.6" from the edition record; empty without one. */
export function versionLine(edition) {
  const version = edition && typeof edition.version === 'string' ? edition.version : '';
  return version === '' ? '' : 'Version ' + version;
}

// ---- names ----

const NAME_WORD = Object.freeze({ rig: 'the rig', scenes: 'the scene set' });

/**
 * The chip beside a panel's title: the name, or "Unnamed" drawn as unnamed,
 * with its tooltip.
 * @param {'rig'|'scenes'} kind
 * @param {string} name
 */
export function nameChip(kind, name) {
  const word = NAME_WORD[kind];
  if (name === '') return { text: 'Unnamed', unnamed: true, title: 'Not named yet — click to name ' + word };
  return { text: name, unnamed: false, title: '“' + name + '” — click to rename ' + word };
}

// ---- Reset to defaults ----

export const RESET_HOLD_MS = 1200;
export const resetHolding = (count) =>
  'Keep holding to discard ' + count + ' head' + (count === 1 ? '' : 's') + ' and the stage order…';
export const RESET_CANCELLED = 'Reset cancelled — hold the button to confirm.';

// ---- Show mode ----

/**
 * What each Settings action that would change the rig's setup or the scenes
 * says when pressed in Show mode, where none of them runs.
 */
export const LEAVE_SHOW = Object.freeze({
  importConfig: 'Leave Show mode to import a configuration.',
  resetConfig: 'Leave Show mode to reset the rig.',
  importScenes: 'Leave Show mode to import scenes.',
  restoreScenes: 'Leave Show mode to restore the built-in scenes.',
  undoScenes: 'Leave Show mode to put the scenes back.',
});

// ---- the Setup actions at the top of the Rig tab ----

/**
 * The buttons (each with the wizard mode it opens) and the note, for a rig
 * that has or has not been set up here.
 */
export function setupActions(configured) {
  if (configured) {
    return {
      buttons: [
        { text: '✎ Edit my rig setup', wizard: 'edit' },
        { text: '✦ Start a fresh configuration', wizard: 'fresh' },
      ],
      note: 'Edit picks up the rig you already have — change the room, add fixtures, re-address them — and prints '
        + 'a fresh patch list at the end. Starting fresh throws that away and begins from an empty rig.',
    };
  }
  return {
    buttons: [{ text: '⚙︎ Set up my rig — step by step', wizard: 'edit' }],
    note: 'Walks you through the room, what fixtures you have and how they are laid out, then works out every DMX '
      + 'address and prints the list to set on the fixtures themselves.',
  };
}
