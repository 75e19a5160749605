// The cue editor's pure rules: a cue's values typed as text and read by the
// scene file's own entry reader (so the editor accepts exactly what an
// import would), the timing fields as typed, and the draft read through the
// file reader the way an import repairs a file.

import { CONFIG_APP } from '../rig/fixture.js';
import { SCENE_FADE_MAX, SCENE_FOLLOW_MAX, readEntry, readSecs, readShow } from '../show/scene-file.js';
import { NOT_A_LIST, notJsonYet } from './editor-texts.js';

const LABEL_MAX = 80;

/** A cue's entries as the values box shows them. */
export const valuesText = (entries) => JSON.stringify(entries, null, 2);

/**
 * A values box's text read as a cue's entries, or the reason it does not read.
 * @param {string} text
 * @returns {{entries: object[], notes: string[]} | {error: string}}
 */
export function readValuesText(text) {
  let data;
  try {
    data = JSON.parse(text);
  } catch (err) {
    return { error: notJsonYet(err instanceof Error ? err.message : String(err)) };
  }
  if (!Array.isArray(data)) return { error: NOT_A_LIST };
  const notes = [];
  const entries = [];
  for (const raw of data) {
    const entry = readEntry(raw, notes);
    if (entry) entries.push(entry);
  }
  return { entries, notes: [...new Set(notes)] };
}

/**
 * A cue with one field changed as typed: the label cut to its length; fade
 * the seconds typed or 0; delay kept only above 0; follow removed when blank
 * (wait for GO), otherwise held to its range; `block` for an override cue.
 * @param {object} cue
 * @param {'label'|'fade'|'delay'|'follow'|'block'} field
 * @param {*} value text as typed (a boolean for block)
 * @returns {object} a new cue
 */
export function editCue(cue, field, value) {
  const next = { ...cue };
  switch (field) {
    case 'label':
      next.label = Array.from(typeof value === 'string' ? value : '').slice(0, LABEL_MAX).join('');
      break;
    case 'fade':
      next.fade = readSecs(value, SCENE_FADE_MAX) ?? 0;
      break;
    case 'delay': {
      const delay = readSecs(value, SCENE_FADE_MAX);
      if (delay > 0) next.delay = delay;
      else delete next.delay;
      break;
    }
    case 'follow': {
      const follow = readSecs(value, SCENE_FOLLOW_MAX);
      if (follow === undefined) delete next.follow;
      else next.follow = follow;
      break;
    }
    case 'block':
      if (value) next.block = true;
      else delete next.block;
      break;
    default:
      break;
  }
  return next;
}

/** A new cue: an override cue with no label, no fade and the given entries. */
export const newCue = (set = []) => ({ label: '', fade: 0, set, block: true });

/**
 * The draft as the file reader leaves it, read as a one-scene file: repaired
 * exactly as an import would repair it.
 * @param {object} draft
 * @returns {object} the scene
 */
export function readDraft(draft) {
  const { show } = readShow({ app: CONFIG_APP, scenes: [draft] });
  return show.scenes[0];
}
