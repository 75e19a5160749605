// Press to light: in the real app against the virtual bridge, the time from
// a scene button's press — a real mouse press through the DevTools protocol —
// to the first of the scene's channels changing in the bridge's universe.
// Two scenes with zero fades take turns, so every press changes the same
// channels. The press is timed on CLOCK_MONOTONIC (process.hrtime) just
// before the mouse goes down; the bridge reports when each channel last
// changed on the same clock. Beside it, the road in three parts: to the
// page's pointer-down event (a scene button acts on the press), the page
// handling it (the scene's first frame pushed out), and from there to the
// bridge (the host and the wire).
// Prints figures; passes or fails nothing. See README.md.
//
//   node bench/press-to-light.js [--presses N] [--heads N]

import { parseArgs } from 'node:util';

import { readScene } from '../web/js/show/scene-file.js';
import { startBridge } from '../e2e/lib/bridge.js';
import { connectThroughChooser, shellReady, waitForLookOnBridge, waitForStatus } from '../e2e/lib/link-steps.js';
import { createSession, delay, waitFor } from '../e2e/lib/session.js';

const { values: options } = parseArgs({
  options: {
    presses: { type: 'string', default: '50' },
    heads: { type: 'string', default: '8' },
  },
});
const presses = Number(options.presses);
const headCount = Number(options.heads);
if (!(presses >= 2)) throw new Error('--presses takes a number of at least 2');
if (!(headCount >= 1 && headCount <= 32)) throw new Error('--heads takes 1 to 32');

/** Small heads (nine channels) from address 1: colour is channel 3 of each, dimmer channel 6. */
const CHANNELS = Array.from({ length: headCount }, (_, i) => [9 * i + 3, 9 * i + 6]).flat();

const scene = (id, name, color, dimmer) => readScene({
  id, name, cues: [{ fade: 0, set: [{ target: 'all', color, dimmer }] }],
}, []);
const SCENES = [scene('bench-red', 'Bench red', 'Red', 255), scene('bench-blue', 'Bench blue', 'Blue', 90)];

const monoMs = () => Number(process.hrtime.bigint()) / 1e6;

function percentile(sorted, p) {
  const i = Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1));
  return sorted[i];
}

function line(label, values) {
  const sorted = [...values].sort((a, b) => a - b);
  const fmt = (v) => v.toFixed(1).padStart(7);
  console.log(`  ${label.padEnd(34)} ${fmt(percentile(sorted, 50))} ${fmt(percentile(sorted, 99))} ${fmt(sorted.at(-1))}`);
}

const session = await createSession();
try {
  const bridge = await startBridge(session);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  await page.evaluate((n, scenes) => {
    const c = window.controller;
    c.setCount(n);
    for (let i = 0; i < n; i++) c.setFixtureMode(i, 'small-9');
    for (const s of scenes) c.saveScene(s);
    // When each press reached the page and was handled, on the page's wall clock.
    window.__presses = [];
    const press = c.pressScene.bind(c);
    c.pressScene = (id) => {
      const ev = window.event;
      press(id);
      if (ev) {
        window.__presses.push({
          event: performance.timeOrigin + ev.timeStamp, handled: performance.timeOrigin + performance.now(),
        });
      }
    };
  }, headCount, SCENES);
  await connectThroughChooser(page);
  await waitForStatus(page, 'Connected');
  await page.click('[data-mode-button="program"]');
  await page.waitForSelector('#panel-scenes:not([hidden])');
  const universe = async () => (await bridge.state()).universe;

  const centreOf = async (id) => {
    const handle = await page.waitForSelector(`[data-scene-id="${id}"]`, { visible: true });
    await handle.scrollIntoView();
    const box = await handle.boundingBox();
    await handle.dispose();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  };

  const latencies = [];
  const starts = [];
  const firsts = [];
  for (let k = 0; k < presses; k++) {
    const { x, y } = await centreOf(SCENES[k % 2].id);
    await page.mouse.move(x, y);
    await waitForLookOnBridge(page, universe);
    // Presses land anywhere in the host's 50 ms beat, as an operator's do.
    await delay(20 + Math.random() * 60);
    const t0 = monoMs();
    await page.mouse.down();
    const first = await waitFor(async () => {
      const { changedAt } = await bridge.state();
      const after = CHANNELS.map((ch) => changedAt[ch - 1]).filter((t) => t > t0);
      return after.length > 0 ? Math.min(...after) : null;
    }, { timeoutMs: 5000, intervalMs: 5, what: `press ${k + 1} to reach the bridge` });
    await page.mouse.up();
    starts.push(t0);
    firsts.push(first);
    latencies.push(first - t0);
  }
  // The page's times are on the wall clock: this process's offset between the
  // two clocks puts them on the monotonic one (to about a millisecond).
  const offset = Date.now() - monoMs();
  const seen = await page.evaluate(() => window.__presses);
  if (seen.length !== presses) throw new Error(`the page saw ${seen.length} of ${presses} presses`);
  const mono = seen.map((p) => ({ event: p.event - offset, handled: p.handled - offset }));

  console.log(`Press to light: ${presses} presses of a scene button, two zero-fade scenes in turn, ${headCount} heads`);
  console.log('                                         p50     p99     max   (ms)');
  line('press → first channel on the bridge', latencies);
  line('  press sent → press event in the page', mono.map((p, k) => p.event - starts[k]));
  line('  press event → press handled', mono.map((p) => p.handled - p.event));
  line('  press handled → on the bridge', mono.map((p, k) => firsts[k] - p.handled));
  await app.quit();
} finally {
  await session.close();
}
