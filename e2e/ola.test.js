// The OLA road in the real desktop app against a real olad started here, read
// back through OLA's own Python client: choosing OLA in Settings puts the look
// on the universe, a scene follows, the unchanged frame keeps coming, the
// daemon dies and comes back with the look restored by itself, a reload keeps
// the road, and both roads at once hold the same 512 values.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { startBridge } from './lib/bridge.js';
import { press, typeInto } from './lib/input.js';
import {
  connectThroughChooser, logLines, lookDiff, pageLook, shellReady, waitForLog, waitForLookOnBridge, waitForStatus,
} from './lib/link-steps.js';
import { startOlad } from './lib/ola.js';
import { delay, openSession, waitFor } from './lib/session.js';

const LOST = '! LOST OLA — olad is not running, so OLA universe 1 is no longer under control. '
  + 'Start the OLA service: the app reconnects by itself and puts the look back.';

const olaWord = (page) => page.$eval('#ola-word', (el) => el.textContent);
const olaTone = (page) => page.$eval('#ola-status', (el) => [el.hidden, el.dataset.tone, el.classList.contains('is-pulsing')]);
const olaBanner = (page) => page.$eval('#ola-lost-banner', (el) => (el.hidden ? null : el.textContent.replace(/\s+/g, ' ').trim()));

/** Polls until the frame olad holds equals the page's look. */
async function waitForLookOnOla(page, frameOf, what) {
  let diff = [];
  await waitFor(async () => {
    const frame = await frameOf();
    if (!frame) return false;
    diff = lookDiff(await pageLook(page), frame);
    return diff.length === 0;
  }, { what: `${what}: [channel, look, olad] ${JSON.stringify(diff)}`, intervalMs: 20 });
}

async function openOutputSection(page) {
  const open = await page.$eval('#settings', (el) => el.open === true);
  if (!open) await press(page, '#settings-btn');
  await press(page, '#settings-tab-output');
}

/** Moves the road's choice with the keyboard, as the operator does on a focused list. */
async function chooseRoad(page, road) {
  const order = ['bridge', 'ola', 'both'];
  await page.focus('#output-road');
  const now = await page.$eval('#output-road', (el) => el.value);
  const steps = order.indexOf(road) - order.indexOf(now);
  for (let k = 0; k < Math.abs(steps); k++) await page.keyboard.press(steps > 0 ? 'ArrowDown' : 'ArrowUp');
  await waitFor(() => page.evaluate(() => window.controller.ola.settings.road).then((r) => r === road),
    { what: `the road to be ${road}` });
}

