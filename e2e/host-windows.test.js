// The desktop host's windows as the user meets them under a window manager:
// a second launch, and closing the main window.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openSession, waitFor } from './lib/session.js';
import { activeWindow, closeWindow, findWindows, minimiseWindow } from './lib/x11.js';

const MAIN_TITLE = 'Ravelle DMX Controller';
const POPOUT_TITLE = 'Visualiser · Ravelle DMX';

test('minimised, the page keeps full-rate timers; a second launch brings the window back, shown and focused', async (t) => {
  const session = await openSession(t, { windowManager: true });
  const app = await session.startApp();
  const [mainWindow] = await waitFor(() => findWindows(session, MAIN_TITLE, { visibleOnly: true }), {
    what: 'the main window to be shown',
  });

  await minimiseWindow(session, mainWindow);
  await waitFor(async () => (await findWindows(session, MAIN_TITLE, { visibleOnly: true })).length === 0, {
    what: 'the main window to be minimised',
  });

  // Minimised, the page's timers keep their full rate (Chromium would
  // otherwise hold a hidden page's timers to about once a second).
  const whileMinimised = await app.page.evaluate(async () => {
    let calls = 0;
    const id = setInterval(() => calls++, 50);
    await new Promise((r) => setTimeout(r, 2000));
    clearInterval(id);
    return { calls, visibility: document.visibilityState };
  });
  assert.ok(
    whileMinimised.calls >= 30,
    `only ${whileMinimised.calls} timer calls in 2 s while minimised (page ${whileMinimised.visibility})`,
  );

  const second = session.launchHost('second launch');
  const ended = await second.waitForExit(15000);
  assert.deepEqual(ended, { code: 0, signal: null }, `the second launch did not end by itself:\n${second.output()}`);

  await waitFor(async () => (await findWindows(session, MAIN_TITLE, { visibleOnly: true })).includes(mainWindow), {
    what: 'the main window to be shown again',
  });
  await waitFor(async () => (await activeWindow(session)) === mainWindow, { what: 'the main window to be focused' });
  assert.equal(app.handle.running, true, 'the first copy must keep running');
  assert.equal(await app.page.evaluate(() => document.visibilityState), 'visible');
});

test('closing the main window closes the pop-out and ends the program', async (t) => {
  const session = await openSession(t, { windowManager: true });
  const app = await session.startApp();
  const [mainWindow] = await waitFor(() => findWindows(session, MAIN_TITLE, { visibleOnly: true }), {
    what: 'the main window to be shown',
  });
  await app.page.evaluate(() => {
    const w = window.open('', 'rv-dmx-visualiser', 'width=480,height=320');
    w.document.body.textContent = 'stage';
  });
  await waitFor(async () => (await findWindows(session, POPOUT_TITLE, { visibleOnly: true })).length === 1, {
    what: 'the pop-out window to be shown',
  });

  await closeWindow(session, mainWindow);
  const ended = await app.waitForExit(15000);
  assert.deepEqual(ended, { code: 0, signal: null });
});
