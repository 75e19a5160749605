// The Scenes tab in the real desktop app against the virtual bridge, driven
// as an operator drives it: real mouse presses on the scene buttons, the
// playbar and Stop, real key presses for GO, BACK and a scene's key. What the
// presses do is read off the bridge's universe and off the tab itself.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { COLORS_SMALL } from '../web/js/rig/fixture.js';
import { readScene } from '../web/js/show/scene-file.js';
import { startBridge } from './lib/bridge.js';
import {
  connectThroughChooser, logLines, shellReady, waitForLog, waitForLookOnBridge, waitForStatus,
} from './lib/link-steps.js';
import { delay, openSession, waitFor } from './lib/session.js';

/** Each head's nine channels on the bridge (small heads from address 1, nine apart). */
const heads = (universe, n) => Array.from({ length: n }, (_, i) => universe.slice(9 * i, 9 * i + 9));
const COLOUR = 2;
const GOBO = 3;
const STROBE = 4;
const DIMMER = 5;
const RED = COLORS_SMALL.find((c) => c.name === 'Red').val;

/** Three cues at three dimmer levels, stepped by GO; it answers to Q. */
const WALK_ON = readScene({
  id: 'walk-on',
  name: 'Walk-on',
  key: 'q',
  cues: [40, 120, 250].map((dimmer, k) => ({ label: `Step ${k + 1}`, set: [{ target: 'all', dimmer, color: 'White' }] })),
}, []);

const sceneButton = (id) => `[data-scene-id="${id}"]`;

/** The playbar as the operator sees it. */
const playbarOf = (page) => page.evaluate(() => {
  const bar = document.getElementById('playbar');
  const go = document.getElementById('scene-go-btn');
  const back = document.getElementById('scene-back-btn');
  return {
    shown: !bar.hidden,
    name: document.getElementById('playbar-name').textContent,
    cue: document.getElementById('playbar-cue').textContent,
    back: back.disabled ? 'disabled' : back.title,
    go: go.disabled ? 'disabled' : go.title,
  };
});

const playingButtons = (page) => page.$$eval('.scene-btn.is-playing', (buttons) => buttons.map((b) => b.dataset.sceneId));

async function waitForCue(page, cue) {
  await waitFor(async () => (await playbarOf(page)).cue === cue, { timeoutMs: 5000, what: `the playbar at "${cue}"` });
}

/** Takes the keyboard focus off any control by pressing on an empty part of the page. */
async function focusNothing(page) {
  await page.click('.vis-head');
}

