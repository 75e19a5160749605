// The host's own settings in the real app under a window manager with a
// system tray: the window opens where it was left (maximised or not), and
// with minimising to the tray switched on, minimising hides the window in
// the tray while the link to the rig keeps running; a click on the icon
// brings it back, and Quit on its menu saves the placement and ends the app.

import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { startBridge } from './lib/bridge.js';
import { shellReady, waitForLookOnBridge, waitForStatus } from './lib/link-steps.js';
import { delay, openSession, waitFor } from './lib/session.js';
import {
  activeWindow, clickAt, findWindows, isMaximised, minimiseWindow, placeWindow, pressKeys, setMaximised,
  trayIcons, windowGeometry, windowsOfClass, windowState,
} from './lib/x11.js';

const MAIN_TITLE = 'Ravelle DMX Controller';
const APP_CLASS = 'ravelle-dmx';

async function mainWindowOf(session) {
  const [id] = await waitFor(async () => {
    const found = await findWindows(session, MAIN_TITLE, { visibleOnly: true });
    return found.length ? found : null;
  }, { what: 'the main window to be shown' });
  return id;
}

async function connectThroughChooser(page) {
  await page.click('#connect-btn');
  const choice = await page.waitForSelector('[data-port-chooser] ::-p-text(Virtual bridge)', { timeout: 5000 });
  await choice.click();
  await choice.dispose();
}

const invoke = (page, name, args) => page.evaluate((n, a) => window.__rvHost.invoke(n, a), name, args);

test('placement across restarts, and the tray: hide, keep running, show, Quit', async (t) => {
  const session = await openSession(t, { windowManager: true });
  const settings = path.join(session.root, 'config', 'com.ravelle.dmx');
  const settingsFile = async (name) => JSON.parse(await readFile(path.join(settings, name), 'utf8'));
  let app = await session.startApp();
  let main = await mainWindowOf(session);

  await t.test('first start: the configured size and the default settings', async () => {
    const first = await windowGeometry(session, main);
    assert.deepEqual([first.width, first.height], [1440, 900]);
    assert.deepEqual(await invoke(app.page, 'system_settings', {}), { minimizeToTray: false });
  });

  const moved = { x: 120, y: 90, width: 1100, height: 700 };
  await t.test('a moved and resized window opens in the same place after a restart', async () => {
    await placeWindow(session, main, moved);
    const before = await windowGeometry(session, main);
    assert.deepEqual([before.width, before.height], [moved.width, moved.height]);
    // The page sees the new size once the host has taken the change in.
    await waitFor(() => app.page.evaluate((w, h) => innerWidth === w && innerHeight === h, moved.width, moved.height),
      { what: 'the page to see the new size' });
    await delay(300);
    assert.deepEqual(await app.quit(), { code: 0, signal: null });
    const saved = await settingsFile('window.json');
    assert.deepEqual([saved.width, saved.height, saved.maximized], [moved.width, moved.height, false]);

    app = await session.startApp();
    main = await mainWindowOf(session);
    assert.deepEqual(await windowGeometry(session, main), before);
  });

  await t.test('full screen, the placement is left as it was', async () => {
    const before = await windowGeometry(session, main);
    const saved = await readFile(path.join(settings, 'window.json'), 'utf8');
    await app.page.click('#fullscreen-btn');
    await waitFor(() => app.page.evaluate(() => innerWidth === screen.width && innerHeight === screen.height),
      { what: 'the window to fill the screen' });
    assert.deepEqual(await app.quit(), { code: 0, signal: null });
    assert.equal(await readFile(path.join(settings, 'window.json'), 'utf8'), saved);

    app = await session.startApp();
    main = await mainWindowOf(session);
    assert.deepEqual(await windowGeometry(session, main), before);
  });

  await t.test('closed maximised, it opens maximised and un-maximises to the earlier rectangle', async () => {
    const normal = await windowGeometry(session, main);
    await setMaximised(session, main, true);
    await waitFor(() => isMaximised(session, main), { what: 'the window to be maximised' });
    assert.deepEqual(await app.quit(), { code: 0, signal: null });
    assert.equal((await settingsFile('window.json')).maximized, true);

    app = await session.startApp();
    main = await mainWindowOf(session);
    await waitFor(() => isMaximised(session, main), { what: 'the window to open maximised' });
    await setMaximised(session, main, false);
    await waitFor(async () => !(await isMaximised(session, main)), { what: 'the window to be un-maximised' });
    await waitFor(async () => {
      const now = await windowGeometry(session, main);
      return now.x === normal.x && now.y === normal.y && now.width === normal.width && now.height === normal.height;
    }, { what: `the normal rectangle ${JSON.stringify(normal)} back` });
  });

  const bridge = await startBridge(session);
  const universe = async () => (await bridge.state()).universe;

  await t.test('switched on, the tray setting is saved', async () => {
    assert.deepEqual(await invoke(app.page, 'system_set_minimize_to_tray', { on: true }), { minimizeToTray: true });
    assert.deepEqual(await settingsFile('system.json'), { minimizeToTray: true });
    assert.deepEqual(await invoke(app.page, 'system_settings', {}), { minimizeToTray: true });
  });

  await t.test('minimised, the window goes to the tray and the bridge keeps receiving', async () => {
    await shellReady(app.page);
    await connectThroughChooser(app.page);
    await waitForStatus(app.page, 'Connected');
    await waitForLookOnBridge(app.page, universe);

    assert.deepEqual(await trayIcons(session, APP_CLASS), [], 'no tray icon while the window is shown');
    await minimiseWindow(session, main);
    await waitFor(async () => (await windowState(session, main)) === null, { what: 'the window to be hidden' });
    await waitFor(async () => (await trayIcons(session, APP_CLASS)).length === 1, { what: 'the tray icon' });

    // The look changes while the window is hidden, and reaches the bridge.
    await app.page.evaluate(() => window.controller.setMaster(77));
    await waitForLookOnBridge(app.page, universe);
    assert.equal((await universe())[5], 77, 'Head 1’s dimmer at the new master');
    await delay(500);
    assert.equal(await windowState(session, main), null, 'still hidden');
  });

  await t.test('a left click on the icon brings the window back, focused, and the icon goes', async () => {
    const [icon] = await trayIcons(session, APP_CLASS);
    await clickAt(session, icon.x + icon.width / 2, icon.y + icon.height / 2, 1);
    await waitFor(async () => (await windowState(session, main)) === 'Normal', { what: 'the window to be shown' });
    await waitFor(async () => (await activeWindow(session)) === main, { what: 'the window to be focused' });
    await waitFor(async () => (await trayIcons(session, APP_CLASS)).length === 0, { what: 'the icon to go' });
    assert.equal(await app.page.evaluate(() => document.visibilityState), 'visible');
  });

  await t.test('a second launch while in the tray brings the window back and ends by itself', async () => {
    await minimiseWindow(session, main);
    await waitFor(async () => (await trayIcons(session, APP_CLASS)).length === 1, { what: 'the tray icon' });
    const second = session.launchHost('second launch');
    assert.deepEqual(await second.waitForExit(15000), { code: 0, signal: null });
    await waitFor(async () => (await windowState(session, main)) === 'Normal', { what: 'the window to be shown' });
    await waitFor(async () => (await trayIcons(session, APP_CLASS)).length === 0, { what: 'the icon to go' });
    await waitFor(async () => (await activeWindow(session)) === main, { what: 'the window to be focused' });
  });

  await t.test('maximised, to the tray, Quit on the icon’s menu: saved and ended, and it opens maximised', async () => {
    await setMaximised(session, main, true);
    await waitFor(() => isMaximised(session, main), { what: 'the window to be maximised' });
    await minimiseWindow(session, main);
    const [icon] = await waitFor(async () => {
      const icons = await trayIcons(session, APP_CLASS);
      return icons.length === 1 ? icons : null;
    }, { what: 'the tray icon' });
    const shownBefore = await windowsOfClass(session, APP_CLASS, { visibleOnly: true });
    // The menu is Show, then Quit; the keys go to it once it is on the screen. A right-click that
    // reaches the icon before it takes input opens nothing, so an unanswered one is pressed again.
    const menuShown = async () => (await windowsOfClass(session, APP_CLASS, { visibleOnly: true }))
      .some((id) => !shownBefore.includes(id));
    for (let press = 1; ; press++) {
      await clickAt(session, icon.x + icon.width / 2, icon.y + icon.height / 2, 3);
      try {
        await waitFor(menuShown, { timeoutMs: 3000, what: 'the tray icon’s menu' });
        break;
      } catch (err) {
        if (press === 4) throw err;
      }
    }
    await pressKeys(session, 'Down', 'Down', 'Return');
    const ended = await app.waitForExit(15000);
    assert.deepEqual(ended, { code: 0, signal: null });
    assert.equal((await settingsFile('window.json')).maximized, true);

    app = await session.startApp();
    main = await mainWindowOf(session);
    await waitFor(() => isMaximised(session, main), { what: 'the window to open maximised' });
    assert.deepEqual(await invoke(app.page, 'system_settings', {}), { minimizeToTray: true });
  });

  await app.quit();
});

