// The setup wizard in the real desktop app with the virtual bridge as the
// rig: a first run greets the volunteer, the wizard takes a ten-fixture rig
// from nothing to patched through the mouse and keyboard alone, the bridge
// sees nothing until Finish and the new rig after it, the patch list goes
// to the clipboard, and Undo puts the old rig back exactly.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { startBridge } from './lib/bridge.js';
import { press } from './lib/input.js';
import { connectThroughChooser, waitForLog, waitForLookOnBridge, waitForStatus } from './lib/link-steps.js';
import { openSession, waitFor } from './lib/session.js';
import {
  addFixtures, dragRow, forward, layoutNames, liveRig, patchTable, typeRoom, waitForMsg, waitForTitle, wizardMsg,
  wizardOpen,
} from './lib/wizard-steps.js';

/** What of the bridge would show any change on the wire: every channel, when each last changed, the frame. */
async function wire(bridge) {
  const { universe, changedAt, frame, counts } = await bridge.state();
  return { universe, changedAt, frame, frames: counts.frame };
}

const TEN = [['small-9', 4], ['lcb14-8', 2], ['slimpar64-8', 2], ['geyser-p7', 1], ['bubblehaze-4', 1]];

test('a first run sets a ten-fixture rig up through the wizard alone, and Undo puts the old one back', async (t) => {
  const session = await openSession(t);
  const bridge = await startBridge(session);

  // The bridge is plugged in before anybody sets a rig up: the app finds it again at the next start.
  const first = await session.startApp();
  await connectThroughChooser(first.page);
  await waitForStatus(first.page, 'Connected');
  await first.quit();

  const app = await session.startApp({ welcome: true });
  const { page } = app;
  await app.shellReady();
  await waitForStatus(page, 'Connected');
  await waitFor(() => page.$eval('#welcome', (el) => el.open), { what: 'the welcome' });
  const universe = async () => (await bridge.state()).universe;
  await waitForLookOnBridge(page, universe);
  const oldRig = await liveRig(page);
  const oldLook = await wire(bridge);

  await t.test('the questions are answered with the bridge untouched', async () => {
    await press(page, '#welcome-setup');
    await waitForTitle(page, '1. The room');

    await typeRoom(page, 'width', '14');
    await typeRoom(page, 'depth', '10');
    await typeRoom(page, 'truss', '20');
    assert.deepEqual(await wizardMsg(page), { text: 'The truss can’t be longer than the room is wide.', kind: 'error' });
    await forward(page);
    assert.equal(await page.$eval('#wizard-title', (el) => el.textContent), '1. The room', 'held at the room');
    await typeRoom(page, 'truss', '12');
    await forward(page);

    await waitForTitle(page, '2. Fixtures');
    assert.equal((await wizardMsg(page)).text, 'Add at least one fixture.');
    await addFixtures(page, TEN);
    assert.equal(await page.$eval('#wizard-body .wiz-total', (el) => el.textContent),
      '10 fixtures · 87 channels before addressing');
    await forward(page);

    await waitForTitle(page, '3. Layout');
    await dragRow(page, 9, 6);
    await press(page, '#wizard-body .wiz-row[data-place="10"] [data-role="up"]');
    assert.deepEqual(await layoutNames(page), [
      '1. Head', '2. Head', '3. Head', '4. Head', '5. Bar', '6. Fogger', '7. Bar', '8. Par', '9. Hazer', '10. Par',
    ]);
    // The first par goes on the floor, chosen from its list at the keyboard.
    await page.focus('#wizard-body .wiz-row[data-place="8"] .wiz-mount');
    for (let k = 0; k < 4; k++) await page.keyboard.press('ArrowDown');
    assert.equal(await page.$eval('#wizard-body .wiz-row[data-place="8"] .wiz-mount', (el) => el.value), 'floor');
    await forward(page);

    await waitForTitle(page, '4. Addressing');
    await press(page, '#wizard-body [data-pack="block"]');
    await page.click('#wizard-start', { clickCount: 3 });
    await page.keyboard.type('33');
    assert.deepEqual(await patchTable(page), [
      ['1', 'Head 1', '033', 'ch 33–41'], ['2', 'Head 2', '049', 'ch 49–57'], ['3', 'Head 3', '065', 'ch 65–73'],
      ['4', 'Head 4', '081', 'ch 81–89'], ['5', 'Bar 5', '097', 'ch 97–104'], ['6', 'Fogger 6', '113', 'ch 113–127'],
      ['7', 'Bar 7', '129', 'ch 129–136'], ['8', 'Par 8', '145', 'ch 145–152'], ['9', 'Hazer 9', '161', 'ch 161–164'],
      ['10', 'Par 10', '177', 'ch 177–184'],
    ]);

    assert.deepEqual(await liveRig(page), oldRig, 'the live rig is as it was');
    assert.deepEqual(await wire(bridge), oldLook, 'not one channel changed on the bridge');
  });

  await t.test('Finish patches the rig and the bridge carries it', async () => {
    await forward(page);
    await waitForTitle(page, '5. Patch sheet');
    await waitForLog(page, 'Configuration set up by the wizard — 10 fixtures, stage order 1 · 2 · 3 · 4 · 5 · 6 · 7 · 8 · 9 · 10.');
    const rig = await page.evaluate(() => {
      const c = window.controller;
      return { starts: c.starts, mounts: c.state.fixtures.map((f) => f.mount), room: c.room, name: c.names.rig };
    });
    assert.deepEqual(rig.starts, [33, 49, 65, 81, 97, 113, 129, 145, 161, 177]);
    assert.deepEqual(rig.mounts, ['truss', 'truss', 'truss', 'truss', 'truss', 'floor', 'truss', 'floor', 'floor', 'truss']);
    assert.deepEqual(rig.room, { width: 14, depth: 10, height: 6.4, truss: 12, trussHeight: 5.5 });
    await waitFor(async () => (await bridge.state()).frame === 184, { what: 'the frame to reach channel 184' });
    await waitForLookOnBridge(page, universe, { timeoutMs: 5000 });
    assert.equal(await page.$$eval('#cards .setup-card', (cards) => cards.length), 10, 'the Rig tab shows the new rig');
  });

  await t.test('Copy the list puts the patch sheet on the clipboard', async () => {
    await press(page, '#wizard-copy');
    await waitForMsg(page, 'Patch sheet copied.');
    // Pasted as the operator would, into a box inside the dialog (nothing outside a modal dialog takes input).
    await page.evaluate(() => {
      const box = document.createElement('textarea');
      box.id = 'paste-here';
      document.querySelector('#wizard .wizard-box').append(box);
    });
    await page.click('#paste-here');
    await page.keyboard.down('Control');
    await page.keyboard.press('v');
    await page.keyboard.up('Control');
    const lines = (await page.$eval('#paste-here', (el) => el.value)).split('\n');
    await page.$eval('#paste-here', (el) => el.remove());
    assert.equal(lines.length, 11);
    assert.equal(lines[0], 'Ravelle rig — 10 fixtures');
    assert.equal(lines[6], '6. Fogger 6 — Geyser P7 fogger — 15 ch — address 113 (ch 113–127) — floor');
    assert.equal(lines[8], '8. Par 8 — SlimPAR 64 RGBA — 8 ch — address 145 (ch 145–152) — floor');
  });

  await t.test('Undo puts back the rig there was, on the bridge too', async () => {
    await press(page, '#wizard-undo');
    await waitFor(async () => !(await wizardOpen(page)), { what: 'the wizard to close' });
    await waitForLog(page, 'Configuration put back — 4 fixtures, stage order 1 · 2 · 3 · 4.');
    assert.deepEqual(await liveRig(page), oldRig);
    await waitFor(async () => (await bridge.state()).frame === oldLook.frame, { what: 'the old frame length' });
    await waitForLookOnBridge(page, universe, { timeoutMs: 5000 });
  });

  await t.test('closed half way, an edit applies nothing', async () => {
    await press(page, '#setup-buttons [data-wizard="edit"]');
    await waitForTitle(page, '1. The room — editing');
    await typeRoom(page, 'width', '13');
    await forward(page);
    await waitForTitle(page, '2. Fixtures — editing');
    await addFixtures(page, [['bubblehaze-4', 1]]);
    const before = await wire(bridge);
    await page.keyboard.press('Escape');
    await waitFor(async () => !(await wizardOpen(page)), { what: 'Escape to close the wizard' });
    assert.deepEqual(await liveRig(page), oldRig);
    assert.deepEqual(await wire(bridge), before);
  });

  await app.quit();
});
