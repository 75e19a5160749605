// The OLA road in the real app, beside the bridge's in the same run: the
// time from a scene button's press (a real mouse press through the DevTools
// protocol) to the scene's values in a universe of a real olad, read back by
// OLA's own Python client as olad passes each frame on, and to the first of
// its channels changing on the virtual bridge. Then the host's CPU while it
// sends olad 44 frames a second, against the same host idle with OLA on.
// Every time is on CLOCK_MONOTONIC (process.hrtime, Python's monotonic clock,
// the bridge's own stamps). Prints figures; passes or fails nothing.
//
//   node bench/ola.js [--changes N] [--heads N] [--cpu-seconds N]

import { readFileSync } from 'node:fs';
import { parseArgs } from 'node:util';

import { readScene } from '../web/js/show/scene-file.js';
import { startBridge } from '../e2e/lib/bridge.js';
import { startOlad } from '../e2e/lib/ola.js';
import { connectThroughChooser, shellReady, waitForLookOnBridge, waitForStatus } from '../e2e/lib/link-steps.js';
import { centreInView } from '../e2e/lib/input.js';
import { createSession, delay, waitFor } from '../e2e/lib/session.js';

const { values: options } = parseArgs({
  options: {
    changes: { type: 'string', default: '200' },
    heads: { type: 'string', default: '8' },
    'cpu-seconds': { type: 'string', default: '10' },
  },
});
const changes = Number(options.changes);
const headCount = Number(options.heads);
const cpuSeconds = Number(options['cpu-seconds']);
if (!(changes >= 2)) throw new Error('--changes takes a number of at least 2');
if (!(headCount >= 1 && headCount <= 32)) throw new Error('--heads takes 1 to 32');

/** Small heads (nine channels) from address 1: channel 6 of each is its dimmer. */
const DIMMERS = Array.from({ length: headCount }, (_, i) => 9 * i + 6);
const LEVELS = [255, 90];
const scene = (id, name, color, dimmer) => readScene({
  id, name, cues: [{ fade: 0, set: [{ target: 'all', color, dimmer }] }],
}, []);
const SCENES = [scene('bench-red', 'Bench red', 'Red', LEVELS[0]), scene('bench-blue', 'Bench blue', 'Blue', LEVELS[1])];

const monoMs = () => Number(process.hrtime.bigint()) / 1e6;

function percentile(sorted, p) {
  const i = Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1));
  return sorted[i];
}

function line(label, values) {
  const sorted = [...values].sort((a, b) => a - b);
  const fmt = (v) => v.toFixed(1).padStart(7);
  console.log(`  ${label.padEnd(36)} ${fmt(percentile(sorted, 50))} ${fmt(percentile(sorted, 99))} ${fmt(sorted.at(-1))}`);
}

/** The host process's CPU time so far, in seconds (user + system). */
function cpuOf(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

async function cpuShare(pid, seconds) {
  const c0 = cpuOf(pid);
  const t0 = monoMs();
  await delay(seconds * 1000);
  return (cpuOf(pid) - c0) / ((monoMs() - t0) / 1000);
}

const session = await createSession();
try {
  const olad = await startOlad(session);
  const bridge = await startBridge(session);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  const reader = await olad.watch();
  await page.evaluate(async (n, scenes, address) => {
    const c = window.controller;
    c.setCount(n);
    for (let i = 0; i < n; i++) c.setFixtureMode(i, 'small-9');
    for (const s of scenes) c.saveScene(s);
    await c.ola.setAddress(address);
    await c.ola.setRoad('both');
  }, headCount, SCENES, olad.address);
  await waitFor(() => page.$eval('#ola-word', (el) => el.textContent === 'Connected'), { what: 'OLA to connect' });
  await connectThroughChooser(page);
  await waitForStatus(page, 'Connected');
  await page.click('[data-mode-button="program"]');
  await page.waitForSelector('#panel-scenes:not([hidden])');
  const universe = async () => (await bridge.state()).universe;

  const centreOf = (id) => centreInView(page, `[data-scene-id="${id}"]`);

  // Start from the second scene, so that every press changes every dimmer.
  const warm = await centreOf(SCENES[1].id);
  await page.mouse.click(warm.x, warm.y);
  await waitFor(() => reader.last !== null && DIMMERS.every((ch) => reader.last[ch - 1] === LEVELS[1]),
    { what: 'the first look on olad' });

  const toOla = [];
  const toBridge = [];
  for (let k = 0; k < changes; k++) {
    const want = LEVELS[k % 2];
    const { x, y } = await centreOf(SCENES[k % 2].id);
    await page.mouse.move(x, y);
    await waitForLookOnBridge(page, universe);
    await delay(20 + Math.random() * 60);
    const t0 = monoMs();
    await page.mouse.down();
    const [ola, wire] = await Promise.all([
      waitFor(() => {
        const f = reader.frames.find((fr) => fr.t > t0 && DIMMERS.every((ch) => fr.data[ch - 1] === want));
        return f ? f.t : null;
      }, { timeoutMs: 5000, intervalMs: 2, what: `change ${k + 1} to reach olad` }),
      waitFor(async () => {
        const { changedAt } = await bridge.state();
        const after = DIMMERS.map((ch) => changedAt[ch - 1]).filter((t) => t > t0);
        return after.length > 0 ? Math.min(...after) : null;
      }, { timeoutMs: 5000, intervalMs: 5, what: `change ${k + 1} to reach the bridge` }),
    ]);
    await page.mouse.up();
    toOla.push(ola - t0);
    toBridge.push(wire - t0);
    // Keep the reader's memory small.
    if (reader.frames.length > 2000) reader.frames.splice(0, reader.frames.length - 100);
  }

  console.log(`OLA road: ${changes} presses of a scene button, two zero-fade scenes in turn, ${headCount} heads, both roads on`);
  console.log('                                           p50     p99     max   (ms)');
  line('press → scene in the olad universe', toOla);
  line('press → first channel on the bridge', toBridge);

  // The host's CPU: OLA on with nothing changing, then 44 frames a second
  // (new values every 10 ms, more than the pacing lets through).
  const pid = app.handle.pid;
  await page.click('#scene-stop-btn').catch(() => {});
  await delay(1000);
  const idle = await cpuShare(pid, cpuSeconds);
  await page.evaluate(() => {
    let v = 0;
    window.__olaStorm = setInterval(() => {
      v = (v + 1) % 256;
      window.controller.ola.send('C512:' + v);
    }, 10);
  });
  await delay(500);
  const from = reader.frames.length;
  const f0 = monoMs();
  const busy = await cpuShare(pid, cpuSeconds);
  const rate = (reader.frames.length - from) / ((monoMs() - f0) / 1000);
  await page.evaluate(() => clearInterval(window.__olaStorm));
  console.log(`Host CPU (the host process alone, one core = 100%), ${cpuSeconds} s each:`);
  console.log(`  OLA on, look unchanged               ${(idle * 100).toFixed(1).padStart(6)} %`);
  console.log(`  OLA at ${rate.toFixed(1)} frames/s (olad's count)  ${(busy * 100).toFixed(1).padStart(6)} %`);
  await app.quit();
} finally {
  await session.close();
}