test('the OLA road: chosen in Settings, scenes, the refresh, olad lost and back, a reload, both roads', async (t) => {
  const session = await openSession(t);
  const olad = await startOlad(session);
  const bridge = await startBridge(session);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  let reader = await olad.watch();
  const frame = async () => reader.last;

  await t.test('choosing OLA in the Output section sends the look to the universe', async () => {
    await openOutputSection(page);
    assert.equal(await page.$eval('#output-address', (el) => el.value), 'localhost:9010');
    assert.equal(await page.$eval('#output-universe', (el) => el.value), '1');
    assert.equal(await page.$eval('#output-state', (el) => el.textContent), 'Not sending to OLA.');
    assert.equal(await page.$eval('#settings-output a', (el) => el.href), 'http://localhost:9090/');
    await typeInto(page, '#output-address', olad.address);
    await chooseRoad(page, 'ola');
    await waitFor(async () => (await olaWord(page)) === 'Connected', { what: 'OLA to be connected' });
    assert.deepEqual(await olaTone(page), [false, 'green', false]);
    assert.equal(await page.$eval('#output-state', (el) => el.textContent), `Sending universe 1 to OLA at ${olad.address}.`);
    assert.equal(await page.evaluate(() => window.controller.state.connected), false, 'no bridge is needed');
    await waitForLookOnOla(page, frame, 'the default look on olad');
    assert.deepEqual(lookDiff(await pageLook(page), olad.fetch()), [], 'FetchDmx reads the same');
    await page.keyboard.press('Escape');
  });

  await t.test('a scene’s values reach olad', async () => {
    const before = JSON.stringify(await pageLook(page));
    await press(page, '[data-mode-button="program"]');
    await page.waitForSelector('#panel-scenes:not([hidden])');
    await press(page, '[data-scene-id="red-wins"]');
    await waitFor(async () => JSON.stringify(await pageLook(page)) !== before, { what: 'the scene to change the look' });
    await waitForLookOnOla(page, frame, 'the scene on olad');
  });

  await t.test('the unchanged frame is sent again every second', async () => {
    await press(page, '#scene-stop-btn');
    await waitForLookOnOla(page, frame, 'a settled look');
    await delay(500);
    const look = await pageLook(page);
    const from = reader.frames.length;
    await delay(3500);
    const seen = reader.frames.slice(from);
    assert.ok(seen.length >= 3, `olad passed on ${seen.length} frames in 3.5 s of an unchanged look`);
    for (const f of seen) assert.deepEqual(lookDiff(look, f.data), []);
  });

  await t.test('olad killed mid-show: Link lost, the banner and the LOST line', async () => {
    await olad.kill();
    await waitFor(async () => (await olaWord(page)) === 'Link lost', { what: 'OLA to be lost' });
    assert.deepEqual(await olaTone(page), [false, 'red', true]);
    assert.match(await olaBanner(page), /^Lost OLA\. The lights on the OLA universe are not under control\. Start the OLA service/);
    await waitForLog(page, LOST);
    assert.equal(await page.$eval('#lost-banner', (el) => el.hidden), true, 'the bridge’s own banner stays down');
  });

  await t.test('olad back: the whole look returns without a press', async () => {
    // The look moves on while olad is away.
    await page.focus('#master');
    for (let k = 0; k < 20; k++) await page.keyboard.press('ArrowDown');
    await olad.start();
    reader = await olad.watch();
    await waitFor(async () => (await olaWord(page)) === 'Connected', { what: 'OLA to be connected again' });
    assert.equal(await olaBanner(page), null);
    await waitForLookOnOla(page, frame, 'the look as it is now on the restarted olad');
    assert.deepEqual(lookDiff(await pageLook(page), olad.fetch()), []);
    assert.ok((await logLines(page)).includes('OLA is back — universe 1 has the whole look again.'));
  });

  await t.test('a reload keeps the road and puts the look back on OLA', async () => {
    await page.focus('#master');
    for (let k = 0; k < 10; k++) await page.keyboard.press('ArrowDown');
    const master = await page.evaluate(() => window.controller.state.master);
    await waitFor(() => page.evaluate(() => JSON.parse(localStorage.getItem('dmxLiveLook') ?? 'null')?.master)
      .then((m) => m === master), { what: 'the live look to be saved' });
    await page.reload();
    await shellReady(page);
    await waitFor(async () => (await olaWord(page)) === 'Connected', { what: 'OLA connected after the reload' });
    assert.equal(await page.evaluate(() => window.controller.state.master), master);
    await waitForLookOnOla(page, frame, 'the restored look on olad');
  });

  await t.test('both roads at once hold the same 512 values', async () => {
    await openOutputSection(page);
    await chooseRoad(page, 'both');
    await page.keyboard.press('Escape');
    await connectThroughChooser(page);
    await waitForStatus(page, 'Connected');
    const universe = async () => (await bridge.state()).universe;
    await waitForLookOnBridge(page, universe, { timeoutMs: 5000 });
    await press(page, '[data-mode-button="program"]');
    await page.waitForSelector('#panel-scenes:not([hidden])');
    await press(page, '[data-scene-id="blue-wins"]');
    // A still look, so that the two roads can be caught holding the same one.
    await press(page, '#scene-stop-btn');
    await waitForLookOnOla(page, frame, 'the scene on olad');
    await waitForLookOnBridge(page, universe, { timeoutMs: 5000 });
    let differ = [];
    await waitFor(async () => {
      const [wire, ola] = [await universe(), olad.fetch()];
      differ = wire.map((v, i) => [i + 1, v, ola[i]]).filter(([, a, b]) => a !== b).slice(0, 8);
      return differ.length === 0;
    }, { what: 'the bridge and olad to hold the same 512 values' }).catch((err) => {
      throw new Error(`${err.message}: [channel, bridge, olad] ${JSON.stringify(differ)}`);
    });
    assert.equal((await universe()).length, 512);
  });

  await app.quit();
});
