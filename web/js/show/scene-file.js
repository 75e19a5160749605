// The scene file: sections and scenes, each scene a cue list of entries that
// name groups of fixtures. The reader trusts nothing: whatever can be
// salvaged is repaired and reported as a note, and only a file that is not a
// scene file at all is refused. The writer gives the file shape back.

import { CONFIG_APP, HAZE_MAX } from '../rig/fixture.js';
import { readEffect } from './effect-read.js';
import { checkSceneKey, dedupeSceneKeys } from './scene-keys.js';
import {
  AIM_FAN_BAD, AIM_POINT_BAD, NOT_A_SCENE_FILE, NOT_RAVELLE, NO_SCENES, NO_TARGET, RIG_NOT_SCENES, duplicateId,
  keyDropped, newerVersion, unknownAttrs, unknownWords,
} from './scene-texts.js';
import {
  cut, freeId, isHex, isRecord, readLevel, readPoint, readSecs, slugify, textOf, trimCut,
} from './scene-values.js';
import { parseTarget } from './targets.js';

export { cloneJson, isHex, readLevel, readPoint, readSecs, slugify } from './scene-values.js';
export { readEffect } from './effect-read.js';

export const SHOW_KIND = 'scenes';
export const SHOW_VERSION = 1;
/** Where the working library lives in the local store. */
export const SCENES_KEY = 'dmxScenes';
/** Longest fade or delay, in seconds. */
export const SCENE_FADE_MAX = 600;
/** Longest follow, in seconds. */
export const SCENE_FOLLOW_MAX = 3600;
/** Longest section name, in characters. */
export const SECTION_NAME_MAX = 40;
export const SCENE_BUTTONS = Object.freeze(['card', 'plain', 'big', 'medium']);
/** The sections every library keeps, even when empty. */
export const SCENE_SECTIONS = Object.freeze([
  Object.freeze({ id: 'general', name: 'General' }),
  Object.freeze({ id: 'competition', name: 'Competition' }),
  Object.freeze({ id: 'fillers', name: 'Fillers' }),
]);

/** Every attribute a cue may set, and how a fade takes it there. */
export const SCENE_ATTRS = Object.freeze({
  dimmer: 'linear',
  beam: 'linear',
  beam2: 'linear',
  haze: 'linear',
  pan: 'move',
  tilt: 'move',
  strobe: 'snap',
  speed: 'snap',
  blower: 'snap',
  fog: 'snap',
  bubble: 'snap',
  color: 'color',
  gobo: 'snap',
  dots: 'snap',
});

const ATTR_NAMES = new Set(Object.keys(SCENE_ATTRS));
const NAME_MAX = 80;
const DESC_MAX = 200;
const LABEL_MAX = 80;
const UNTITLED = 'Untitled scene';

const unique = (list) => [...new Set(list)];

function readColour(v) {
  if (typeof v === 'string') {
    const text = v.trim();
    if (text === '') return undefined;
    return isHex(text) ? text.toLowerCase() : text;
  }
  if (Array.isArray(v)) {
    const names = [];
    for (const name of v) if (typeof name === 'string' && name.trim() !== '') names.push(name.trim());
    return names.length > 0 ? names : undefined;
  }
  return undefined;
}

function readName(v) {
  if (typeof v !== 'string') return undefined;
  const text = v.trim();
  return text === '' ? undefined : text;
}

/** One attribute's value as read; undefined leaves the attribute out. */
function readAttr(key, v) {
  switch (key) {
    case 'bubble':
      return v === true || v === 1 || v === '1' || v === 'on' ? 1 : 0;
    case 'haze':
      return readLevel(v, HAZE_MAX);
    case 'color':
      return readColour(v);
    case 'gobo':
    case 'dots':
      return readName(v);
    default:
      return readLevel(v, 255);
  }
}

function readAim(v, notes) {
  if (typeof v === 'string' && v.trim().toLowerCase() === 'home') return 'home';
  if (isRecord(v) && Object.hasOwn(v, 'fan')) {
    const fan = isRecord(v.fan) ? v.fan : {};
    const from = readPoint(fan.from);
    const to = readPoint(fan.to);
    if (from && to) return { fan: { from, to } };
    notes.push(AIM_FAN_BAD);
    return undefined;
  }
  const point = readPoint(v);
  if (!point) notes.push(AIM_POINT_BAD);
  return point;
}

/**
 * One cue entry: its target (all when it has none), its attributes in the
 * record's order, its aim and its effects. Undefined for a record that is
 * not an object or has no usable target.
 * @param {*} e
 * @param {string[]} notes repair messages are appended here
 * @returns {object|undefined}
 */
export function readEntry(e, notes) {
  if (!isRecord(e)) return undefined;
  const bad = [];
  const target = parseTarget(e.target === undefined ? 'all' : e.target, bad);
  if (bad.length > 0) notes.push(unknownWords(unique(bad)));
  // An entry that cannot say which fixtures it means is never widened to all.
  if (target === null) {
    notes.push(NO_TARGET);
    return undefined;
  }
  const entry = { target };
  let unknown = null;
  for (const key of Object.keys(e)) {
    if (key === 'target' || key === 'fx' || key === 'aim') continue;
    if (!ATTR_NAMES.has(key)) {
      (unknown ??= []).push(key);
      continue;
    }
    const value = readAttr(key, e[key]);
    if (value !== undefined) entry[key] = value;
  }
  if (unknown) notes.push(unknownAttrs(unknown));
  if (e.aim !== undefined) {
    const aim = readAim(e.aim, notes);
    if (aim !== undefined) entry.aim = aim;
  }
  // An empty list stays: played, it stops every effect on the entry's fixtures.
  if (Array.isArray(e.fx)) {
    entry.fx = [];
    for (const x of e.fx) {
      const fx = readEffect(x, notes);
      if (fx) entry.fx.push(fx);
    }
  }
  return entry;
}

