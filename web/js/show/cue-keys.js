// The GO and BACK keys: one keyboard key each, bound by whoever is at the
// desk and kept in this browser only. Besides the keys a scene may have,
// they take the keys a presentation clicker sends — Space, the arrows, Page
// Up and Page Down — which keep their ordinary jobs while nothing plays.

import { CLOSE_KEY, SKIP_KEY } from '../shell/key-map.js';
import { SCENE_KEYS_RESERVED, readSceneKey, sceneWithKey, shownKey } from './scene-keys.js';

/** Where the bindings are kept: JSON {go, back}. */
export const CUE_KEYS_KEY = 'dmxCueKeys';
export const CUE_ACTIONS = Object.freeze(['go', 'back']);
/** How messages name each action. */
export const CUE_ACTION_WORDS = Object.freeze({ go: 'GO', back: 'BACK' });

/** The clicker's keys, with the names they are shown by. */
const EXTRA_KEY_NAMES = Object.freeze({
  space: 'Space',
  arrowleft: '←',
  arrowright: '→',
  arrowup: '↑',
  arrowdown: '↓',
  pageup: 'Page Up',
  pagedown: 'Page Down',
});

/** Keys that only modify another: pressed alone while capturing, they are waited past. */
const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock']);

export const NO_MODIFIERS = 'Press the key on its own — no Ctrl, Alt or ⌘.';
export const CUE_KEYS_TITLE = 'GO and Back keys';
export const CUE_KEYS_NOTE = "Step through a playing scene's cues from the keyboard — or a presentation clicker, which "
  + 'sends Page Down / Page Up or the arrows. The keys only take over while a scene is playing.';
/** The settings rows, one per action. */
export const CUE_KEY_ROWS = Object.freeze({ go: 'GO ▶ (next cue)', back: '◀ Back (previous cue)' });
export const CAPTURE_IDLE = 'Click, then press a key';
export const CAPTURE_WAITING = 'Press a key…';

const isAction = (action) => action === 'go' || action === 'back';
const held = (press) => Boolean(press && (press.ctrlKey || press.metaKey || press.altKey));

/**
 * A key as a GO/BACK key, or null: Space (or any white space), the arrows,
 * Page Up and Page Down by their names, else a key a scene could have
 * (reserved ones included).
 * @param {*} value a key press's `key`, or a stored key
 * @returns {string|null}
 */
export function readCueKey(value) {
  if (typeof value === 'string') {
    if (value !== '' && value.trim() === '') return 'space';
    const word = value.trim().toLowerCase();
    if (word === 'space' || word === 'spacebar') return 'space';
    if (Object.hasOwn(EXTRA_KEY_NAMES, word)) return word;
  }
  return readSceneKey(value);
}

/** A stored key as people know it: Space, ←, Page Down …; any other key upper-cased. */
export function cueKeyName(key) {
  const text = String(key ?? '');
  return Object.hasOwn(EXTRA_KEY_NAMES, text) ? EXTRA_KEY_NAMES[text] : text.toUpperCase();
}

/**
 * Whether pressed can be bound to action: the key as stored, or the first
 * error that stands in the way.
 * @param {string} pressed the pressed key
 * @param {'go'|'back'} action
 * @param {{go?: string, back?: string}} bindings the keys bound now
 * @param {{name: string, key?: string}[]} scenes
 * @returns {{key: string} | {error: string}}
 */
export function checkCueKey(pressed, action, bindings, scenes) {
  const key = readCueKey(pressed);
  if (key === null) {
    return { error: `${shownKey(pressed)} can't be used — use a letter, a number, F1–F12, Space, an arrow or Page Up/Down.` };
  }
  if (Object.hasOwn(SCENE_KEYS_RESERVED, key)) {
    return { error: `${key.toUpperCase()} ${SCENE_KEYS_RESERVED[key]} — pick another key.` };
  }
  const other = action === 'go' ? 'back' : 'go';
  if (bindings?.[other] === key) {
    return { error: `${cueKeyName(key)} is already the ${CUE_ACTION_WORDS[other]} key — clear it there first.` };
  }
  const scene = sceneWithKey(scenes ?? [], key);
  if (scene) return { error: `${cueKeyName(key)} already plays "${scene.name}" — clear it there first.` };
  return { key };
}

/**
 * The bindings as stored, made safe: only `go` and `back`, each only when it
 * reads as a key and is not reserved; when both have one key, GO keeps it.
 * @param {*} raw the parsed stored value
 * @returns {{go?: string, back?: string}}
 */
export function readCueKeys(raw) {
  const out = {};
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return out;
  for (const action of CUE_ACTIONS) {
    const key = readCueKey(raw[action]);
    if (key === null || Object.hasOwn(SCENE_KEYS_RESERVED, key)) continue;
    if (action === 'back' && out.go === key) continue;
    out[action] = key;
  }
  return out;
}

/**
 * The action a key press is bound to, or null: never with Ctrl, Meta or Alt
 * held, and null when nothing is bound.
 * @param {{key: string, ctrlKey?: boolean, metaKey?: boolean, altKey?: boolean}} press
 * @param {{go?: string, back?: string}} bindings
 * @returns {'go'|'back'|null}
 */
export function cueActionOf(press, bindings) {
  if (!press || held(press) || !bindings || (!bindings.go && !bindings.back)) return null;
  const key = readCueKey(press.key);
  if (key === null) return null;
  return CUE_ACTIONS.find((action) => bindings[action] === key) ?? null;
}

/** The capture button's text: the bound key's name, or what to do. */
export function captureLabel(key, capturing) {
  if (capturing) return CAPTURE_WAITING;
  return key ? cueKeyName(key) : CAPTURE_IDLE;
}

/** The message once a key is bound: "Space is now GO." */
export const boundMessage = (key, action) => `${cueKeyName(key)} is now ${CUE_ACTION_WORDS[action]}.`;

/**
 * What a key-down means while a capture button waits for a key:
 * - `stop`: capturing ends (Tab, which keeps its default and moves focus on;
 *   Escape, which also clears the message: `clear`);
 * - `ignore`: a modifier pressed alone, waited past;
 * - `error`: shown in red, and capturing goes on;
 * - `key`: the key to bind.
 * @returns {{stop: true, clear?: true} | {ignore: true} | {error: string} | {key: string}}
 */
export function capturePress(press, action, bindings, scenes) {
  const name = press?.key;
  if (name === SKIP_KEY) return { stop: true };
  if (MODIFIER_KEYS.has(name)) return { ignore: true };
  if (name === CLOSE_KEY) return { stop: true, clear: true };
  if (held(press)) return { error: NO_MODIFIERS };
  if (!isAction(action)) return { stop: true };
  return checkCueKey(name, action, bindings, scenes);
}
