import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DEFAULT_ROOM } from '../../js/rig/room.js';
import { SCENES_KEY } from '../../js/show/scene-file.js';
import { makeRig } from '../lib/rig.js';

const fileOf = (data, name = 'Arena rig.json') => ({
  name,
  text: async () => (typeof data === 'string' ? data : JSON.stringify(data)),
});
const rigData = (rig, more = {}) => ({ app: 'ravelle-dmx', version: 3, rig: { room: { ...DEFAULT_ROOM }, ...rig }, ...more });
const logTexts = (c) => c.logs.map((l) => l.text);
const lastMsg = (view) => view.last('settings.renderMenuMsg')?.[0];

/** A rig of every kind, placed by hand, named, in a stage order of its own. */
function mixedRig({ count = 32 } = {}) {
  const { c, ...rest } = makeRig();
  const modes = ['large-13', 'lcb14-60', 'slimpar64-8', 'geyser-p7', 'bubblehaze-4', 'small-11', 'lcb14c-11', 'par12x12l-6'];
  c.setRoom('width', 16);
  c.setRoom('trussHeight', 6);
  c.setCount(count);
  for (let i = 0; i < count; i++) {
    c.setFixtureMode(i, modes[i % modes.length]);
    if (i % 3 === 0) c.setFixtureAddr(i, 1 + i * 15);
  }
  c.setFixtureMount(3, 'trussTop');
  c.setFixtureMount(4, 'legR');
  c.setFixtureMount(2, 'floor');
  c.setFixtureOrient(2, 'up');
  c.setFixtureAim(2, { tilt: 30, turn: -45 });
  c.setFixturePos(2, 'x', 1.5);
  c.setFixturePos(2, 'z', 3.2);
  c.setFixturePos(4, 'y', 2.4);
  c.setFixtureFlip(1, true);
  c.setFixtureOrient(5, 'sl');
  c.order = [...c.order].reverse();
  c._saveOrder();
  c.setName('rig', 'Main hall: 2026/27');
  return { c, ...rest };
}

/** Everything the rig file carries, from the controller's own records. */
const patchOf = (c) => ({
  count: c.count,
  mode: c.mode,
  room: c.room,
  order: c.order,
  name: c.names.rig,
  fixtures: c.state.fixtures.map(({ mode, addr, mount, pos, flip, orient, aim }) => ({ mode, addr, mount, pos, flip, orient, aim })),
});

test('the snapshot holds the rig as patched, in the file’s field order, without live attributes', () => {
  const { c } = makeRig();
  c.setCount(2);
  c.setFixtureAddr(1, 30);
  c._patchEvery({ color: 'Red', pan: 3, dimmer: 9 });
  const snap = c.configSnapshot();
  assert.deepEqual(Object.keys(snap), ['app', 'version', 'exported', 'rig']);
  assert.deepEqual(snap, {
    app: 'ravelle-dmx',
    version: 3,
    exported: '2026-05-01T18:00:00.000Z',
    rig: {
      count: 2,
      defaultMode: 'small-9',
      room: { ...DEFAULT_ROOM },
      heads: [
        { mode: 'small-9', addr: null, mount: 'truss', pos: { x: null, y: null, z: null }, flip: false, orient: null, aim: null },
        { mode: 'small-9', addr: 30, mount: 'truss', pos: { x: null, y: null, z: null }, flip: false, orient: null, aim: null },
      ],
      order: [0, 1],
    },
  });
  c.setName('rig', 'Arena');
  assert.deepEqual(Object.keys(c.rigFileData()), ['app', 'version', 'exported', 'name', 'rig']);
  assert.equal(c.rigFileData().name, 'Arena');
  // Copies, not the live records.
  snap.rig.room.width = 99;
  snap.rig.order.push(7);
  assert.equal(c.room.width, 11);
  assert.deepEqual(c.order, [0, 1]);
});

