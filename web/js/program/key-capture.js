// The scene key button: what a key-down means while it waits for the key a
// scene plays from. It behaves as the GO/BACK capture buttons do — Tab and
// Escape stop it, a modifier alone is waited past, a key with Ctrl, Alt or
// Meta held is refused — and a refused key keeps it waiting.

import { CLOSE_KEY, SKIP_KEY } from '../shell/key-map.js';
import { NO_MODIFIERS } from '../show/cue-keys.js';
import { checkSceneKey, sceneWithKey } from '../show/scene-keys.js';
import { keyIsCueKey, keyPlays } from './editor-texts.js';

const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock']);

/**
 * @param {{key: string, ctrlKey?: boolean, altKey?: boolean, metaKey?: boolean}} press
 * @param {{id: string, name: string, key?: string}[]} scenes the library's scenes
 * @param {string|null} ownId the scene being edited (its own key is no clash)
 * @param {{go?: string, back?: string}} cueKeys the GO and BACK keys
 * @returns {{stop: true, clear?: true} | {ignore: true} | {error: string} | {key: string}}
 */
export function capturePress(press, scenes, ownId, cueKeys) {
  const name = press?.key;
  if (name === SKIP_KEY) return { stop: true };
  if (MODIFIER_KEYS.has(name)) return { ignore: true };
  if (name === CLOSE_KEY) return { stop: true, clear: true };
  if (press.ctrlKey || press.altKey || press.metaKey) return { error: NO_MODIFIERS };
  const checked = checkSceneKey(name);
  if (!('key' in checked)) return { error: checked.error };
  const key = checked.key;
  const other = sceneWithKey(scenes, key, ownId);
  if (other) return { error: keyPlays(key, other.name) };
  for (const action of ['go', 'back']) {
    if (cueKeys?.[action] === key) return { error: keyIsCueKey(key, action) };
  }
  return { key };
}
