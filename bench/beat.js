// The beat benchmark: how steadily the host's 50 ms beat reaches the page,
// beside an ordinary setInterval(…, 50) running in the same page at the same
// time. Starts the real host under its own Xvfb (the end-to-end harness),
// once on an idle machine and once with a busy process on the other core.
// Prints figures; passes or fails nothing. See README.md.
//
//   node bench/beat.js [--seconds N] [--idle-only]

import { spawn } from 'node:child_process';
import { parseArgs } from 'node:util';

import { createSession, delay } from '../e2e/lib/session.js';

const PERIOD_MS = 50;
const WARM_UP_MS = 2000;

const { values: options } = parseArgs({
  options: {
    seconds: { type: 'string', default: '60' },
    'idle-only': { type: 'boolean', default: false },
  },
});
const seconds = Number(options.seconds);
if (!(seconds > 0)) throw new Error('--seconds takes a positive number');

function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  const i = Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1));
  return sorted[i];
}

function summary(values) {
  const sorted = [...values].map(Math.abs).sort((a, b) => a - b);
  return { p50: percentile(sorted, 50), p99: percentile(sorted, 99), max: sorted.at(-1) ?? NaN };
}

// Arrival n is expected at offset + n·50 ms; the offset is the median of
// (arrival − n·50), so a constant delay on the road does not count, and a
// timer that drifts off the grid does.
function gridErrors(arrivals) {
  const raw = arrivals.map((t, n) => t - n * PERIOD_MS);
  const offset = [...raw].sort((a, b) => a - b)[Math.floor(raw.length / 2)];
  return raw.map((r) => r - offset);
}

function intervalErrors(arrivals) {
  return arrivals.slice(1).map((t, i) => t - arrivals[i] - PERIOD_MS);
}

async function record(page, ms) {
  await page.evaluate(() => {
    const rec = { beat: [], timer: [] };
    window.__beatBench = rec;
    rec.off = window.__rvClock.subscribe(() => rec.beat.push(performance.now()));
    rec.id = setInterval(() => rec.timer.push(performance.now()), 50);
  });
  await delay(ms);
  return page.evaluate(() => {
    const rec = window.__beatBench;
    rec.off();
    clearInterval(rec.id);
    return { beat: rec.beat, timer: rec.timer };
  });
}

function fmt(x) {
  return Number.isFinite(x) ? x.toFixed(2).padStart(7) : '    n/a';
}

function row(label, beat, timer) {
  const ratio = timer.p99 / beat.p99;
  return (
    `  ${label.padEnd(16)} ${fmt(beat.p50)} ${fmt(beat.p99)} ${fmt(beat.max)}   ` +
    `${fmt(timer.p50)} ${fmt(timer.p99)} ${fmt(timer.max)}   ${Number.isFinite(ratio) ? ratio.toFixed(1).padStart(6) : '   n/a'}×`
  );
}

function report(title, samples) {
  // The first beats of a run are the warm-up.
  const skip = Math.round(WARM_UP_MS / PERIOD_MS);
  const beat = samples.beat.slice(skip);
  const timer = samples.timer.slice(skip);
  console.log(`\n${title}: ${beat.length} beats and ${timer.length} timer calls (expected ${Math.round((seconds * 1000) / PERIOD_MS)})`);
  console.log('                       host beat (ms)               setInterval(50) (ms)      p99 ratio');
  console.log('                       p50     p99     max           p50     p99     max     timer/beat');
  console.log(row('grid error', summary(gridErrors(beat)), summary(gridErrors(timer))));
  console.log(row('interval error', summary(intervalErrors(beat)), summary(intervalErrors(timer))));
}

function startBusyLoop() {
  // One core kept busy; with two cores that is "the other core" whenever
  // the host's threads run on the first.
  return spawn('taskset', ['-c', '1', process.execPath, '-e', 'for (;;) {}'], { stdio: 'ignore' });
}

const session = await createSession();
let busy = null;
try {
  const app = await session.startApp();
  console.log(`beat benchmark: ${seconds} s per run, the page's own clock (performance.now)`);
  // What the page itself chose to ride its 50 ms work on: 'host' or 'page'.
  const source = await app.page.evaluate(() => window.controller.time.beatSource);
  console.log(`the page's beat source: ${source === 'host' ? "the host's beat" : "the page's own setInterval"} (${source})`);

  report('idle', await record(app.page, seconds * 1000 + WARM_UP_MS));

  if (!options['idle-only']) {
    busy = startBusyLoop();
    await delay(500);
    report('loaded (a busy process on the other core)', await record(app.page, seconds * 1000 + WARM_UP_MS));
  }
  await app.quit();
} finally {
  busy?.kill('SIGKILL');
  await session.close();
}
