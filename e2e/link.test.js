// Keeping the link in the real desktop app against the virtual bridge,
// driven as an operator drives it: Connect and the chooser, the master
// fader, a reload, the USB cable pulled and put back, a board that reboots
// or stays silent, and Disconnect while the link is lost.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { startBridge } from './lib/bridge.js';
import {
  bannerShown, connectThroughChooser, logLines, shellReady, statusWord, waitForLog, waitForLookOnBridge, waitForStatus,
} from './lib/link-steps.js';
import { delay, openSession, waitFor } from './lib/session.js';

const LOST = '! LOST THE ARDUINO — the USB link dropped and the rig is no longer under control. '
  + 'Plug it back in: the app reconnects by itself and puts the look back.';
const SILENT = '! No reply within 2s. The port is open but the board is silent — check the DMX shield '
  + 'is not on pins 0/1 (TX/RX), and that the bridge sketch is flashed.';

/** The log lines that came after the last one passing test. */
async function linesAfter(page, test) {
  const lines = await logLines(page);
  const at = lines.findLastIndex(test);
  return at < 0 ? [] : lines.slice(at + 1);
}

test('the link: connect, reload, unplug and replug, reboot, a silent board, Disconnect while lost', async (t) => {
  const session = await openSession(t);
  const bridge = await startBridge(session);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  const universe = async () => (await bridge.state()).universe;

  await t.test('Connect through the chooser puts the rig on the bridge', async () => {
    assert.equal(await statusWord(page), 'Not connected');
    await connectThroughChooser(page);
    await waitForStatus(page, 'Connected');
    await waitForLog(page, 'Connected at 115200 baud.');
    await waitForLookOnBridge(page, universe);
    assert.equal(await page.$eval('#connect-btn', (el) => el.textContent), 'Disconnect');
  });

  await t.test('a reload while connected reconnects by itself and puts the restored look back', async () => {
    await page.focus('#master');
    for (let k = 0; k < 30; k++) await page.keyboard.press('ArrowDown');
    await waitFor(() => page.evaluate(() => JSON.parse(localStorage.getItem('dmxLiveLook') ?? 'null')?.master === 225),
      { what: 'the look with master 225 to be saved' });
    const boots = (await bridge.state()).counts.boots;
    await page.reload();
    await shellReady(page);
    await waitForLog(page, 'Reconnected after the reload at 115200 baud.');
    await waitForStatus(page, 'Connected');
    assert.equal(await page.evaluate(() => window.controller.state.master), 225);
    await waitFor(async () => (await bridge.state()).counts.boots > boots, { what: 'the bridge to boot on the open' });
    await waitForLookOnBridge(page, universe);
    assert.equal((await universe())[5], 225, 'Head 1’s dimmer (channel 6) at the restored master');
  });

  await t.test('unplugged: Link lost, the red banner and the LOST line', async () => {
    await bridge.command('unplug');
    await waitForStatus(page, 'Link lost');
    assert.equal(await bannerShown(page), true);
    assert.match(await page.$eval('#lost-banner', (el) => el.textContent), /^\s*Lost the Arduino\. The lights are not under control\./);
    await waitForLog(page, LOST);
    assert.equal(await page.$eval('#connect-btn', (el) => el.textContent), 'Disconnect');
  });

  await t.test('plugged back in: found again and the look back on the bridge', async () => {
    // The look moves on while the board is away; the page keeps it current.
    await page.focus('#master');
    for (let k = 0; k < 25; k++) await page.keyboard.press('ArrowDown');
    await delay(1500); // longer than the host's port-list period, so the unplug is seen
    await bridge.command('replug');
    await waitForLog(page, 'Found the Arduino again — reconnected at 115200 baud.');
    await waitForStatus(page, 'Connected');
    assert.equal(await bannerShown(page), false);
    await waitForLookOnBridge(page, universe);
    assert.equal((await universe())[5], 200, 'the look as it is now, not as it was at the unplug');
  });

  await t.test('a reboot of the bridge gets the whole look again after its ready line', async () => {
    await page.evaluate(() => window.controller.onClearLog());
    await bridge.command('reboot');
    await waitFor(async () => (await universe()).every((v) => v === 0), { what: 'the reboot’s blackout', intervalMs: 20 });
    await waitForLog(page, '← Ravelle DMX bridge ready');
    await waitForLookOnBridge(page, universe);
    // The four heads of a fresh rig: the frame length, then every fixture's bulk line.
    const after = await linesAfter(page, (l) => l === '← Ravelle DMX bridge ready');
    assert.deepEqual(after.slice(0, 5).map((l) => l.split(':')[0]), ['→ Z36', '→ B1', '→ B10', '→ B19', '→ B28']);
  });

  await t.test('a silent bridge is reported by the ping timeout', async () => {
    await bridge.command('silent on');
    await page.click('#connect-btn');
    await waitForLog(page, 'Disconnected — serial port released.');
    await waitForStatus(page, 'Not connected');
    await connectThroughChooser(page);
    await waitForLog(page, 'Connected at 115200 baud.');
    await waitForLog(page, SILENT, { timeoutMs: 5000 });
    const line = await page.$eval('#link-line', (el) => [el.dataset.tone, el.textContent]);
    assert.equal(line[0], 'red');
    assert.match(line[1], /^Serial link: PORT OPEN ✓ but NO reply from the Arduino/);
    // On Linux the page's own timer is steadier than the host's beat, and the line says it rides on it.
    assert.match(line[1], / · beat: the page’s timer$/);
    // No ready line either: the boot fallback still puts the look on the bridge.
    await waitForLookOnBridge(page, universe, { timeoutMs: 5000 });
    await bridge.command('silent off');
  });

  await t.test('Disconnect while lost stops waiting: a later plug-in does not reconnect', async () => {
    await bridge.command('unplug');
    await waitForStatus(page, 'Link lost');
    await page.click('#connect-btn');
    await waitForLog(page, 'Stopped waiting for the Arduino.');
    await waitForStatus(page, 'Not connected');
    const opens = (await bridge.state()).counts.opens;
    await delay(1500);
    await bridge.command('replug');
    await delay(3000); // three of the host's port-list periods
    assert.equal(await statusWord(page), 'Not connected');
    assert.equal((await bridge.state()).counts.opens, opens, 'the port was not opened again');
    assert.equal(await page.evaluate(() => localStorage.getItem('dmxSerialPort')), null);
  });

  await app.quit();
});
