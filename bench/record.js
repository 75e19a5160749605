// Recording's cost: recordLook over a full 32-fixture mixed rig, every
// fixture with its own look (so nothing folds) and with the rig folding
// into a few groups; live movement, pulses and bar patterns running on
// every fixture that takes one. And the cue editor's model for a scene of
// 40 cues of that look, which the editor builds on each edit. Prints
// medians.
//
//   node bench/record.js

import { SceneEditor } from '../web/js/program/scene-editor.js';
import { BEAT_MS, measure, pageController } from './page-bench.js';

const MODES = [
  ...Array(6).fill('small-9'), ...Array(6).fill('medium-13'), ...Array(4).fill('lcb14-60'),
  ...Array(4).fill('lcb14-12'), ...Array(10).fill('slimpar64-8'), 'geyser-p7', 'bubblehaze-4',
];

function rig(distinct) {
  const c = pageController({ dmxFixtureCount: String(MODES.length), dmxFixtureModes: MODES });
  c._loadProgrammer();
  c.state.fixtures = c.state.fixtures.map((f, i) => ({
    ...f,
    dimmer: distinct ? i * 7 : 200,
    color: i % 2 ? 'Red' : 'Blue',
    mix: distinct && f.mode === 'slimpar64-8' ? { r: i, g: 120, b: 200, a: 0, uv: 0 } : null,
    pan: distinct ? (i * 37) % 256 : 128,
  }));
  const all = c.state.fixtures.map((_, i) => i);
  c.setLive('move', all, { shape: 'figure8', size: 40 });
  c.setLive('pulse', all, { shape: 'swell' });
  c.setLive('bulbs', all, { pattern: 'bounce' });
  c._stopLiveBeat();
  return c;
}

console.log('Recording, median of many runs\n');
for (const [label, distinct] of [['every fixture its own look', true], ['folding into groups', false]]) {
  const c = rig(distinct);
  const entries = c.recordLook('all', true).length;
  const us = measure(() => c.recordLook('all', true), { samples: 101, batch: 20 }) / 1000;
  console.log(`recordLook, 32 fixtures, ${label} (${entries} entries): ${us.toFixed(1)} µs`
    + ` (${((us / 1000 / BEAT_MS) * 100).toFixed(2)} % of a beat)`);
}

const c = rig(true);
c.setTab = () => {};
const editor = new SceneEditor(c);
editor.openNew();
for (let k = 0; k < 39; k++) editor.addCueFromStage();
const us = measure(() => editor.model(), { samples: 101, batch: 5 }) / 1000;
console.log(`\nCue editor model, 40 cues of a 32-fixture look: ${us.toFixed(0)} µs per edit`);
