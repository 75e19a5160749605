// Named files in the real app, as the page calls them through its page
// interface: write, read, list and rename in a folder, the rules' refusals,
// the longest name the rules accept, the default folders, and the folder
// picker and the save dialog answered as a user would, at the keyboard.

import assert from 'node:assert/strict';
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { openSession, waitFor } from './lib/session.js';
import { answerWithPath, dialogOf, findWindows, focusWindow, pressKeys } from './lib/x11.js';

/** Calls a host command from the page; {value} or {error}. */
const call = (page, name, args) =>
  page.evaluate((n, a) => window.__rvHost.invoke(n, a).then((value) => ({ value }), (error) => ({ error })), name, args);

/** save_file with a body of bytes and the suggested name in its header. */
const saveFile = (page, bytes, name) =>
  page.evaluate((b, n) => window.__rvHost.invoke('save_file', new Uint8Array(b), { headers: { 'x-name': n } })
    .then((value) => ({ value }), (error) => ({ error })), bytes, name);

test('named files through the page interface, and the native dialogs', async (t) => {
  const session = await openSession(t, { windowManager: true });
  const app = await session.startApp();
  const { page } = app;
  const dir = path.join(session.root, 'named', 'Rigs');

  await t.test('the default folders are in the Documents folder, not made yet', async () => {
    const documents = path.join(session.root, 'home', 'Documents');
    assert.deepEqual(await call(page, 'files_default_dirs', {}), {
      value: { rigs: path.join(documents, 'Ravelle DMX', 'Rigs'), scenes: path.join(documents, 'Ravelle DMX', 'Scenes') },
    });
    await assert.rejects(readdir(documents));
  });

  await t.test('write makes the folder, read gives the text back, list shows it', async () => {
    const rig = JSON.stringify({ app: 'ravelle-dmx', rig: { name: 'Main hall', note: 'Scène d’été' } }, null, 2);
    assert.deepEqual(await call(page, 'files_write', { dir, name: 'Main hall.json', data: rig }), { value: null });
    assert.equal(await readFile(path.join(dir, 'Main hall.json'), 'utf8'), rig);
    assert.deepEqual(await call(page, 'files_read', { dir, name: 'Main hall.json' }), { value: rig });
    const listed = await call(page, 'files_list', { dir });
    assert.deepEqual(listed.value.map((f) => f.name), ['Main hall.json']);
    assert.ok(Math.abs(listed.value[0].modified - Date.now()) < 60000, 'modified is milliseconds since 1970');
    assert.deepEqual(await readdir(dir), ['Main hall.json'], 'no temporary file left behind');
  });

  await t.test('rename moves the file, refuses another file’s name, allows a change of case', async () => {
    await writeFile(path.join(dir, 'Other.json'), 'somebody else’s');
    assert.deepEqual(await call(page, 'files_rename', { dir, from: 'Main hall.json', to: 'Other.json' }),
      { error: 'there is already a file called Other.json' });
    assert.deepEqual(await call(page, 'files_rename', { dir, from: 'Main hall.json', to: 'Arena.json' }), { value: null });
    assert.deepEqual(await call(page, 'files_rename', { dir, from: 'Arena.json', to: 'arena.json' }), { value: null });
    assert.deepEqual((await readdir(dir)).sort(), ['Other.json', 'arena.json']);
    assert.equal(await readFile(path.join(dir, 'Other.json'), 'utf8'), 'somebody else’s');
  });

  await t.test('the longest name the rules accept is written, listed, read and renamed', async () => {
    const longest = `${'é'.repeat(122)}.json`; // 249 bytes
    const longestAscii = `${'R'.repeat(245)}.json`; // 250 bytes
    for (const name of [longest, longestAscii]) {
      assert.deepEqual(await call(page, 'files_write', { dir, name, data: 'one' }), { value: null }, name);
      assert.deepEqual(await call(page, 'files_write', { dir, name, data: 'two' }), { value: null }, name);
      assert.deepEqual(await call(page, 'files_read', { dir, name }), { value: 'two' });
    }
    const renamed = `${'S'.repeat(245)}.json`;
    assert.deepEqual(await call(page, 'files_rename', { dir, from: longestAscii, to: renamed }), { value: null });
    const names = (await call(page, 'files_list', { dir })).value.map((f) => f.name);
    assert.deepEqual(names.sort(), ['Other.json', renamed, 'arena.json', longest].sort());
    assert.equal((await readdir(dir)).length, 4, 'no temporary files left behind');
  });

  await t.test('names and folders that break the rules are refused, never altered', async () => {
    const cases = [
      ['files_write', { dir, name: `${'a'.repeat(246)}.json`, data: '' }, 'the file name is too long'],
      ['files_write', { dir, name: 'Main hall.JSON', data: '' }, 'the file name must end in .json'],
      ['files_write', { dir, name: 'nul.json', data: '' }, '"nul.json" is a name Windows keeps for itself'],
      ['files_write', { dir, name: 'Com1.json', data: '' }, '"Com1.json" is a name Windows keeps for itself'],
      ['files_write', { dir, name: '.json', data: '' }, 'the file name is empty'],
      ['files_write', { dir, name: '../escape.json', data: '' }, '"../escape.json" has a character a file name can\'t hold'],
      ['files_read', { dir: ' ', name: 'a.json' }, 'no folder chosen'],
      ['files_read', { dir: 'named/Rigs', name: 'a.json' }, 'the folder "named/Rigs" is not a full path'],
      ['files_read', { dir, name: 'gone.json' }, `could not read ${path.join(dir, 'gone.json')}: No such file or directory`],
    ];
    for (const [name, args, error] of cases) assert.deepEqual(await call(page, name, args), { error }, JSON.stringify(args));
    assert.deepEqual(await call(page, 'files_list', { dir: path.join(session.root, 'nowhere') }), { value: [] });
    assert.equal((await readdir(dir)).length, 4, 'nothing was written');
  });

  await t.test('the folder picker answers the folder chosen, or null when cancelled', async () => {
    const chosen = path.join(session.root, 'named', 'Scenes');
    await mkdir(chosen, { recursive: true });
    const picking = call(page, 'files_pick_folder', { start: dir });
    await answerWithPath(session, 'Choose a folder', chosen);
    assert.deepEqual(await picking, { value: chosen });

    const cancelling = call(page, 'files_pick_folder', { start: null });
    await focusWindow(session, await dialogOf(session, 'Choose a folder'));
    await pressKeys(session, 'Escape');
    assert.deepEqual(await cancelling, { value: null });
  });

  await t.test('dialogs waiting on the user hold up no other command', async () => {
    const first = call(page, 'files_pick_folder', { start: null });
    const second = call(page, 'files_pick_folder', { start: null });
    await waitFor(async () => (await findWindows(session, 'Choose a folder', { visibleOnly: true })).length === 2,
      { what: 'both dialogs to be open' });
    assert.equal((await call(page, 'files_list', { dir })).value.length, 4);
    assert.deepEqual(await call(page, 'files_write', { dir, name: 'meanwhile.json', data: '{}' }), { value: null });
    for (let open = 2; open > 0; open--) {
      const [top] = await waitFor(async () => {
        const found = await findWindows(session, 'Choose a folder', { visibleOnly: true });
        // The newer dialog, in front and modal, has the higher window id.
        return found.length === open ? [Math.max(...found)] : null;
      }, { what: `${open} dialogs open` });
      await focusWindow(session, top);
      await pressKeys(session, 'Escape');
    }
    assert.deepEqual(await Promise.all([first, second]), [{ value: null }, { value: null }]);
  });

  await t.test('save_file writes the bytes where the user said, or answers null when cancelled', async () => {
    const bytes = [123, 34, 97, 34, 58, 49, 125, 10, 0, 255, 128];
    const target = path.join(session.root, 'named', 'export.json');
    const saving = saveFile(page, bytes, 'Main hall.json');
    await answerWithPath(session, 'Save as', target);
    assert.deepEqual(await saving, { value: target });
    assert.deepEqual([...(await readFile(target))], bytes);

    const cancelling = saveFile(page, bytes, 'Main hall.json');
    await focusWindow(session, await dialogOf(session, 'Save as'));
    await pressKeys(session, 'Escape');
    assert.deepEqual(await cancelling, { value: null });

    assert.deepEqual(await page.evaluate(() => window.__rvHost.invoke('save_file', { name: 'a.json' }).catch((e) => e)),
      'expected raw bytes');
    assert.deepEqual(await saveFile(page, bytes, 'Scène.json'), { error: 'missing x-name header' });
  });

  await t.test('the page’s export hook suggests any name, in the Documents folder', async () => {
    const documents = path.join(session.root, 'home', 'Documents');
    await mkdir(documents, { recursive: true });
    const saving = page.evaluate(() => window.__rvSaveFile('Scène d’été.json', '{"scenes": []}'));
    // Accepting the dialog as it opens takes the suggested name and folder.
    await focusWindow(session, await dialogOf(session, 'Save as'));
    await pressKeys(session, 'Return');
    const written = path.join(documents, 'Scène d’été.json');
    assert.equal(await saving, written);
    assert.equal(await readFile(written, 'utf8'), '{"scenes": []}');
    const listed = await page.evaluate((d) => window.__rvFiles.list(d), documents);
    assert.deepEqual(listed.map((f) => f.name), ['Scène d’été.json']);
  });

  await app.quit();
});