test('applyConfig replaces the rig in order: stops, patches, stores, draws, sends, logs', () => {
  const { c, view, storage, sent } = makeRig({ connected: true });
  c.setMaster(100);
  c._patchEvery({ color: 'Red', pan: 3 });
  c.setSelection([0, 2]);
  c.playScene('house');
  assert.ok(c.player.active);
  sent.length = 0;
  view.calls.length = 0;
  c.store.set('dmxConfigured', '0');

  const rig = c._readConfig(rigData({
    count: 3,
    defaultMode: 'lcb14-8',
    room: { width: 20, depth: 10, height: 8, truss: 18, trussHeight: 7 },
    heads: [{ mode: 'small-11', addr: 40 }, { mode: 'geyser-p7', mount: 'trussTop' }, {}],
    order: [2, 2, 7, 0],
  }));
  c.applyConfig(rig);

  assert.equal(c.player.active, false, 'the running scene stopped');
  assert.equal(c.count, 3);
  assert.equal(c.mode, 'lcb14-8');
  assert.deepEqual(c.room, { width: 20, depth: 10, height: 8, truss: 18, trussHeight: 7 });
  assert.deepEqual(c.state.fixtures.map((f) => [f.mode, f.addr, f.mount]),
    [['small-11', 40, 'truss'], ['geyser-p7', null, 'trussTop'], ['lcb14-8', null, 'truss']]);
  assert.ok(c.state.fixtures.every((f) => f.pan === 128 && f.color === 'White' && f.dimmer === 255), 'live attributes fresh');
  assert.equal(c.state.master, 100, 'the master is untouched');
  assert.equal(c.selected.size, 0);
  assert.deepEqual(c.order, [2, 0, 1]);

  assert.equal(storage.getItem('dmxFixtureCount'), '3');
  assert.equal(storage.getItem('dmxFixtureMode'), 'lcb14-8');
  assert.deepEqual(storage.json('dmxFixtureModes'), ['small-11', 'geyser-p7', 'lcb14-8']);
  assert.deepEqual(storage.json('dmxFixtureAddrs'), [40, null, null]);
  assert.deepEqual(storage.json('dmxFixtureMounts'), ['truss', 'trussTop', 'truss']);
  assert.deepEqual(storage.json('dmxFixtureOrder'), [2, 0, 1]);
  assert.deepEqual(storage.json('dmxRoom'), c.room);
  assert.equal(c.configured, true);

  assert.deepEqual(view.last('rig.renderCount'), [3]);
  assert.deepEqual(view.last('room.renderRoom'), [c.room]);
  assert.deepEqual(view.last('buildFixtureCards'), [3]);
  assert.equal(sent[0], 'Z' + c.frameEnd, 'the frame length goes before the fixtures');
  assert.equal(sent.filter((l) => l.startsWith('B')).length, 3);
  assert.equal(logTexts(c).at(-1), 'Configuration imported — 3 fixtures, stage order 3 · 1 · 2.');

  c._sweepStart();
  c.applyConfig(c._readConfig(rigData({ count: 1 })), 'opened from Arena.json');
  assert.equal(c.sweeping, false, 'the diagnostic sweep stopped');
  assert.equal(logTexts(c).at(-1), 'Configuration opened from Arena.json — 1 fixture, stage order 1.');
});

test('a new rig starts with nothing selected and no hand changes, whichever way it came', async () => {
  const cases = [
    // [how the rig is replaced]
    ['Import configuration', (c) => c.importConfig(fileOf(rigData({ count: 5, heads: [] })))],
    ['Reset to defaults', (c) => c.resetConfig()],
    ['an autosave Open', (c) => c.applyConfig(c._readConfig(rigData({ count: 5 })), 'opened from Arena.json')],
  ];
  for (const [what, replace] of cases) {
    const { c, view } = makeRig();
    c.setCount(5);
    c.setSelection([0, 1, 3]);
    c._setAttrs(0, { color: 'Red', dimmer: 50 });
    c._setAttrs(1, { pan: 10 });
    c.aimAt(3, { x: 1, z: 2 });
    assert.ok(c.programmerSize > 0, `${what}: hand changes to lose`);

    await replace(c);

    assert.equal(c.programmerSize, 0, what);
    assert.deepEqual([...c.programmer.keys()], [], what);
    assert.deepEqual(view.last('programmer.renderChangeCount'), [{ text: '', canClear: false }], `${what}: the change count`);
    assert.deepEqual(c.recordLook('changes'), [], `${what}: Record of my changes finds none`);
    assert.equal(c.selected.size, 0, what);
    assert.deepEqual(view.last('programmer.renderSelectionLine'),
      [{ text: 'nothing selected — click fixtures to set them by hand', any: false }], what);
  }
});

