// Autosave on a real controller over folders in memory: the first save and
// its "(2)" name beside somebody else's file, renames, writes only when the
// data changed, failures said once, a detach standing a pass down, choosing
// folders, opening a file from the folder, and a restart after a crash in
// which the page's store lost what the file already holds.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { AUTOSAVE_TICK_MS } from '../../js/desktop/autosave-rules.js';
import { FakeFolders } from '../lib/fake-files.js';
import { MemoryStorage } from '../lib/storage.js';
import { rigOf } from '../lib/scenes.js';

const RIGS = '/show/Rigs';
const SCENES = '/show/Scenes';

/** Lets every pending promise chain run out. */
async function idle() {
  for (let i = 0; i < 30; i++) await new Promise((resolve) => setImmediate(resolve));
}

/**
 * A mounted controller with autosave over `folders`; the rig set up and named
 * unless told otherwise.
 */
async function autosaveRig({
  on = true, folders = new FakeFolders(), rigName = 'Main hall', scenesName = 'Competition', configured = true,
  mode = 'program', stored = {}, backing = null,
} = {}) {
  const opts = backing ? { backing } : {
    stored: {
      dmxUiMode: mode, dmxRigName: rigName, dmxScenesName: scenesName,
      dmxConfigured: configured ? '1' : '0',
      rvAutosave: { on, rigDir: RIGS, sceneDir: SCENES },
      ...stored,
    },
  };
  const rig = rigOf(['small-9', 'small-9'], { ...opts, files: folders.files });
  rig.c._hasSerialApi = () => true;
  rig.c.mount();
  await rig.c.autosave.whenMounted;
  await idle();
  return { ...rig, folders, panel: rig.c.autosave };
}

async function tick(rig) {
  rig.clock.advance(AUTOSAVE_TICK_MS);
  await idle();
}

const statusOf = (rig, kind) => rig.view.last('autosave.renderAutosave')[0].kinds[kind].status;
const menuMsg = (rig) => rig.view.last('settings.renderMenuMsg')[0];
const sceneMsg = (rig) => rig.view.last('settings.renderSceneMsg')[0];
const folderList = (rig, kind) => rig.view.argsOf('autosave.renderFolderList').filter(([k]) => k === kind).at(-1)[1];

