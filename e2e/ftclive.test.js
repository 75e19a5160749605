// Lights that follow the match, in the real app: the FTC Live section talks
// to a fake scoring server on a real socket (its HTTP event list and its
// display feed, with the wire habits of the servers in the field), and the
// scenes bound to the moments of a match play on the virtual bridge when
// those moments come — by the scoring computer's clock, which runs minutes
// ahead of this one. One app start serves every step.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { startBridge } from './lib/bridge.js';
import {
  SHORT_MOMENTS, SHORT_TIMING, bindMomentScenes, dimmerChanges, dimmerOnBridge, momentScene, monoMs,
} from './lib/ftc-match.js';
import { startFakeFtcLive } from './lib/ftc-live-server.js';
import { press, typeInto } from './lib/input.js';
import { connectThroughChooser, shellReady, waitForLog, waitForStatus } from './lib/link-steps.js';
import { delay, openSession, waitFor } from './lib/session.js';

const EVENT = 'uspac1';
// The scoring computer's clock is five minutes ahead of ours.
const AHEAD = 5 * 60_000;
const MOMENTS = SHORT_MOMENTS;
// How far from its time a moment's look may reach the bridge here. Far less
// than the second between moments and the minutes of the clock offset, so a
// wrong offset, a missed period or a held history shows; the accuracy itself
// is measured by bench/ftc-moments.js.
const TOLERANCE_MS = 400;