// No window manager here: it would move an off-screen window back itself, and
// the host must do that wherever nothing else does.
test('saved on a screen that is gone, the window opens on the screen there is', async (t) => {
  const session = await openSession(t);
  const settings = path.join(session.root, 'config', 'com.ravelle.dmx');
  await mkdir(settings, { recursive: true });
  const offScreen = { x: 5000, y: 3000, width: 900, height: 640, maximized: false };
  await writeFile(path.join(settings, 'window.json'), JSON.stringify(offScreen, null, 2));
  const app = await session.startApp();
  const at = await windowGeometry(session, await mainWindowOf(session));
  assert.deepEqual([at.width, at.height], [900, 640]);
  assert.ok(at.x >= 0 && at.y >= 0 && at.x + at.width <= 1600 && at.y + at.height <= 1000, JSON.stringify(at));
  await app.quit();
});

// jwm without a tray: the system has nowhere to put the icon.
const NO_TRAY = '<?xml version="1.0"?>\n<JWM>\n  <Desktops width="1" height="1"/>\n</JWM>\n';

test('without a system tray, minimising with the setting on leaves the window minimised', async (t) => {
  const session = await openSession(t, { windowManagerConfig: NO_TRAY });
  const app = await session.startApp();
  const main = await mainWindowOf(session);
  assert.deepEqual(await invoke(app.page, 'system_set_minimize_to_tray', { on: true }), { minimizeToTray: true });

  await minimiseWindow(session, main);
  await waitFor(async () => (await windowState(session, main)) === 'Iconic', { what: 'the window to be minimised' });
  await delay(1000);
  assert.equal(await windowState(session, main), 'Iconic', 'still minimised, not hidden');
  assert.deepEqual(await trayIcons(session, APP_CLASS), []);
  await app.quit();
});
