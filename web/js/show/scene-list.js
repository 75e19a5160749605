// What the Scenes tab shows, as plain data: the scene buttons grouped by
// section, the playbar for the scene that plays, and the blind bar over the
// stage. The view draws these records; nothing here touches the page.

import { cueKeyName } from './cue-keys.js';

export const NO_SCENES = 'No scenes yet. Press ✎ Edit to make one, or restore the built-in scenes from Settings → Scene files.';
export const EDIT_HINT = 'Press a scene to edit it. To make one from what is on stage, set the look with the Programmer and press ● Record.';
export const NEW_SCENE = '+ New scene';
export const STOP_PREVIEW = 'Stop preview';

/** The Edit toggle's label. */
export const editLabel = (on) => (on ? '✓ Done editing' : '✎ Edit');

/** " — key {name}" when a key is given, else nothing. */
const keySuffix = (name) => (name ? ' — key ' + name : '');

/**
 * One scene's button: its look (`card`, `plain`, `big`, `medium`), its
 * colour (big and medium; null means the accent), the cue-count badge, the
 * key hint and the tooltip.
 */
export function sceneButton(scene) {
  const n = scene.cues.length;
  const key = typeof scene.key === 'string' && scene.key !== '' ? scene.key.toUpperCase() : null;
  const match = scene.button === 'big' || scene.button === 'medium';
  return {
    id: scene.id,
    name: scene.name,
    desc: scene.button === 'card' && scene.desc ? scene.desc : '',
    look: scene.button,
    color: match && typeof scene.color === 'string' ? scene.color : null,
    badge: n > 1 ? `${n} cues` : '',
    key,
    tip: (scene.desc || scene.name) + keySuffix(key),
  };
}

/**
 * The list: one group per section in the library's section order (empty
 * ones left out), then a group per section a scene names that is not in the
 * list, titled with its id.
 * @param {{sections: {id: string, name: string}[], scenes: object[]}} library
 * @param {boolean} editing
 */
export function sceneList(library, editing) {
  const bySection = new Map();
  for (const scene of library.scenes) {
    if (!bySection.has(scene.section)) bySection.set(scene.section, []);
    bySection.get(scene.section).push(sceneButton(scene));
  }
  const groups = [];
  for (const section of library.sections) {
    const buttons = bySection.get(section.id);
    if (!buttons) continue;
    groups.push({ id: section.id, title: section.name, buttons });
    bySection.delete(section.id);
  }
  for (const [id, buttons] of bySection) groups.push({ id, title: id, buttons });
  return { editing: Boolean(editing), empty: library.scenes.length === 0, groups };
}

/**
 * The playbar and Stop for a player: hidden unless it plays; the cue line;
 * Back and GO with whether each can be pressed and its tooltip.
 * @param {{active: boolean, scene: object|null, idx: number}} player
 * @param {{go?: string, back?: string}} cueKeys
 */
export function playbar(player, cueKeys) {
  const tip = (text, key) => text + keySuffix(key ? cueKeyName(key) : '');
  const controls = {
    back: { enabled: false, tip: tip('Previous cue', cueKeys.back) },
    go: { enabled: false, tip: tip('Next cue', cueKeys.go) },
  };
  if (!player.active) return { shown: false, playing: null, name: '', cue: '', ...controls };
  const scene = player.scene;
  const n = scene.cues.length;
  const k = player.idx + 1;
  const label = player.cue?.label ? ' · ' + player.cue.label : '';
  controls.back.enabled = player.idx > 0;
  controls.go.enabled = n > 1 && (k < n || scene.loop === true);
  return {
    shown: true,
    playing: scene.id,
    name: scene.name,
    cue: n > 1 ? `Cue ${k} of ${n}${label}` : 'Playing',
    ...controls,
  };
}

/** The blind bar's text, or null when no preview runs. */
export function blindText(scene, idx) {
  if (!scene) return null;
  const n = scene.cues.length;
  const name = scene.name + (n > 1 ? ` — cue ${idx + 1} of ${n}` : '');
  return `BLIND · ${name} — preview only, the rig is not following`;
}
