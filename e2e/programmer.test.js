// The Programmer in the real desktop app against the virtual bridge, worked
// as an operator works it — the group buttons, the swatches, the faders
// dragged with the mouse and nudged with the arrow keys, the control cards —
// and read back from the bridge's universe and from what the panel shows.
// The cases share one app and one rig; each starts from the look the one
// before left.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { startBridge } from './lib/bridge.js';
import {
  connectThroughChooser, patchRig, shellReady, waitForLookOnBridge, waitForStatus,
} from './lib/link-steps.js';
import { delay, openSession, waitFor } from './lib/session.js';

// Head 1-9 (home pan 128), head 10-20 (home pan 170, no pink on its wheel),
// par 21-28, bar in two halves 29-40, fogger 41-55, hazer 56-59, bar 60-67.
const RIG = ['small-9', 'medium-11', 'slimpar64-8', 'lcb14-12', 'geyser-p7', 'bubblehaze-4', 'lcb14c-8'];
const CH = { headPan: 1, headColour: 3, head2Pan: 10, head2Tilt: 11, head2Colour: 15 };

const control = (id) => `#prog-blocks [data-control="${id}"]`;
const card = (i) => `#prog-strip .control-card[data-index="${i}"]`;
const text = (page, selector) => page.$eval(selector, (el) => el.textContent);

async function press(page, selector, { shift = false } = {}) {
  const handle = await page.waitForSelector(selector, { visible: true });
  if (shift) await page.keyboard.down('Shift');
  try {
    await handle.click();
  } finally {
    if (shift) await page.keyboard.up('Shift');
    await handle.dispose();
  }
}

/** A range's box on screen, scrolled into view. */
async function boxOf(page, selector) {
  const handle = await page.waitForSelector(selector, { visible: true });
  await handle.evaluate((el) => el.scrollIntoView({ block: 'nearest', inline: 'nearest' }));
  const box = await handle.boundingBox();
  await handle.dispose();
  return box;
}

/** Drags a range's thumb from where it stands to a share (0-1) of the track's length. */
async function dragRange(page, selector, share) {
  const box = await boxOf(page, selector);
  const value = await page.$eval(selector, (el) => (Number(el.value) - Number(el.min)) / (Number(el.max) - Number(el.min)));
  const y = box.y + box.height / 2;
  // The thumb is 22 px wide: its centre runs from 11 px in to 11 px from the end.
  const at = (s) => box.x + 11 + s * (box.width - 22);
  await page.mouse.move(at(value), y);
  await page.mouse.down();
  await page.mouse.move(at(share), y, { steps: 8 });
  await page.mouse.up();
}

/** Nudges a focused range with the arrow keys until it reads `want`. */
async function nudgeTo(page, selector, want) {
  for (let k = 0; k < 20; k++) {
    const value = await page.$eval(selector, (el) => Number(el.value));
    if (value === want) return;
    await page.keyboard.press(value < want ? 'ArrowRight' : 'ArrowLeft');
  }
  throw new Error(`${selector} does not come to ${want}`);
}

/** Every channel where two universes differ, as [channel, before, after]. */
function changed(before, after) {
  const out = [];
  before.forEach((v, k) => {
    if (after[k] !== v) out.push([k + 1, v, after[k]]);
  });
  return out;
}