test('export: named after the rig, or dated; through the save dialog or a download; every outcome reported', async () => {
  const cases = [
    // [what the save road does, message, kind, last log line]
    [{ answer: '/home/op/Rigs/Main hall- 2026-27.json' },
      'Configuration (32 fixtures) saved to /home/op/Rigs/Main hall- 2026-27.json.', 'success',
      'Configuration exported (32 fixtures).'],
    [{ answer: null }, 'Save cancelled.', '', null],
    [{ error: new Error('could not write /x/a.json: Permission denied') },
      'Couldn’t save the file — could not write /x/a.json: Permission denied', 'error',
      '! Configuration (32 fixtures) could not be saved: could not write /x/a.json: Permission denied'],
    [{ download: true }, 'Configuration (32 fixtures) saved.', 'success', 'Configuration exported (32 fixtures).'],
  ];
  const { c, view } = mixedRig();
  for (const [road, msg, kind, log] of cases) {
    const saved = [];
    c.saveFile = road.download ? null : async (name, text) => {
      saved.push({ name, text });
      if (road.error) throw road.error;
      return road.answer;
    };
    const logs = c.logs.length;
    await c.exportConfig();
    const offered = road.download ? view.last('files.downloadFile') : [saved[0].name, saved[0].text];
    assert.equal(offered[0], 'Main hall- 2026-27.json');
    assert.deepEqual(JSON.parse(offered[1]), c.configSnapshot());
    assert.equal(offered[1], JSON.stringify(c.configSnapshot(), null, 2), 'two-space indentation');
    if (road.download) assert.equal(view.last('files.downloadFile')[2], 'application/json');
    assert.deepEqual(lastMsg(view), { text: msg, kind }, JSON.stringify(road));
    assert.deepEqual(logTexts(c).slice(logs), log ? [log] : []);
    if (road.error) assert.equal(c.logs.at(-1).direction, 'err');
  }

  const { c: unnamed } = makeRig();
  unnamed.setCount(1);
  let offered = null;
  unnamed.saveFile = async (name) => {
    offered = name;
    return '/tmp/x.json';
  };
  await unnamed.exportConfig();
  assert.equal(offered, 'ravelle-rig-2026-05-01.json');
  assert.equal(unnamed.logs.at(-1).text, 'Configuration exported (1 fixtures).', 'the log line is always plural');
  assert.equal(lastMsg(unnamed.view).text, 'Configuration (1 fixture) saved to /tmp/x.json.');
});

test('import: a file that cannot be used changes nothing and says why', async () => {
  const cases = [
    // [file, message, log line]
    [fileOf('{"app": "ravelle-dmx", "rig": '), "That file isn't valid JSON.", null],
    [fileOf({ app: 'ravelle-dmx', kind: 'scenes', version: 1, scenes: [] }),
      "That's a scene file — import it under Scenes, below.", "! Import failed: That's a scene file — import it under Scenes, below."],
    [fileOf({ app: 'ravelle-dmx', rig: { count: 0 } }), 'The file lists no fixtures.', '! Import failed: The file lists no fixtures.'],
    [{ name: 'gone.json', text: async () => { throw new Error('the file was moved'); } },
      'Couldn’t read the file — the file was moved', null],
  ];
  for (const [file, msg, log] of cases) {
    const { c, view, storage } = mixedRig({ count: 6 });
    const before = patchOf(c);
    const stored = new Map(storage.map);
    const logs = c.logs.length;
    assert.equal(await c.importConfig(file), false);
    assert.deepEqual(lastMsg(view), { text: msg, kind: 'error' });
    assert.deepEqual(logTexts(c).slice(logs), log ? [log] : []);
    assert.deepEqual(patchOf(c), before, msg);
    assert.deepEqual(storage.map, stored, 'nothing stored changed');
  }
});

