// Scene keys: the one keyboard key a scene may answer to. Stored lower-case
// and bare — a letter, a digit or f1 to f12 — and never one of the keys the
// rail's hold buttons and the visualiser's walk already use.

import { PICK_ANOTHER, USE_ANOTHER_KIND, notAKey, sharedKey } from './scene-texts.js';

/** Reserved key → why a scene cannot have it. */
export const SCENE_KEYS_RESERVED = Object.freeze({
  f: 'is the fog hold key',
  j: 'is the flash hold key',
  w: 'walks the visualiser view',
  a: 'walks the visualiser view',
  s: 'walks the visualiser view',
  d: 'walks the visualiser view',
});

const USABLE = /^(?:[a-z0-9]|f[1-9]|f1[0-2])$/;
const SHOWN_MAX = 20;

/** A pressed or typed key as a message names it: trimmed and cut to 20 characters, or "That key". */
export function shownKey(value) {
  const text = typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
  const cut = Array.from(text.trim()).slice(0, SHOWN_MAX).join('');
  return cut === '' ? 'That key' : cut;
}

/**
 * The key a value names when it is one a scene could have (a letter, a
 * digit, f1 to f12; reserved keys included), lower-case and bare; else null.
 * A number is read as its digits.
 */
export function readSceneKey(value) {
  const text = typeof value === 'string' ? value : typeof value === 'number' ? String(value) : null;
  const key = text === null ? '' : text.trim().toLowerCase();
  return USABLE.test(key) ? key : null;
}

/**
 * A key from a file or a key press, read as a scene key: a number is read as
 * its digits, text is trimmed and lower-cased.
 * @param {*} value
 * @returns {{key: string} | {reason: string, error: string}}
 */
export function checkSceneKey(value) {
  const key = readSceneKey(value);
  if (key === null) {
    const reason = notAKey(value === ' ' ? 'Space' : shownKey(value));
    return { reason, error: reason + USE_ANOTHER_KIND };
  }
  if (Object.hasOwn(SCENE_KEYS_RESERVED, key)) {
    const reason = key.toUpperCase() + ' ' + SCENE_KEYS_RESERVED[key];
    return { reason, error: reason + PICK_ANOTHER };
  }
  return { key };
}

/**
 * Two scenes never share a key: in list order the first keeps it and each
 * later one loses it, with a note. Returns a new list; the scenes that lost
 * their key are copies.
 * @param {object[]} scenes
 * @param {string[]} notes
 * @returns {object[]}
 */
export function dedupeSceneKeys(scenes, notes) {
  const owners = new Map();
  return scenes.map((scene) => {
    if (typeof scene.key !== 'string') return scene;
    const first = owners.get(scene.key);
    if (!first) {
      owners.set(scene.key, scene);
      return scene;
    }
    notes.push(sharedKey(first.name, scene.name, scene.key));
    const { key, ...rest } = scene;
    return rest;
  });
}

/** The scene already using key, leaving out the scene with id exceptId; null when none. */
export function sceneWithKey(scenes, key, exceptId = null) {
  if (typeof key !== 'string' || key === '') return null;
  return scenes.find((scene) => scene.key === key && scene.id !== exceptId) ?? null;
}

/**
 * The scene key a key press means, or null: never with Ctrl, Meta or Alt
 * held, and only a usable key that is not reserved.
 * @param {{key: string, ctrlKey?: boolean, metaKey?: boolean, altKey?: boolean}} press
 * @returns {string|null}
 */
export function sceneKeyOf(press) {
  if (!press || press.ctrlKey || press.metaKey || press.altKey) return null;
  const result = checkSceneKey(press.key);
  return 'key' in result ? result.key : null;
}
