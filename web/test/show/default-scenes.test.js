import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BUILT_IN_SCENES } from '../../js/show/default-scenes.js';
import { readShow, showFile } from '../../js/show/scene-file.js';

const { show, notes } = readShow(BUILT_IN_SCENES);
const byId = (id) => show.scenes.find((s) => s.id === id);

test('the built-in file reads with no notes into the three sections and fourteen scenes', () => {
  assert.deepEqual(notes, []);
  assert.deepEqual(show.sections, [
    { id: 'general', name: 'General' },
    { id: 'competition', name: 'Competition' },
    { id: 'fillers', name: 'Fillers' },
  ]);
  const table = [
    // [id, name, section, button, colour, cues]
    ['house', 'House lights', 'general', 'plain', undefined, 1],
    ['blue-wins', 'Blue alliance wins', 'competition', 'big', '#18a0f0', 1],
    ['red-wins', 'Red alliance wins', 'competition', 'big', '#e03b36', 1],
    ['tie', 'Tie', 'competition', 'medium', '#9b5de5', 1],
    ['opening', 'Opening — Alliance Sweep', 'competition', 'card', undefined, 2],
    ['closing', 'Closing — Celebration', 'competition', 'card', undefined, 1],
    ['rainbow-wave', 'Rainbow Wave', 'fillers', 'card', undefined, 1],
    ['warm-fade', 'Warm Fade', 'fillers', 'card', undefined, 1],
    ['colour-cycle', 'Colour Cycle', 'fillers', 'card', undefined, 1],
    ['head-circles', 'Head Circles', 'fillers', 'card', undefined, 1],
    ['figure-eights', 'Figure Eights', 'fillers', 'card', undefined, 1],
    ['bar-bounce', 'Bar Bounce', 'fillers', 'card', undefined, 1],
    ['strobe-burst', 'Strobe Burst', 'fillers', 'card', undefined, 1],
    ['beat-chase', 'Beat Chase', 'fillers', 'card', undefined, 1],
  ];
  assert.deepEqual(
    show.scenes.map((s) => [s.id, s.name, s.section, s.button, s.color, s.cues.length]),
    table,
  );
  for (const s of show.scenes) {
    assert.equal(s.key, undefined, `${s.id} has no key`);
    assert.equal(s.loop, undefined, `${s.id} does not loop`);
    for (const cue of s.cues) assert.equal(cue.delay, undefined, `${s.id} has no delay`);
  }
  assert.equal(byId('house').desc, 'Open white, full, heads to home');
  assert.equal(byId('tie').desc, '');
});

test('the built-in scenes hold what they are meant to', () => {
  assert.deepEqual(byId('house').cues[0].set, [
    { target: 'all', color: 'White', gobo: 'Open', dimmer: 255, strobe: 255, beam: 255, beam2: 255, aim: 'home' },
  ]);
  assert.deepEqual(byId('tie').cues[0].set[0].color, ['Purple', 'Pink']);
  assert.deepEqual(byId('red-wins').cues[0].set[1], {
    target: 'heads', pan: 128, tilt: 128,
    fx: [
      { type: 'sine', attr: 'pan', period: 8, size: 50, spread: 'random', jitter: 0.4 },
      { type: 'sine', attr: 'tilt', period: 11, size: 50, spread: 'random', jitter: 0.4 },
    ],
  });

  const [dark, sweep] = byId('opening').cues;
  assert.equal(dark.label, 'Dark, splayed wide');
  assert.equal(dark.follow, 0, 'cue 2 starts at the beat after cue 1');
  assert.deepEqual(dark.set[1], {
    target: 'heads left', aim: { fan: { from: { x: -9.5, y: 0, z: -1.4 }, to: { x: -4.2, y: 0, z: -1.4 } } },
  });
  assert.equal(sweep.fade, 6);
  assert.equal(sweep.follow, undefined);
  assert.deepEqual(sweep.set.map((e) => [e.target, e.dimmer, e.aim.fan.from.x, e.aim.fan.to.x]),
    [['heads left', 255, -4.6, -0.9], ['heads right', 255, 0.9, 4.6]]);

  assert.deepEqual(byId('beat-chase').cues[0].set[0].fx,
    [{ type: 'pulse', shape: 'bump', period: 1, low: 20, spread: 'index' }], 'low "8%" reads as level 20');
  assert.deepEqual(byId('closing').cues[0].set[1].fx.map((fx) => [fx.attr, fx.min, fx.max, fx.hold]),
    [['gobo', undefined, undefined, 0.28], ['pan', 0, 255, 0.28], ['tilt', 64, 192, 0.28]]);
  assert.deepEqual(byId('bar-bounce').cues[0].set[1].fx,
    [{ type: 'bulbs', pattern: 'bounce', size: 3, direction: 'forward', target: 'bulbs', period: 2.5, low: 0, spread: 'index' }]);
});

test('the built-in show round-trips through the file shape', () => {
  const again = readShow(JSON.parse(JSON.stringify(showFile(show))));
  assert.deepEqual(again.show, show);
  assert.deepEqual(again.notes, []);
});
