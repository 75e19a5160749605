// Scenes played in the real desktop app against the virtual bridge: the
// controller's playback operations (there is no Scenes tab yet) put each
// scene's look on the bridge's universe, on the host's beat.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { startBridge } from './lib/bridge.js';
import {
  connectThroughChooser, shellReady, waitForLog, waitForLookOnBridge, waitForStatus,
} from './lib/link-steps.js';
import { delay, openSession, waitFor } from './lib/session.js';

const control = (page, fn, ...args) => page.evaluate(fn, ...args);
/** Each head's nine channels on the bridge (small heads from address 1, nine apart). */
const heads = (universe, n) => Array.from({ length: n }, (_, i) => universe.slice(9 * i, 9 * i + 9));
const DIMMER = 5;

test('scenes on the rig: House lights, Opening on five heads, Stop', async (t) => {
  const session = await openSession(t);
  const bridge = await startBridge(session);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  await connectThroughChooser(page);
  await waitForStatus(page, 'Connected');
  const universe = async () => (await bridge.state()).universe;
  const idle = () => control(page, () => !window.controller.player.beating);

  await t.test('House lights puts open white at full, heads at home, on the bridge', async () => {
    await control(page, () => window.controller._patchEvery({ color: 'Red', dimmer: 0, pan: 3, tilt: 250, gobo: 'Gobo 2' }));
    await waitForLookOnBridge(page, universe);
    assert.deepEqual(heads(await universe(), 4)[0], [3, 250, 15, 19, 255, 0, 0, 0, 0]);

    await control(page, () => window.controller.playScene('house'));
    await waitForLog(page, '▶ House lights');
    await waitFor(idle, { what: 'the player to settle' });
    await waitForLookOnBridge(page, universe);
    assert.deepEqual(heads(await universe(), 4), Array(4).fill([128, 128, 0, 0, 255, 255, 0, 0, 0]));
  });

  await t.test('Opening on five heads fades four of them up over 6 s and keeps the middle one dark', async () => {
    await control(page, () => window.controller.setCount(5));
    await waitForLookOnBridge(page, universe);
    await control(page, () => window.controller.playScene('opening'));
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
  });

  await t.test('Stop sets every dimmer to 0 and leaves the rest as it is', async () => {
    const before = heads(await universe(), 5);
    await control(page, () => window.controller.onStopScene());
    await waitForLog(page, '■ Stopped');
    await waitForLookOnBridge(page, universe);
    assert.deepEqual(heads(await universe(), 5), before.map((h) => h.map((v, k) => (k === DIMMER ? 0 : v))));
  });

  await app.quit();
});
