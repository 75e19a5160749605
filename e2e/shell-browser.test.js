// The page in a plain browser (Debian's Chromium, no desktop host), served
// over http as a web server would: it starts, says when there is no serial
// port interface, keeps the desktop-only parts hidden, turns the splash into
// the failure text when a script cannot load, and its mode buttons answer an
// activation that comes without a press; a fresh browser is greeted with the
// way in, and a rig goes out as a download and comes back through the file
// picker; the setup wizard sets a rig up and exports it as a download, and
// its layout rows are dragged by mouse and by finger; the setup sheet goes
// out as a download too.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './lib/chromium.js';

import { press, pressFor } from './lib/input.js';
import { serveFolder } from './lib/static-server.js';
import { delay, waitFor } from './lib/session.js';
import {
  addFixtures, dragRow, forward, layoutNames, patchTable, waitForMsg, waitForTitle, wizardOpen,
} from './lib/wizard-steps.js';

const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../web');
const NOTICE = "This browser doesn't support Web Serial. Use Chrome or Edge on desktop to connect to the Arduino. "
  + 'You can still preview looks here.';

let server;
let browser;

before(async () => {
  server = await serveFolder(WEB);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

/**
 * Opens the page in a fresh browser context; `serial` false takes the serial
 * port interface away before any page script runs. A fresh context has no
 * rig, so the first-run welcome would greet it: unless `welcome`, it counts
 * as dismissed for this tab, as its "Not now" leaves it.
 */
async function openPage({ serial, welcome = false }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1440, height: 900 });
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  await page.evaluateOnNewDocument((keep) => {
    if (!keep) {
      delete Navigator.prototype.serial;
    } else if (!('serial' in navigator)) {
      Object.defineProperty(Navigator.prototype, 'serial', { get: () => ({}), configurable: true });
    }
  }, serial);
  if (!welcome) await page.evaluateOnNewDocument(() => sessionStorage.setItem('dmxWelcomeSkipped', '1'));
  // A browser without the File System Access API: files go out as downloads
  // and come in through the file picker (browser-files.test.js has the other road).
  await page.evaluateOnNewDocument(() => {
    for (const name of ['showSaveFilePicker', 'showOpenFilePicker', 'showDirectoryPicker']) {
      delete window[name];
      delete Window.prototype[name];
    }
  });
  return { context, page, errors };
}

const shown = (page, selector) => page.$eval(selector, (el) => getComputedStyle(el).display !== 'none');

