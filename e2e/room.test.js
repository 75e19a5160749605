// The room and where fixtures stand, in the real desktop app, set on the Rig
// tab as an operator sets them — typing into the boxes, choosing from the
// pickers with the keyboard, pressing the buttons — then read back from the
// setup cards after a reload.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { press, typeInto } from './lib/input.js';
import { shellReady, waitForLog } from './lib/link-steps.js';
import { openSession, waitFor } from './lib/session.js';

const card = (i) => `#cards .setup-card[data-index="${i}"]`;

/** Moves a picker's choice with the arrow keys, one change per press. */
async function pickBy(page, selector, downs) {
  await page.focus(selector);
  for (let k = 0; k < downs; k++) await page.keyboard.press('ArrowDown');
}

/** Opens the Rig tab unless it is open: pressing the open tab's button folds the side panel. */
async function openRigTab(page) {
  const open = await page.$eval('#room-width', (el) => el.getBoundingClientRect().width > 0);
  if (!open) await press(page, '[data-tab-button="setup"]');
  await page.waitForSelector('#room-width', { visible: true });
}

const valueOf = (page, selector) => page.$eval(selector, (el) => el.value);
const textOf = (page, selector) => page.$eval(selector, (el) => el.textContent);

/** What a setup card shows about where its fixture stands. */
function placement(page, i) {
  return page.$eval(card(i), (root) => {
    const q = (s) => root.querySelector(s);
    const box = (s) => ({ value: q(s).value, disabled: q(s).disabled, placeholder: q(s).placeholder });
    return {
      mode: q('.card-mode').value,
      mount: q('.card-mount').value,
      orient: q('.card-orient').value,
      autoLabel: q('.card-orient').options[0]?.textContent ?? null,
      x: box('.card-pos-x'),
      y: box('.card-pos-y'),
      z: box('.card-pos-z'),
      place: q('.card-place').textContent,
      aimShown: !q('.card-aim').hidden,
      tilt: q('.card-aim-tilt').value,
      turn: q('.card-aim-turn').value,
    };
  });
}

const roomBoxes = (page) => page.$$eval('input[data-room]', (boxes) => boxes.map((b) => `${b.dataset.room}=${b.value}`));

test('the room and fixture placement: set on the Rig tab, kept across a reload', async (t) => {
  const session = await openSession(t);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  await openRigTab(page);

  await t.test('room boxes: each entry is stored, logged and tidied', async () => {
    assert.deepEqual(await roomBoxes(page),
      ['width=11', 'depth=8', 'height=6.4', 'truss=11', 'trussHeight=5.5']);
    await typeInto(page, '#room-width', '14');
    await waitForLog(page, 'Room: 14 × 8 × 6.4 m (w × d × h), truss 11 m long at 5.5 m.');
    await typeInto(page, '#room-height', '3');
    await waitForLog(page, 'Room: 14 × 8 × 3 m (w × d × h), truss 11 m long at 2.6 m.');
    assert.equal(await valueOf(page, '#room-truss-height'), '2.6', 'a lower roof brings the truss down');
    await typeInto(page, '#room-depth', '');
    assert.equal(await valueOf(page, '#room-depth'), '8', 'a cleared box is refused and shows the room again');
  });

  await t.test('a par on the floor: profile, mount, position and aim from its card', async () => {
    await page.focus(`${card(0)} .card-mode`);
    await page.keyboard.type('SlimPAR');
    await waitForLog(page, 'Par 1: SlimPAR 64 RGBA — 8 ch. Pinned addresses are unchanged; auto ones re-pack.');
    assert.equal((await placement(page, 0)).aimShown, false, 'a par on the truss cannot be tipped');
    await pickBy(page, `${card(0)} .card-mount`, 3);
    await waitForLog(page, 'Par 1: mounted on the floor.');
    const floor = await placement(page, 0);
    assert.equal(floor.autoLabel, 'Auto — standing');
    assert.equal(floor.aimShown, true);
    await typeInto(page, `${card(0)} .card-pos-x`, '3');
    await waitForLog(page, 'Par 1: x = 3.00 m.');
    await press(page, `${card(0)} .card-performer`);
    await waitForLog(page, 'Par 1: tipped 68° from upright, turned -78°.');
    await typeInto(page, `${card(0)} .card-aim-tilt`, '40');
    await waitForLog(page, 'Par 1: tipped 40° from upright, turned -78°.');
  });

  await t.test('a head up a leg and a head turned sideways', async () => {
    await pickBy(page, `${card(1)} .card-mount`, 2);
    await waitForLog(page, 'Head 2: mounted on the leg — stage left.');
    await typeInto(page, `${card(1)} .card-pos-y`, '2.437');
    await waitForLog(page, 'Head 2: y = 2.45 m.');
    await pickBy(page, `${card(2)} .card-orient`, 3);
    await waitForLog(page, 'Head 3: sideways — faces stage left.');
  });

  const before = { par: await placement(page, 0), leg: await placement(page, 1), side: await placement(page, 2) };
  assert.deepEqual(before.par, {
    mode: 'slimpar64-8', mount: 'floor', orient: '', autoLabel: 'Auto — standing',
    x: { value: '3', disabled: false, placeholder: 'auto' },
    y: { value: '', disabled: false, placeholder: 'auto' },
    z: { value: '', disabled: false, placeholder: 'auto' },
    place: 'at 3.00, 0.00, 3.36 m', aimShown: true, tilt: '40', turn: '-78',
  });
  assert.deepEqual([before.leg.mount, before.leg.x, before.leg.y, before.leg.place], [
    'legL', { value: '', disabled: true, placeholder: 'leg' }, { value: '2.45', disabled: false, placeholder: 'auto' },
    'at 5.18, 2.45, 5.50 m',
  ]);
  assert.deepEqual([before.side.orient, before.side.place, before.side.aimShown], ['sl', 'at 0.00, 2.60, 5.50 m', false]);

  await t.test('after a reload the room and every card read the same', async () => {
    await page.reload();
    await shellReady(page);
    await openRigTab(page);
    assert.deepEqual(await roomBoxes(page),
      ['width=14', 'depth=8', 'height=3', 'truss=11', 'trussHeight=2.6']);
    assert.deepEqual(await placement(page, 0), before.par);
    assert.deepEqual(await placement(page, 1), before.leg);
    assert.deepEqual(await placement(page, 2), before.side);
  });

  await t.test('Spread evenly puts the par back on its slot and the head back up its leg', async () => {
    await press(page, '#spread-btn');
    await waitForLog(page, 'Fixtures spread evenly along the truss and its legs, in stage order.');
    await waitFor(async () => (await placement(page, 0)).x.value === '', { what: 'the par’s x box to empty' });
    assert.equal(await textOf(page, `${card(0)} .card-place`), 'at -3.67, 0.00, 3.36 m');
    const leg = await placement(page, 1);
    assert.deepEqual([leg.y.value, leg.place], ['', 'at 5.18, 1.43, 5.50 m']);
  });
});
