// What the show engine's tests share: a controller on a rig of given
// profiles, and scenes written as a file would write them, read through the
// scene reader.

import { readScene } from '../../js/show/scene-file.js';
import { makeRig } from './rig.js';

/**
 * A controller whose rig is one fixture per mode id, in stage order.
 * @param {string[]} modes
 * @param {object} [opts] as for makeRig
 */
export function rigOf(modes, opts = {}) {
  const stored = { dmxFixtureCount: String(modes.length), dmxFixtureModes: modes, ...opts.stored };
  return makeRig({ ...opts, stored });
}

/**
 * A scene as the reader leaves it.
 * @param {object[]} cues cue records as a file holds them
 * @param {object} [more] other scene fields (id, name, loop, …)
 */
export function sceneOf(cues, more = {}) {
  const notes = [];
  const scene = readScene({ id: 'test', name: 'Test', cues, ...more }, notes);
  if (notes.length > 0) throw new Error('the test scene does not read cleanly: ' + notes.join(' '));
  return scene;
}