test('the Scenes tab in the real app: the built-in set, presses on the rig, GO/BACK by playbar and keys', async (t) => {
  const session = await openSession(t);
  const bridge = await startBridge(session);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  await connectThroughChooser(page);
  await waitForStatus(page, 'Connected');
  // A fresh machine starts in Setup; Program shows the Scenes tab.
  await page.click('[data-mode-button="program"]');
  await page.waitForSelector('#panel-scenes:not([hidden])');
  const universe = async () => (await bridge.state()).universe;
  const idle = () => page.evaluate(() => !window.controller.player.beating);

  await t.test('the built-in set draws by section, each button with its look', async () => {
    const groups = await page.$$eval('.scene-group', (sections) => sections.map((sec) => [
      sec.querySelector('.scene-group-title').textContent,
      [...sec.querySelectorAll('.scene-btn')].map((b) => [
        b.dataset.sceneId, b.dataset.look, getComputedStyle(b).backgroundColor, b.querySelector('.scene-badge')?.textContent ?? '',
      ]),
    ]));
    assert.deepEqual(groups.map(([title, buttons]) => [title, buttons.length]), [['General', 1], ['Competition', 5], ['Fillers', 8]]);
    const byId = new Map(groups.flatMap(([, buttons]) => buttons).map((b) => [b[0], b.slice(1)]));
    assert.equal(byId.get('house')[0], 'plain');
    assert.deepEqual(byId.get('blue-wins').slice(0, 2), ['big', 'rgb(24, 160, 240)']);
    assert.deepEqual(byId.get('red-wins').slice(0, 2), ['big', 'rgb(224, 59, 54)']);
    assert.deepEqual(byId.get('tie').slice(0, 2), ['medium', 'rgb(155, 93, 229)']);
    assert.deepEqual([byId.get('opening')[0], byId.get('opening')[2]], ['card', '2 cues']);
    assert.equal(await page.$eval(sceneButton('opening'), (b) => b.querySelector('.scene-desc').textContent),
      'Fades up from dark, sweeping wide beams into two sides');
    assert.equal((await playbarOf(page)).shown, false, 'no playbar while nothing plays');

    await page.click('#scene-edit-btn');
    assert.equal(await page.$eval('#scene-edit-btn', (b) => b.textContent), '✓ Done editing');
    assert.equal(await page.$eval('[data-new-scene]', (b) => b.textContent), '+ New scene');
    await page.click(sceneButton('house'));
    await delay(200);
    assert.equal(await page.evaluate(() => window.controller.player.active), false, 'a press in Edit mode plays nothing');
    await page.click('#scene-edit-btn');
    assert.equal(await page.$('[data-new-scene]'), null);
  });

  await t.test('House lights from its button: open white at full, heads home, on the bridge; the button marked', async () => {
    await page.evaluate(() => window.controller._patchEvery({ color: 'Red', dimmer: 0, pan: 3, tilt: 250, gobo: 'Gobo 2' }));
    await waitForLookOnBridge(page, universe);
    assert.deepEqual(heads(await universe(), 4)[0], [3, 250, 15, 19, 255, 0, 0, 0, 0]);

    const boxOf = (id) => page.$eval(sceneButton(id), (b) => JSON.stringify(b.getBoundingClientRect()));
    const before = await boxOf('red-wins');
    await page.click(sceneButton('house'));
    await waitForLog(page, '▶ House lights');
    assert.equal(await boxOf('red-wins'), before, 'the playbar showing moves no scene button');
    await waitFor(idle, { what: 'the player to settle' });
    await waitForLookOnBridge(page, universe);
    assert.deepEqual(heads(await universe(), 4), Array(4).fill([128, 128, 0, 0, 255, 255, 0, 0, 0]));
    assert.deepEqual(await playingButtons(page), ['house']);
    assert.deepEqual(await playbarOf(page),
      { shown: true, name: 'House lights', cue: 'Playing', back: 'disabled', go: 'disabled' });
    assert.equal(await page.$eval('#scene-stop-btn', (b) => b.classList.contains('is-live')), true);
  });

  await t.test('Red alliance wins from its button puts red at full on every head of the bridge', async () => {
    await page.click(sceneButton('red-wins'));
    await waitForLog(page, '▶ Red alliance wins');
    // The heads keep drifting on their pan and tilt; colour, gobo, strobe and dimmer hold.
    await waitFor(async () => heads(await universe(), 4).every((h) => h[COLOUR] === RED), { what: 'red on the bridge' });
    for (const h of heads(await universe(), 4)) {
      assert.deepEqual([h[COLOUR], h[GOBO], h[STROBE], h[DIMMER]], [RED, 0, 255, 255]);
    }
    assert.deepEqual(await playingButtons(page), ['red-wins']);
    await page.click('#scene-stop-btn');
    await waitForLog(page, '■ Stopped');
  });

  await t.test('a finger’s tap plays a scene once, on the tap', async () => {
    const cdp = await page.createCDPSession();
    const box = await (await page.$(sceneButton('tie'))).boundingBox();
    const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    // Every log line from here on, kept apart: the log itself keeps only the
    // newest 200, and the bridge's traffic can push a line out within a beat.
    await page.evaluate(() => {
      const c = window.controller;
      c.__linesSinceTap = [];
      const addLog = c._addLog;
      c._addLog = function (direction, text) {
        c.__linesSinceTap.push(text);
        return addLog.call(this, direction, text);
      };
    });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    await delay(150);
    assert.equal(await page.evaluate(() => window.controller.player.active), false, 'a touch going down is not yet a press');
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    const tieLines = () => page.evaluate(() => window.controller.__linesSinceTap.filter((l) => l === '▶ Tie').length);
    await waitFor(async () => (await tieLines()) > 0, { what: 'the log line ▶ Tie' });
    await delay(200);
    assert.equal(await tieLines(), 1);
    await page.evaluate(() => {
      delete window.controller._addLog;
    });
    assert.deepEqual(await playingButtons(page), ['tie']);
    await cdp.detach();
    await page.click('#scene-stop-btn');
    assert.equal(await page.evaluate(() => window.controller.player.active), false);
  });

  await t.test('Opening on five heads fades four of them up over 6 s and keeps the middle one dark', async () => {
    await page.evaluate(() => window.controller.setCount(5));
    await waitForLookOnBridge(page, universe);
    await page.click(sceneButton('opening'));
    await waitForLog(page, '▶ Opening — Alliance Sweep — cue 1 of 2 · Dark, splayed wide');
    // Sampled through the fade: the outer heads come up, the middle head never lights.
    const samples = [];
    for (let k = 0; k < 12; k++) {
      samples.push(heads(await universe(), 5).map((h) => h[DIMMER]));
      await delay(500);
    }
    assert.ok(samples.every((dimmers) => dimmers[2] === 0), `the middle head stayed dark: ${JSON.stringify(samples)}`);
    assert.ok(samples.some((d) => d[0] > 0 && d[0] < 255), `the outer heads faded up: ${JSON.stringify(samples)}`);
    await waitFor(idle, { what: 'the fade to end', timeoutMs: 10000 });
    await waitForLookOnBridge(page, universe);
    const end = heads(await universe(), 5);
    assert.deepEqual(end.map((h) => h[DIMMER]), [255, 255, 0, 255, 255]);
    // Each side's pair sweeps in towards the centre: the left heads pan one way, the right the other.
    const pans = end.map((h) => h[0]);
    assert.ok(pans[0] !== pans[4] && pans[1] !== pans[3], `the sides aim apart: ${pans}`);
    assert.equal((await playbarOf(page)).cue, 'Cue 2 of 2 · Sweep into two bars');
  });

  await t.test('Stop sets every dimmer to 0 and leaves the rest as it is', async () => {
    const before = heads(await universe(), 5);
    await page.click('#scene-stop-btn');
    await waitForLog(page, '■ Stopped');
    await waitForLookOnBridge(page, universe);
    assert.deepEqual(heads(await universe(), 5), before.map((h) => h.map((v, k) => (k === DIMMER ? 0 : v))));
    assert.equal((await playbarOf(page)).shown, false);
    assert.deepEqual(await playingButtons(page), []);
    assert.equal(await page.$eval('#scene-stop-btn', (b) => b.classList.contains('is-live')), false);
  });

  const dimmerOnBridge = async (level) => {
    await waitFor(async () => heads(await universe(), 5).every((h) => h[DIMMER] === level), {
      timeoutMs: 5000, what: `dimmer ${level} on the bridge`,
    });
  };

  await t.test('GO and BACK from the playbar, then from keys: Space as GO never also presses the focused button', async () => {
    await page.evaluate((scene) => window.controller.saveScene(scene), WALK_ON);
    await page.waitForSelector(sceneButton('walk-on'));
    await page.click(sceneButton('walk-on'));
    await waitForCue(page, 'Cue 1 of 3 · Step 1');
    await dimmerOnBridge(40);
    assert.deepEqual(await playbarOf(page),
      { shown: true, name: 'Walk-on', cue: 'Cue 1 of 3 · Step 1', back: 'disabled', go: 'Next cue' });

    // GO acts on the press, before the button is let go, and only once.
    const go = await page.$('#scene-go-btn');
    const box = await go.boundingBox();
    await go.dispose();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    try {
      await waitForCue(page, 'Cue 2 of 3 · Step 2');
      await dimmerOnBridge(120);
    } finally {
      await page.mouse.up();
    }
    await delay(200);
    assert.equal((await playbarOf(page)).cue, 'Cue 2 of 3 · Step 2', 'the click after the press did not GO again');
    await page.click('#scene-back-btn');
    await waitForCue(page, 'Cue 1 of 3 · Step 1');
    await dimmerOnBridge(40);

    const bound = await page.evaluate(() => [
      window.controller.captureCueKey('go', { key: ' ' }).message.text,
      window.controller.captureCueKey('back', { key: 'PageUp' }).message.text,
    ]);
    assert.deepEqual(bound, ['Space is now GO.', 'Page Up is now BACK.']);
    assert.deepEqual((await playbarOf(page)).go, 'Next cue — key Space');

    // The scene's own button has the focus, as after any click on it: Space
    // on it would play the scene again from cue 1.
    await page.click(sceneButton('walk-on'));
    await waitForCue(page, 'Cue 1 of 3 · Step 1');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.sceneId), 'walk-on');
    const plays = (await logLines(page)).filter((l) => l.startsWith('▶ Walk-on — cue 1 of 3')).length;
    await page.keyboard.press('Space');
    await waitForCue(page, 'Cue 2 of 3 · Step 2');
    await dimmerOnBridge(120);
    await delay(300);
    assert.equal((await playbarOf(page)).cue, 'Cue 2 of 3 · Step 2', 'the focused button was not pressed as well');
    assert.equal((await logLines(page)).filter((l) => l.startsWith('▶ Walk-on — cue 1 of 3')).length, plays);

    await page.keyboard.press('Space');
    await waitForCue(page, 'Cue 3 of 3 · Step 3');
    await dimmerOnBridge(250);
    assert.equal((await playbarOf(page)).go, 'disabled', 'GO stops at the last cue');
    await page.keyboard.press('PageUp');
    await waitForCue(page, 'Cue 2 of 3 · Step 2');

    // With nothing playing, Space does its ordinary job on the focused button.
    await page.click('#scene-stop-btn');
    await page.focus(sceneButton('walk-on'));
    await page.keyboard.press('Space');
    await waitForCue(page, 'Cue 1 of 3 · Step 1');
    await page.click('#scene-stop-btn');
  });

  await t.test('a scene’s key plays it, but types into a text box and does nothing in Setup mode', async () => {
    await focusNothing(page);
    await page.keyboard.press('q');
    await waitForCue(page, 'Cue 1 of 3 · Step 1');
    await page.keyboard.press('Space');
    await waitForCue(page, 'Cue 2 of 3 · Step 2');

    // Typed into the raw command box: the characters go in, and neither GO nor the scene runs.
    await page.click('[data-tab-button="console"]');
    await page.click('#raw-cmd');
    await page.keyboard.type('q q');
    assert.equal(await page.$eval('#raw-cmd', (box) => box.value), 'q q');
    await delay(200);
    assert.equal(await page.evaluate(() => window.controller.player.idx), 1, 'no GO, no restart');
    await page.$eval('#raw-cmd', (box) => {
      box.value = '';
    });
    await page.click('[data-tab-button="scenes"]');
    await page.click('#scene-stop-btn');

    await page.click('[data-mode-button="setup"]');
    await focusNothing(page);
    await page.keyboard.press('q');
    await delay(300);
    assert.equal(await page.evaluate(() => window.controller.player.active), false, 'no scene keys in Setup');
    await page.click('[data-mode-button="program"]');
  });

  await t.test('Show mode hides the Edit toggle; scene keys, GO and Stop still run the show', async () => {
    await page.click('[data-mode-button="show"]');
    await waitFor(() => page.evaluate(() => document.documentElement.dataset.mode === 'show'), { what: 'Show mode' });
    assert.equal(await page.$eval('#scene-edit-btn', (b) => b.offsetParent === null), true);
    await focusNothing(page);
    await page.keyboard.press('q');
    await waitForCue(page, 'Cue 1 of 3 · Step 1');
    // A quick click on Program only hints, and leaves the focus on it: Space
    // held there is GO, not the hold out of Show.
    await page.click('[data-mode-button="program"]');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.modeButton), 'program');
    await page.keyboard.down(' ');
    await delay(1000);
    await page.keyboard.up(' ');
    await waitForCue(page, 'Cue 2 of 3 · Step 2');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.mode), 'show');
    await dimmerOnBridge(120);
    await page.click('#scene-stop-btn');
    await dimmerOnBridge(0);
  });

  await app.quit();
});
