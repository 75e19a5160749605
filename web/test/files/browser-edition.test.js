// The browser edition's own parts of Settings on a mounted controller: the
// desktop-only lines, exports and autosave through the browser's files, and
// the FTC Live feed over the browser's clients, refused over https.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { BrowserFiles } from '../../js/files/browser-files.js';
import { FTC_HTTPS_BLOCKED } from '../../js/match/ftc-road.js';
import { DESKTOP_ONLY } from '../../js/shell/desktop-only.js';
import { FakeFolder, memoryStore } from '../lib/fake-fsa.js';
import { FakeFtcNet } from '../lib/ftc-net.js';
import { makeRig } from '../lib/rig.js';

function browserRig({ protocol = 'http:', fsa = true, folder = new FakeFolder('Scenes'), saveTo = null } = {}) {
  const net = new FakeFtcNet();
  const picker = async () => saveTo;
  const files = new BrowserFiles({
    showSaveFilePicker: fsa ? picker : undefined,
    showOpenFilePicker: fsa ? async () => [] : undefined,
    showDirectoryPicker: fsa ? async () => folder : undefined,
    store: memoryStore(),
  });
  const rig = makeRig({
    stored: { rvFtcLive: { host: '10.0.0.5', event: 'uspac1' } },
    browserPage: { protocol, files, net },
  });
  rig.c._hasSerialApi = () => true;
  rig.c.mount();
  const shown = new Map(rig.view.argsOf('edition.showSection').map(([section, how]) => [section, how]));
  return { ...rig, net, files, folder, shown };
}

test('the browser edition says which sections run in the desktop app only', () => {
  const cases = [
    { fsa: true, only: ['remote', 'updates', 'output', 'system'], autosave: true },
    { fsa: false, only: ['autosave', 'remote', 'updates', 'output', 'system'], autosave: false },
  ];
  for (const { fsa, only, autosave } of cases) {
    const { c, shown } = browserRig({ fsa });
    for (const section of only) {
      assert.deepEqual(shown.get(section), { note: DESKTOP_ONLY[section], only: true }, `${section} (fsa ${fsa})`);
    }
    assert.equal(c.autosave !== null, autosave, `autosave works (fsa ${fsa})`);
    if (autosave) assert.deepEqual(shown.get('autosave'), { note: '', only: false });
    for (const section of ['autosave', 'remote', 'ftclive', 'updates', 'system']) {
      assert.ok(c.menuSections.includes(section), `${section} is listed (fsa ${fsa})`);
    }
  }
});

test('the desktop app shows no browser lines', () => {
  const rig = makeRig({ browserPage: null });
  rig.c._hasSerialApi = () => true;
  rig.c.mount();
  assert.deepEqual(rig.view.argsOf('edition.showSection'), []);
  assert.ok(!rig.c.menuSections.includes('remote'));
});

test('over https FTC Live says why it cannot connect and never tries; over http it connects', async () => {
  const blocked = browserRig({ protocol: 'https:' });
  assert.deepEqual(blocked.shown.get('ftclive'), { note: FTC_HTTPS_BLOCKED, only: false });
  assert.equal(blocked.c.ftclive.start(), false);
  assert.deepEqual(blocked.view.last('ftclive.renderFtcMessage'), [{ text: FTC_HTTPS_BLOCKED, kind: 'error' }]);
  assert.deepEqual(blocked.view.last('ftclive.renderFtcSwitch'), [false]);
  assert.equal(await blocked.c.ftclive.loadEvents(true), false);
  assert.deepEqual(blocked.net.sockets, []);
  assert.deepEqual(blocked.net.fetches, [], 'not even the event list is asked for');

  const open = browserRig({ protocol: 'http:' });
  assert.deepEqual(open.shown.get('ftclive'), { note: '', only: false });
  assert.equal(open.c.ftclive.start(), true);
  assert.equal(open.net.socket.url, 'ws://10.0.0.5/stream/display/command/?code=uspac1');
});

test('an export is saved through the browser’s save picker under the name chosen there', async () => {
  const docs = new FakeFolder('Documents');
  const saveTo = await docs.getFileHandle('Tonight.json', { create: true });
  const { c, view } = browserRig({ saveTo });
  c.setName('scenes', 'Finals');
  await c.exportScenes();
  assert.deepEqual(JSON.parse(docs.text('Tonight.json')).scenes.map((s) => s.id), c.sceneFileData().scenes.map((s) => s.id));
  assert.match(view.last('settings.renderSceneMsg')[0].text, /Tonight\.json/);
});

test('autosave keeps the scene set as a named file in the picked folder, and Open reads it back from there', async () => {
  const { c, folder } = browserRig();
  await c.autosave.whenMounted;
  c.setName('scenes', 'Finals');
  assert.equal(await c.autosave.chooseFolder('scenes'), true);
  await c.autosave.setOn(true);
  await c.autosave.tick();
  const saved = JSON.parse(folder.text('Finals.json'));
  assert.deepEqual(saved.scenes.map((s) => s.id), c.sceneFileData().scenes.map((s) => s.id));

  // The same file changed elsewhere; opening it takes what it now holds.
  const kept = saved.scenes[0];
  folder.put('Finals.json', JSON.stringify({ ...saved, scenes: [{ ...kept, name: 'Opening look' }] }, null, 2));
  assert.equal(await c.autosave.open('scenes', 'Finals.json'), true);
  assert.deepEqual(c.library.scenes.map((s) => s.name), ['Opening look']);
});
