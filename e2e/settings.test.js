// Settings, names and the first run in the real desktop app, driven as an
// operator drives them: the welcome on a fresh profile, the dialog's section
// list at the keyboard, a name typed in, Reset let go early and held to the
// end, Import configuration and Reset refused in Show mode, a rig exported
// through the save dialog and imported back through the open dialog, and
// after a restart the welcome only when no rig is set up.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { press, pressFor, typeInto } from './lib/input.js';
import { delay, openSession, waitFor } from './lib/session.js';
import { answerWithPath } from './lib/x11.js';

const welcomeOpen = (page) => page.$eval('#welcome', (el) => el.open);
const menuOpen = (page) => page.$eval('#settings', (el) => el.open);
const textOf = (page, selector) => page.$eval(selector, (el) => el.textContent);
const menuMsg = (page) => page.$eval('#settings .settings-section.is-current [data-menu-msg]', (el) => el.textContent);

/** The shown entries of the section list, and which is selected, has the focus, and whose section shows. */
const menuState = (page) => page.evaluate(() => {
  const entries = [...document.querySelectorAll('#settings-nav [role="tab"]')].filter((e) => !e.hidden);
  return {
    entries: entries.map((e) => e.textContent),
    selected: entries.filter((e) => e.getAttribute('aria-selected') === 'true').map((e) => e.dataset.menuEntry),
    tabbable: entries.filter((e) => e.tabIndex === 0).map((e) => e.dataset.menuEntry),
    focused: document.activeElement?.dataset?.menuEntry ?? document.activeElement?.id ?? null,
    shown: [...document.querySelectorAll('#settings .settings-section')]
      .filter((s) => getComputedStyle(s).display !== 'none').map((s) => s.dataset.section),
  };
});

/** What a rig file carries, read from the controller. */
const rigOf = (page) => page.evaluate(() => {
  const { exported, ...rest } = window.controller.configSnapshot();
  return rest;
});

async function waitForMsg(page, text) {
  await waitFor(async () => (await menuMsg(page)) === text, { what: `the message "${text}"` });
}

