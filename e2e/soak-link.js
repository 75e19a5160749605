#!/usr/bin/env node
// Soak of the link in the real desktop app against the virtual bridge: the
// USB cable pulled and put back at random moments (a movement sweep keeps
// traffic flowing until the cable goes; the look settles while the board is
// away), then reloads of the page while connected. After each, the bridge's
// universe must equal the look the page holds — every fixture's channel
// values at its start address — within 3 s.
//
//   node e2e/soak-link.js [unplugs] [reloads]      (defaults: 50 and 20)
//
// Needs the host and the virtual bridge built (./build.sh). Prints figures;
// it is not part of the test suite.

import { startBridge } from './lib/bridge.js';
import {
  connectThroughChooser, lookDiff, pageLook, shellReady, statusWord, waitForLog, waitForStatus,
} from './lib/link-steps.js';
import { createSession, delay } from './lib/session.js';

const LIMIT_MS = 3000;
const POLL_MS = 20;
// The host lists its ports at least once a second; cycles with the cable out
// for less are counted apart, since a list taken only on the second misses them.
const LIST_PERIOD_MS = 1000;

const unplugs = Number(process.argv[2] ?? 50);
const reloads = Number(process.argv[3] ?? 20);

/** CLOCK_MONOTONIC in milliseconds, the clock of the bridge's `changedAt`. */
const monoMs = () => Number(process.hrtime.bigint()) / 1e6;
const between = (lo, hi) => lo + Math.random() * (hi - lo);

function percentile(values, p) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

/**
 * Waits until the page has opened the bridge again (`opens` went past
 * `opensBefore` and it has booted) and the bridge holds the page's look, for
 * at most LIMIT_MS after `since`. The look was back when the last of its
 * channels took its value.
 * @returns {Promise<{held: boolean, ms?: number, diff?: Array}>}
 */
async function lookBack(page, bridge, since, opensBefore) {
  let diff = null;
  while (monoMs() - since <= LIMIT_MS) {
    const [look, state] = await Promise.all([pageLook(page).catch(() => null), bridge.state()]);
    if (look && state.counts.opens > opensBefore && state.booted) {
      diff = lookDiff(look, state.universe);
      if (diff.length === 0) {
        const last = Math.max(...look.map(([ch]) => state.changedAt[ch - 1] ?? 0));
        return { held: true, ms: Math.max(0, last - since) };
      }
    }
    await delay(POLL_MS);
  }
  return { held: false, diff: diff ?? 'the port was not opened again' };
}

const fmt = (ms) => (Number.isFinite(ms) ? ms.toFixed(0) + ' ms' : '—');

async function main() {
  const session = await createSession();
  try {
    const bridge = await startBridge(session);
    const app = await session.startApp();
    const { page } = app;
    const c = (fn, ...args) => page.evaluate(fn, ...args);
    await shellReady(page);

    await connectThroughChooser(page);
    await waitForStatus(page, 'Connected');

    const replug = { held: 0, times: [], failures: [], shortGaps: 0, shortHeld: 0 };
    for (let n = 1; n <= unplugs; n++) {
      await c(() => window.controller._sweepStart());
      await delay(between(0, 1500));
      await bridge.command('unplug');
      const gap = between(200, 2500);
      await delay(gap);
      await c(() => window.controller.diagOff());
      const opens = (await bridge.state()).counts.opens;
      const since = monoMs();
      await bridge.command('replug');
      const result = await lookBack(page, bridge, since, opens);
      const short = gap < LIST_PERIOD_MS;
      if (short) replug.shortGaps++;
      if (result.held) {
        replug.held++;
        if (short) replug.shortHeld++;
        replug.times.push(result.ms);
      } else {
        replug.failures.push({ cycle: n, gapMs: Math.round(gap), status: await statusWord(page), diff: result.diff });
        // Out long enough for the host to see it go, so the next cycle starts connected.
        await bridge.command('unplug');
        await delay(LIST_PERIOD_MS * 1.5);
        await bridge.command('replug');
        await waitForStatus(page, 'Connected', { timeoutMs: 10000 });
      }
      process.stdout.write(result.held ? '.' : 'x');
    }
    process.stdout.write('\n');

    const reload = { held: 0, times: [], failures: [] };
    for (let n = 1; n <= reloads; n++) {
      await c(() => window.controller._sweepStart());
      await delay(between(100, 1500));
      const opens = (await bridge.state()).counts.opens;
      const since = monoMs();
      await page.reload();
      await shellReady(page);
      const result = await lookBack(page, bridge, since, opens);
      if (result.held) {
        reload.held++;
        reload.times.push(result.ms);
      } else {
        reload.failures.push({ cycle: n, status: await statusWord(page), diff: result.diff });
        await waitForLog(page, (l) => l.startsWith('Reconnected after the reload'), { timeoutMs: 10000 }).catch(() => {});
      }
      process.stdout.write(result.held ? '.' : 'x');
    }
    process.stdout.write('\n');
    await app.quit();

    console.log(`unplug/replug: ${replug.held}/${unplugs} held the look within ${LIMIT_MS} ms of the replug`
      + ` (cable out under ${LIST_PERIOD_MS} ms: ${replug.shortHeld}/${replug.shortGaps})`);
    console.log(`  replug → look back on the bridge: p50 ${fmt(percentile(replug.times, 50))},`
      + ` max ${fmt(Math.max(...replug.times))}`);
    console.log(`reload while connected: ${reload.held}/${reloads} held the look within ${LIMIT_MS} ms of the reload`);
    console.log(`  reload → look back on the bridge: p50 ${fmt(percentile(reload.times, 50))},`
      + ` max ${fmt(Math.max(...reload.times))}`);
    for (const f of [...replug.failures, ...reload.failures]) console.log('  failed:', JSON.stringify(f));
  } finally {
    await session.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
