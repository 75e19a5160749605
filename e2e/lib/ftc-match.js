// A short match for the FTC Live end-to-end test and benchmark: its timing,
// each moment with its time after START_MATCH and the head dimmer the scene
// bound to it sets, and reading those levels back off the virtual bridge.

/** Countdown 1 s, auto 3 s, transition 4 s, driver-controlled 6 s. */
export const SHORT_TIMING = Object.freeze({
  countdown: 'PT1S', auto: 'PT3S', transition: 'PT4S', teleop: 'PT6S', midmatchWarning: 'PT4S', endgameWarning: 'PT2S',
});

/** Each moment of a SHORT_TIMING match: {id, at (ms after the start), dimmer (its scene's level)}. */
export const SHORT_MOMENTS = Object.freeze([
  ['countdown', 0], ['start', 1000], ['autoEnd', 4000], ['teleop321', 5000], ['controllers', 6000], ['teleop', 8000],
  ['midmatch', 10000], ['endgame', 12000], ['end', 14000],
].map(([id, at], k) => Object.freeze({ id, at, dimmer: 20 + 25 * k })));

/** The first head's dimmer channel. */
const DIMMER_CHANNEL = 6;

/** The bridge's clock (CLOCK_MONOTONIC ms), read in this process. */
export const monoMs = () => Number(process.hrtime.bigint()) / 1e6;

/**
 * The first head's dimmer on the bridge each time it changed: [{t, value}],
 * from the bridge's watch stream (all of it: a line that repeats the value
 * it holds is no change). `held` is the value the bridge held when the watch
 * began, so a first line that only repeats it is no change either.
 */
export function dimmerChanges(applied, held = undefined) {
  const out = [];
  let last = held;
  for (const a of applied) {
    if (!Array.isArray(a.values) || typeof a.start !== 'number') continue;
    const k = DIMMER_CHANNEL - a.start;
    if (k < 0 || k >= a.values.length) continue;
    if (last !== a.values[k]) out.push({ t: a.t, value: a.values[k] });
    last = a.values[k];
  }
  return out;
}

/** The first head's dimmer the bridge holds now. */
export async function dimmerOnBridge(bridge) {
  return (await bridge.state()).universe[DIMMER_CHANNEL - 1];
}

/** The id of a moment's scene (scene ids are lower case). */
export const momentScene = (m) => `m-${m.id.toLowerCase()}`;

/** Page script: one scene per moment, each putting every head at its level at once, and bound to it. */
export async function bindMomentScenes(page, moments) {
  await page.evaluate(async (list) => {
    const c = window.controller;
    const { readScene } = await import('/js/show/scene-file.js');
    for (const m of list) {
      const notes = [];
      c.saveScene(readScene({
        id: m.scene, name: `At ${m.id}`, section: 'general', cues: [{ fade: 0, set: [{ target: 'all', dimmer: m.dimmer }] }],
      }, notes));
    }
  }, moments.map((m) => ({ ...m, scene: momentScene(m) })));
}