test('settings, names and the first run', async (t) => {
  const session = await openSession(t, { windowManager: true });
  let app = await session.startApp({ welcome: true });
  let { page } = app;
  await app.shellReady();

  await t.test('a fresh profile is greeted with the way in; Escape means not now', async () => {
    assert.equal(await welcomeOpen(page), true);
    assert.equal(await textOf(page, '#welcome-title'), 'Set up your rig');
    // The welcome is modal: a press on the page behind it does nothing.
    await page.mouse.click(5, 300);
    assert.equal(await welcomeOpen(page), true);
    await page.keyboard.press('Escape');
    await waitFor(async () => !(await welcomeOpen(page)), { what: 'the welcome to close' });
    assert.equal(await page.evaluate(() => window.controller.configured), false, 'dismissing sets nothing up');
  });

  await t.test('the section list at the keyboard', async () => {
    await press(page, '#settings-btn');
    await waitFor(() => menuOpen(page), { what: 'Settings to open' });
    assert.equal(await textOf(page, '#settings-version'), 'Version 0.3.6');
    assert.deepEqual(await menuState(page), {
      entries: ['Rig files', 'Scene files', 'Autosave', 'Remote control', 'FTC Live', 'Updates', 'Output', 'System',
        'Reset'],
      selected: ['rig'], tabbable: ['rig'], focused: 'rig', shown: ['rig'],
    });
    const steps = [
      ['ArrowDown', 'scenes'], ['ArrowRight', 'autosave'], ['ArrowDown', 'remote'], ['ArrowDown', 'ftclive'],
      ['ArrowDown', 'updates'], ['ArrowDown', 'output'], ['ArrowDown', 'system'], ['ArrowDown', 'reset'], ['ArrowDown', 'rig'], ['ArrowUp', 'reset'], ['ArrowLeft', 'system'],
      ['Home', 'rig'], ['End', 'reset'], ['Home', 'rig'],
    ];
    for (const [key, want] of steps) {
      await page.keyboard.press(key);
      const state = await menuState(page);
      assert.deepEqual([state.selected, state.tabbable, state.focused, state.shown], [[want], [want], want, [want]], key);
    }
    // Only the chosen entry is in the tab order: Tab leaves the list for its section.
    await page.keyboard.press('Tab');
    assert.equal((await menuState(page)).focused, 'rig-name');

    // A desktop section leaves the list when its section is hidden, and joins it again when revealed.
    await press(page, '[data-menu-entry="system"]');
    await page.evaluate(() => {
      document.getElementById('settings-system').hidden = true;
    });
    await waitFor(async () => !(await menuState(page)).entries.includes('System'), { what: 'the entry to go' });
    assert.deepEqual((await menuState(page)).shown, ['rig'], 'its section went: back to the first');
    await page.evaluate(() => {
      document.getElementById('settings-system').hidden = false;
    });
    await waitFor(async () => (await menuState(page)).entries.includes('System'), { what: 'the System entry' });
    await press(page, '[data-menu-entry="output"]');
    await page.keyboard.press('ArrowDown');
    assert.deepEqual((await menuState(page)).selected, ['system']);

    // Escape closes; it opens where it was left; a click outside the dialog closes it.
    await press(page, '[data-menu-entry="scenes"]');
    await page.keyboard.press('Escape');
    await waitFor(async () => !(await menuOpen(page)), { what: 'Escape to close Settings' });
    await press(page, '#settings-btn');
    assert.deepEqual((await menuState(page)).selected, ['scenes']);
    await page.mouse.click(8, 8);
    await waitFor(async () => !(await menuOpen(page)), { what: 'a click outside to close Settings' });
  });

  await t.test('no section carries the browser edition\'s desktop-only line; each shows whole', async () => {
    if (!(await menuOpen(page))) await press(page, '#settings-btn');
    try {
      for (const section of ['autosave', 'remote', 'ftclive', 'system']) {
        await press(page, `[data-menu-entry="${section}"]`);
        const state = await page.$eval(`#settings-${section}`, (s) => ({
          line: getComputedStyle(s.querySelector('[data-edition-note]')).display,
          onlyLine: s.classList.contains('is-desktop-only'),
          switchShown: getComputedStyle(s.querySelector('[role="switch"]')).display !== 'none',
        }));
        assert.deepEqual(state, { line: 'none', onlyLine: false, switchShown: true }, section);
      }
    } finally {
      await page.keyboard.press('Escape');
      await waitFor(async () => !(await menuOpen(page)), { what: 'Settings to close' });
    }
  });

  await t.test('F1 and Settings › Help open the operator\'s guide from the program, pictures and linked pages too', async () => {
    const helpOpen = () => page.$eval('#help', (el) => el.open);
    const guideShown = async () => (await textOf(page, '#help-title')) === 'Running the lights with Ravelle DMX'
      && page.$$eval('#help-body img', (imgs) => imgs.length > 0 && imgs.every((img) => img.complete && img.naturalWidth > 0));
    await page.mouse.click(640, 6);
    await page.keyboard.press('F1');
    await waitFor(guideShown, { what: 'the guide with its pictures' });
    assert.equal(await textOf(page, '#help-body h2'), '1. Event morning in fifteen minutes');
    await press(page, '#help-body a[href="docs/scene-files.md"]');
    await waitFor(async () => (await textOf(page, '#help-title')) === 'Writing scene files by hand', { what: 'the linked page' });
    await press(page, '[data-close-help]');
    await waitFor(async () => !(await helpOpen()), { what: 'Close to close the guide' });

    await press(page, '#settings-btn');
    await press(page, '#help-open');
    await waitFor(guideShown, { what: 'the guide from Settings' });
    await page.keyboard.press('Escape');
    await waitFor(async () => !(await helpOpen()), { what: 'Escape to close the guide' });
    assert.equal(await menuOpen(page), true, 'Settings stays open under it');
    await page.keyboard.press('Escape');
    await waitFor(async () => !(await menuOpen(page)), { what: 'Settings to close' });
  });

  await t.test('a name chip opens its name field; the name typed is cleaned, shown and stored', async () => {
    assert.equal(await textOf(page, '[data-name-chip="rig"]'), 'Unnamed');
    await press(page, '[data-name-chip="rig"]');
    await waitFor(() => menuOpen(page), { what: 'Settings to open' });
    assert.equal((await menuState(page)).focused, 'rig-name');
    await page.keyboard.type('  Arena:   North ');
    await page.keyboard.press('Enter');
    await waitFor(async () => (await textOf(page, '[data-name-chip="rig"]')) === 'Arena: North', { what: 'the chip' });
    assert.equal(await page.$eval('[data-name-chip="rig"]', (el) => el.title), '“Arena: North” — click to rename the rig');
    assert.equal(await page.evaluate(() => localStorage.getItem('dmxRigName')), 'Arena: North');
    await page.keyboard.press('Escape');
  });

  await t.test('Reset refuses a short press and fires on a full hold', async () => {
    await page.evaluate(() => window.controller.setCount(5));
    await press(page, '#settings-btn');
    await press(page, '[data-menu-entry="reset"]');

    await pressFor(page, '#reset-btn', 400);
    await waitForMsg(page, 'Reset cancelled — hold the button to confirm.');
    await page.focus('#reset-btn');
    await page.keyboard.down(' ');
    // Both read in one call, well inside the hold: on a loaded machine two
    // calls after a longer wait can outlast the hold itself.
    await delay(100);
    assert.deepEqual(await page.evaluate(() => [
      document.querySelector('#settings .settings-section.is-current [data-menu-msg]').textContent,
      document.getElementById('reset-btn').classList.contains('is-holding'),
    ]), ['Keep holding to discard 5 heads and the stage order…', true]);
    await page.keyboard.up(' ');
    await waitForMsg(page, 'Reset cancelled — hold the button to confirm.');
    assert.equal(await page.evaluate(() => window.controller.count), 5, 'nothing was reset');

    await pressFor(page, '#reset-btn', 1600);
    await waitForMsg(page, 'Reset to 4 × Small head — 9 ch, room 11 × 8 × 6.4 m.');
    assert.deepEqual(await page.evaluate(() => [window.controller.count, window.controller.configured, window.controller.names.rig]),
      [4, false, '']);
    assert.equal(await textOf(page, '[data-name-chip="rig"]'), 'Unnamed');
    await page.keyboard.press('Escape');
  });

  await t.test('in Show mode Import configuration and Reset are refused with a sentence; the rig stays', async () => {
    await page.evaluate(() => window.controller.setCount(5));
    const before = await rigOf(page);
    await press(page, '[data-mode-button="show"]');
    await waitFor(async () => (await page.evaluate(() => window.controller.uiMode)) === 'show', { what: 'Show mode' });

    await press(page, '#settings-btn');
    await press(page, '[data-menu-entry="rig"]');
    await press(page, '#import-config');
    await waitForMsg(page, 'Leave Show mode to import a configuration.');
    await press(page, '[data-menu-entry="reset"]');
    await pressFor(page, '#reset-btn', 1600);
    await waitForMsg(page, 'Leave Show mode to reset the rig.');
    assert.deepEqual(await rigOf(page), before);
    assert.equal(await page.evaluate(() => window.controller.uiMode), 'show');
    await page.keyboard.press('Escape');
    await waitFor(async () => !(await menuOpen(page)), { what: 'Settings to close' });

    await pressFor(page, '[data-mode-button="setup"]', 1000);
    await waitFor(async () => (await page.evaluate(() => window.controller.uiMode)) === 'setup', { what: 'Setup mode' });
  });

  const target = path.join(session.root, 'home', 'Arena North.json');

  await t.test('a rig goes out through the save dialog and comes back through the open dialog', async () => {
    await typeInto(page, '#count', '3');
    await page.evaluate(() => {
      const c = window.controller;
      c.setFixtureAddr(0, 40);
      c.setFixtureMode(2, 'geyser-p7');
      c.setFixtureMount(2, 'trussTop');
      c.setRoom('width', 14);
      c.order = [2, 0, 1];
      c._saveOrder();
      c.setName('rig', 'Arena: North');
    });
    const before = await rigOf(page);

    await press(page, '#settings-btn');
    await press(page, '[data-menu-entry="rig"]');
    await press(page, '#export-config');
    await answerWithPath(session, 'Save as', target);
    await waitForMsg(page, `Configuration (3 fixtures) saved to ${target}.`);
    const { exported, ...written } = JSON.parse(await readFile(target, 'utf8'));
    assert.deepEqual(written, before);
    assert.match(exported, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    await page.evaluate(() => window.controller.resetConfig());
    assert.notDeepEqual(await rigOf(page), before);
    await press(page, '#import-config');
    await answerWithPath(session, 'Open', target);
    await waitForMsg(page, 'Imported 3 fixtures.');
    assert.deepEqual(await rigOf(page), before);
    assert.equal(await textOf(page, '[data-name-chip="rig"]'), 'Arena: North');
    assert.equal(await page.$eval('#count', (el) => el.value), '3');
    await page.keyboard.press('Escape');
  });

  await t.test('after a restart: no welcome once a rig is set up, the welcome again after a reset', async () => {
    const before = await rigOf(page);
    await app.quit();
    app = await session.startApp({ welcome: true });
    page = app.page;
    await app.shellReady();
    assert.equal(await welcomeOpen(page), false);
    assert.deepEqual(await rigOf(page), before);

    await page.evaluate(() => window.controller.resetConfig());
    await app.quit();
    app = await session.startApp({ welcome: true });
    page = app.page;
    await app.shellReady();
    assert.equal(await welcomeOpen(page), true, 'a reset rig is offered the way in again');
    await press(page, '#welcome-setup');
    await waitFor(async () => !(await welcomeOpen(page)), { what: 'the welcome to close' });
    assert.equal(await page.evaluate(() => window.controller.tab), 'setup');
  });

  await app.quit();
});