test('import: applied, named after the file, detached from autosave, repairs reported', async () => {
  const cases = [
    // [file name, name field, rig name]
    ['Finals.JSON', '  Main\thall  ', 'Main hall'],
    ['Finals.JSON', ' \n ', 'Finals'],
    ['Finals rig.json', undefined, 'Finals rig'],
    ['no extension', 42, 'no extension'],
  ];
  for (const [fileName, name, want] of cases) {
    const { c, view } = makeRig();
    const detached = [];
    c.autosave = { detach: (kind) => detached.push(kind), refreshLists: async () => {} };
    const data = rigData({ count: 40, heads: [{ mode: 'prism-13' }, { addr: 0 }] }, name === undefined ? {} : { name });
    assert.equal(await c.importConfig(fileOf(data, fileName)), true);
    assert.equal(c.count, 32);
    assert.equal(c.names.rig, want, fileName);
    assert.deepEqual(detached, ['rig']);
    assert.deepEqual(lastMsg(view), {
      text: 'Imported 32 fixtures. Trimmed to 32 fixtures. 1 unknown profile reset to Small head — 9 ch. '
        + '1 out-of-range address set to auto.',
      kind: 'success',
    });
    assert.ok(logTexts(c).includes('Configuration imported — 32 fixtures, stage order '
      + Array.from({ length: 32 }, (_, i) => i + 1).join(' · ') + '.'));
  }
  // A file picked from the welcome, with Settings closed: Settings opens at Rig files to say how it went.
  const { c, view } = makeRig();
  await c.importConfig(fileOf(rigData({ count: 1 })));
  assert.deepEqual(view.last('settings.openMenu'), ['rig']);
  assert.deepEqual(lastMsg(view), { text: 'Imported 1 fixture.', kind: 'success' });
});

test('round trip: a mixed 32-fixture rig exported, reset and imported comes back exactly', async () => {
  const { c, storage } = mixedRig();
  const before = patchOf(c);
  assert.equal(before.count, 32);
  assert.equal(new Set(before.fixtures.map((f) => f.mode)).size, 8, 'every kind of fixture is in it');
  let text = null;
  c.saveFile = async (name, data) => {
    text = data;
    return '/rigs/' + name;
  };
  await c.exportConfig();

  c.resetConfig();
  assert.equal(c.count, 4);
  assert.equal(c.names.rig, '');
  assert.notDeepEqual(patchOf(c), before);

  assert.equal(await c.importConfig(fileOf(text, 'whatever.json')), true);
  assert.deepEqual(patchOf(c), before);
  assert.deepEqual(lastMsg(c.view), { text: 'Imported 32 fixtures.', kind: 'success' }, 'nothing needed repairing');

  // The store holds the same rig: the next start reads it back unchanged.
  assert.deepEqual(patchOf(makeRig({ backing: storage }).c), before);
});

test('reset: the default rig, no name, not configured; scenes and preferences stay', () => {
  const { c, view, storage } = mixedRig({ count: 5 });
  c.setName('scenes', 'Finals');
  c.setTheme('dark');
  c.setTab('console');
  c.deleteScene('tie');
  const scenes = storage.getItem(SCENES_KEY);
  const detached = [];
  c.autosave = { detach: (kind) => detached.push(kind) };
  storage.setItem('dmxFixtureFlips', '[true]');

  c.resetConfig();
  assert.deepEqual(patchOf(c), {
    count: 4,
    mode: 'small-9',
    room: { ...DEFAULT_ROOM },
    order: [0, 1, 2, 3],
    name: '',
    fixtures: Array(4).fill({
      mode: 'small-9', addr: null, mount: 'truss', pos: { x: null, y: null, z: null }, flip: false, orient: null, aim: null,
    }),
  });
  assert.equal(c.configured, false, 'not configured, though the defaults were just stored');
  assert.equal(storage.getItem('dmxConfigured'), '0');
  assert.deepEqual(view.last('rig.renderSetupActions'), [false]);
  assert.deepEqual(detached, ['rig']);
  assert.equal(storage.getItem('dmxRigName'), '');
  assert.deepEqual(storage.json('dmxFixtureFlips'), [false, false, false, false]);
  assert.deepEqual(lastMsg(view), { text: 'Reset to 4 × Small head — 9 ch, room 11 × 8 × 6.4 m.', kind: 'success' });
  assert.equal(logTexts(c).at(-1), 'Configuration reset to defaults — 4 fixtures, stage order 1 · 2 · 3 · 4.');

  assert.equal(c.names.scenes, 'Finals');
  assert.equal(storage.getItem(SCENES_KEY), scenes);
  assert.equal(c.theme, 'dark');
  assert.equal(c.tab, 'console');
});
