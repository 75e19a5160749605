// The match triggers as plain data: every moment a match yields, in the
// order a match runs, the actions a trigger can be bound to, how an action
// text reads, the action list a trigger row offers, and the texts a trigger
// logs. Nothing here touches the page or the controller.

/** A flash a trigger starts ends this long after (a second flash within it extends it). */
export const FTC_FLASH_MS = 1000;
/** A fog burst a trigger starts ends this long after. */
export const FTC_FOG_MS = 5000;

/** @typedef {Readonly<{id: string, label: string, note: string}>} TriggerRow */

/** @type {(id: string, label: string, note: string) => TriggerRow} */
const row = (id, label, note) => Object.freeze({ id, label, note });

/** The triggers under their two headings, in the order a match runs. */
export const FTC_TRIGGER_GROUPS = Object.freeze([
  Object.freeze({
    heading: 'During the match',
    rows: Object.freeze([
      row('preview', 'Match preview', 'The next match is put up on the audience display'),
      row('show', 'Match on screen', 'The match screen comes up, before it starts'),
      row('countdown', 'Countdown', 'START pressed — the countdown before the match'),
      row('start', 'Match start (auto)', 'Autonomous begins'),
      row('autoEnd', 'Auto ends', 'End of autonomous'),
      row('controllers', 'Pick up controllers', 'Two seconds after auto ends'),
      row('teleop321', '3-2-1', 'Three seconds before driver-controlled'),
      row('teleop', 'Driver-controlled', 'Driver-controlled begins'),
      row('midmatch', 'Mid-match warning', 'Halfway through driver-controlled'),
      row('endgame', 'Endgame', 'Endgame begins'),
      row('end', 'Match end', 'The buzzer'),
      row('abort', 'Match aborted', 'The match is stopped early'),
    ]),
  }),
  Object.freeze({
    heading: 'After the match',
    rows: Object.freeze([
      row('posted', 'Results posted (instant)', 'The moment the scorekeeper posts — the alliance animation starts'),
      row('results', 'Results — any', 'The scores appear, after the animation, whoever won'),
      row('redWins', 'Results — red wins', 'The scores appear and red won'),
      row('blueWins', 'Results — blue wins', 'The scores appear and blue won'),
      row('tie', 'Results — tie', 'The scores appear and it is a tie'),
      row('award', 'Award presented', 'An award is put up on the display'),
      row('selection', 'Alliance selection', 'Alliance selection comes up on the display'),
    ]),
  }),
]);

/** Every trigger, in order: {id, label, note}. */
export const FTC_TRIGGER_ROWS = Object.freeze(FTC_TRIGGER_GROUPS.flatMap((g) => g.rows));
export const FTC_TRIGGER_IDS = Object.freeze(FTC_TRIGGER_ROWS.map((r) => r.id));

const ROW_BY_ID = new Map(FTC_TRIGGER_ROWS.map((r) => [r.id, r]));

/**
 * The trigger's row, or null for an id that is not one.
 * @param {string} id
 */
export const triggerRow = (id) => ROW_BY_ID.get(id) ?? null;

/**
 * The fixed actions, in list order.
 * @type {ReadonlyArray<Readonly<{value: string, text: string}>>}
 */
export const FTC_FIXED_ACTIONS = Object.freeze([
  Object.freeze({ value: '', text: 'Nothing' }),
  Object.freeze({ value: 'stop', text: 'Stop scene' }),
  Object.freeze({ value: 'go', text: 'GO (next cue)' }),
  Object.freeze({ value: 'blackout', text: 'Release all (blackout)' }),
  Object.freeze({ value: 'flash', text: 'Flash (1 s)' }),
  Object.freeze({ value: 'fog', text: 'Fog (5 s)' }),
  Object.freeze({ value: 'haze:on', text: 'Haze on' }),
  Object.freeze({ value: 'haze:off', text: 'Haze off' }),
]);

/**
 * An action text split at its first colon: {kind, arg} (the argument may hold colons).
 * @param {string} action
 */
export function parseAction(action) {
  const at = action.indexOf(':');
  return at < 0 ? { kind: action, arg: '' } : { kind: action.slice(0, at), arg: action.slice(at + 1) };
}

export const sceneAction = (/** @type {string} */ id) => 'scene:' + id;

export const GONE_SCENE = '(scene no longer exists)';

/**
 * The action list of a trigger row: the fixed actions, then one group per
 * section of the library in its order ("Play scene — {section}"; a section
 * with no scenes left out), then the scenes of no known section under
 * "Play scene — Scenes"; and, when the row's binding is none of these, an
 * entry that says its scene is gone.
 * @param {{sections: {id: string, name: string}[], scenes: {id: string, name: string, section: string}[]}} library
 * @param {string} binding the row's action text ('' for none)
 * @returns {{options: {value: string, text: string}[], groups: {label: string, options: {value: string, text: string}[]}[], gone: boolean}}
 */
export function actionChoices(library, binding) {
  const options = FTC_FIXED_ACTIONS.map((o) => ({ ...o }));
  const known = new Set(library.sections.map((s) => s.id));
  const groups = [];
  for (const section of library.sections) {
    const scenes = library.scenes.filter((s) => s.section === section.id);
    if (scenes.length === 0) continue;
    groups.push({ label: `Play scene — ${section.name}`, options: scenes.map(sceneOption) });
  }
  const loose = library.scenes.filter((s) => !known.has(s.section));
  if (loose.length > 0) groups.push({ label: 'Play scene — Scenes', options: loose.map(sceneOption) });
  const offered = new Set([...options, ...groups.flatMap((g) => g.options)].map((o) => o.value));
  const gone = binding !== '' && !offered.has(binding);
  if (gone) options.push({ value: binding, text: GONE_SCENE });
  return { options, groups, gone };
}

/** @param {{id: string, name: string}} scene */
function sceneOption(scene) {
  return { value: sceneAction(scene.id), text: scene.name };
}

// ---- texts ----

/** @typedef {(label: string) => string} LabelText */

/** @type {LabelText} */
export const nothingSet = (label) => `“${label}” is set to do nothing.`;
/** @type {(label: string, test?: boolean) => string} */
export const firedLog = (label, test) => (test ? `${label} (test).` : `${label}.`);
/** @type {LabelText} */
export const goneSceneLog = (label) => `“${label}” plays a scene that no longer exists.`;
/** @type {(label: string, reason: string) => string} */
export const failedLog = (label, reason) => `“${label}” failed: ${reason}`;
/** @type {LabelText} */
export const testTip = (label) => `Do what “${label}” does, now`;
/** @type {LabelText} */
export const whenName = (label) => `When: ${label}`;
