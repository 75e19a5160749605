// Recording and the cue editor in the real desktop app against the virtual
// bridge, pressed and typed through real input: a look built with the
// Programmer recorded into a new scene survives a reload and plays back
// exactly; a cue's values edited as text, refused while they do not read;
// unsaved work never thrown away by one press; a new scene named like
// another; the scene's key and the GO/BACK keys captured from the keyboard.
// The cases share one app and one rig; each starts from what the one before
// left.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { startBridge } from './lib/bridge.js';
import { press } from './lib/input.js';
import {
  connectThroughChooser, patchRig, shellReady, waitForLog, waitForLookOnBridge, waitForStatus,
} from './lib/link-steps.js';
import { openSession, waitFor } from './lib/session.js';

// Two small heads (channels 1-18), two SlimPAR 64s in 8-channel mode (19-34).
const RIG = ['small-9', 'small-9', 'slimpar64-8', 'slimpar64-8'];
const CHANNELS = 34;
const HEAD_DIMMER = [6, 15];
const PAR_DIMMER = [26, 34];

const control = (id) => `#prog-blocks [data-control="${id}"]`;
const sceneButton = (id) => `#scene-list [data-scene-id="${id}"]`;
const text = (page, selector) => page.$eval(selector, (el) => el.textContent);
const editorMsg = (page) => text(page, '#scene-editor .sed-msg');

/** Selects everything in a box with the keyboard and types text over it. */
async function typeOver(page, selector, value) {
  const box = await page.waitForSelector(selector, { visible: true });
  await box.click();
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  if (value === '') await page.keyboard.press('Backspace');
  else await page.keyboard.type(value);
  await box.dispose();
}

async function waitForText(page, selector, want, what) {
  await waitFor(async () => (await text(page, selector)) === want, { what: what ?? `${selector} to read "${want}"` });
}

