// Press to light: in the real app against the virtual bridge, the time from
// a scene button's press — a real mouse press through the DevTools protocol —
// to the last of the scene's changed channels reaching the bridge's universe.
// Two scenes with zero fades take turns, so every press changes the same
// channels. The press is timed on CLOCK_MONOTONIC (process.hrtime) just
// before the mouse goes down; the bridge reports when each channel last
// changed on the same clock, and so does the host's link trace
// (RAVELLE_LINK_TRACE): when the page's lines reached the host's command,
// when the link thread took the work, and every batch it wrote. From these
// the road in parts: to the page's pointer-down event (a scene button acts on
// the press), the page handling it (the scene's first frame pushed out), the
// page's lines to the host's command, the host's queue until the link thread
// takes them, then pacing (waiting for the wire: a batch in flight, refresh
// batches ahead) and the wire itself (the bytes of the batches carrying the
// scene's channels at 115 200 baud).
// Prints figures; passes or fails nothing. See README.md.
//
//   node bench/press-to-light.js [--presses N] [--heads N]

import { readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { readScene } from '../web/js/show/scene-file.js';
import { startBridge } from '../e2e/lib/bridge.js';
import { connectThroughChooser, shellReady, waitForLookOnBridge, waitForStatus } from '../e2e/lib/link-steps.js';
import { centreInView } from '../e2e/lib/input.js';
import { createSession, delay, waitFor } from '../e2e/lib/session.js';

const { values: options } = parseArgs({
  options: {
    presses: { type: 'string', default: '50' },
    heads: { type: 'string', default: '32' },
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

function line(label, values, digits = 1) {
  const sorted = [...values].sort((a, b) => a - b);
  const fmt = (v) => v.toFixed(digits).padStart(7);
  console.log(`  ${label.padEnd(42)} ${fmt(percentile(sorted, 50))} ${fmt(percentile(sorted, 99))} ${fmt(sorted.at(-1))}`);
}

/** The wire's true rate: 115 200 baud, 10 bits a byte, in bytes per ms. */
const WIRE_BYTES_PER_MS = 11.52;

/**
 * The host's link trace: the page's line deliveries, the link thread's takes
 * and its batches, each with the channel runs it carried.
 * @param {string} text
 */
function readTrace(text) {
  const lines = [];
  const takes = [];
  const batches = [];
  for (const row of text.split('\n')) {
    const [kind, ...f] = row.split(' ');
    if (kind === 'lines') lines.push(Number(f[0]));
    else if (kind === 'take') takes.push(Number(f[0]));
    else if (kind === 'batch') {
      const runs = f[4] === '-' ? [] : f[4].split(',').filter((r) => r !== 'p').map((r) => r.split('+').map(Number));
      batches.push({ woke: Number(f[0]), started: Number(f[1]), bytes: Number(f[3]), runs });
    }
  }
  return { lines, takes, batches };
}

/**
 * One press's road through the host: the first delivery of the page's lines
 * after its press event, the link thread taking that work (at once when it
 * was already waiting for the wire), and the batches from there until every
 * changed channel of the scene had gone out.
 */
function hostRoad(trace, event, last, changed) {
  const received = trace.lines.find((t) => t >= event);
  if (received === undefined) throw new Error('the link trace holds no lines after a press');
  const next = trace.batches.findIndex((b) => b.woke >= received);
  if (next < 0) throw new Error('the link trace holds no batch after a press');
  const takeOfNext = trace.takes.filter((t) => t <= trace.batches[next].woke).at(-1) ?? received;
  const taken = Math.max(received, takeOfNext);
  const waiting = new Set(changed);
  let bytes = 0;
  for (let i = next; i < trace.batches.length && waiting.size > 0; i++) {
    const b = trace.batches[i];
    const carries = b.runs.some(([start, count]) => [...waiting].some((ch) => ch >= start && ch < start + count));
    if (!carries) continue;
    bytes += b.bytes;
    for (const [start, count] of b.runs) for (let ch = start; ch < start + count; ch++) waiting.delete(ch);
  }
  const first = trace.batches.slice(next).find((b) =>
    b.runs.some(([start, count]) => [...changed].some((ch) => ch >= start && ch < start + count)));
  const bytesAhead = trace.batches.filter((b) => b.started >= received && first && b.started < first.started)
    .reduce((sum, b) => sum + b.bytes, 0);
  const wire = bytes / WIRE_BYTES_PER_MS;
  return { received, taken, afterTake: last - taken, wire, bytes, bytesAhead };
}

const loadAtStart = os.loadavg().map((l) => l.toFixed(2)).join(' ');
const session = await createSession();
try {
  const bridge = await startBridge(session);
  const tracePath = path.join(session.env().XDG_RUNTIME_DIR, 'link-trace.txt');
  await rm(tracePath, { force: true });
  const app = await session.startApp({ env: { RAVELLE_LINK_TRACE: tracePath } });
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

  const centreOf = (id) => centreInView(page, `[data-scene-id="${id}"]`);

  const latencies = [];
  const starts = [];
  const lasts = [];
  const changedSets = [];
  for (let k = 0; k < presses; k++) {
    const { x, y } = await centreOf(SCENES[k % 2].id);
    await page.mouse.move(x, y);
    await waitForLookOnBridge(page, universe);
    // Presses land anywhere in the host's 50 ms beat, as an operator's do.
    await delay(20 + Math.random() * 60);
    const t0 = monoMs();
    await page.mouse.down();
    // The scene's look whole on the bridge once the page has taken the press;
    // its last changed channel is the figure.
    await waitFor(async () => (await page.evaluate(() => window.__presses.length)) > k,
      { timeoutMs: 5000, intervalMs: 5, what: `press ${k + 1} to reach the page` });
    await waitForLookOnBridge(page, universe, { intervalMs: 5 });
    const { changedAt } = await bridge.state();
    const changed = CHANNELS.filter((ch) => changedAt[ch - 1] > t0);
    if (changed.length === 0) throw new Error(`press ${k + 1} changed none of the scene's channels`);
    await page.mouse.up();
    starts.push(t0);
    lasts.push(Math.max(...changed.map((ch) => changedAt[ch - 1])));
    changedSets.push(new Set(changed));
    latencies.push(lasts.at(-1) - t0);
  }
  // The page's times are on the wall clock: this process's offset between the
  // two clocks puts them on the monotonic one (to about a millisecond).
  const offset = Date.now() - monoMs();
  const seen = await page.evaluate(() => window.__presses);
  if (seen.length !== presses) throw new Error(`the page saw ${seen.length} of ${presses} presses`);
  const mono = seen.map((p) => ({ event: p.event - offset, handled: p.handled - offset }));
  const trace = readTrace(await readFile(tracePath, 'utf8'));
  const roads = mono.map((p, k) => hostRoad(trace, p.event, lasts[k], changedSets[k]));

  console.log(`Press to light: ${presses} presses of a scene button, two zero-fade scenes in turn, ${headCount} heads`);
  console.log(`(load average at the start ${loadAtStart}, at the end ${os.loadavg().map((l) => l.toFixed(2)).join(' ')})`);
  console.log('                                           p50     p99     max   (ms)');
  line('press → last changed channel on the bridge', latencies);
  line('  press sent → press event in the page', mono.map((p, k) => p.event - starts[k]));
  line('  page: press event → lines handed over', mono.map((p) => p.handled - p.event));
  line('  page → host: to the host\'s command', roads.map((r, k) => r.received - mono[k].handled));
  line('  host queue: to the link thread', roads.map((r) => r.taken - r.received));
  line('  pacing: waiting for the wire', roads.map((r) => r.afterTake - r.wire));
  line('  wire: the scene\'s batches', roads.map((r) => r.wire));
  line('bytes ahead of the scene\'s first', roads.map((r) => r.bytesAhead), 0);
  line('bytes of the scene\'s batches', roads.map((r) => r.bytes), 0);
  await app.quit();
} finally {
  await session.close();
}