test('the first save names the files after the rig and the scene set, then writes only what changed', async () => {
  const rig = await autosaveRig({ scenesName: '' });
  const { folders, c } = rig;
  assert.deepEqual(folders.names(RIGS), ['Main hall.json']);
  const saved = folders.json(RIGS, 'Main hall.json');
  assert.deepEqual(saved.rig, c.rigFileData().rig);
  assert.match(folders.text(RIGS, 'Main hall.json'), /^\{\n {2}"/, 'JSON indented by two spaces');
  // An unnamed scene set is saved as "Untitled scenes" and takes that name.
  assert.deepEqual(folders.names(SCENES), ['Untitled scenes.json']);
  assert.equal(c.names.scenes, 'Untitled scenes');
  assert.match(statusOf(rig, 'rig').text, /^Saved as Main hall\.json at \d\d:\d\d:\d\d$/);
  assert.equal(statusOf(rig, 'rig').kind, 'success');
  assert.deepEqual(folderList(rig, 'rig').rows.map((r) => [r.name, r.button, r.text]), [['Main hall', 'current', 'Current']]);

  const writes = folders.count('write');
  await tick(rig);
  await tick(rig);
  assert.equal(folders.count('write'), writes, 'nothing changed but the time: nothing written');

  c.setFixtureAddr(1, 100);
  await tick(rig);
  assert.deepEqual(folders.calls.filter((call) => call[0] === 'write').slice(writes), [['write', RIGS, 'Main hall.json']]);
  assert.equal(folders.json(RIGS, 'Main hall.json').rig.heads[1].addr, 100);
});

test('a rig not set up yet is not saved, and its status says so', async () => {
  const rig = await autosaveRig({ configured: false, rigName: '' });
  assert.deepEqual(rig.folders.names(RIGS), []);
  assert.deepEqual(statusOf(rig, 'rig'), { text: 'Saved once the rig has been set up.', kind: '' });
  rig.c.setFixtureAddr(0, 20);
  await tick(rig);
  assert.deepEqual(rig.folders.names(RIGS), ['Untitled rig.json']);
  assert.equal(rig.c.names.rig, 'Untitled rig');
});

test('a file that is already in the folder is never written over', async (t) => {
  const cases = [
    { what: 'somebody else’s rig of the same name', there: ['main hall.json'], same: false,
      file: 'Main hall (2).json', name: 'Main hall (2)' },
    { what: 'the "(2)" name taken too', there: ['Main hall.json', 'Main Hall (2).json'], same: false,
      file: 'Main hall (3).json', name: 'Main hall (3)' },
    { what: 'a file holding exactly this rig is adopted', there: ['main hall.json'], same: true,
      file: 'main hall.json', name: 'Main hall' },
  ];
  for (const k of cases) {
    await t.test(k.what, async () => {
      const folders = new FakeFolders();
      const rig = await autosaveRig({ on: false, folders });
      const other = '{"app":"ravelle-dmx","rig":{"count":1,"heads":[{"mode":"small-9"}]}}';
      const mine = { ...rig.c.rigFileData(), exported: '2020-01-01T00:00:00.000Z', name: 'Someone' };
      for (const name of k.there) folders.put(RIGS, name, k.same ? JSON.stringify(mine) : other);
      const before = new Map(k.there.map((name) => [name, folders.text(RIGS, name)]));

      await rig.panel.setOn(true);
      await idle();
      const ours = rig.panel.settings.rigFile;
      for (const [name, text] of before) {
        if (name !== ours) assert.equal(folders.text(RIGS, name), text, `${name} left alone`);
      }
      // Adopting writes the current data into the file, which is now ours.
      assert.equal(ours.toLowerCase(), k.file.toLowerCase());
      assert.equal(rig.c.names.rig, k.name);
      assert.deepEqual(folders.json(RIGS, ours).rig, rig.c.rigFileData().rig);
      if (k.same) {
        assert.ok(!rig.view.argsOf('settings.renderMenuMsg').some(([m]) => m.text.startsWith('There was already')));
      } else {
        assert.deepEqual(menuMsg(rig), {
          text: `There was already a rig called “Main hall” in the folder, so this one is saved as “${k.name}”.`,
          kind: '',
        });
      }
    });
  }
});

test('renaming renames the file, a change of case included, and leaves no copy', async () => {
  const rig = await autosaveRig();
  rig.c.setName('rig', 'Arena');
  await tick(rig);
  assert.deepEqual(rig.folders.names(RIGS), ['Arena.json']);
  assert.equal(rig.folders.json(RIGS, 'Arena.json').name, 'Arena');
  rig.c.setName('rig', 'arena');
  await tick(rig);
  assert.deepEqual(rig.folders.names(RIGS), ['arena.json']);
  rig.c.setName('scenes', 'Finals');
  await tick(rig);
  assert.deepEqual(rig.folders.names(SCENES), ['Finals.json']);
});

test('a long name cut to fit after its "(2)" settles once, not on every pass', async () => {
  const long = 'L'.repeat(60);
  const folders = new FakeFolders();
  folders.put(RIGS, `${long}.json`, '{"somebody":"else"}');
  const rig = await autosaveRig({ folders, rigName: long });
  const file = rig.panel.settings.rigFile;
  assert.equal(file, `${long} (2).json`);
  assert.equal(rig.c.names.rig, `${long} (2)`.slice(0, 60));
  const [lists, renames, writes] = ['list', 'rename', 'write'].map((c) => folders.count(c));
  await tick(rig);
  await tick(rig);
  assert.deepEqual(['list', 'rename', 'write'].map((c) => folders.count(c)), [lists, renames, writes]);
  assert.deepEqual(folders.names(RIGS), [`${long} (2).json`, `${long}.json`]);
});

test('a failing folder: the status says why, the log says it once, and saving resumes when it comes back', async () => {
  const rig = await autosaveRig({ on: false });
  rig.folders.failing.set('list', 'could not make the folder /show/Rigs: Permission denied');
  await rig.panel.setOn(true);
  await tick(rig);
  await tick(rig);
  const error = 'could not make the folder /show/Rigs: Permission denied';
  assert.deepEqual(statusOf(rig, 'rig'), { text: 'Couldn’t save — ' + error, kind: 'error' });
  assert.equal(rig.c.logs.filter((l) => l.text === '! Autosave (rig): ' + error).length, 1);
  assert.equal(rig.c.logs.filter((l) => l.text === '! Autosave (scene set): ' + error).length, 1);
  // The folder list says the folder failed rather than showing it empty.
  await rig.panel.refreshLists();
  assert.deepEqual([folderList(rig, 'rig').note, folderList(rig, 'rig').tone], ['Couldn’t list the files — ' + error, 'error']);
  rig.folders.failing.delete('list');
  await tick(rig);
  assert.match(statusOf(rig, 'rig').text, /^Saved as Main hall\.json at /);
  assert.deepEqual(rig.folders.names(RIGS), ['Main hall.json']);
});

test('a detach while a write is under way makes that pass stand down', async () => {
  const rig = await autosaveRig({ on: false });
  const held = [];
  rig.folders.holding.set('write', held);
  const pass = rig.panel.setOn(true);
  await idle();
  assert.equal(held.length, 1, 'the rig write is waiting');
  rig.panel.detach('rig');
  rig.folders.holding.delete('write');
  held[0].resolve();
  await pass;
  await idle();
  assert.equal(rig.panel.settings.rigFile, null);
  assert.equal(rig.panel.last.rig, null);
  assert.deepEqual(statusOf(rig, 'rig'), { text: 'Waiting to save…', kind: '' });
  assert.equal(rig.panel.busy, false);
});

test('switching autosave and choosing folders', async (t) => {
  await t.test('on and off: the switch, the message, the log line and the status lines', async () => {
    const rig = await autosaveRig({ on: false });
    assert.deepEqual(statusOf(rig, 'scenes'), { text: 'Autosave is off.', kind: '' });
    assert.deepEqual(rig.folders.names(RIGS), []);
    await rig.panel.setOn(true);
    assert.deepEqual(rig.view.last('autosave.renderAutosaveMsg')[0], { text: 'Autosave is on.', kind: 'success' });
    assert.ok(rig.c.logs.some((l) => l.direction === 'sys' && l.text === 'Autosave on.'));
    assert.equal(rig.view.last('autosave.renderAutosave')[0].on, true);
    assert.deepEqual(rig.folders.names(RIGS), ['Main hall.json']);
    await rig.panel.setOn(false);
    assert.deepEqual(rig.view.last('autosave.renderAutosaveMsg')[0],
      { text: 'Autosave is off — nothing more is written to the folders.', kind: '' });
    assert.ok(rig.c.logs.some((l) => l.text === 'Autosave off.'));
    rig.c.setFixtureAddr(0, 40);
    const writes = rig.folders.count('write');
    await tick(rig);
    assert.equal(rig.folders.count('write'), writes);
    assert.deepEqual(JSON.parse(rig.storage.getItem('rvAutosave')).on, false);
  });

  await t.test('the two-second pass runs only while autosave is on', async () => {
    const rig = await autosaveRig({ on: false });
    assert.equal(rig.clock.intervalsOf(AUTOSAVE_TICK_MS), 0, 'off from the start: nothing wakes the page');
    await rig.panel.setOn(true);
    assert.equal(rig.clock.intervalsOf(AUTOSAVE_TICK_MS), 1);
    await rig.panel.setOn(true);
    assert.equal(rig.clock.intervalsOf(AUTOSAVE_TICK_MS), 1, 'on twice is still one timer');
    await rig.panel.setOn(false);
    assert.equal(rig.clock.intervalsOf(AUTOSAVE_TICK_MS), 0);
    const onFromStart = await autosaveRig();
    assert.equal(onFromStart.clock.intervalsOf(AUTOSAVE_TICK_MS), 1);
    onFromStart.panel.unmount();
    assert.equal(onFromStart.clock.intervalsOf(AUTOSAVE_TICK_MS), 0);
  });

  await t.test('one folder for both kinds is refused, however it is written', async () => {
    const rig = await autosaveRig();
    for (const picked of ['/show/Scenes', '/show/Scenes/', '/SHOW/scenes', '\\show\\Scenes\\']) {
      rig.folders.picked = picked;
      assert.equal(await rig.panel.chooseFolder('rig'), false, picked);
      assert.deepEqual(rig.view.last('autosave.renderAutosaveMsg')[0],
        { text: 'Rigs and scenes need folders of their own — choose a different one.', kind: 'error' });
      assert.equal(rig.panel.settings.rigDir, RIGS);
    }
  });

  await t.test('a cancel does nothing; a failing picker says why', async () => {
    const rig = await autosaveRig();
    const shown = rig.view.argsOf('autosave.renderAutosaveMsg').length;
    rig.folders.picked = null;
    assert.equal(await rig.panel.chooseFolder('scenes'), false);
    assert.equal(rig.view.argsOf('autosave.renderAutosaveMsg').length, shown);
    assert.equal(rig.folders.calls.find((call) => call[0] === 'pickFolder')[1], SCENES, 'opens at the current folder');
    rig.folders.failing.set('pickFolder', 'no display');
    await rig.panel.chooseFolder('scenes');
    assert.deepEqual(rig.view.last('autosave.renderAutosaveMsg')[0], { text: 'Couldn’t choose a folder — no display', kind: 'error' });
  });

  await t.test('a new folder: the kind is saved there as a file of its own, the old file left', async () => {
    const rig = await autosaveRig();
    rig.folders.picked = '/elsewhere/Rigs';
    assert.equal(await rig.panel.chooseFolder('rig'), true);
    await idle();
    assert.deepEqual(rig.view.last('autosave.renderAutosaveMsg')[0],
      { text: 'The rig will be saved in /elsewhere/Rigs.', kind: 'success' });
    assert.deepEqual(rig.folders.names('/elsewhere/Rigs'), ['Main hall.json']);
    assert.deepEqual(rig.folders.names(RIGS), ['Main hall.json']);
    assert.equal(rig.panel.settings.rigDir, '/elsewhere/Rigs');
  });
});

test('mount fills unset folders with the defaults; without them the folders stay unset', async (t) => {
  await t.test('defaults', async () => {
    const folders = new FakeFolders();
    const rig = await autosaveRig({ folders, stored: { rvAutosave: { on: false, sceneDir: '/mine' } } });
    assert.deepEqual([rig.panel.settings.rigDir, rig.panel.settings.sceneDir], ['/docs/Ravelle DMX/Rigs', '/mine']);
    assert.ok(rig.view.argsOf('autosave.showAutosave').length === 1);
  });
  await t.test('no defaults', async () => {
    const folders = new FakeFolders();
    folders.failing.set('defaultDirs', 'no Documents folder');
    const rig = await autosaveRig({ folders, stored: { rvAutosave: { on: true } } });
    const shown = rig.view.last('autosave.renderAutosave')[0];
    assert.deepEqual([shown.kinds.rig.folder, shown.kinds.rig.chosen], ['No folder chosen', false]);
    assert.deepEqual(folderList(rig, 'rig'),
      { title: 'In your rigs folder', note: 'No folder chosen — see Autosave.', tone: '', rows: [] });
    assert.equal(folders.count('write'), 0);
  });
});

test('opening a file from the folder', async (t) => {
  const arenaRig = (addr) => JSON.stringify({
    app: 'ravelle-dmx', version: 3, name: 'Arena',
    rig: { count: 3, defaultMode: 'small-9', heads: [{ mode: 'small-9', addr }, { mode: 'small-9' }, { mode: 'small-9' }] },
  });

  await t.test('never in Show mode', async () => {
    const folders = new FakeFolders();
    folders.put(RIGS, 'Arena.json', arenaRig(30));
    const rig = await autosaveRig({ folders, mode: 'show' });
    assert.equal(await rig.panel.open('rig', 'Arena.json'), false);
    assert.deepEqual(menuMsg(rig), { text: 'Leave Show mode to open a different rig.', kind: 'error' });
    assert.equal(rig.c.count, 2);
  });

  await t.test('Show mode entered while the file is being read: the file is not opened', async () => {
    const folders = new FakeFolders();
    folders.put(RIGS, 'Arena.json', arenaRig(30));
    const rig = await autosaveRig({ folders });
    const held = [];
    folders.holding.set('read', held);
    const opening = rig.panel.open('rig', 'Arena.json');
    await idle();
    assert.equal(held.length, 1, 'the read is waiting');
    rig.c.setUiMode('show');
    folders.holding.delete('read');
    held[0].resolve();
    assert.equal(await opening, false);
    assert.deepEqual(menuMsg(rig), { text: 'Leave Show mode to open a different rig.', kind: 'error' });
    assert.equal(rig.c.count, 2);
    assert.equal(rig.panel.settings.rigFile, 'Main hall.json');
  });

  await t.test('with autosave off the first press arms, another file re-arms, the second press opens', async () => {
    const folders = new FakeFolders();
    folders.put(RIGS, 'Arena.json', arenaRig(30));
    folders.put(RIGS, 'Studio.json', arenaRig(60));
    const rig = await autosaveRig({ folders, on: false });
    assert.equal(await rig.panel.open('rig', 'Arena.json'), false);
    await idle();
    const armed = 'Autosave is off, so the rig you have now is not in a file. Press Open again to replace it anyway.';
    assert.deepEqual(menuMsg(rig), { text: armed, kind: 'error' });
    const rows = folderList(rig, 'rig').rows;
    assert.deepEqual(rows.find((r) => r.file === 'Arena.json'), {
      file: 'Arena.json', name: 'Arena', time: rows[1].time, button: 'replace', text: 'Replace?',
      title: 'Autosave is off, so the rig you have now is not in a file — press again to replace it',
    });
    assert.equal(await rig.panel.open('rig', 'Studio.json'), false);
    assert.equal(rig.c.count, 2);
    assert.equal(await rig.panel.open('rig', 'Studio.json'), true);
    assert.equal(rig.c.count, 3);
    assert.equal(rig.c.state.fixtures[0].addr, 60);
    assert.equal(rig.c.names.rig, 'Studio');
    assert.deepEqual(menuMsg(rig), { text: 'Opened Studio.json.', kind: 'success' });
    assert.equal(folders.count('write'), 0, 'autosave off: nothing written');
  });

  await t.test('with autosave on: the current rig is saved first, then the file is opened and kept', async () => {
    const folders = new FakeFolders();
    folders.put(RIGS, 'Arena.json', arenaRig(30));
    const rig = await autosaveRig({ folders });
    rig.c.setFixtureAddr(1, 200);
    assert.equal(await rig.panel.open('rig', 'Arena.json'), true);
    await idle();
    assert.equal(folders.json(RIGS, 'Main hall.json').rig.heads[1].addr, 200, 'the rig on stage was saved first');
    assert.deepEqual(statusOf(rig, 'rig'), { text: 'Opened Arena.json', kind: 'success' });
    assert.ok(rig.c.logs.some((l) => l.text.includes('opened from Arena.json')));
    assert.deepEqual(folderList(rig, 'rig').rows.map((r) => [r.name, r.button]),
      [['Main hall', 'open'], ['Arena', 'current']]);
    const writes = folders.count('write');
    await tick(rig);
    assert.equal(folders.count('write'), writes, 'opened and unchanged: not written back');
    rig.c.setFixtureAddr(2, 300);
    await tick(rig);
    assert.equal(folders.json(RIGS, 'Arena.json').rig.heads[2].addr, 300);
    assert.deepEqual(folders.names(RIGS), ['Arena.json', 'Main hall.json']);
  });

  await t.test('files that cannot be opened change nothing', async () => {
    const folders = new FakeFolders();
    folders.put(RIGS, 'Broken.json', '{"app":');
    folders.put(RIGS, 'Scenes.json', JSON.stringify({ app: 'ravelle-dmx', kind: 'scenes', version: 1, sections: [], scenes: [] }));
    const rig = await autosaveRig({ folders });
    const cases = [
      ['Broken.json', { text: 'Couldn’t open Broken.json — it is not valid JSON', kind: 'error' }],
      ['Scenes.json', { text: "That's a scene file — import it under Scenes, below.", kind: 'error' }],
      ['Gone.json', { text: 'Couldn’t open Gone.json — could not read /show/Rigs/Gone.json: No such file or directory', kind: 'error' }],
    ];
    for (const [file, msg] of cases) {
      assert.equal(await rig.panel.open('rig', file), false, file);
      assert.deepEqual(menuMsg(rig), msg, file);
      assert.equal(rig.c.count, 2);
      assert.equal(rig.panel.settings.rigFile, 'Main hall.json');
    }
  });

  await t.test('a scene set replaces the library and answers in the Scene files line', async () => {
    const folders = new FakeFolders();
    const show = {
      app: 'ravelle-dmx', kind: 'scenes', version: 1, name: 'Finals',
      sections: [{ id: 'main', name: 'Main' }],
      scenes: [{ id: 'blue', name: 'Blue', section: 'main', cues: [{ targets: 'all', values: { dimmer: 100 } }] }],
    };
    folders.put(SCENES, 'Finals.json', JSON.stringify(show));
    const rig = await autosaveRig({ folders });
    assert.equal(await rig.panel.open('scenes', 'Finals.json'), true);
    assert.deepEqual(rig.c.library.scenes.map((s) => s.id), ['blue']);
    assert.equal(rig.c.names.scenes, 'Finals');
    assert.deepEqual(sceneMsg(rig).text, 'Opened Finals.json.');
  });
});

test('after a crash the file can be newer than the store: it is taken, never written over', async (t) => {
  /** Runs to a saved state, snapshots the store as it last reached disk, then changes and saves again. */
  async function crashed({ unsavedInSnapshot = false } = {}) {
    const folders = new FakeFolders();
    const first = await autosaveRig({ folders });
    if (unsavedInSnapshot) first.c.setFixtureAddr(0, 77);
    const snapshot = new MemoryStorage(Object.fromEntries(first.storage.map));
    first.c.setFixtureAddr(1, 150);
    await tick(first);
    assert.equal(folders.json(RIGS, 'Main hall.json').rig.heads[1].addr, 150);
    first.panel.unmount();
    return { folders, snapshot };
  }

  await t.test('the store lost the last change: the file’s rig comes back on stage', async () => {
    const { folders, snapshot } = await crashed();
    const onDisk = folders.text(RIGS, 'Main hall.json');
    const rig = await autosaveRig({ folders, backing: snapshot });
    assert.equal(rig.c.state.fixtures[1].addr, 150);
    assert.equal(folders.text(RIGS, 'Main hall.json'), onDisk, 'the newer file is not written over');
    assert.match(statusOf(rig, 'rig').text, /^Main hall\.json had changes this app had not seen, so the rig was opened from it\.$/);
    assert.deepEqual(folders.names(RIGS), ['Main hall.json']);
  });

  await t.test('the store had unsaved changes of its own too: those are saved beside it first', async () => {
    const { folders, snapshot } = await crashed({ unsavedInSnapshot: true });
    const rig = await autosaveRig({ folders, backing: snapshot });
    assert.deepEqual(folders.names(RIGS), ['Main hall (2).json', 'Main hall.json']);
    assert.equal(folders.json(RIGS, 'Main hall (2).json').rig.heads[0].addr, 77);
    assert.equal(rig.c.state.fixtures[1].addr, 150);
    assert.match(statusOf(rig, 'rig').text, / What the app had is saved as Main hall \(2\)\.json\.$/);
  });

  await t.test('a listing that fails is not taken for a file that is not there', async () => {
    const { folders, snapshot } = await crashed();
    const onDisk = folders.text(RIGS, 'Main hall.json');
    const error = 'could not read the folder /show/Rigs: Permission denied';
    folders.failing.set('list', error);
    const rig = await autosaveRig({ folders, backing: snapshot });
    await tick(rig);
    assert.equal(folders.text(RIGS, 'Main hall.json'), onDisk, 'nothing written while the folder cannot be listed');
    assert.deepEqual(statusOf(rig, 'rig'), { text: 'Couldn’t save — ' + error, kind: 'error' });
    folders.failing.delete('list');
    await tick(rig);
    assert.equal(rig.c.state.fixtures[1].addr, 150, 'once listed, the newer file is taken');
    assert.equal(folders.text(RIGS, 'Main hall.json'), onDisk);
  });

  await t.test('a store that is up to date is simply saved on', async () => {
    const folders = new FakeFolders();
    const first = await autosaveRig({ folders });
    first.c.setFixtureAddr(1, 150);
    await tick(first);
    first.panel.unmount();
    const again = new MemoryStorage(Object.fromEntries(first.storage.map));
    const rig = await autosaveRig({ folders, backing: again });
    rig.c.setFixtureAddr(1, 151);
    await tick(rig);
    assert.equal(folders.json(RIGS, 'Main hall.json').rig.heads[1].addr, 151);
    assert.deepEqual(folders.names(RIGS), ['Main hall.json']);
  });
});
