// The match moments' accuracy: the real app follows a fake FTC Live server
// whose clock is set a random amount off for each match (and the program
// restarted, so the app must read the new clock), with every frame it sends
// held up by a random network delay. Each moment of a match is bound to a
// scene that puts its own level on the rig; the error is the time that level
// reached the virtual bridge minus the moment's true time. Prints figures;
// passes or fails nothing.
//
//   node bench/ftc-moments.js [--matches N] [--jitter MS]

import { parseArgs } from 'node:util';

import { startBridge } from '../e2e/lib/bridge.js';
import {
  SHORT_MOMENTS as MOMENTS, SHORT_TIMING, bindMomentScenes, dimmerChanges, momentScene, monoMs,
} from '../e2e/lib/ftc-match.js';
import { startFakeFtcLive } from '../e2e/lib/ftc-live-server.js';
import { connectThroughChooser, shellReady, waitForStatus } from '../e2e/lib/link-steps.js';
import { createSession, delay, waitFor } from '../e2e/lib/session.js';

const { values: options } = parseArgs({
  options: { matches: { type: 'string', default: '20' }, jitter: { type: 'string', default: '30' } },
});
const matches = Number(options.matches);
const jitter = Number(options.jitter);

const EVENT = 'bench1';

function percentile(sorted, p) {
  const i = Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1));
  return sorted[i];
}

const session = await createSession();
const ftc = await startFakeFtcLive({ events: [EVENT] });
try {
  const bridge = await startBridge(session);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  await connectThroughChooser(page);
  await waitForStatus(page, 'Connected');
  // A dark look between matches, so every moment's level is a change.
  await bindMomentScenes(page, [...MOMENTS, { id: 'dark', dimmer: 0 }]);
  await page.evaluate(async (moments, host, event) => {
    const c = window.controller;
    for (const m of moments) c.ftclive.triggers.setTrigger(m.id, `scene:${m.scene}`);
    // When each moment fired in the page, for the page's share of the error.
    const triggers = c.ftclive.triggers;
    const fire = triggers.fire.bind(triggers);
    window.__fired = [];
    triggers.fire = (id, options) => {
      window.__fired.push({ id, at: performance.now() });
      return fire(id, options);
    };
    c.ftclive.setHost(host);
    c.ftclive.setEvent(event);
    c.ftclive.start();
  }, MOMENTS.map((m) => ({ id: m.id, scene: momentScene(m) })), ftc.host, EVENT);
  const watch = await bridge.watch();
  ftc.jitterMs = jitter;

  const errors = [];
  const pageErrors = [];
  const clockErrors = [];
  for (let n = 0; n < matches; n++) {
    await page.evaluate((id) => window.controller.playScene(id), momentScene({ id: 'dark' }));
    // A new clock on the scoring computer, up to ten minutes either way.
    ftc.offsetMs = Math.round((Math.random() * 2 - 1) * 600_000);
    const before = new Set(ftc.feeds(EVENT));
    await ftc.restart();
    await waitFor(() => ftc.feeds(EVENT).some((f) => !before.has(f)), { what: 'the app to reconnect', timeoutMs: 30000 });
    // A few keep-alive rounds of clock readings, as at an event between matches.
    await delay(1500 + Math.random() * 2000);
    ftc.send(EVENT, { type: 'MATCH_TIMING', params: { matchTiming: SHORT_TIMING } });
    const since = monoMs();
    const wall = Date.now();
    const { ts } = ftc.send(EVENT, { type: 'START_MATCH', params: { matchName: `Q${n + 1}` } });
    const offset = ftc.offsetMs;
    const trueMono = (at) => ts + at - offset - wall + since;
    try {
      await waitFor(() => dimmerChanges(watch.applied).some((c) => c.t > since && c.value === MOMENTS.at(-1).dimmer), {
        timeoutMs: 40000, what: 'the buzzer',
      });
    } catch {
      const seen = await page.evaluate(() => ({
        status: document.getElementById('ftc-status').textContent,
        log: window.controller.logs.slice(-12).map((e) => e.text),
      }));
      console.log(`match ${n + 1}: no buzzer on the bridge`, JSON.stringify(seen, null, 1));
    }
    const changes = dimmerChanges(watch.applied).filter((c) => c.t > since);
    for (const m of MOMENTS) {
      const hit = changes.find((c) => c.value === m.dimmer);
      if (hit) errors.push(hit.t - trueMono(m.at));
      else console.log(`match ${n + 1}: ${m.id} never reached the bridge`);
    }
    // The page and this process share the machine's wall clock: the true
    // offset of the scoring computer's clock from the page's is known there.
    const page_ = await page.evaluate((serverTs, offsetMs) => {
      const trueOffset = offsetMs + Date.now() - performance.now();
      return { clockError: window.controller.ftclive.offset - trueOffset, t0: serverTs - trueOffset, fired: window.__fired.splice(0) };
    }, ts, offset);
    clockErrors.push(page_.clockError);
    for (const m of MOMENTS) {
      const fired = page_.fired.find((f) => f.id === m.id);
      if (fired) pageErrors.push(fired.at - (page_.t0 + m.at));
    }
  }
  watch.stop();

  const line = (label, values) => {
    const abs = values.map(Math.abs).sort((a, b) => a - b);
    const signed = [...values].sort((a, b) => a - b);
    const f = (v) => `${v.toFixed(1)} ms`.padStart(9);
    console.log(`  ${label.padEnd(28)} |error| p50 ${f(percentile(abs, 50))}  p99 ${f(percentile(abs, 99))}  max ${f(abs.at(-1))}`
      + `   signed p1 ${f(percentile(signed, 1))}  p50 ${f(percentile(signed, 50))}  p99 ${f(percentile(signed, 99))}`);
  };
  console.log(`FTC Live moments: ${matches} matches, ${errors.length} moments, server clock ±10 min, network delay 0-${jitter} ms`);
  line('on the bridge (end to end)', errors);
  line('fired in the page', pageErrors);
  line('clock offset read (per match)', clockErrors);
} finally {
  await ftc.close();
  await session.close();
}
