// Every fixed key the page answers to, in one place: the handlers take their
// keys from these tables, and the operator's guide's key table is checked
// against keyNames(), so a key renamed here and not in the guide is caught.
// Keys the operator chooses (a scene's key, GO and Back) are not here.

/** The rail's hold keys, by the key's character in lower case: the machine each holds. */
export const HOLD_MACHINE_KEYS = Object.freeze({ f: 'fog', j: 'flash' });

/** The visualiser's walking keys by physical key: which way each pushes {forward, right, up}; Home resets. */
export const WALK_KEYS = Object.freeze({
  KeyW: { forward: 1 }, ArrowUp: { forward: 1 },
  KeyS: { forward: -1 }, ArrowDown: { forward: -1 },
  KeyA: { right: -1 }, ArrowLeft: { right: -1 },
  KeyD: { right: 1 }, ArrowRight: { right: 1 },
  Space: { up: 1 }, PageUp: { up: 1 },
  ShiftLeft: { up: -1 }, ShiftRight: { up: -1 }, PageDown: { up: -1 },
  Home: 'home',
});

/** The keys (by character) that press a focused press-and-hold control while held. */
export const PRESS_KEYS = Object.freeze([' ', 'Enter']);

/** The keys that move through the Settings list. */
export const SETTINGS_NAV_KEYS = Object.freeze(['ArrowDown', 'ArrowRight', 'ArrowUp', 'ArrowLeft', 'Home', 'End']);

/** Closes the port chooser (dialogs close on it by themselves) and stops a key capture. */
export const CLOSE_KEY = 'Escape';
/** Stops a key capture and lets the focus move on. */
export const SKIP_KEY = 'Tab';
/** Sends the raw command typed in the Console. */
export const SEND_KEY = 'Enter';
/** Opens the operator's guide. */
export const HELP_KEY = 'F1';

/** Hides or shows the side panel. */
export const FOLD_CHORD = Object.freeze({ key: 'b', shift: false });
/** Shows or hides the Diagnostics panel. */
export const DIAG_CHORD = Object.freeze({ key: 'd', shift: true });

/**
 * Whether a key press is the chord: its letter with Ctrl (or Cmd on a Mac),
 * Shift exactly as the chord has it, and no Alt.
 * @param {{key?: string, ctrlKey?: boolean, metaKey?: boolean, shiftKey?: boolean, altKey?: boolean}} ev
 * @param {{key: string, shift: boolean}} chord
 */
export function isChord(ev, chord) {
  if (!(ev.ctrlKey || ev.metaKey) || ev.altKey || Boolean(ev.shiftKey) !== chord.shift) return false;
  return String(ev.key).toLowerCase() === chord.key;
}

const chordName = (chord) => ['Ctrl', ...(chord.shift ? ['Shift'] : []), chord.key.toUpperCase()].join('+');

/** A key as the operator reads it: a letter key as its capital, the space bar as Space. */
function keyName(key) {
  if (key === ' ') return 'Space';
  const letter = /^Key([A-Z])$/.exec(key) ?? /^([a-z])$/.exec(key);
  return letter ? letter[1].toUpperCase() : key;
}

/** Every fixed key the page binds, named as the operator's guide names them (W, Space, Ctrl+B …). */
export function keyNames() {
  const names = [
    ...Object.keys(HOLD_MACHINE_KEYS), ...Object.keys(WALK_KEYS), ...PRESS_KEYS, ...SETTINGS_NAV_KEYS,
    CLOSE_KEY, SKIP_KEY, SEND_KEY, HELP_KEY,
  ].map(keyName);
  return new Set([...names, chordName(FOLD_CHORD), chordName(DIAG_CHORD)]);
}

/** Whether a key press is the help key, pressed alone. */
export function isHelpKey(ev) {
  return ev.key === HELP_KEY && !ev.ctrlKey && !ev.metaKey && !ev.altKey && !ev.shiftKey;
}
