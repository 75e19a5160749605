// What the cue editor and the Record dialog say: labels, hints, tooltips,
// messages and log lines, and a cue entry's one-line summary. Quote marks
// inside the texts are part of them.

/** "s" unless the count just before it is 1. */
const s = (n) => (n === 1 ? '' : 's');

/** The button looks a scene can have, as the editor offers them. */
export const SED_BUTTONS = Object.freeze([
  Object.freeze({ id: 'card', label: 'Card — name and description' }),
  Object.freeze({ id: 'plain', label: 'Plain — one word' }),
  Object.freeze({ id: 'big', label: 'Big coloured button' }),
  Object.freeze({ id: 'medium', label: 'Medium coloured button' }),
]);
/** The colour picker's colour for a scene that has none. */
export const SED_COLOR_DEFAULT = '#18a0f0';

// ---- the editor ----

export const NEW_TITLE = 'New scene';
export const EDIT_TITLE = 'Edit scene';
export const NEW_NAME = 'New scene';
export const NOT_SAVED_YET = 'Not saved yet.';
export const UNSAVED = 'Unsaved changes — press again to throw them away, or Save.';
export const SECTION_HINT = 'Where on the Scenes tab it sits. Type a new name to start a new section.';
export const DESC_PLACEHOLDER = 'One line under the name on a card button';
export const KEY_NOTE = 'Plays this scene from the keyboard in Show and Program mode. A letter, a number or F1–F12.';
export const LOOP_LABEL = 'Loop — after the last cue, GO goes back to cue 1';
export const CUES_HELP = 'An override cue starts from nothing; an additive cue keeps what the cues before it set and '
  + 'changes only what it says. Fade and delay are seconds. Follow GOes the next cue that many seconds after this '
  + 'one starts — leave it blank to wait for GO.';
export const CUE_FROM_STAGE = '+ Cue from stage';
export const CUE_FROM_STAGE_TIP = 'A new cue holding the whole look on stage — every fixture, selected or not.';
export const EMPTY_CUE = '+ Empty cue';
export const DUPLICATE = 'Duplicate';
export const DELETE_SCENE = 'Delete scene';
export const DELETE_AGAIN = 'Press again to delete';
export const DONE = 'Done';
export const PREVIEW = '▶ Preview';
export const STOP_PREVIEW = '■ Stop preview';
export const SAVE = 'Save';

export const CUE_LABEL_PLACEHOLDER = 'Cue name (optional)';
export const CUE_PREVIEW_TIP = 'Preview from this cue — in the visualiser only';
export const CUE_UP_TIP = 'Move earlier';
export const CUE_DOWN_TIP = 'Move later';
export const CUE_DELETE_TIP = 'Delete this cue';
export const OVERRIDE = 'Override all states';
export const OVERRIDE_HINT = 'Starts from nothing — only what this cue sets is on';
export const ADDITIVE = 'Additive';
export const ADDITIVE_HINT = 'Adds to what earlier cues set';
export const EMPTY_CUE_TEXT = 'Empty — nothing changes.';
export const VALUES = '✎ Values';
export const HIDE_VALUES = 'Hide values';
export const TAKE_STAGE = 'Take stage look';
export const TAKE_STAGE_TIP = 'Replace this cue with everything on stage. An override cue takes the whole rig; an additive '
  + 'one takes the selection, if there is one.';
export const addChanges = (n) => `Add my changes (${n})`;
export const ADD_CHANGES_TIP = 'Add only what you have changed by hand since the last Record.';
export const VALUES_HINT = 'Targets: all heads bars pars lights foggers hazers, left right centre, #3 — values 0–255 or a '
  + 'percentage in quotes ("50%") — colours by name or "#rrggbb". For aim and fx, see the scene file format.';

export const notJsonYet = (message) => `Not valid JSON yet: ${message}`;
export const NOT_A_LIST = 'A cue is a list — it should start with [ and end with ].';
export const cueUnread = (k) => `Cue ${k}'s values don't read yet — fix them first.`;
export const NEEDS_NAME = 'A scene needs a name.';
export const keyNowPlays = (key, name) =>
  `${key.toUpperCase()} now plays "${name}" — pick another key, or clear it there first.`;
