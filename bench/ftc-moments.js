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
    c.ftclive.setHost(host);
    c.ftclive.setEvent(event);
    c.ftclive.start();
  }, MOMENTS.map((m) => ({ id: m.id, scene: momentScene(m) })), ftc.host, EVENT);
  const watch = await bridge.watch();
  ftc.jitterMs = jitter;

  const errors = [];
  for (let n = 0; n < matches; n++) {
    await page.evaluate((id) => window.controller.playScene(id), momentScene({ id: 'dark' }));
    // A new clock on the scoring computer, up to ten minutes either way.
    ftc.offsetMs = Math.round((Math.random() * 2 - 1) * 600_000);
    await ftc.restart();
    await waitFor(() => ftc.feeds(EVENT).length === 1, { what: 'the app to reconnect', timeoutMs: 30000 });
    // A few keep-alive rounds of clock readings, as at an event between matches.
    await delay(1500 + Math.random() * 2000);
    ftc.send(EVENT, { type: 'MATCH_TIMING', params: { matchTiming: SHORT_TIMING } });
    const since = monoMs();
    const wall = Date.now();
    const { ts } = ftc.send(EVENT, { type: 'START_MATCH', params: { matchName: `Q${n + 1}` } });
    const offset = ftc.offsetMs;
    const trueMono = (at) => ts + at - offset - wall + since;
    await waitFor(() => dimmerChanges(watch.applied).some((c) => c.t > since && c.value === MOMENTS.at(-1).dimmer), {
      timeoutMs: 40000, what: 'the buzzer',
    });
    const changes = dimmerChanges(watch.applied).filter((c) => c.t > since);
    for (const m of MOMENTS) {
      const hit = changes.find((c) => c.value === m.dimmer);
      if (hit) errors.push(hit.t - trueMono(m.at));
      else console.log(`match ${n + 1}: ${m.id} never reached the bridge`);
    }
  }
  watch.stop();

  const sorted = errors.map(Math.abs).sort((a, b) => a - b);
  const signed = [...errors].sort((a, b) => a - b);
  console.log(`FTC Live moments: ${matches} matches, ${errors.length} moments, server clock ±10 min, network delay 0-${jitter} ms`);
  console.log(`  |error| p50 ${percentile(sorted, 50).toFixed(1)} ms   p99 ${percentile(sorted, 99).toFixed(1)} ms   max ${sorted.at(-1).toFixed(1)} ms`);
  console.log(`  signed  p1 ${percentile(signed, 1).toFixed(1)} ms   p50 ${percentile(signed, 50).toFixed(1)} ms   p99 ${percentile(signed, 99).toFixed(1)} ms`);
} finally {
  await ftc.close();
  await session.close();
}
