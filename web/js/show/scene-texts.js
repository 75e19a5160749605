// Every sentence the scene-file reader, the scene library and playback write:
// the notes a read leaves, the errors that refuse a file, the Scene files
// message line and the command log's lines. Quote marks inside them are part
// of the text.

/** "s" unless the count just before it is 1. */
const s = (n) => (n === 1 ? '' : 's');

const quoted = (words) => words.map((w) => '"' + w + '"').join(', ');

// ---- errors: the file is refused ----

export const NOT_A_SCENE_FILE = "That file isn't a scene file.";
export const NOT_RAVELLE = 'That is not a Ravelle scene file.';
export const RIG_NOT_SCENES = "That's a rig configuration — import it with Import configuration.";
export const NO_SCENES = 'The file has no scenes in it.';

// ---- notes: something was repaired ----

export const newerVersion = (version) =>
  `Written by a newer version (v${version}) — anything this one does not understand was left out.`;
export const duplicateId = (id, newId) => `Two scenes were both "${id}" — the second is now "${newId}".`;
export const keyDropped = (name, reason) => `Scene "${name}": ${reason} — key dropped.`;
export const unknownWords = (words) =>
  words.length === 1 ? `Unknown target word ${quoted(words)} ignored.` : `Unknown target words ${quoted(words)} ignored.`;
export const NO_TARGET = 'An entry with no usable target was dropped.';
export const unknownAttrs = (keys) =>
  keys.length === 1 ? `Unknown attribute ${quoted(keys)} ignored.` : `Unknown attributes ${quoted(keys)} ignored.`;
export const AIM_FAN_BAD = 'An aim fan needs a from and a to point — ignored.';
export const AIM_POINT_BAD = 'An aim point needs x and z in metres — ignored.';
export const effectType = (type) => `Effect type "${type}" is not one this app runs — dropped.`;
export const effectAttr = (type, attr) => `A ${type} effect cannot drive "${attr}" — dropped.`;
export const stepNoValues = (attr) => `A step effect on ${attr} has no values — dropped.`;
export const pulseShape = (shape) => `Pulse shape "${shape}" is not one this app runs — using blink.`;
export const bulbPattern = (pattern) => `Bulb pattern "${pattern}" is not one this app runs — using chase.`;
export const moveShape = (shape) => `Movement shape "${shape}" is not one this app draws — using a circle.`;
export const sharedKey = (first, later, key) =>
  `"${first}" and "${later}" both use the key ${key.toUpperCase()} — only "${first}" keeps it.`;

// ---- scene keys ----

export const notAKey = (shown) => `${shown} can't be a scene key`;
export const USE_ANOTHER_KIND = ' — use a letter, a number or F1–F12.';
export const PICK_ANOTHER = ' — pick another key.';

// ---- the Scene files message line ----

export const NOT_JSON = "That file isn't valid JSON.";
export const replaced = (n) => `Replaced your scenes with ${n} from the file.`;
export const addedUpdated = (added, updated) => `${added} added, ${updated} updated.`;
export const restored = (added, updated) =>
  `Built-in scenes restored — ${added} added, ${updated} put back as shipped.`;
export const savedTo = (n, path) => `${n} scene${s(n)} saved` + (path ? ` to ${path}.` : '.');
export const saveFailed = (reason) => `Couldn’t save the file — ${reason}`;
export const readFailed = (reason) => `Couldn’t read the file — ${reason}`;
export const SAVE_CANCELLED = 'Save cancelled.';
export const exportedTo = (n, fileName) => `Exported ${n} scene${s(n)} to ${fileName}.`;
export const exported = (n) => `Exported ${n} scene${s(n)}.`;
export const UNDONE = 'Scenes put back as they were.';

// ---- the command log ----

export const storeRefused = (reason) =>
  `! Scenes could not be saved in this browser (${reason}) — export them to keep them.`;
export const importFailed = (error) => `! Scene import failed: ${error}`;
export const importedLog = (how, summary) => `Scenes imported (${how === 'replace' ? 'replaced' : 'added'}): ${summary}`;
export const exportFailedLog = (n, reason) => `! ${n} scene${s(n)} could not be saved: ${reason}`;
export const exportedLog = (n) => `Scenes exported (${n}).`;
export const RESTORED_LOG = 'Built-in scenes restored.';
export const UNDONE_LOG = 'Scene import undone.';

// ---- playback (the command log) ----

/** " · " and the cue's label when it has one, else nothing. */
export const cueLabel = (cue) => (cue && typeof cue.label === 'string' && cue.label !== '' ? ' · ' + cue.label : '');
/** "▶ Opening", with " — cue 1 of 2 · Dark" for a scene of several cues. */
export const playingLog = (name, count, label) => '▶ ' + name + (count > 1 ? ` — cue 1 of ${count}${label}` : '');
export const goLog = (name, k, count, label) => `▶ ${name} — cue ${k} of ${count}${label}`;
export const lastCueLog = (name) => `${name}: that was the last cue.`;
export const backLog = (name, k, label) => `◀ ${name} — back to cue ${k}${label}`;
export const STOPPED_LOG = '■ Stopped';
export const RELEASE_ALL_LOG = '■■ RELEASE ALL — every fixture released, intensity 0, fog, haze and bubbles off.';
export const SCENE_FOG_CUT_LOG = '! Scene fog cut after 30s — end it with a later cue.';