export const keyPlays = (key, name) => `${key.toUpperCase()} already plays "${name}" — clear it there first.`;
export const keyIsCueKey = (key, action) =>
  `${key.toUpperCase()} is the ${action === 'go' ? 'GO' : 'BACK'} key — change it in Settings › Scene files first.`;
export const SAVED = 'Saved.';
export const savedLog = (name, n) => `✓ Scene saved: ${name} (${n} cue${s(n)}).`;
export const THE_COPY = 'This is the copy.';
export const COPY_SUFFIX = ' (copy)';
export const deletedLog = (name) => `Scene deleted: ${name}.`;
export const previewing = (k) => `Previewing from cue ${k} — the rig is not following.`;
export const replacedWithStage = (k) => `Cue ${k}: replaced with the stage look.`;
export const changesAdded = (k) => `Cue ${k}: your changes added.`;
export const GONE = 'This scene is no longer in your library — Save puts it back.';
export const SAVE_OR_DISCARD = 'Save or discard the scene you are editing first';

// ---- the Record dialog ----

export const RECORD = '● Record';
export const RECORD_TIP = 'Store the look on stage in a scene';
export const WHAT_TO_RECORD = 'What to record';
export const RECORD_INTO = 'Record into';
export const myChanges = (n, k) => `My changes — ${n} value${s(n)} on ${k} fixture${s(k)}`;
export const NO_CHANGES = 'My changes — nothing has been changed by hand yet';
export const wholeOfSelected = (n) => `The whole look of the ${n} selected fixture${s(n)}`;
export const WHOLE_LOOK = 'The whole look — every fixture';
export const INTO_NEW = 'A new scene';
export const INTO_NEW_CUE = 'A new cue at the end of a scene';
export const INTO_CUE = 'Into an existing cue — adds to it';
export const NOTHING_TO_RECORD = 'There is nothing to record.';
export const cueChoice = (k, label) => `Cue ${k}` + (label ? ` · ${label}` : '');
export const recordedLog = (n, where) => `● Recorded ${n} entr${n === 1 ? 'y' : 'ies'} into ${where}.`;
export const whereNewScene = (name) => `new scene "${name}"`;
export const whereNewCue = (name, k) => `${name}, new cue ${k}`;
export const whereCue = (name, k) => `${name}, cue ${k}`;

// ---- a cue entry in one line ----

const num = (v) => String(Number(v));

function aimText(aim) {
  if (aim === 'home') return 'aim home';
  if (aim && aim.fan) return `aim fan ${num(aim.fan.from.x)},${num(aim.fan.from.z)} → ${num(aim.fan.to.x)},${num(aim.fan.to.z)}`;
  return `aim ${num(aim.x)},${num(aim.z)}`;
}

function fxText(list) {
  if (list.length === 0) return 'stop effects';
  return list.map((fx) => {
    if (fx.type === 'move') return `move ${fx.shape} ${fx.size}°`;
    return fx.attr ? `${fx.type} ${fx.attr}` : fx.type;
  }).join(', ');
}

/**
 * A cue entry as one line: "heads: color Red, dimmer 255, aim 0,3".
 * @param {object} entry an entry as the reader leaves it
 * @returns {string}
 */
export function entryText(entry) {
  const target = Array.isArray(entry.target) ? entry.target.join(' + ') : String(entry.target);
  const parts = [];
  for (const [key, value] of Object.entries(entry)) {
    if (key === 'target') continue;
    if (key === 'aim') parts.push(aimText(value));
    else if (key === 'fx') parts.push(fxText(Array.isArray(value) ? value : []));
    else parts.push(`${key} ${Array.isArray(value) ? value.join('/') : value}`);
  }
  return `${target}: ${parts.length > 0 ? parts.join(', ') : '—'}`;
}
