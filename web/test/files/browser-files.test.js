import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ACCESS, BrowserFiles, freeLabel, nameError, pickerTypes } from '../../js/files/browser-files.js';
import { FakeFolder, abortError, memoryStore } from '../lib/fake-fsa.js';

function filesWith({ folders = [], save = null } = {}) {
  const store = memoryStore();
  const picks = [...folders];
  const asked = { save: [], dir: [] };
  const files = new BrowserFiles({
    showSaveFilePicker: async (options) => {
      asked.save.push(options);
      if (save instanceof Error) throw save;
      return save;
    },
    showOpenFilePicker: async () => [],
    showDirectoryPicker: async (options) => {
      asked.dir.push(options);
      const next = picks.shift();
      if (next instanceof Error) throw next;
      return next;
    },
    store,
  });
  return { files, store, asked, picks };
}

test('file names are held to the desktop app’s rules, first broken rule first', () => {
  const cases = [
    ['Main hall.json', null],
    ['Main hall.JSON', 'the file name must end in .json'],
    ['.json', 'the file name is empty'],
    ['   .json', 'the file name is empty'],
    ['a/b.json', '"a/b.json" has a character a file name can’t hold'],
    ['tab\there.json', '"tab\there.json" has a character a file name can’t hold'],
    ['what?.json', '"what?.json" has a character a file name can’t hold'],
    ['.hidden.json', '".hidden.json" can’t start or end with a dot or a space'],
    ['trailing .json', '"trailing .json" can’t start or end with a dot or a space'],
    ['nul.json', '"nul.json" is a name Windows keeps for itself'],
    ['Com1.json', '"Com1.json" is a name Windows keeps for itself'],
    ['COM10.json', null],
    ['x'.repeat(245) + '.json', null],
    ['x'.repeat(246) + '.json', 'the file name is too long'],
    ['é'.repeat(123) + '.json', 'the file name is too long'],
  ];
  for (const [name, error] of cases) assert.equal(nameError(name), error, name);
});

test('a free label and the picker’s file types', () => {
  assert.equal(freeLabel('Rigs', new Set()), 'Rigs');
  assert.equal(freeLabel('Rigs', new Set(['Rigs', 'Rigs (2)'])), 'Rigs (3)');
  assert.deepEqual(pickerTypes('Main hall.json'), [{ description: 'JSON', accept: { 'application/json': ['.json'] } }]);
  assert.deepEqual(pickerTypes('sheet.PDF'), [{ description: 'PDF', accept: { 'application/pdf': ['.pdf'] } }]);
  assert.deepEqual(pickerTypes('notes'), []);
});

test('available only with all three pickers and a store', () => {
  const fn = async () => null;
  const all = { showSaveFilePicker: fn, showOpenFilePicker: fn, showDirectoryPicker: fn, store: memoryStore() };
  assert.equal(new BrowserFiles(all).available, true);
  for (const missing of Object.keys(all)) {
    assert.equal(new BrowserFiles({ ...all, [missing]: undefined }).available, false, missing);
  }
});

test('Save as writes the bytes into the picked file and answers its name; a cancel answers null', async () => {
  const folder = new FakeFolder('Documents');
  const handle = await folder.getFileHandle('Hall B.json', { create: true });
  const { files, asked } = filesWith({ save: handle });
  assert.equal(await files.saveAs('Main hall.json', '{"rig":1}'), 'Hall B.json');
  assert.equal(folder.text('Hall B.json'), '{"rig":1}');
  assert.equal(asked.save[0].suggestedName, 'Main hall.json');
  assert.deepEqual(asked.save[0].types, pickerTypes('Main hall.json'));
  await files.saveAs('sheet.pdf', new TextEncoder().encode('%PDF'));
  assert.equal(folder.text('Hall B.json'), '%PDF', 'bytes are written as they are');

  files.showSaveFilePicker = async () => {
    throw abortError();
  };
  assert.equal(await files.saveAs('Main hall.json', 'x'), null);
  files.showSaveFilePicker = async () => {
    throw new Error('the disk is full');
  };
  await assert.rejects(files.saveAs('Main hall.json', 'x'), /the disk is full/);
});

test('a write that fails leaves the file as it was', async () => {
  const folder = new FakeFolder('Documents');
  folder.put('a.json', 'old');
  const { files } = filesWith({ save: await folder.getFileHandle('a.json') });
  folder.failWrites = 'no space left';
  await assert.rejects(files.saveAs('a.json', 'new'), /no space left/);
  assert.equal(folder.text('a.json'), 'old');
});

