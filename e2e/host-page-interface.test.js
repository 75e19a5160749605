// The desktop host as the page sees it: the page interface, the command
// layer's answers, the local store across a restart, and the pop-out windows.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { delay, openSession, waitFor } from './lib/session.js';

test('the page interface and the edition record exist before the first script file runs', async (t) => {
  const session = await openSession(t);
  const app = await session.startApp();

  // The host bridge (the first script file) assigns window.__rvClock; at that
  // moment the edition record and the page interface must already be there.
  await app.page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, '__rvClock', {
      configurable: true,
      set(value) {
        window.__seenByFirstScript = { edition: window.RV_EDITION, host: typeof window.__rvHost };
        Object.defineProperty(window, '__rvClock', { value, writable: true, configurable: true });
      },
    });
  });
  await app.page.reload({ waitUntil: 'load' });

  const seen = await app.page.evaluate(() => ({
    first: window.__seenByFirstScript,
    label: window.__rvHost.windowLabel,
    clockPeriod: window.__rvClock.period,
    closePopout: typeof window.__rvClosePopout,
    // Started without an update endpoint: no updater.
    updater: [typeof window.__rvHost.updater, typeof window.__rvUpdater],
  }));
  assert.deepEqual(seen, {
    first: { edition: { edition: 'desktop', version: '0.3.6' }, host: 'object' },
    label: 'main',
    clockPeriod: 50,
    closePopout: 'function',
    updater: ['undefined', 'undefined'],
  });
});

test('commands answer through the page interface with results and the layer’s errors', async (t) => {
  const session = await openSession(t);
  const app = await session.startApp();

  const outcomes = await app.page.evaluate(async () => {
    const settle = (p) => p.then((value) => ({ value }), (error) => ({ error }));
    const host = window.__rvHost;
    return {
      closeNone: await settle(host.invoke('popout_close')),
      unknown: await settle(host.invoke('no_such_command', {})),
      missing: await settle(host.invoke('clock_run', {})),
      wrongType: await settle(host.invoke('clock_run', { on: 'yes' })),
      rawToJson: await settle(host.invoke('popout_close', new Uint8Array([66, 49, 58, 255]))),
      clockOff: await settle(host.invoke('clock_run', { on: false })),
    };
  });
  assert.deepEqual(outcomes, {
    closeNone: { value: null },
    unknown: { error: 'unknown command "no_such_command"' },
    missing: { error: 'clock_run: missing argument "on"' },
    wrongType: { error: 'clock_run: argument "on" must be a boolean' },
    rawToJson: { error: 'popout_close: expected JSON arguments, not raw bytes' },
    clockOff: { value: null },
  });
});

test('the host’s beat reaches the page as clock-tick events numbered from 1', async (t) => {
  const session = await openSession(t);
  const app = await session.startApp();

  const ticks = await app.page.evaluate(async () => {
    // Off first, long enough for the beat thread to park, in case the page
    // itself had switched it on: switching on then starts a fresh count.
    await window.__rvHost.invoke('clock_run', { on: false });
    await new Promise((r) => setTimeout(r, 200));
    const seen = [];
    const unlisten = await window.__rvHost.listen('clock-tick', (event) => seen.push(event.payload));
    await window.__rvHost.invoke('clock_run', { on: true });
    const end = Date.now() + 5000;
    while (seen.length < 5 && Date.now() < end) await new Promise((r) => setTimeout(r, 20));
    await window.__rvHost.invoke('clock_run', { on: false });
    unlisten();
    return seen.slice(0, 5);
  });
  assert.deepEqual(ticks, [1, 2, 3, 4, 5]);
});

test('what the page keeps in its local store is there after the program is quit and started again', async (t) => {
  const session = await openSession(t);
  let app = await session.startApp();
  await app.page.evaluate(() => localStorage.setItem('dmxSurvivesRestart', JSON.stringify({ fixtures: 12 })));

  const ended = await app.quit();
  assert.deepEqual(ended, { code: 0, signal: null });

  app = await session.startApp();
  const kept = await app.page.evaluate(() => localStorage.getItem('dmxSurvivesRestart'));
  assert.equal(kept, JSON.stringify({ fixtures: 12 }));
});

test('a change to the local store is on disk within seconds, even after earlier changes and a crash', async (t) => {
  const session = await openSession(t);
  let app = await session.startApp();
  // An earlier change, written out; the web engine would then hold the next
  // write back for about a minute.
  await app.page.evaluate(() => localStorage.setItem('dmxCrashProbe', 'first'));
  await delay(6000);
  await app.page.evaluate(() => localStorage.setItem('dmxCrashProbe', 'second'));
  await delay(2500);
  app.handle.killGroup('SIGKILL');
  await app.handle.exited;
  await app.detach();

  app = await session.startApp();
  assert.equal(await app.page.evaluate(() => localStorage.getItem('dmxCrashProbe')), 'second');
});

test('pop-outs: the opener fills them, popout_close closes them, and the counter goes on', async (t) => {
  const session = await openSession(t);
  const app = await session.startApp();

  const openPopout = () =>
    app.page.evaluate(async () => {
      // The page asks for a file of its own; the host never loads it.
      const w = window.open('index.html', 'rv-dmx-visualiser', 'width=480,height=320');
      window.__popout = w;
      w.document.title = 'Visualiser · Ravelle DMX';
      w.document.body.innerHTML = '<div id="stage">stage</div>';
      const end = Date.now() + 5000;
      while (!w.__rvHost && Date.now() < end) await new Promise((r) => setTimeout(r, 20));
      // The window is shown, then sized as asked: on a busy machine that takes a while.
      const sized = () => w.innerWidth === 480 && w.innerHeight === 320;
      while (!sized() && Date.now() < end + 5000) await new Promise((r) => setTimeout(r, 20));
      return {
        label: w.__rvHost?.windowLabel,
        text: w.document.getElementById('stage')?.textContent,
        url: w.location.href,
        size: [w.innerWidth, w.innerHeight],
      };
    });

  const first = await openPopout();
  assert.deepEqual(first, { label: 'visualiser-0', text: 'stage', url: 'about:blank', size: [480, 320] });

  // The pop-out's own page interface reaches the host, and popout_close
  // from it closes it (its own answer goes down with it).
  const fromPopout = await app.page.evaluate(async () => {
    const w = window.__popout;
    const answer = await w.__rvHost.invoke('no_such_command').then(
      (value) => ({ value }),
      (error) => ({ error }),
    );
    w.__rvHost.invoke('popout_close');
    const end = Date.now() + 5000;
    while (!w.closed && Date.now() < end) await new Promise((r) => setTimeout(r, 20));
    return { answer, closed: w.closed };
  });
  assert.deepEqual(fromPopout, { answer: { error: 'unknown command "no_such_command"' }, closed: true });

  const second = await openPopout();
  assert.equal(second.label, 'visualiser-1');

  const closedByMain = await app.page.evaluate(async () => {
    await window.__rvClosePopout();
    const end = Date.now() + 5000;
    while (!window.__popout.closed && Date.now() < end) await new Promise((r) => setTimeout(r, 20));
    return window.__popout.closed;
  });
  assert.equal(closedByMain, true);
});