test('without Web Serial the page starts, shows the notice and keeps desktop parts hidden', async () => {
  const { context, page, errors } = await openPage({ serial: false });
  try {
    await page.goto(server.url);
    await waitFor(() => page.evaluate(() => 'ready' in document.documentElement.dataset), { what: 'the shell' });
    assert.equal(await shown(page, '#serial-notice'), true);
    assert.equal(await page.$eval('#serial-notice', (el) => el.textContent), NOTICE);
    // It goes after the first frames of the page that is up, which a loaded machine draws late.
    await waitFor(async () => (await page.$('#splash')) === null, { what: 'the splash to go once the page is up' });
    assert.equal(await page.evaluate(() => window.controller.logs[0].text),
      'Ready (ui v5-scenes). Connect your Arduino to begin.');
    assert.equal(await page.$eval('#link-word', (el) => el.textContent), 'Not connected');
    assert.equal(await page.$eval('#connect-btn', (el) => el.textContent), 'Connect');
    assert.deepEqual(await page.evaluate(() => window.controller.library.sections.map((s) => s.id)),
      ['general', 'competition', 'fillers']);
    assert.equal(await page.evaluate(() => window.controller.library.scenes.length), 14, 'the built-in scenes load');

    const hidden = await page.evaluate(() => {
      const probe = document.createElement('button');
      probe.dataset.desktop = '';
      document.body.append(probe);
      return getComputedStyle(probe).display === 'none';
    });
    assert.equal(hidden, true, 'a desktop-only part stays hidden');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('with a serial port interface there is no notice', async () => {
  const { context, page, errors } = await openPage({ serial: true });
  try {
    await page.goto(server.url);
    await waitFor(() => page.evaluate(() => 'ready' in document.documentElement.dataset), { what: 'the shell' });
    assert.equal(await shown(page, '#serial-notice'), false);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a script that cannot load turns the splash into the failure text', async () => {
  const { context, page } = await openPage({ serial: true });
  try {
    await page.setRequestInterception(true);
    page.on('request', (req) => {
      if (req.url().endsWith('/js/views/dom-view.js')) req.respond({ status: 404, body: 'not found' });
      else req.continue();
    });
    await page.goto(server.url);
    const text = await waitFor(() => page.evaluate(() => {
      const splash = document.getElementById('splash');
      return splash && !splash.hidden && splash.classList.contains('is-failed') ? splash.textContent.trim() : null;
    }), { what: 'the failure text' });
    assert.match(text, /^Ravelle DMX\s+The app could not start — could not load js\/app\.js\. Press Ctrl\+Shift\+I to see why, or restart the app\.$/);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('app')).visibility), 'hidden');
  } finally {
    await context.close();
  }
});

test('a slow start shows the splash, and the page takes presses from the moment it is ready', async () => {
  const { context, page, errors } = await openPage({ serial: true });
  try {
    // What the page under the theme button's centre is when it becomes
    // ready: the button, or whatever still covers it.
    await page.evaluateOnNewDocument(() => {
      new MutationObserver((_, observer) => {
        const root = document.documentElement;
        if (!('ready' in root.dataset)) return;
        observer.disconnect();
        const box = document.getElementById('theme-btn').getBoundingClientRect();
        const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
        window.__atReady = {
          splash: Boolean(document.getElementById('splash')?.checkVisibility()),
          hit: hit?.closest('button')?.id ?? hit?.id ?? hit?.className ?? null,
        };
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-ready'] });
    });
    await page.setRequestInterception(true);
    page.on('request', async (req) => {
      if (req.url().endsWith('/js/app.js')) await delay(500);
      req.continue();
    });
    await page.goto(server.url);
    const atReady = await waitFor(() => page.evaluate(() => window.__atReady), { what: 'the shell' });
    assert.deepEqual(atReady, { splash: true, hit: 'theme-btn' });
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the Rig tab patches the rig, and the master fader follows the keyboard', async () => {
  const { context, page, errors } = await openPage({ serial: true });
  try {
    await page.goto(server.url);
    await waitFor(() => page.evaluate(() => 'ready' in document.documentElement.dataset), { what: 'the shell' });
    assert.equal(await page.evaluate(() => window.controller.tab), 'setup', 'a fresh start opens the Rig tab');

    await page.click('#count', { clickCount: 3 });
    await page.keyboard.type('3');
    await page.keyboard.press('Enter');
    await waitFor(async () => (await page.$$('#cards .setup-card')).length === 3, { what: 'three setup cards' });
    assert.equal(await page.$eval('#summary', (el) => el.textContent), '3 fixtures (3 × Small head — 9 ch) · frame 1–27');

    await page.select('#cards .setup-card:nth-child(3) .card-mode', 'bubblehaze-4');
    await waitFor(async () => (await page.$eval('#cards .setup-card:nth-child(3) .card-name', (el) => el.textContent)) === 'Hazer 3',
      { what: 'the third card to be a hazer' });
    const grouped = await page.$$eval('#all-mode optgroup', (groups) => groups.map((g) => g.label));
    assert.deepEqual(grouped, ['Heads', 'Bars', 'Pars', 'Foggers', 'Hazers']);

    // Pin fixture 2 into fixture 1's block: both cards warn, the summary turns red.
    await page.click('#cards .setup-card:nth-child(2) .card-addr');
    await page.keyboard.type('5');
    await page.keyboard.press('Enter');
    const card = (n) => page.$eval(`#cards .setup-card:nth-child(${n})`, (el) => ({
      warn: el.classList.contains('is-warn'),
      range: el.querySelector('.addr-range').textContent,
      tip: el.querySelector('.card-addr').title,
      box: el.querySelector('.card-addr').value,
    }));
    await waitFor(async () => (await card(2)).warn, { what: 'the overlap warning' });
    assert.deepEqual(await card(1), {
      warn: true, range: '⚠ ch 1–9 (auto)', box: '',
      tip: 'This fixture overlaps another fixture’s channel range — fix the addresses.',
    });
    assert.deepEqual(await card(2), {
      warn: true, range: '⚠ ch 5–13', box: '5',
      tip: 'This fixture overlaps another fixture’s channel range — fix the addresses.',
    });
    assert.deepEqual(await card(3), {
      warn: false, range: 'ch 14–17 (auto)', box: '', tip: 'DMX start address set on the fixture. Blank = auto.',
    });
    assert.equal(await page.$eval('#summary', (el) => el.classList.contains('is-warn')), true);
    assert.equal(await page.$eval('#summary', (el) => getComputedStyle(el).fontWeight), '700');

    await page.focus('#master');
    for (let n = 0; n < 127; n++) await page.keyboard.press('ArrowDown');
    assert.equal(await page.$eval('#master-pct', (el) => el.textContent), '50%');
    assert.equal(await page.evaluate(() => window.controller.state.master), 128);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a mode button clicked without a press changes mode outside Show, and never leaves Show', async () => {
  const { context, page, errors } = await openPage({ serial: true });
  try {
    await page.goto(server.url);
    await waitFor(() => page.evaluate(() => 'ready' in document.documentElement.dataset), { what: 'the shell' });
    const mode = () => page.evaluate(() => document.documentElement.dataset.mode);
    const hint = () => page.$eval('#mode-hint', (el) => (el.classList.contains('is-shown') ? el.textContent : ''));
    const modeLines = () => page.evaluate(() => window.controller.logs.filter((e) => /mode/i.test(e.text)).length);
    // What a screen reader or a switch device does: a click event and no press before it.
    const activate = (name) => page.$eval(`[data-mode-button="${name}"]`, (button) => button.click());
    assert.equal(await mode(), 'setup');

    await activate('program');
    assert.equal(await mode(), 'program');
    await activate('show');
    assert.equal(await mode(), 'show');
    assert.equal(await modeLines(), 2, 'each change logged once');

    for (const name of ['program', 'setup']) {
      await activate(name);
      assert.equal(await hint(), 'Hold to leave Show mode', name);
    }
    await delay(1000);
    assert.equal(await mode(), 'show', 'a click never leaves Show, now or later');

    // The real pointer: a quick click still only hints, a held press leaves.
    const button = await page.$('[data-mode-button="program"]');
    await button.click();
    await delay(900);
    assert.equal(await mode(), 'show');
    await button.click({ delay: 1000 });
    assert.equal(await mode(), 'program');
    await page.click('[data-mode-button="setup"]');
    assert.equal(await mode(), 'setup', 'outside Show a real click changes mode');
    assert.equal(await modeLines(), 4, 'and is not counted twice');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

/**
 * Saves what this context downloads into a fresh folder, for as long as the
 * returned session stays attached.
 */
async function downloadsOf(context) {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'ravelle-downloads-'));
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, browserContextId: context.id });
  return { folder, cdp };
}

const welcomeOpen = (page) => page.$eval('#welcome', (el) => el.open);
const menuMsg = (page) => page.$eval('#settings .settings-section.is-current [data-menu-msg]', (el) => el.textContent);
const rigOf = (page) => page.evaluate(() => {
  const { exported, ...rest } = window.controller.configSnapshot();
  return rest;
});

test('a fresh browser is greeted; a rig goes out as a download and comes back through the file picker', async () => {
  const { context, page, errors } = await openPage({ serial: true, welcome: true });
  const { folder, cdp } = await downloadsOf(context);
  try {
    await page.goto(server.url);
    await waitFor(() => page.evaluate(() => 'ready' in document.documentElement.dataset), { what: 'the shell' });
    assert.equal(await welcomeOpen(page), true, 'a browser with no rig is greeted');
    assert.deepEqual(await page.$$eval('#settings-nav [role="tab"]', (tabs) => tabs.filter((e) => !e.hidden)
      .map((e) => e.textContent)), ['Rig files', 'Scene files', 'Autosave', 'Remote control', 'FTC Live', 'Updates', 'Output', 'System', 'Reset'],
    'the desktop-only sections are listed, each with its line');
    await page.click('#welcome-later');
    await waitFor(async () => !(await welcomeOpen(page)), { what: 'the welcome to close' });
    await page.reload();
    await waitFor(() => page.evaluate(() => 'ready' in document.documentElement.dataset), { what: 'the shell' });
    assert.equal(await welcomeOpen(page), false, 'dismissed for as long as the browser keeps the tab');

    await page.evaluate(() => {
      const c = window.controller;
      c.setCount(3);
      c.setFixtureMode(1, 'lcb14-8');
      c.setFixtureAddr(2, 100);
      c.setName('rig', 'Gym: East');
    });
    const before = await rigOf(page);
    await page.click('#settings-btn');
    await page.click('#export-config');
    await waitFor(async () => (await menuMsg(page)) === 'Configuration (3 fixtures) saved.', { what: 'the saved message' });
    const file = path.join(folder, 'Gym- East.json');
    await waitFor(async () => (await readdir(folder)).includes('Gym- East.json'), { what: 'the download' });
    const { exported, ...written } = JSON.parse(await readFile(file, 'utf8'));
    assert.deepEqual(written, before);

    // The setup sheet goes out the same way, and a real PDF reader accepts it.
    await page.click('#export-sheet');
    await waitFor(async () => (await menuMsg(page)) === 'Setup sheet (3 fixtures) saved.', { what: 'the sheet saved' });
    const sheet = await waitFor(async () => (await readdir(folder)).find((n) => /^ravelle-setup-sheet-.*\.pdf$/.test(n)),
      { what: 'the sheet\'s download' });
    const check = spawnSync('qpdf', ['--check', path.join(folder, sheet)], { encoding: 'utf8' });
    assert.equal(check.status, 0, check.stdout + check.stderr);

    await page.click('[data-menu-entry="reset"]');
    await pressFor(page, '#reset-btn', 1600);
    await waitFor(async () => (await page.evaluate(() => window.controller.count)) === 4, { what: 'the reset' });

    // A fresh start in a new tab: the welcome's own way in takes the file.
    await page.evaluate(() => sessionStorage.clear());
    await page.reload();
    await waitFor(() => page.evaluate(() => 'ready' in document.documentElement.dataset), { what: 'the shell' });
    assert.equal(await welcomeOpen(page), true, 'after a reset the way in is offered again');
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#welcome-import')]);
    await chooser.accept([file]);
    await waitFor(async () => (await page.evaluate(() => window.controller.count)) === 3, { what: 'the import' });
    assert.equal(await welcomeOpen(page), false);
    assert.equal(await menuMsg(page), 'Imported 3 fixtures.', 'Settings opens to say how the import went');
    assert.deepEqual(await rigOf(page), before);
    assert.equal(await page.$eval('[data-name-chip="rig"]', (el) => el.textContent), 'Gym: East');
    assert.deepEqual(errors, []);
  } finally {
    await cdp.detach();
    await context.close();
    await rm(folder, { recursive: true, force: true });
  }
});

test('the setup wizard patches a rig from nothing in a browser and exports it as a download', async () => {
  const { context, page, errors } = await openPage({ serial: true, welcome: true });
  const { folder, cdp } = await downloadsOf(context);
  try {
    await page.goto(server.url);
    await waitFor(() => page.evaluate(() => 'ready' in document.documentElement.dataset), { what: 'the shell' });
    const before = await rigOf(page);
    await page.click('#welcome-setup');
    await waitForTitle(page, '1. The room');
    await forward(page);
    await waitForTitle(page, '2. Fixtures');
    await addFixtures(page, [['medium-13', 2], ['par12x12l-11', 1]]);
    await forward(page);
    await waitForTitle(page, '3. Layout');
    await dragRow(page, 3, 1);
    assert.deepEqual(await layoutNames(page), ['1. Par', '2. Head', '3. Head'], 'the par dragged to stage right');
    await forward(page);
    await waitForTitle(page, '4. Addressing');
    await press(page, '#wizard-body [data-pack="tight"]');
    assert.deepEqual(await patchTable(page), [
      ['1', 'Par 1', '001', 'ch 1–11'], ['2', 'Head 2', '012', 'ch 12–24'], ['3', 'Head 3', '025', 'ch 25–37'],
    ]);
    assert.deepEqual(await rigOf(page), before, 'nothing applied before Finish');
    await forward(page);
    await waitForTitle(page, '5. Patch sheet');
    assert.deepEqual(await page.evaluate(() => window.controller.starts), [1, 12, 25]);

    await press(page, '#wizard-export');
    await waitForMsg(page, 'Configuration (3 fixtures) saved.');
    const name = await waitFor(async () => (await readdir(folder)).find((f) => /^ravelle-rig-\d{4}-\d{2}-\d{2}\.json$/.test(f)),
      { what: 'the download' });
    const { exported, ...written } = JSON.parse(await readFile(path.join(folder, name), 'utf8'));
    assert.deepEqual(written, await rigOf(page));

    await press(page, '#wizard-undo');
    await waitFor(async () => !(await wizardOpen(page)), { what: 'the wizard to close' });
    assert.deepEqual(await rigOf(page), before, 'Undo puts the old rig back');
    assert.deepEqual(errors, []);
  } finally {
    await cdp.detach();
    await context.close();
    await rm(folder, { recursive: true, force: true });
  }
});

test('a long layout list: a row held at its bottom edge scrolls the list to its end and lands last; a finger moves a row only by its grip', async () => {
  const { context, page, errors } = await openPage({ serial: true, welcome: true });
  try {
    await page.setViewport({ width: 1440, height: 900, hasTouch: true });
    await page.goto(server.url);
    await waitFor(() => page.evaluate(() => 'ready' in document.documentElement.dataset), { what: 'the shell' });
    await page.click('#welcome-setup');
    await waitForTitle(page, '1. The room');
    await forward(page);
    await waitForTitle(page, '2. Fixtures');
    await addFixtures(page, [['slimpar64-8', 1], ['small-9', 10], ['bubblehaze-4', 1]]);
    await forward(page);
    await waitForTitle(page, '3. Layout');
    const order = async () => (await layoutNames(page)).map((name) => name.replace(/^\d+\. /, ''));
    const row = (place) => `#wizard-body .wiz-row[data-place="${place}"]`;
    const centre = async (selector) => {
      const handle = await page.$(selector);
      const box = await handle.boundingBox();
      await handle.dispose();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    };
    const list = () => page.$eval('#wizard-body', (el) => ({
      bottom: el.getBoundingClientRect().bottom, top: el.scrollTop, end: el.scrollHeight - el.clientHeight,
    }));
    assert.deepEqual(await order(), ['Par', ...Array(10).fill('Head'), 'Hazer']);

    // The par, first, held by the mouse at the foot of the list: the list scrolls to its end, no further, and the
    // par goes last.
    const { bottom, top, end } = await list();
    assert.equal(top, 0);
    assert.ok(end > 0, 'the list is longer than the dialog');
    const par = await centre(`${row(1)} .wiz-row-name`);
    await page.mouse.move(par.x, par.y);
    await page.mouse.down();
    await page.mouse.move(par.x, bottom - 8, { steps: 10 });
    await waitFor(async () => (await list()).top >= end - 1, { what: 'the list to scroll while the row is held there' });
    await page.mouse.move(par.x, bottom - 4);
    assert.ok((await list()).top <= end, 'the held row does not scroll the list past its end');
    await page.mouse.up();
    assert.deepEqual(await order(), [...Array(10).fill('Head'), 'Hazer', 'Par']);

    // A finger on the hazer's name leaves it in its place; on its grip it carries it up past two rows.
    const swipe = async (selector, dy) => {
      const from = await centre(selector);
      await page.touchscreen.touchStart(from.x, from.y);
      for (let k = 1; k <= 8; k++) await page.touchscreen.touchMove(from.x, from.y + (dy * k) / 8);
      await page.touchscreen.touchEnd();
    };
    const pitch = await page.$eval(row(2), (el) => el.getBoundingClientRect().top)
      - await page.$eval(row(1), (el) => el.getBoundingClientRect().top);
    await page.$eval(row(11), (el) => el.scrollIntoView({ block: 'center' }));
    await swipe(`${row(11)} .wiz-row-name`, -2.3 * pitch);
    assert.deepEqual((await order()).slice(-4), ['Head', 'Head', 'Hazer', 'Par'], 'the name only scrolls');
    await page.$eval(row(11), (el) => el.scrollIntoView({ block: 'center' }));
    await swipe(`${row(11)} .wiz-grip`, -2.3 * pitch);
    assert.deepEqual((await order()).slice(-4), ['Hazer', 'Head', 'Head', 'Par'], 'the grip carries the row');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
