// The shell in the real desktop app, driven as an operator drives it: mouse
// presses and holds, keys, the raw command box, the theme across a restart.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { pressFor } from './lib/input.js';
import { logLines } from './lib/link-steps.js';
import { delay, openSession, waitFor } from './lib/session.js';

const modeOf = (page) => page.evaluate(() => document.documentElement.dataset.mode);
const hintOf = (page) => page.$eval('#mode-hint', (el) => (el.classList.contains('is-shown') ? el.textContent : ''));
const sideShown = (page) => page.$eval('#side', (el) => getComputedStyle(el).display !== 'none');

async function ready(app) {
  await waitFor(() => app.page.evaluate(() => 'ready' in document.documentElement.dataset), {
    what: 'the shell to be mounted',
  });
}

test('the shell: raw commands, the hold out of Show, Ctrl+B, desktop-only parts', async (t) => {
  const session = await openSession(t);
  const app = await session.startApp();
  const { page } = app;
  await ready(app);
  assert.equal(await modeOf(page), 'setup', 'a fresh machine starts in Setup');

  await t.test('the Console’s raw command box sends and logs the line', async () => {
    await page.click('[data-tab-button="console"]');
    await page.click('#raw-cmd');
    await page.keyboard.type('  C5:15 ');
    await page.keyboard.press('Enter');
    await waitFor(async () => (await logLines(page)).includes('→ C5:15'), { what: 'the sent line in the log' });
    assert.equal(await page.$eval('#raw-cmd', (el) => el.value), '');
    await page.keyboard.type('   ');
    await page.click('#raw-send');
    await delay(200);
    assert.equal((await logLines(page)).filter((l) => l.startsWith('→')).length, 1, 'blank sends nothing');
  });

  await t.test('Show mode refuses a quick click out and leaves on a 0.7 s hold', async () => {
    await pressFor(page, '[data-mode-button="show"]', 50);
    await waitFor(async () => (await modeOf(page)) === 'show', { what: 'Show mode' });
    assert.equal(await page.$eval('[data-tab-button="console"]', (el) => el.hidden), true, 'Show has no Console');

    await pressFor(page, '[data-mode-button="program"]', 80);
    assert.equal(await hintOf(page), 'Hold to leave Show mode');
    await delay(400);
    assert.equal(await modeOf(page), 'show');

    await pressFor(page, '[data-mode-button="program"]', 1000);
    assert.equal(await modeOf(page), 'program');
    await waitFor(async () => (await logLines(page)).includes('Program mode — set fixtures by hand, record and edit scenes.'),
      { what: 'the Program mode log line' });
  });

  await t.test('Space held on a mode button leaves Show too; let go early, it hints', async () => {
    await pressFor(page, '[data-mode-button="show"]', 50);
    await waitFor(async () => (await modeOf(page)) === 'show', { what: 'Show mode' });
    await page.focus('[data-mode-button="setup"]');
    await page.keyboard.down(' ');
    await delay(150);
    await page.keyboard.up(' ');
    assert.equal(await modeOf(page), 'show');
    assert.equal(await hintOf(page), 'Hold to leave Show mode');
    await page.keyboard.down(' ');
    await delay(1000);
    await page.keyboard.up(' ');
    assert.equal(await modeOf(page), 'setup');
  });

  await t.test('Ctrl+B folds and unfolds the side panel, but not while typing', async () => {
    await page.click('#vis');
    assert.equal(await sideShown(page), true);
    await page.keyboard.down('Control');
    await page.keyboard.press('b');
    await page.keyboard.up('Control');
    await waitFor(async () => !(await sideShown(page)), { what: 'the side panel to fold' });
    assert.equal(await page.$eval('#fold-btn', (el) => [el.textContent, el.title].join(' | ')),
      'Show | Show the side panel (Ctrl+B)');
    assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('dmxLayout')).collapsed), true);

    await page.click('[data-tab-button="console"]');
    assert.equal(await sideShown(page), true, 'a tab button brings the panel back');
    await page.click('#raw-cmd');
    await page.keyboard.down('Control');
    await page.keyboard.press('b');
    await page.keyboard.up('Control');
    await delay(200);
    assert.equal(await sideShown(page), true, 'typing in the raw command box does not fold');
  });

  await t.test('desktop-only parts are shown in the desktop app', async () => {
    const shown = await page.evaluate(() => {
      const probe = document.createElement('div');
      probe.dataset.desktop = '';
      probe.textContent = 'desktop only';
      document.body.append(probe);
      const display = getComputedStyle(probe).display;
      probe.remove();
      return display;
    });
    assert.notEqual(shown, 'none');
  });
});

const sceneIds = (page) => page.evaluate(() => window.controller.library.scenes.map((s) => s.id));

test('the chosen theme and the scene library survive a restart; the theme is there before the first paint', async (t) => {
  const session = await openSession(t);
  const first = await session.startApp();
  await ready(first);
  const builtIns = await sceneIds(first.page);
  assert.equal(builtIns.length, 14, 'a fresh start has the built-in scenes');
  await first.page.evaluate(() => window.controller.deleteScene('tie'));
  const before = await first.page.evaluate(() => document.documentElement.dataset.theme);
  const want = before === 'dark' ? 'light' : 'dark';
  await first.page.click('#theme-btn');
  await waitFor(async () => (await first.page.evaluate(() => document.documentElement.dataset.theme)) === want, {
    what: 'the theme to switch',
  });
  await waitFor(async () => (await logLines(first.page)).includes(`Theme: ${want}.`), { what: 'the theme log line' });
  await first.quit();

  // Not waiting for the page to mount (the welcome is left alone, nothing is pressed here).
  const second = await session.startApp({ welcome: true });
  // Read as early as the page allows: the inline script applied it before the shell mounted.
  assert.equal(await second.page.evaluate(() => document.documentElement.dataset.theme), want);
  await ready(second);
  assert.equal(await second.page.$eval('#theme-btn', (el) => el.title),
    `Switch to ${want === 'dark' ? 'light' : 'dark'} theme`);
  assert.equal(await second.page.$eval('#theme-btn', (el) => el.getAttribute('aria-pressed')), String(want === 'dark'));
  assert.deepEqual(await sceneIds(second.page), builtIns.filter((id) => id !== 'tie'), 'a deleted scene stays deleted');
});
