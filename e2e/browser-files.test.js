// The browser edition in Debian's Chromium, served over http from a plain
// static server, with the File System Access API: an export saved as a
// named file through the save picker, autosave writing the scene set into a
// folder it picked and, after a reload, finding that file again through the
// folder kept in IndexedDB, and the sections
// whose feature runs in the desktop app only saying so. The pickers cannot
// be clicked in a headless browser, so the page's own seam
// (`controller.browserPage.files`) is handed handles from the origin's
// private file system instead: real handles, real bytes.

import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './lib/chromium.js';

import { press } from './lib/input.js';
import { serveFolder } from './lib/static-server.js';
import { waitFor } from './lib/session.js';

const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../web');

let server;
let browser;
let page;
const errors = [];

before(async () => {
  server = await serveFolder(WEB);
  browser = await launchChromium();
  page = await browser.newPage();
  await page.setViewport({ width: 1440, height: 900 });
  page.on('pageerror', (err) => errors.push(err.message));
  await page.evaluateOnNewDocument(() => sessionStorage.setItem('dmxWelcomeSkipped', '1'));
  await page.goto(server.url);
  await waitFor(() => page.evaluate(() => 'ready' in document.documentElement.dataset), { what: 'the shell' });
  // The seam's pickers answer with handles from the origin's private file system.
  await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    const files = window.controller.browserPage.files;
    files.showSaveFilePicker = async () => root.getFileHandle('Tonight.json', { create: true });
    files.showDirectoryPicker = async () => root.getDirectoryHandle('Scenes', { create: true });
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const opfsText = (name, dir = null) => page.evaluate(async (file, folder) => {
  let at = await navigator.storage.getDirectory();
  if (folder) at = await at.getDirectoryHandle(folder);
  try {
    return await (await (await at.getFileHandle(file)).getFile()).text();
  } catch {
    return null;
  }
}, name, dir);

const sceneIds = () => page.evaluate(() => window.controller.sceneFileData().scenes.map((s) => s.id));

async function openSection(name) {
  if (!(await page.$eval('#settings', (d) => d.open))) await press(page, '#settings-btn');
  await press(page, `[data-menu-entry="${name}"]`);
  await waitFor(() => page.$eval(`#settings-${name}`, (s) => s.classList.contains('is-current')), { what: name });
}

test('the desktop-only sections say so in one line each, and show nothing else', async () => {
  const lines = {
    remote: 'Remote control runs in the desktop app only.',
    updates: 'Checking for and installing updates runs in the desktop app only — the browser edition comes up to '
      + 'date with the page itself.',
    system: 'The system tray runs in the desktop app only.',
  };
  for (const [section, line] of Object.entries(lines)) {
    await openSection(section);
    const shown = await page.$eval(`#settings-${section}`, (s) => [...s.children]
      .filter((e) => getComputedStyle(e).display !== 'none' && e.getBoundingClientRect().height > 0)
      .map((e) => e.textContent.trim()));
    assert.equal(shown.length, 2, `${section}: ${JSON.stringify(shown)}`);
    assert.equal(shown[1], line);
  }
  // Named files work here, so Autosave has no such line and its switch shows.
  await openSection('autosave');
  assert.equal(await page.$eval('#settings-autosave [data-edition-note]', (e) => e.hidden), true);
  assert.equal(await page.$eval('#autosave-on', (e) => e.getBoundingClientRect().width > 0), true);
  assert.deepEqual(errors, []);
});

test('an export is saved as a named file through the save picker, with its bytes', async () => {
  await page.evaluate(() => window.controller.setName('scenes', 'Finals'));
  await openSection('scenes');
  await press(page, '#export-scenes');
  await waitFor(async () => /Tonight\.json/.test(await page.$eval('#scene-msg', (e) => e.textContent)),
    { what: 'the saved message' });
  const written = JSON.parse(await opfsText('Tonight.json'));
  assert.deepEqual(written.scenes.map((s) => s.id), await sceneIds());
  assert.deepEqual(errors, []);
});

test('autosave writes the scene set into the picked folder, and after a reload finds the same file again', async () => {
  await openSection('autosave');
  await press(page, '[data-autosave-kind="scenes"] [data-autosave-change]');
  await waitFor(async () => (await page.$eval('[data-autosave-kind="scenes"] [data-autosave-dir]', (e) => e.textContent))
    === 'Scenes', { what: 'the folder line' });
  if (!(await page.$eval('#autosave-on', (e) => e.checked))) await press(page, '#autosave-on');
  const text = await waitFor(() => opfsText('Finals.json', 'Scenes'), { what: 'the autosaved file' });
  const saved = JSON.parse(text);
  assert.deepEqual(saved.scenes.map((s) => s.id), await sceneIds());

  // The file changed elsewhere; after a reload the folder kept in IndexedDB
  // is found again and the file, newer than the page's store, is taken.
  await page.evaluate(async (changed) => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle('Scenes');
    const writable = await (await dir.getFileHandle('Finals.json')).createWritable();
    await writable.write(changed);
    await writable.close();
  }, JSON.stringify({ ...saved, scenes: [{ ...saved.scenes[0], name: 'Opening look' }] }, null, 2));
  await page.reload();
  await waitFor(() => page.evaluate(() => 'ready' in document.documentElement.dataset), { what: 'the shell' });
  await waitFor(async () => JSON.stringify(await page.evaluate(() => window.controller.library.scenes.map((s) => s.name)))
    === '["Opening look"]', { what: 'the file taken again' });
  await openSection('autosave');
  assert.match(await page.$eval('[data-autosave-kind="scenes"] [data-autosave-status]', (e) => e.textContent),
    /Finals\.json/);
  assert.equal(await page.$eval('[data-autosave-kind="scenes"] [data-autosave-dir]', (e) => e.textContent), 'Scenes');
  // Under Scene files, the folder's list shows the file as the current one.
  await openSection('scenes');
  const row = await page.waitForSelector('#scenes-folder-list button[data-folder-file="Finals.json"]', { visible: true });
  assert.equal(await row.evaluate((b) => b.textContent), 'Current');
  await row.dispose();
  assert.deepEqual(errors, []);
});