test('the Programmer in the real app: select, then set, on the bridge; the read-back; the control cards', async (t) => {
  const session = await openSession(t);
  const bridge = await startBridge(session);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  await patchRig(page, RIG);
  // The Programmer gets most of the stage column.
  await page.evaluate(() => window.controller.resizeVis(0.25));
  await press(page, '[data-mode-button="program"]');
  await connectThroughChooser(page);
  await waitForStatus(page, 'Connected');
  const universe = async () => (await bridge.state()).universe;
  const settled = () => waitForLookOnBridge(page, universe);
  await settled();

  await t.test('Heads, then Red: exactly those two heads go red on the bridge; the changes line says so', async () => {
    assert.equal(await text(page, '#sel-line'), 'nothing selected — click fixtures to set them by hand');
    const before = await universe();
    await press(page, control('select:heads'));
    assert.equal(await text(page, '#sel-line'), '2 selected: Head 1, Head 2 — scenes still play the whole rig');
    assert.equal(await text(page, '#prog-blocks [data-block="select"] .prog-tags'), 'H1 · H2');
    await press(page, control('colour:Red'));
    await settled();
    assert.deepEqual(changed(before, await universe()), [[CH.headColour, 0, 15], [CH.head2Colour, 8, 24]]);
    assert.equal(await text(page, '#prog-count'), '2 changes · 2 fixtures');
    assert.equal(await page.$eval('#prog-clear', (el) => el.hidden), false);
    const colour = await page.$eval('#prog-blocks [data-block="colour"]',
      (el) => [el.classList.contains('is-lit'), el.querySelector('.prog-value').textContent]);
    assert.deepEqual(colour, [true, 'Red']);
    assert.equal(await page.$eval(control('colour:Red'), (el) => el.dataset.mark), 'on');
  });

  await t.test('Pink on a head whose wheel lacks it and a par: the par goes pink, the head its nearest slot', async () => {
    await press(page, control('select:pars'), { shift: true });
    assert.equal(await text(page, '#sel-line'), '3 selected: Head 1, Head 2, Par 3 — scenes still play the whole rig');
    assert.equal(await page.$eval(control('colour:Pink'), (el) => el.title),
      "Pink — 1 of these can't make it and take the nearest colour");
    await press(page, control('colour:Pink'));
    await settled();
    const now = await universe();
    assert.deepEqual([now[CH.headColour - 1], now[CH.head2Colour - 1]], [75, 120], 'Pink on the small wheel, Purple');
    const colours = await page.evaluate(() => window.controller.state.fixtures.slice(0, 3).map((f) => [f.color, f.mix]));
    assert.deepEqual(colours, [['Pink', null], ['Purple', null], ['Pink', null]]);
    assert.deepEqual(now.slice(20, 24), [255, 40, 150, 0], 'the par mixes pink from its emitters');
    assert.equal(await text(page, '#prog-blocks [data-block="colour"] .prog-value'), 'mixed');
  });

  await t.test('a dimmer dragged down on one head’s card reads "mixed" back in the Programmer', async () => {
    await press(page, control('select:heads'));
    await press(page, control('intensity:50%'));
    await press(page, '[data-prog-view="each"]');
    await dragRange(page, `${card(0)} .fader-row[data-key="dimmer"] input`, -0.2);
    assert.equal(await text(page, `${card(0)} .fader-row[data-key="dimmer"] output`), '0');
    await press(page, '[data-prog-view="selection"]');
    assert.equal(await text(page, '#prog-blocks [data-block="intensity"] .prog-value'), 'mixed · ~25%');
    assert.equal(await page.$eval(control('intensity:level'), (el) => el.value), '25');
    await settled();
    assert.deepEqual((await universe()).slice(5, 6), [0]);
  });

  await t.test('Position 0° sends each head to its own home', async () => {
    await dragRange(page, control('position:pan'), 1.2);
    await settled();
    assert.deepEqual([(await universe())[CH.headPan - 1], (await universe())[CH.head2Pan - 1]], [255, 255]);
    await dragRange(page, control('position:pan'), 0.5);
    await nudgeTo(page, control('position:pan'), 0);
    await waitFor(async () => (await text(page, '#prog-blocks [data-block="position"] .prog-readout')) === '0°',
      { what: 'the pan readout to read 0°' });
    await settled();
    const now = await universe();
    assert.deepEqual([now[CH.headPan - 1], now[CH.head2Pan - 1], now[CH.head2Tilt - 1]], [128, 170, 127],
      'each head at its own home pan; the medium head’s tilt is inverted on the wire');
    assert.equal(await page.$eval('#prog-blocks [data-block="position"]', (el) => el.classList.contains('is-lit')), true);
  });

  await t.test('a mixed rig shows a different control card for each kind, with just its controls', async () => {
    await press(page, '[data-prog-view="each"]');
    const controls = (i) => page.$eval(card(i), (root) => [...root.querySelectorAll('.field-label, .fader-tag, button')]
      .map((el) => el.textContent));
    assert.deepEqual(await controls(0), ['Colour', 'Gobo', 'Dimmer', 'Pan', 'Tilt', 'Strobe', 'Speed']);
    assert.deepEqual(await controls(3), ['Colour', 'Section 2', 'Dimmer', 'Beam — near half', 'Beam — section 2', 'Strobe']);
    assert.deepEqual(await controls(4), ['Colour', 'Fog — hold', 'Fog', 'Dimmer', 'Strobe']);
    assert.deepEqual(await controls(5), ['Haze', 'Blower', 'Bubbles', 'Clean pump']);
    assert.deepEqual(await page.$$eval('#prog-strip .control-card', (cards) => cards.map((c) => c.dataset.kind)),
      ['head', 'head', 'par', 'bar', 'fogger', 'hazer', 'bar']);
    assert.deepEqual(await page.$$eval('#prog-strip .control-card.is-selected', (cards) => cards.map((c) => c.dataset.index)),
      ['0', '1']);

    // The fogger's hold: fog while the button is down, none once the pointer comes up.
    const hold = await boxOf(page, `${card(4)} .card-hold`);
    await page.mouse.move(hold.x + hold.width / 2, hold.y + hold.height / 2);
    await page.mouse.down();
    try {
      await waitFor(async () => (await universe())[40] === 255, { what: 'fog on the bridge' });
    } finally {
      await page.mouse.up();
    }
    await waitFor(async () => (await universe())[40] === 0, { what: 'the fog to stop' });
  });

  await t.test('a fader held while a scene’s effect moves its attribute stays put; its number follows', async () => {
    await page.evaluate(() => window.controller.playScene('warm-fade'));
    const fader = `${card(0)} .fader-row[data-key="dimmer"] input`;
    const number = `${card(0)} .fader-row[data-key="dimmer"] output`;
    const box = await boxOf(page, fader);
    await page.mouse.move(box.x + 11 + 0.1 * (box.width - 22), box.y + box.height / 2);
    await page.mouse.down();
    const seen = [];
    try {
      for (let k = 0; k < 12; k++) {
        await delay(150);
        seen.push(await page.$eval(fader, (el) => el.value), await page.$eval(number, (el) => el.textContent));
      }
    } finally {
      await page.mouse.up();
    }
    const values = new Set(seen.filter((_, k) => k % 2 === 0));
    const numbers = new Set(seen.filter((_, k) => k % 2 === 1));
    assert.equal(values.size, 1, `the fader stayed where it was pressed: ${[...values]}`);
    assert.ok(numbers.size > 1, `its number followed the scene: ${[...numbers]}`);
    const held = [...values][0];
    await waitFor(async () => (await page.$eval(fader, (el) => el.value)) !== held,
      { what: 'the fader to follow the scene once let go' });
    await page.evaluate(() => window.controller.onStopScene());
  });

  await t.test('Red chosen on a card’s picker, then a scene played from the keyboard: the focused picker shows the scene', async () => {
    await press(page, '[data-prog-view="each"]');
    await page.evaluate(() => {
      const c = window.controller;
      c.saveScene({ ...c.sceneById('house'), key: 'q' });
    });
    const picker = `${card(0)} .card-pick-color`;
    // Pressing the picker's label focuses the picker without opening its list.
    const label = await boxOf(page, `${card(0)} .card-pickers .card-field:first-child .field-label`);
    await page.mouse.click(label.x + label.width / 2, label.y + label.height / 2);
    assert.equal(await page.evaluate((sel) => document.activeElement === document.querySelector(sel), picker), true);
    for (let k = 0; k < 20 && (await page.$eval(picker, (el) => el.value)) !== 'Red'; k++) {
      const index = await page.$eval(picker, (el) => el.selectedIndex);
      await page.keyboard.press(index > 1 ? 'ArrowUp' : 'ArrowDown');
    }
    await waitFor(() => page.evaluate(() => window.controller.state.fixtures[0].color === 'Red'),
      { what: 'Red on head 1' });

    await page.keyboard.press('q');
    await waitFor(() => page.evaluate(() => window.controller.player.scene?.id === 'house'), { what: 'House lights' });
    await waitFor(() => page.evaluate(() => window.controller.state.fixtures[0].color === 'White'),
      { what: 'the scene’s White on head 1' });
    await waitFor(async () => (await page.$eval(picker, (el) => el.value)) === 'White',
      { what: 'the focused picker to show White' });
    assert.equal(await page.evaluate((sel) => document.activeElement === document.querySelector(sel), picker), true,
      'the picker kept the focus');
    await page.evaluate(() => window.controller.onStopScene());
  });

  await app.quit();
});