test('a match on the scoring server drives the rig at every moment', async (t) => {
  const session = await openSession(t);
  const ftc = await startFakeFtcLive({ events: [EVENT], offsetMs: AHEAD });
  t.after(() => ftc.close());
  const bridge = await startBridge(session);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  await connectThroughChooser(page);
  await waitForStatus(page, 'Connected');

  const text = (selector) => page.$eval(selector, (el) => el.textContent);
  const status = () => text('#ftc-status');
  const waitStatus = (want, what, timeoutMs = 20000) =>
    waitFor(async () => (typeof want === 'string' ? (await status()) === want : want.test(await status())), {
      what, timeoutMs,
    });
  // On the server's clock: when it says a match started, ours is AHEAD behind.
  const serverToMono = (() => {
    const wall = Date.now();
    const mono = monoMs();
    return (ts) => ts - AHEAD - wall + mono;
  })();

  await bindMomentScenes(page, MOMENTS);

  await t.test('the section finds the server’s events through its address, as typed', async () => {
    await press(page, '#settings-btn');
    await press(page, '#settings-tab-ftclive');
    await waitFor(() => page.$eval('#settings-ftclive', (el) => !el.hidden), { what: 'the FTC Live section' });
    assert.equal(await status(), 'Off.');
    await typeInto(page, '#ftc-host', `http://${ftc.host}/event/${EVENT}`);
    await waitFor(async () => (await text('#ftc-msg')) !== '', { what: 'the event list’s answer' });
    assert.equal(await text('#ftc-msg'), `FTC Live ${ftc.host} — 1 event.`);
    assert.equal(await page.$eval('#ftc-host', (el) => el.value), ftc.host);
    // The only event is chosen; the list shows codes in upper case.
    assert.deepEqual(await page.$eval('#ftc-event', (el) => [el.value, [...el.options].map((o) => o.text)]), [EVENT, ['USPAC1']]);
    const asked = ftc.requests.filter((r) => r.url === '/api/v1/events/');
    assert.ok(asked.length >= 1 && asked.every((r) => r.origin !== null), JSON.stringify(ftc.requests));
  });

  await t.test('an event the server does not have: accepted, closed at once, and said', async () => {
    await page.evaluate(() => window.controller.ftclive.setEvent('nope'));
    await press(page, '#ftc-on');
    await waitStatus(`FTC Live at ${ftc.host} has no event “NOPE”.`, 'the no-event status');
    await page.select('#ftc-event', EVENT);
    await waitStatus(`Listening to USPAC1 on ${ftc.host}.`, 'the feed to be live');
    await waitForLog(page, `FTC Live: listening to NOPE at ${ftc.host}.`);
  });

  await t.test('each moment’s scene is bound in the trigger list, and Test plays one now', async () => {
    for (const m of MOMENTS) await page.select(`select[data-trigger="${m.id}"]`, `scene:${momentScene(m)}`);
    const saved = await page.evaluate(() => window.controller.ftclive.settings.triggers);
    assert.deepEqual(saved, Object.fromEntries(MOMENTS.map((m) => [m.id, `scene:${momentScene(m)}`])));
    assert.equal(await page.$eval('[data-trigger-row="end"] .ftc-trigger-label', (el) => el.classList.contains('is-bound')), true);

    await press(page, '[data-test-trigger="end"]');
    await waitForLog(page, 'FTC Live: Match end (test).');
    await bridge.waitForUniverse([128, 128, 0, 0, 255, MOMENTS.at(-1).dimmer]);
  });

  const watch = await bridge.watch();
  t.after(() => watch.stop());
  // The Test's look, held on the bridge as the watch begins.
  const held = await dimmerOnBridge(bridge);
  const changesOnBridge = () => dimmerChanges(watch.applied, held);

  /** Checks that each moment from `from` on reached the bridge in order, each near its time. */
  const checkMoments = (start, from, since) => {
    const changes = changesOnBridge().filter((c) => c.t >= since);
    const want = MOMENTS.slice(from);
    const got = want.map((m) => changes.find((c) => c.value === m.dimmer));
    const late = want.map((m, k) => (got[k] ? Math.round(got[k].t - serverToMono(start + m.at)) : null));
    assert.deepEqual(changes.map((c) => c.value), want.map((m) => m.dimmer), `the order of the looks; late by ${late}`);
    for (const [k, ms] of late.entries()) {
      assert.ok(Math.abs(ms) <= TOLERANCE_MS, `${want[k].id} reached the bridge ${ms} ms from its time (${late})`);
    }
  };

  await t.test('a whole match: every moment’s scene reaches the bridge at its time on the server’s clock', async () => {
    ftc.send(EVENT, { type: 'MATCH_TIMING', params: { matchTiming: SHORT_TIMING } });
    ftc.send(EVENT, { type: 'SHOW_MATCH', params: { matchName: 'Q1', number: 1 } });
    await waitStatus(/Last: Q1 on screen\.$/, 'the match on screen');
    const since = monoMs() - 1;
    const { ts } = ftc.send(EVENT, { type: 'START_MATCH', params: { matchName: 'Q1', number: 1 } });
    await waitStatus(/Last: Q1 started\.$/, 'the match to start');
    await waitFor(() => changesOnBridge().some((c) => c.value === MOMENTS.at(-1).dimmer && c.t > since), {
      timeoutMs: 30000, what: 'the buzzer’s look',
    });
    checkMoments(ts, 0, since);
  });

  await t.test('a server restart mid-match: the rest of the match still lands, once, on time', async () => {
    const since = monoMs() - 1;
    const { ts } = ftc.send(EVENT, { type: 'START_MATCH', params: { matchName: 'Q2', number: 2 } });
    await waitFor(() => changesOnBridge().some((c) => c.value === MOMENTS[4].dimmer && c.t > since), {
      timeoutMs: 20000, what: 'pick up controllers',
    });
    await ftc.restart();
    await waitStatus(/^Can’t reach FTC Live/, 'the drop', 10000);
    await waitStatus(/^Listening to USPAC1/, 'the reconnect', 10000);
    await waitFor(() => changesOnBridge().some((c) => c.value === MOMENTS.at(-1).dimmer && c.t > since), {
      timeoutMs: 20000, what: 'the buzzer after the restart',
    });
    // The history the server repeated played nothing again.
    checkMoments(ts, 0, since);
  });

  await t.test('joining mid-match on a new address: the history waits for the scoring computer’s clock', async () => {
    await press(page, '#ftc-on');
    await waitStatus(/^Off\./, 'off');
    // Another name for the same computer: a new host, whose clock is not known yet.
    await typeInto(page, '#ftc-host', `localhost:${ftc.port}`);
    await waitFor(async () => (await text('#ftc-msg')) === `FTC Live localhost:${ftc.port} — 1 event.`, {
      what: 'the events on the new address',
    });
    const since = monoMs() - 1;
    const { ts } = ftc.send(EVENT, { type: 'START_MATCH', params: { matchName: 'Q3', number: 3 } });
    // Joined just after pick-up controllers; what is past is not replayed.
    await delay(Math.max(0, serverToMono(ts + MOMENTS[4].at) + 600 - monoMs()));
    await press(page, '#ftc-on');
    await waitStatus(/^Listening to USPAC1 on localhost/, 'the feed live on the new address');
    await waitFor(() => changesOnBridge().some((c) => c.value === MOMENTS.at(-1).dimmer && c.t > since), {
      timeoutMs: 20000, what: 'the buzzer',
    });
    checkMoments(ts, 5, since);
  });

  await t.test('the server’s own pings are answered; frames that do not read and a burst are taken in stride', async () => {
    const feed = ftc.feeds(EVENT)[0];
    ftc.pingClients();
    await waitFor(() => feed.pongs === 1, { what: 'the pong' });
    for (const raw of ['{', 'null', '{"type":5}', 'APP_VERSION:2025.1', '\u0000']) ftc.sendRaw(EVENT, raw);
    for (let i = 0; i < 100; i++) ftc.send(EVENT, { type: 'SHOW_PREVIEW', params: { matchName: `Q${i + 3}` } });
    await waitStatus(/Last: Q102 preview\.$/, 'the last of the burst');
    // It keeps taking clock readings and pinging on the same connection.
    // The keep-alive's ping and its clock request are two frames: both are waited for.
    const count = (match) => feed.received.filter(match).length;
    await waitFor(() => count((r) => r === 'ping') >= 1 && count((r) => r.startsWith('TIMESYNC:')) >= 2, {
      what: 'a keep-alive with a clock request', timeoutMs: 15000,
    });
    assert.equal(ftc.feeds(EVENT).length, 1);
  });

  await t.test('a server that goes quiet is logged and reconnected', async () => {
    const before = ftc.feeds(EVENT)[0];
    ftc.silent = true;
    await waitForLog(page, '! FTC Live: the link went quiet — reconnecting.', { timeoutMs: 45000 });
    ftc.silent = false;
    await waitFor(() => before.closed && ftc.feeds(EVENT).length === 1, { what: 'the new connection' });
    await waitStatus(/^Listening to USPAC1/, 'the feed live again');
  });

  await t.test('unticking Connected closes the feed', async () => {
    await press(page, '#ftc-on');
    await waitStatus(/^Off\./, 'off');
    await waitFor(() => ftc.feeds(EVENT).length === 0, { what: 'the feed to close' });
    await delay(1500);
    assert.equal(ftc.feeds(EVENT).length, 0, 'no retry once off');
  });
});
