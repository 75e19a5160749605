// The control cards' contents by kind, and the card strip's wheel
// scrolling: how far a wheel goes, how the strip eases toward it, and which
// wheels it leaves to the platform.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { CLEAN_TIP, cardControls, pickedValue, pickerChoices } from '../../js/program/card-controls.js';
import { STRIP_SCROLL_TAU, easeStep, holdTarget, leftToPlatform, wheelPixels } from '../../js/program/strip-scroll.js';
import { rigOf } from '../lib/scenes.js';

/** A card's controls written short: "fader dimmer Dimmer/255", "picker color Colour", ... */
function summary(mode) {
  const one = (c) => {
    switch (c.type) {
      case 'fader':
        return `fader ${c.key} ${c.tag}/${c.max}`;
      case 'pickers':
        return c.items.map(one).join(' | ');
      default:
        return `${c.type} ${c.key} ${c.label}`;
    }
  };
  return cardControls(mode).map(one);
}

test('each kind builds its own card from what its profile can do', () => {
  const cards = {
    'small-9': [
      'picker color Colour | picker gobo Gobo', 'fader dimmer Dimmer/255', 'fader pan Pan/255', 'fader tilt Tilt/255',
      'fader strobe Strobe/255', 'fader speed Speed/255',
    ],
    'lcb14-12': [
      'picker color Colour', 'picker dots Section 2', 'fader dimmer Dimmer/255', 'fader beam Beam — near half/255',
      'fader beam2 Beam — section 2/255', 'fader strobe Strobe/255',
    ],
    'lcb14-60': ['picker color Colour', 'fader dimmer Dimmer/255', 'fader beam Beam/255', 'fader strobe Strobe/255'],
    'lcb14-6': ['picker color Colour', 'fader dimmer Dimmer/255', 'fader beam Beam/255'],
    'lcb14c-11': ['picker color Colour', 'picker dots Dots', 'fader dimmer Dimmer/255', 'fader strobe Strobe/255'],
    'slimpar64-4': ['picker color Colour', 'fader dimmer Dimmer/255'],
    'geyser-p7': [
      'picker color Colour', 'hold fog Fog — hold', 'fader fog Fog/255', 'fader dimmer Dimmer/255',
      'fader strobe Strobe/255',
    ],
    'bubblehaze-4': ['fader haze Haze/126', 'picker blower Blower', 'toggle bubble Bubbles', 'toggle clean Clean pump'],
  };
  for (const [mode, want] of Object.entries(cards)) assert.deepEqual(summary(mode), want, mode);
  const clean = cardControls('bubblehaze-4').at(-1);
  assert.deepEqual([clean.tone, clean.tip], ['warn', CLEAN_TIP]);
  assert.equal(cardControls('bubblehaze-4')[2].tone, 'accent');
});

test('a picker offers the fixture’s own choices', () => {
  const { c } = rigOf(['medium-11', 'lcb14c-11', 'bubblehaze-4']);
  const [head, bar, hazer] = c.state.fixtures;
  const values = (f, key) => pickerChoices(c, f, key).map((o) => o.value);
  assert.deepEqual(values(head, 'color'), c.colorsOf(head).map((e) => e.name));
  assert.ok(values(head, 'gobo').includes('Gobo 7'));
  assert.deepEqual(values(bar, 'dots').slice(0, 2), ['Match', 'White']);
  assert.deepEqual(values(hazer, 'blower'), ['0', '55', '150', '230']);
  assert.deepEqual(pickerChoices(c, hazer, 'blower').map((o) => o.label), ['Off', 'Low', 'Medium', 'High']);
  assert.equal(pickedValue('blower', '150'), 150);
  assert.equal(pickedValue('gobo', 'Gobo 2'), 'Gobo 2');
});

test('the strip’s wheel: distance by mode, easing with a capped frame, snapping, and the range', () => {
  assert.deepEqual([wheelPixels(0, 120, 800), wheelPixels(1, 3, 800), wheelPixels(2, -1, 800)], [120, 48, -800]);
  const k = 1 - Math.exp(-0.05 / STRIP_SCROLL_TAU);
  assert.equal(easeStep(0, 100, 0.05), 100 * k);
  assert.equal(easeStep(0, 100, 2), 100 * k, 'a long frame counts as 0.05 s');
  assert.ok(easeStep(0, 100, 1 / 60) < easeStep(0, 100, 1 / 30));
  assert.equal(easeStep(99.6, 100, 1 / 60), 100, 'snaps within half a pixel');
  assert.ok(easeStep(99, 100, 1 / 60) < 100);
  let pos = 0;
  let frames = 0;
  while (pos !== 300 && frames < 200) {
    pos = easeStep(pos, 300, 1 / 60);
    frames++;
  }
  assert.ok(frames > 10 && frames < 100, `eases there in ${frames} frames`);
  assert.deepEqual([holdTarget(-40, 500), holdTarget(620, 500), holdTarget(120, -3)], [0, 500, 0]);
});

test('wheels left to the platform: mainly sideways ones, and ones a card can still scroll itself', () => {
  const card = (scrollTop, scrollHeight = 600, clientHeight = 300) => ({ scrollTop, scrollHeight, clientHeight });
  const rows = [
    // [wheel, card under it, left to the platform]
    [{ deltaX: 80, deltaY: 10 }, null, true],
    [{ deltaX: 0, deltaY: 100 }, null, false],
    [{ deltaX: 0, deltaY: 100 }, card(0), true],
    [{ deltaX: 0, deltaY: 100 }, card(300), false],
    [{ deltaX: 0, deltaY: -100 }, card(0), false],
    [{ deltaX: 0, deltaY: -100 }, card(20), true],
    [{ deltaX: 0, deltaY: 100 }, card(0, 300, 300), false],
  ];
  for (const [wheel, under, want] of rows) {
    assert.equal(leftToPlatform(wheel, under), want, JSON.stringify([wheel, under]));
  }
});