test('a picked folder gets its name as a label; the same folder again keeps it, another of that name is told apart', async () => {
  const rigs = new FakeFolder('Rigs');
  const otherRigs = new FakeFolder('Rigs');
  const { files, asked } = filesWith({ folders: [rigs, rigs, otherRigs, abortError()] });
  assert.equal(await files.pickFolder(null), 'Rigs');
  assert.equal(asked.dir[0].startIn, undefined);
  assert.equal(await files.pickFolder('Rigs'), 'Rigs');
  assert.equal(asked.dir[1].startIn, rigs, 'opens where the current folder is');
  assert.equal(await files.pickFolder('Rigs'), 'Rigs (2)');
  assert.equal(await files.pickFolder('Rigs'), null, 'a cancel');

  await files.write('Rigs (2)', 'x.json', 'two');
  assert.equal(otherRigs.text('x.json'), 'two');
  assert.equal(rigs.text('x.json'), undefined);
});

test('the folder is used only with the browser’s leave, asked again when it wants it', async () => {
  const cases = [
    { what: 'granted', permission: 'granted', request: 'granted', error: null, requests: 0 },
    { what: 'asked and given', permission: 'prompt', request: 'granted', error: null, requests: 1 },
    { what: 'asked without a press', permission: 'prompt', request: new Error('User activation is required'), error: ACCESS.asked('Rigs'), requests: 1 },
    { what: 'asked and refused', permission: 'prompt', request: 'denied', error: ACCESS.refused('Rigs'), requests: 1 },
    { what: 'refused before', permission: 'denied', request: 'granted', error: ACCESS.refused('Rigs'), requests: 0 },
  ];
  for (const c of cases) {
    const rigs = new FakeFolder('Rigs', { permission: c.permission, request: c.request });
    const { files } = filesWith({ folders: [rigs] });
    await files.pickFolder(null);
    const writing = files.write('Rigs', 'Main hall.json', '{}');
    if (c.error === null) {
      await writing;
      assert.equal(rigs.text('Main hall.json'), '{}', c.what);
    } else {
      await assert.rejects(writing, { message: c.error }, c.what);
      assert.equal(rigs.text('Main hall.json'), undefined, c.what);
    }
    assert.equal(rigs.requests, c.requests, c.what);
  }
  assert.match(ACCESS.asked('Rigs'), /^the browser wants your leave again .*“Rigs”/);
});

test('a folder never chosen, or no longer known, is refused with a sentence', async () => {
  const { files } = filesWith();
  await assert.rejects(files.list('  '), { message: 'no folder chosen' });
  await assert.rejects(files.read('Gone', 'a.json'), { message: ACCESS.unknown('Gone') });
});

test('a listing holds good file names only, newest first, equal times by name', async () => {
  const rigs = new FakeFolder('Rigs');
  rigs.put('b.json', '{}', 5000);
  rigs.put('a.json', '{}', 5000);
  rigs.put('new.json', '{}', 9000);
  rigs.put('notes.txt', '', 9500);
  rigs.put('.x.json.saving', '', 9600);
  rigs.subfolders.add('sub.json');
  const { files } = filesWith({ folders: [rigs] });
  await files.pickFolder(null);
  assert.deepEqual(await files.list('Rigs'), [
    { name: 'new.json', modified: 9000 },
    { name: 'a.json', modified: 5000 },
    { name: 'b.json', modified: 5000 },
  ]);
});

test('read answers the text; a missing file or a bad name fails with the reason', async () => {
  const rigs = new FakeFolder('Rigs');
  rigs.put('a.json', '{"a":1}');
  const { files } = filesWith({ folders: [rigs] });
  await files.pickFolder(null);
  assert.equal(await files.read('Rigs', 'a.json'), '{"a":1}');
  await assert.rejects(files.read('Rigs', 'b.json'), /^Error: could not read Rigs\/b\.json: A requested file/);
  await assert.rejects(files.write('Rigs', 'b.JSON', '{}'), { message: 'the file name must end in .json' });
});

test('rename moves the file, refuses another file’s name, and allows a change of case', async () => {
  for (const move of [true, false]) {
    const rigs = new FakeFolder('Rigs', { move });
    rigs.put('A.json', 'a');
    rigs.put('C.json', 'c');
    const { files } = filesWith({ folders: [rigs] });
    await files.pickFolder(null);
    await files.rename('Rigs', 'A.json', 'B.json');
    assert.deepEqual([...rigs.files.keys()].sort(), ['B.json', 'C.json'], `move ${move}`);
    assert.equal(rigs.text('B.json'), 'a');
    await assert.rejects(files.rename('Rigs', 'B.json', 'C.json'), { message: 'there is already a file called C.json' });
    assert.equal(rigs.text('C.json'), 'c', `nothing written over (move ${move})`);
    await files.rename('Rigs', 'B.json', 'b.json');
    assert.deepEqual([...rigs.files.keys()].sort(), ['C.json', 'b.json'], `move ${move}`);
    assert.equal(rigs.text('b.json'), 'a');
  }
});