/** The cue a scene with no cues is given. */
export function emptyCue() {
  return { label: '', fade: 0, set: [] };
}

/**
 * One cue; a record that is not an object reads as an empty cue.
 * @param {*} c
 * @param {string[]} notes
 * @returns {object}
 */
export function readCue(c, notes) {
  if (!isRecord(c)) return emptyCue();
  const cue = { label: cut(textOf(c.label), LABEL_MAX), fade: readSecs(c.fade, SCENE_FADE_MAX) ?? 0, set: [] };
  if (Array.isArray(c.set)) {
    for (const e of c.set) {
      const entry = readEntry(e, notes);
      if (entry) cue.set.push(entry);
    }
  }
  const delay = readSecs(c.delay, SCENE_FADE_MAX);
  if (delay > 0) cue.delay = delay;
  const follow = readSecs(c.follow, SCENE_FOLLOW_MAX);
  if (follow !== undefined) cue.follow = follow;
  if (c.block === true) cue.block = true;
  return cue;
}

/**
 * One scene; undefined for a record that is not an object. A scene always
 * leaves with at least one cue.
 * @param {*} s
 * @param {string[]} notes
 * @returns {object|undefined}
 */
export function readScene(s, notes) {
  if (!isRecord(s)) return undefined;
  const name = trimCut(textOf(s.name), NAME_MAX) || UNTITLED;
  const scene = {
    id: slugify(s.id) || slugify(name) || 'scene',
    name,
    desc: cut(textOf(s.desc), DESC_MAX),
    section: slugify(s.section) || 'general',
    button: SCENE_BUTTONS.includes(s.button) ? s.button : 'card',
    cues: Array.isArray(s.cues) ? s.cues.map((c) => readCue(c, notes)) : [],
  };
  if (typeof s.color === 'string') {
    const color = s.color.trim().toLowerCase();
    if (isHex(color)) scene.color = color;
  }
  if (s.loop === true) scene.loop = true;
  if (s.key !== undefined && s.key !== null && s.key !== '') {
    const result = checkSceneKey(s.key);
    if ('key' in result) scene.key = result.key;
    else notes.push(keyDropped(name, result.reason));
  }
  if (scene.cues.length === 0) scene.cues.push(emptyCue());
  return scene;
}

function readSections(list) {
  const sections = [];
  const ids = new Set();
  for (const sec of Array.isArray(list) ? list : SCENE_SECTIONS) {
    const id = isRecord(sec) ? slugify(sec.id) : '';
    if (id === '' || ids.has(id)) continue;
    ids.add(id);
    sections.push({ id, name: trimCut(textOf(sec.name), SECTION_NAME_MAX) || cut(id, SECTION_NAME_MAX) });
  }
  if (sections.length > 0) return sections;
  return SCENE_SECTIONS.map((sec) => ({ ...sec }));
}

/**
 * The name of a section a scene asked for that the file does not list: as
 * the scene wrote it, unless that is the id itself (or the scene named no
 * usable section and went to the default).
 */
function sectionNameFor(written, id) {
  const text = slugify(written) === '' ? '' : trimCut(textOf(written), SECTION_NAME_MAX);
  if (text !== '' && text !== id) return text;
  const spaced = trimCut(id.replace(/-/g, ' '), SECTION_NAME_MAX);
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

/**
 * Reads a parsed scene file.
 * @param {*} file
 * @returns {{error: string} | {show: {sections: object[], scenes: object[]}, notes: string[]}}
 */
export function readShow(file) {
  if (!isRecord(file)) return { error: NOT_A_SCENE_FILE };
  if (file.app !== CONFIG_APP) return { error: NOT_RAVELLE };
  if (file.rig !== undefined && file.scenes === undefined) return { error: RIG_NOT_SCENES };
  if (!Array.isArray(file.scenes)) return { error: NO_SCENES };

  const notes = [];
  if (typeof file.version === 'number' && file.version > SHOW_VERSION) notes.push(newerVersion(file.version));

  const sections = readSections(file.sections);
  const sectionIds = new Set(sections.map((sec) => sec.id));
  const scenes = [];
  const ids = new Set();
  for (const raw of file.scenes) {
    const scene = readScene(raw, notes);
    if (!scene) continue;
    if (ids.has(scene.id)) {
      const id = freeId(scene.id, (candidate) => ids.has(candidate));
      notes.push(duplicateId(scene.id, id));
      scene.id = id;
    }
    ids.add(scene.id);
    if (!sectionIds.has(scene.section)) {
      sectionIds.add(scene.section);
      sections.push({ id: scene.section, name: sectionNameFor(raw.section, scene.section) });
    }
    scenes.push(scene);
  }
  const keyed = dedupeSceneKeys(scenes, notes);
  return { show: { sections, scenes: keyed }, notes: unique(notes) };
}

/**
 * The file object for a show: app, kind, version, the time of writing,
 * sections and scenes (the show's own lists, not copies).
 * @param {{sections: object[], scenes: object[]}} show
 * @param {number} [now] wall-clock ms
 */
export function showFile(show, now = Date.now()) {
  return {
    app: CONFIG_APP,
    kind: SHOW_KIND,
    version: SHOW_VERSION,
    exported: new Date(now).toISOString(),
    sections: show.sections,
    scenes: show.scenes,
  };
}
