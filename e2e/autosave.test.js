// Autosave in the real app, with real files on disk: switched on in
// Settings, the scene set and then the rig saved in the default folders, a
// rig saved beside somebody else's file of the same name, a change on disk
// within the autosave delay that survives the app being killed, a rename,
// another folder chosen through the system's folder picker, that folder
// failing (said, and nothing written until it lists again), a file opened
// from the folder with autosave off, and the System section's tray switch
// kept in the host's own settings.

import assert from 'node:assert/strict';
import { mkdir, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { press, typeInto } from './lib/input.js';
import { openSession, waitFor } from './lib/session.js';
import { answerWithPath } from './lib/x11.js';

const SOMEBODY_ELSES = `${JSON.stringify({
  app: 'ravelle-dmx', version: 3, name: 'main hall',
  rig: { count: 1, defaultMode: 'small-9', heads: [{ mode: 'small-9', addr: 300 }] },
}, null, 2)}\n`;

const STUDIO = JSON.stringify({
  app: 'ravelle-dmx', version: 3, name: 'Studio',
  rig: { count: 3, defaultMode: 'small-9', heads: [{ mode: 'small-9', addr: 61 }, { mode: 'small-9' }, { mode: 'small-9' }] },
}, null, 2);

const textOf = (page, selector) => page.$eval(selector, (el) => el.textContent);
const menuMsg = (page) => page.$eval('#settings .settings-section.is-current [data-menu-msg]', (el) => el.textContent);
const statusLine = (page, kind) => page.$eval(`[data-autosave-kind="${kind}"] [data-autosave-status]`, (el) => el.textContent);
const readJson = async (file) => JSON.parse(await readFile(file, 'utf8'));
const namesIn = async (dir) => (await readdir(dir)).sort();

/** The rows of a folder list: [name, button text]. */
const folderRows = (page, kind) => page.$$eval(`#${kind}-folder-list [data-folder-row]`,
  (rows) => rows.map((row) => [row.querySelector('.folder-row-name').textContent, row.querySelector('button').textContent]));

async function openSection(page, section) {
  if (!(await page.$eval('#settings', (el) => el.open))) await press(page, '#settings-btn');
  await press(page, `[data-menu-entry="${section}"]`);
}

/**
 * Whether the web engine's local store has put this text on disk yet (it
 * writes a few seconds after the page does): a stored value is kept in its
 * files as Latin-1 or UTF-16 text.
 */
async function storeOnDisk(root, text) {
  const wanted = [Buffer.from(text, 'latin1'), Buffer.from(text, 'utf16le')];
  const files = (await readdir(root, { recursive: true, withFileTypes: true }))
    .filter((e) => e.isFile() && path.join(e.parentPath ?? e.path, e.name).includes('Local Storage'));
  for (const e of files) {
    const bytes = await readFile(path.join(e.parentPath ?? e.path, e.name)).catch(() => Buffer.alloc(0));
    if (wanted.some((w) => bytes.includes(w))) return true;
  }
  return false;
}

/** Waits until a file on disk holds what `check` looks for (parsed JSON); a file being replaced is read again. */
async function waitForFile(file, check, what) {
  return waitFor(async () => {
    try {
      const data = await readJson(file);
      return check(data) ? data : null;
    } catch {
      return null;
    }
  }, { what, timeoutMs: 20000 });
}

test('autosave of the rig and the scene set to named files', async (t) => {
  const session = await openSession(t, { windowManager: true });
  const folder = path.join(session.root, 'home', 'Documents', 'Ravelle DMX');
  const rigs = path.join(folder, 'Rigs');
  const scenes = path.join(folder, 'Scenes');
  await mkdir(rigs, { recursive: true });
  await writeFile(path.join(rigs, 'main hall.json'), SOMEBODY_ELSES);

  let app = await session.startApp();
  let { page } = app;

  await t.test('switched on: the scene set is saved at once, the rig once it is set up', async () => {
    await openSection(page, 'autosave');
    assert.equal(await textOf(page, '[data-autosave-kind="rig"] [data-autosave-dir]'), rigs);
    assert.equal(await textOf(page, '[data-autosave-kind="scenes"] [data-autosave-dir]'), scenes);
    assert.equal(await statusLine(page, 'rig'), 'Autosave is off.');

    await press(page, '#autosave-on');
    await waitFor(async () => (await textOf(page, '#autosave-msg')) === 'Autosave is on.', { what: 'the switch' });
    const saved = await waitForFile(path.join(scenes, 'Untitled scenes.json'), (d) => d.kind === 'scenes', 'the scene file');
    assert.equal(saved.name, 'Untitled scenes');
    await waitFor(async () => /^Saved as Untitled scenes\.json at \d\d:\d\d:\d\d$/.test(await statusLine(page, 'scenes')),
      { what: 'the scenes status' });
    assert.equal(await statusLine(page, 'rig'), 'Saved once the rig has been set up.');
    assert.deepEqual(await namesIn(rigs), ['main hall.json']);
  });

  await t.test('a rig named like somebody else’s file is saved beside it as “(2)”', async () => {
    await page.evaluate(() => window.controller.setFixtureAddr(0, 40));
    await openSection(page, 'rig');
    await typeInto(page, '#rig-name', 'Main hall');
    const mine = path.join(rigs, 'Main hall (2).json');
    // The file may first be saved as "Untitled rig" and then renamed: wait for the name inside it too.
    await waitForFile(mine, (d) => d.rig?.heads?.[0]?.addr === 40 && d.name === 'Main hall (2)', 'the rig file');
    assert.equal(await readFile(path.join(rigs, 'main hall.json'), 'utf8'), SOMEBODY_ELSES);
    await waitFor(async () => (await menuMsg(page))
      === 'There was already a rig called “Main hall” in the folder, so this one is saved as “Main hall (2)”.',
    { what: 'the message under Rig files' });
    assert.equal(await textOf(page, '[data-name-chip="rig"]'), 'Main hall (2)');
    await waitFor(async () => JSON.stringify(await folderRows(page, 'rig'))
      === JSON.stringify([['Main hall (2)', 'Current'], ['main hall', 'Open']]), { what: 'the rigs folder list' });
  });

  const mine = path.join(rigs, 'Main hall (2).json');

  await t.test('a change is on disk within the autosave delay and survives the app being killed', async () => {
    // The page's store, where it keeps which file is its own, reaches disk only
    // seconds after a write; once that has happened, a change written to the
    // file just before a crash is taken back from the file, not written over.
    await waitFor(() => storeOnDisk(session.root, '"rigFile":"Main hall (2).json"'),
      { what: 'the store to keep the binding on disk', timeoutMs: 30000 });
    await page.evaluate(() => window.controller.setFixtureAddr(1, 200));
    await waitForFile(mine, (d) => d.rig.heads[1]?.addr === 200, 'the change in the rig file');
    app.handle.killGroup('SIGKILL');
    assert.notEqual(await app.waitForExit(15000), null, 'the app ended');

    app = await session.startApp();
    page = app.page;
    // The first pass after a start compares the file with what the page kept.
    await waitFor(() => page.evaluate(() => window.controller.autosave?._checked.rig === true
      && !window.controller.autosave.busy), { what: 'autosave’s first pass', timeoutMs: 20000 });
    assert.equal(await page.evaluate(() => window.controller.state.fixtures[1].addr), 200);
    assert.equal((await readJson(mine)).rig.heads[1].addr, 200);
    assert.equal(await page.evaluate(() => window.controller.names.rig), 'Main hall (2)');
  });

  await t.test('renaming the rig renames its file and leaves nothing behind', async () => {
    await openSection(page, 'rig');
    await typeInto(page, '#rig-name', 'Arena');
    await waitForFile(path.join(rigs, 'Arena.json'), (d) => d.name === 'Arena', 'the renamed file');
    assert.deepEqual(await namesIn(rigs), ['Arena.json', 'main hall.json']);
  });

  await t.test('another folder chosen through the folder picker', async () => {
    const elsewhere = path.join(session.root, 'show', 'Scenes');
    await mkdir(elsewhere, { recursive: true });
    await openSection(page, 'autosave');
    await press(page, '[data-autosave-kind="scenes"] [data-autosave-change]');
    await answerWithPath(session, 'Choose a folder', elsewhere);
    await waitFor(async () => (await textOf(page, '#autosave-msg')) === `The scene set will be saved in ${elsewhere}.`,
      { what: 'the new folder said' });
    await waitForFile(path.join(elsewhere, 'Untitled scenes.json'), (d) => d.kind === 'scenes', 'the scene file there');
    assert.equal(await textOf(page, '[data-autosave-kind="scenes"] [data-autosave-dir]'), elsewhere);
  });

  await t.test('a folder that cannot be listed is said, and nothing is written until it can', async () => {
    // The folder replaced by a plain file: a listing that fails for any user,
    // root included (root reads a folder whatever its mode).
    const elsewhere = path.join(session.root, 'show', 'Scenes');
    const kept = await readFile(path.join(elsewhere, 'Untitled scenes.json'), 'utf8');
    await rm(elsewhere, { recursive: true });
    await writeFile(elsewhere, 'not a folder');
    const failed = `could not read the folder ${elsewhere}: Not a directory`;
    await openSection(page, 'scenes');
    await typeInto(page, '#scenes-name', 'Finals');
    await waitFor(async () => (await statusLine(page, 'scenes')) === `Couldn’t save — ${failed}`,
      { what: 'the scenes status to say the folder failed' });
    await page.keyboard.press('Escape');
    await openSection(page, 'scenes');
    await waitFor(async () => (await textOf(page, '#scenes-folder-list .folder-list-note')) === `Couldn’t list the files — ${failed}`,
      { what: 'the scenes folder list to say what failed' });
    assert.equal(await readFile(elsewhere, 'utf8'), 'not a folder');

    await rm(elsewhere);
    await mkdir(elsewhere);
    await writeFile(path.join(elsewhere, 'Untitled scenes.json'), kept);
    await waitForFile(path.join(elsewhere, 'Finals.json'), (d) => d.name === 'Finals', 'the scene file once listed');
    assert.deepEqual(await namesIn(elsewhere), ['Finals.json']);
    await openSection(page, 'autosave');
  });

  await t.test('with autosave off, a file from the folder opens on the second press', async () => {
    await press(page, '#autosave-on');
    await waitFor(async () => (await statusLine(page, 'rig')) === 'Autosave is off.', { what: 'autosave off' });
    await writeFile(path.join(rigs, 'Studio.json'), STUDIO);
    // Opening Settings lists the folders afresh.
    await page.keyboard.press('Escape');
    await openSection(page, 'rig');
    const studio = '#rig-folder-list [data-folder-row="Studio.json"] button';
    await press(page, studio);
    await waitFor(async () => (await textOf(page, studio)) === 'Replace?', { what: 'the button to ask again' });
    assert.equal(await menuMsg(page),
      'Autosave is off, so the rig you have now is not in a file. Press Open again to replace it anyway.');
    assert.equal(await page.evaluate(() => window.controller.names.rig), 'Arena', 'nothing replaced yet');
    await press(page, studio);
    await waitFor(async () => (await menuMsg(page)) === 'Opened Studio.json.', { what: 'the file to open' });
    assert.deepEqual(await page.evaluate(() => [window.controller.count, window.controller.state.fixtures[0].addr]), [3, 61]);
    assert.equal(await textOf(page, '[data-name-chip="rig"]'), 'Studio');
    await waitFor(async () => (await textOf(page, studio)) === 'Current', { what: 'the row to be current' });
    assert.equal(await readFile(path.join(rigs, 'Studio.json'), 'utf8'), STUDIO, 'nothing written with autosave off');
  });

  await t.test('the System section keeps the tray setting in the host’s settings', async () => {
    const systemFile = path.join(session.root, 'config', 'com.ravelle.dmx', 'system.json');
    await openSection(page, 'system');
    assert.equal(await page.$eval('#system-tray', (el) => el.checked), false);
    await press(page, '#system-tray');
    await waitFor(async () => (await textOf(page, '#system-msg')) === 'Minimising now sends the app to the system tray.',
      { what: 'the tray setting saved' });
    assert.deepEqual(await readJson(systemFile), { minimizeToTray: true });
    await press(page, '#system-tray');
    await waitFor(async () => (await textOf(page, '#system-msg')) === 'Minimising works as normal again.',
      { what: 'the tray setting saved off' });
    assert.deepEqual(await readJson(systemFile), { minimizeToTray: false });
    assert.equal(await page.$eval('#system-tray', (el) => el.checked), false);
  });

  await app.quit();
});