test('recording and the cue editor in the real app', async (t) => {
  const session = await openSession(t);
  const bridge = await startBridge(session);
  const app = await session.startApp();
  let { page } = app;
  await shellReady(page);
  await patchRig(page, RIG);
  await press(page, '[data-mode-button="program"]');
  await connectThroughChooser(page);
  await waitForStatus(page, 'Connected');
  const universe = async () => (await bridge.state()).universe.slice(0, CHANNELS);
  const settled = () => waitForLookOnBridge(page, universe);

  let recorded = null;

  await t.test('a look set with the Programmer, recorded into a new scene, comes back exactly after a reload', async () => {
    await press(page, control('select:heads'));
    await press(page, control('colour:Red'));
    await press(page, control('intensity:50%'));
    await press(page, control('select:pars'));
    await press(page, control('colour:Blue'));
    await press(page, '#sel-clear');
    await settled();
    recorded = await universe();

    await press(page, '#prog-record');
    await page.waitForSelector('#record-dialog[open]');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'record-name', 'the name field has the focus');
    // The name is selected: typing replaces it.
    await page.keyboard.type('Reds and blues');
    await press(page, '#record-dialog input[name="record-mode"][value="all"]');
    await press(page, '#record-dialog [data-record-act="record"]');
    await waitForLog(page, '● Recorded 2 entries into new scene "Reds and blues".');
    assert.equal(await page.$('#record-dialog[open]'), null, 'the dialog closed');
    assert.equal(await text(page, '#prog-count'), '', 'Record clears the hand changes');

    await page.click('#release-btn');
    await waitFor(async () => (await universe()).join() !== recorded.join(), { what: 'the rig to be released' });

    await page.reload({ waitUntil: 'load' });
    await shellReady(page);
    await waitForStatus(page, 'Connected', { timeoutMs: 20000 });
    await press(page, sceneButton('reds-and-blues'));
    await waitFor(async () => (await universe()).join() === recorded.join(),
      { what: 'the recorded look on the bridge again' });
  });

  await t.test('a cue’s values typed as text: Save refused while they do not read, played once they do', async () => {
    await press(page, '#scene-edit-btn');
    await press(page, sceneButton('reds-and-blues'));
    await waitForText(page, '#scene-editor .sed-title', 'Edit scene');
    await press(page, '#scene-editor [data-cue="0"] [data-cue-act="values"]');
    const box = '#scene-editor [data-cue="0"] textarea';
    await typeOver(page, box, '[{"target": "heads", "dimmer": ');
    const error = await text(page, '#scene-editor [data-cue="0"] .msg-line');
    assert.match(error, /^Not valid JSON yet: /);
    await press(page, '#scene-editor [data-act="save"]');
    assert.equal(await editorMsg(page), "Cue 1's values don't read yet — fix them first.");

    await typeOver(page, box, '[{"target": "all", "dimmer": "50%", "color": "Green"}]');
    await waitForText(page, '#scene-editor [data-cue="0"] .msg-line', '');
    assert.deepEqual(await page.$$eval('#scene-editor [data-cue="0"] .sed-summary li', (li) => li.map((l) => l.textContent)),
      ['all: dimmer 128, color Green']);
    await press(page, '#scene-editor [data-act="save"]');
    await waitForText(page, '#scene-editor .sed-msg', 'Saved.');
    await waitForLog(page, '✓ Scene saved: Reds and blues (1 cue).');
    await press(page, '#scene-editor [data-act="done"]');
    await page.waitForSelector('#scene-editor', { hidden: true });
    await press(page, '#scene-edit-btn');
    await press(page, sceneButton('reds-and-blues'));
    await waitFor(async () => {
      const now = await universe();
      return [...HEAD_DIMMER, ...PAR_DIMMER].every((ch) => now[ch - 1] === 128);
    }, { what: 'every dimmer at 50% from the edited cue' });
    await settled();
  });

  await t.test('unsaved changes: Done and Show each need a second press, and nothing is stored', async () => {
    await press(page, '#scene-edit-btn');
    await press(page, sceneButton('reds-and-blues'));
    await typeOver(page, '#scene-editor [data-field="name"]', 'Thrown away');
    await press(page, '#scene-editor [data-act="done"]');
    assert.equal(await editorMsg(page), 'Unsaved changes — press again to throw them away, or Save.');
    assert.equal(await page.$eval('#scene-editor', (el) => el.hidden), false, 'still open');
    await press(page, '#scene-editor [data-act="done"]');
    await page.waitForSelector('#scene-editor', { hidden: true });
    assert.equal(await text(page, `${sceneButton('reds-and-blues')} .scene-name`), 'Reds and blues');

    await press(page, sceneButton('reds-and-blues'));
    await typeOver(page, '#scene-editor [data-field="desc"]', 'half done');
    await press(page, '[data-mode-button="show"]');
    await waitForText(page, '#mode-hint', 'Save or discard the scene you are editing first');
    assert.equal(await page.evaluate(() => window.controller.uiMode), 'program');
    await press(page, '[data-mode-button="show"]');
    await waitFor(() => page.evaluate(() => window.controller.uiMode === 'show'), { what: 'Show mode' });
    assert.equal(await page.$eval('#scene-editor', (el) => el.hidden), true);
    assert.equal(await page.evaluate(() => window.controller.sceneById('reds-and-blues').desc), '');
    // Out of Show by the hold.
    const program = await page.waitForSelector('[data-mode-button="program"]');
    const box = await program.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await waitFor(() => page.evaluate(() => window.controller.uiMode === 'program'), { what: 'Program mode after the hold' });
    await page.mouse.up();
    await program.dispose();
  });

  await t.test('a new scene named like another gets its own id; its key is captured from the keyboard', async () => {
    await press(page, '#scene-edit-btn');
    await press(page, '#scene-list [data-new-scene]');
    await waitForText(page, '#scene-editor .sed-title', 'New scene');
    assert.equal(await editorMsg(page), 'Not saved yet.');
    await typeOver(page, '#scene-editor [data-field="name"]', 'Reds and blues');
    await press(page, '#scene-editor .sed-key');
    await waitForText(page, '#scene-editor .sed-key', 'Press a key…');
    await page.keyboard.press('j');
    await waitForText(page, '#scene-editor .sed-msg', 'J is the flash hold key — pick another key.');
    await page.keyboard.press('k');
    await waitForText(page, '#scene-editor .sed-key', 'K');
    await press(page, '#scene-editor [data-act="save"]');
    await waitForText(page, '#scene-editor .sed-msg', 'Saved.');
    const [copy, original] = await page.evaluate(() => ['reds-and-blues-2', 'reds-and-blues']
      .map((id) => window.controller.sceneById(id)).map((s) => s && { name: s.name, key: s.key ?? null, cues: s.cues.length }));
    assert.deepEqual(copy, { name: 'Reds and blues', key: 'k', cues: 1 });
    assert.deepEqual(original, { name: 'Reds and blues', key: null, cues: 1 }, 'the other scene untouched');
    await press(page, '#scene-editor [data-act="done"]');
    await press(page, '#scene-edit-btn');
  });

  await t.test('the GO and Back keys captured in Settings › Scene files, with the refusal of a key taken', async () => {
    await page.evaluate(() => window.controller.openMenu('scenes'));
    const go = '#scene-keys-slot [data-cue-key="go"]';
    const back = '#scene-keys-slot [data-cue-key="back"]';
    await waitForText(page, go, 'Click, then press a key');
    await press(page, go);
    await waitForText(page, go, 'Press a key…');
    await page.keyboard.press('PageDown');
    await waitForText(page, go, 'Page Down');
    assert.equal(await text(page, '#scene-keys-slot .settings-msg'), 'Page Down is now GO.');
    await press(page, back);
    await page.keyboard.press('PageDown');
    await waitForText(page, '#scene-keys-slot .settings-msg', 'Page Down is already the GO key — clear it there first.');
    assert.equal(await text(page, back), 'Press a key…', 'still waiting');
    await page.keyboard.press('k');
    await waitForText(page, '#scene-keys-slot .settings-msg', 'K already plays "Reds and blues" — clear it there first.');
    await page.keyboard.press('Escape');
    await waitForText(page, back, 'Click, then press a key');
    assert.deepEqual(await page.evaluate(() => window.controller.cueKeys), { go: 'pagedown' });
    await press(page, `#scene-keys-slot [data-cue-key-clear="go"]`);
    await waitForText(page, go, 'Click, then press a key');
    await page.evaluate(() => window.controller.closeMenu());
  });

  await app.quit();
});
