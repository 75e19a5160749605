import { test } from 'node:test';
import assert from 'node:assert/strict';
import { MovingHeadController } from '../../js/controller.js';
import { makeStore } from '../../js/core/store.js';
import { VirtualClock } from '../lib/clock.js';
import { makeRig } from '../lib/rig.js';
import { MemoryStorage, ThrowingStorage } from '../lib/storage.js';

const rigOf = (modes, extra = {}) => makeRig({
  connected: true, stored: { dmxFixtureCount: String(modes.length), dmxFixtureModes: modes, ...extra },
});
const sysLogs = (c) => c.logs.filter((e) => e.direction === 'sys').map((e) => e.text);

test('start addresses, frame end and overlaps', () => {
  const rows = [
    ['four fresh heads', ['small-9', 'small-9', 'small-9', 'small-9'], [], [1, 10, 19, 28], 36, [], 36],
    ['pinned fogger between autos', ['small-9', 'geyser-p7', 'small-11'], [null, 100, null], [1, 100, 115], 125, [], 35],
    ['second head pinned into the first', ['small-9', 'small-9'], [null, 5], [1, 5], 13, [0, 1], 18],
    ['pinned past the end of the universe', ['small-9'], [510], [510], 518, [], 9],
    ['pinned back to the start', ['small-9', 'small-9', 'small-9'], [null, null, 1], [1, 10, 1], 18, [0, 2], 27],
  ];
  for (const [what, modes, addrs, starts, end, overlaps, total] of rows) {
    const { c } = rigOf(modes, { dmxFixtureAddrs: addrs });
    assert.deepEqual(c.starts, starts, what);
    assert.equal(c.frameEnd, end, what);
    assert.deepEqual([...c.overlaps].sort(), overlaps, what);
    assert.equal(c.totalChans, total, what);
  }
});

test('overMax follows the bridge ceiling', () => {
  const { c } = rigOf(['small-9'], { dmxFixtureAddrs: [125] });
  assert.deepEqual([...c.overMax], [], 'no ceiling reported');
  c.bridgeMax = 128;
  assert.deepEqual([...c.overMax], [0]);
  c.bridgeMax = 133;
  assert.deepEqual([...c.overMax], []);
  const stored = rigOf(['small-9'], { dmxFixtureAddrs: [125], dmxBridgeMax: '128' }).c;
  assert.equal(stored.bridgeMax, 128, 'the remembered ceiling is read at start');
  for (const bad of ['0', '-3', 'x']) assert.equal(rigOf(['small-9'], { dmxBridgeMax: bad }).c.bridgeMax, null, bad);
});

test('patch summary, plain and with both warnings', () => {
  const { c } = rigOf(['small-9', 'small-9'], { dmxFixtureAddrs: [null, 5] });
  assert.deepEqual(c.patchSummary(), {
    text: '2 fixtures (2 × Small head — 9 ch) · frame 1–13  ⚠ fixtures 1, 2 overlap — fix their DMX addresses',
    warn: true,
  });
  const mixed = rigOf(['small-9', 'geyser-p7', 'small-9', 'bubblehaze-4'], { dmxFixtureAddrs: [null, null, null, 40] });
  mixed.c.bridgeMax = 30;
  assert.deepEqual(mixed.c.patchSummary(), {
    text: '4 fixtures (2 × Small head — 9 ch + 1 × Geyser P7 fogger — 15 ch + 1 × Hurricane Bubble Haze — 4 ch)'
      + ' · frame 1–43  ⚠ fixtures 3, 4 are addressed past channel 30, which is all this bridge transmits'
      + ' — they will not respond',
    warn: true,
  });
  mixed.c.bridgeMax = 512;
  mixed.c.setFixtureAddr(3, 30);
  assert.equal(mixed.view.last('renderSummary')[0].text, '4 fixtures (2 × Small head — 9 ch + 1 × Geyser P7 fogger'
    + ' — 15 ch + 1 × Hurricane Bubble Haze — 4 ch) · frame 1–33  ⚠ fixtures 3, 4 overlap — fix their DMX addresses');
  const one = rigOf(['slimpar64-4']).c;
  assert.deepEqual(one.patchSummary(), { text: '1 fixture (1 × SlimPAR 64 RGBA — 4 ch (no dimmer channel)) · frame 1–4', warn: false });
});

test('setFixtureAddr pins, caps or frees the address', () => {
  const cases = [
    [0, null], [-3, null], ['', null], ['  ', null], ['text', null], [null, null], [undefined, null], [0.6, null],
    [600, 512], ['42', 42], [12.4, 12], [12.5, 13], [1, 1],
  ];
  for (const [v, want] of cases) {
    const { c, storage } = rigOf(['small-9', 'small-9']);
    c.setFixtureAddr(1, v);
    assert.equal(c.state.fixtures[1].addr, want, JSON.stringify(v));
    assert.deepEqual(storage.json('dmxFixtureAddrs'), [null, want]);
    assert.equal(sysLogs(c).at(-1), want === null
      ? 'Head 2: address auto (packed after the previous fixture).'
      : `Head 2: DMX address pinned to ${want}.`);
  }
});

test('a patch change sends the frame length before the fixtures, and marks the rig configured', () => {
  const { c, sent, storage, view } = rigOf(['small-9', 'small-9']);
  c.setFixtureAddr(1, 100);
  assert.deepEqual(sent, ['Z108', 'B1:128,128,0,0,255,255,0,0,0', 'B100:128,128,0,0,255,255,0,0,0']);
  assert.equal(storage.getItem('dmxConfigured'), '1');
  assert.deepEqual(view.last('rig.renderSetupActions'), [true]);
  assert.ok(view.argsOf('renderSummary').length > 0);
});

test('setCount clamps, keeps existing records and trims selection and order', () => {
  const counts = [[2.6, 3], [0, 1], [-5, 1], ['text', 1], [40, 32], ['5', 5], [1, 1]];
  for (const [n, want] of counts) {
    const { c } = rigOf(['small-9', 'small-9']);
    c.setCount(n);
    assert.equal(c.count, want, String(n));
    assert.equal(c.state.fixtures.length, want);
    assert.equal(sysLogs(c).at(-1), `Rig set to ${want} fixture${want === 1 ? '' : 's'}.`);
  }

  const { c, storage, view } = rigOf(['geyser-p7', 'small-9', 'small-9', 'small-9'], {
    dmxFixtureOrder: [3, 1, 0, 2], dmxFixtureMode: 'lcb14-8',
  });
  c._setAttr(0, 'color', 'Red');
  c.setSelection([0, 3, 2]);
  c.setCount(2);
  assert.deepEqual(c.order, [1, 0]);
  assert.deepEqual([...c.selected], [0]);
  assert.equal(c.state.fixtures[0].color, 'Red', 'existing fixtures keep their live state');
  assert.deepEqual(view.last('rig.renderCount'), [2]);
  c.setCount(3);
  assert.deepEqual(c.state.fixtures[2], { ...c.state.fixtures[2], mode: 'lcb14-8', addr: null, mount: 'truss', color: 'White' });
  assert.deepEqual(c.order, [1, 0, 2]);
  assert.equal(storage.getItem('dmxFixtureCount'), '3');
  assert.deepEqual(storage.json('dmxFixtureOrder'), [1, 0, 2]);
  assert.deepEqual(storage.json('dmxFixtureModes'), ['geyser-p7', 'small-9', 'lcb14-8']);
  for (const key of ['dmxFixtureAddrs', 'dmxFixtureMounts', 'dmxFixturePos', 'dmxFixtureFlips', 'dmxFixtureOrients', 'dmxFixtureAims']) {
    assert.equal(storage.json(key).length, 3, key);
  }
  assert.deepEqual(storage.json('dmxFixtureMounts'), ['floor', 'truss', 'truss']);
});

test('setMode sets every fixture and moves those whose kind changes', () => {
  const { c, storage } = rigOf(['small-9', 'geyser-p7'], {
    dmxFixtureAddrs: [null, 200],
    dmxFixturePos: [{ x: 1, y: 2, z: 3 }, { x: -2, y: 0, z: 1 }],
    dmxFixtureAims: [null, { tilt: 20, turn: 5 }],
    dmxFixtureOrients: ['sl', 'up'],
  });
  c.setMode('medium-13');
  assert.equal(c.mode, 'medium-13');
  assert.equal(storage.getItem('dmxFixtureMode'), 'medium-13');
  const [a, b] = c.state.fixtures;
  assert.deepEqual([a.mode, a.mount, a.pos, a.orient], ['medium-13', 'truss', { x: 1, y: 2, z: 3 }, 'sl'], 'same kind: untouched');
  assert.deepEqual([b.mode, b.mount, b.pos, b.orient, b.aim, b.addr],
    ['medium-13', 'truss', { x: -2, y: null, z: null }, null, null, 200], 'fogger to head: moved, address kept');
  assert.deepEqual(storage.json('dmxFixtureModes'), ['medium-13', 'medium-13']);
  assert.deepEqual(storage.json('dmxFixturePos')[1], { x: -2, y: null, z: null });
  assert.equal(sysLogs(c).at(-1), 'Every fixture set to Medium head — 13 ch (prism).');
  c.setMode('nonsense');
  assert.equal(c.mode, 'small-9');
  assert.equal(sysLogs(c).at(-1), 'Every fixture set to Small head — 9 ch.');
});

test('setFixtureMode and the remount rule', () => {
  const { c, storage } = rigOf(['small-9', 'geyser-p7'], {
    dmxFixtureMounts: ['truss', 'trussTop'],
    dmxFixturePos: [{ x: 1, y: 5, z: 2 }, { x: 3, y: 0, z: 4 }],
    dmxFixtureOrients: ['down', 'up'],
    dmxFixtureAims: [null, { tilt: 30, turn: 0 }],
  });
  const head = c.state.fixtures[0];
  c.setFixtureMode(0, 'medium-13');
  assert.deepEqual(c.state.fixtures[0], { ...head, mode: 'medium-13' }, 'same kind: only the profile changes');
  c.setFixtureMode(1, 'small-9');
  const moved = c.state.fixtures[1];
  assert.deepEqual([moved.mount, moved.pos, moved.orient, moved.aim], ['truss', { x: 3, y: null, z: null }, null, null]);
  assert.equal(sysLogs(c).at(-1), 'Head 2: Small head — 9 ch. Pinned addresses are unchanged; auto ones re-pack.');
  c.setFixtureMode(0, 'geyser-p7');
  assert.equal(sysLogs(c).at(-1), 'Fogger 1: Geyser P7 fogger — 15 ch. Pinned addresses are unchanged; auto ones re-pack.');
  assert.equal(c.state.fixtures[0].mount, 'floor');
  assert.deepEqual(storage.json('dmxFixtureMounts'), ['floor', 'truss']);
  const logged = c.logs.length;
  c.setFixtureMode(0, 'prism-99');
  c.setFixtureMode(5, 'small-9');
  assert.equal(c.logs.length, logged, 'unknown profile or fixture: ignored');
});

test('stage order normalisation', () => {
  const { c } = rigOf(['small-9', 'small-9', 'small-9']);
  const cases = [
    [[2, 2, 7, 0], [2, 0, 1]],
    [[], [0, 1, 2]],
    ['nope', [0, 1, 2]],
    [[1.5, '1', -1, null, 1], [1, 0, 2]],
    [[2, 1, 0], [2, 1, 0]],
  ];
  for (const [raw, want] of cases) assert.deepEqual(c._normaliseOrder(raw), want, JSON.stringify(raw));
  assert.deepEqual(rigOf(['small-9', 'small-9', 'small-9'], { dmxFixtureOrder: [2, 2, 7, 0] }).c.order, [2, 0, 1]);
  assert.deepEqual(rigOf(['small-9', 'small-9'], { dmxFixtureOrder: '{bad' }).c.order, [0, 1]);
  c.order = [2, 0, 1];
  c._saveOrder();
  assert.equal(c.store.get('dmxFixtureOrder'), '[2,0,1]');
});

test('names and kind filters', () => {
  const { c } = rigOf(['small-9', 'lcb14-8', 'slimpar64-4', 'geyser-p7', 'bubblehaze-4', 'lcb14c-8', 'par12x12l-6']);
  assert.deepEqual([0, 1, 2, 3, 4, 9].map((i) => c.nameOf(i)), ['Head 1', 'Bar 2', 'Par 3', 'Fogger 4', 'Hazer 5', 'Head 10']);
  const order = [6, 5, 4, 3, 2, 1, 0];
  assert.deepEqual(c.headsIn(order), [0]);
  assert.deepEqual(c.barsIn(order), [5, 1]);
  assert.deepEqual(c.parsIn(order), [6, 2]);
  assert.deepEqual(c.foggersIn(order), [3]);
  assert.deepEqual(c.familyIn(order, 'lcb14'), [1]);
  assert.deepEqual(c.familyIn(order, 'par12x12l'), [6]);
  assert.deepEqual(c.foggers, [3]);
  assert.deepEqual(c.hazers, [4]);
  assert.equal(c.isHead(c.state.fixtures[0]), true);
  assert.equal(c.kindOf(c.state.fixtures[4]), 'hazer');
  assert.equal(c.familyOf(c.state.fixtures[2]), 'slimpar64');
  assert.equal(c.chansOf({ mode: 'mystery' }), 9);
});

test('selection', () => {
  const { c, view } = rigOf(['small-9', 'small-9', 'small-9']);
  let programmer = 0;
  c._rebuildProgrammer = () => programmer++;
  assert.deepEqual(c._targets(), [0, 1, 2]);
  c.toggleSelect(2);
  c.toggleSelect(0);
  assert.deepEqual(c._targets(), [0, 2]);
  c.toggleSelect(2);
  assert.deepEqual(c._targets(), [0]);
  c.toggleSelect(3);
  c.setSelection([2, 5, -1, 1.5, '1', 1, 2]);
  assert.deepEqual(c._targets(), [1, 2]);
  c.clearSelection();
  assert.deepEqual(c._targets(), [0, 1, 2]);
  assert.equal(view.argsOf('renderSelection').length, 5);
  assert.equal(programmer, 5);
});

test('rebuilding runs the other areas’ steps, in order', () => {
  const { c, view } = rigOf(['small-9']);
  const steps = [];
  for (const name of ['_stopBlind', '_clearLive', '_buildFixtureCards', '_buildProbeList', '_buildMachineControls',
    '_buildVis', '_rebuildProgrammer']) {
    c[name] = () => steps.push(name);
  }
  const renderAll = c._renderAll.bind(c);
  c._renderAll = () => {
    steps.push('_renderAll');
    renderAll();
  };
  c.order = [5, 0];
  c._rebuildFixtures();
  assert.deepEqual(steps, ['_stopBlind', '_clearLive', '_buildFixtureCards', '_buildProbeList', '_buildMachineControls',
    '_buildVis', '_renderAll', '_rebuildProgrammer']);
  assert.deepEqual(c.order, [0]);
  assert.deepEqual(view.last('renderSummary'), [{ text: '1 fixture (1 × Small head — 9 ch) · frame 1–9', warn: false }]);
});

test('the configured flag', () => {
  const cases = [
    ['never answered, no rig keys', {}, false],
    ['never answered, an older rig', { dmxFixtureCount: '6' }, true],
    ['never answered, only a room', { dmxRoom: '{}' }, true],
    ['set up', { dmxConfigured: '1' }, true],
    ['reset', { dmxConfigured: '0', dmxFixtureCount: '4' }, false],
  ];
  for (const [what, stored, want] of cases) assert.equal(makeRig({ stored }).c.configured, want, what);
  const blocked = new MovingHeadController({ store: makeStore(new ThrowingStorage()), session: makeStore(null), time: new VirtualClock() });
  assert.equal(blocked.configured, true, 'a store that cannot be read counts as set up');
});

test('construction reads the stored rig, repairing what it cannot use', () => {
  const { c } = makeRig({
    stored: {
      dmxFixtureCount: '5',
      dmxFixtureMode: 'par12x12l-6',
      dmxFixtureModes: ['prism-13', 'bogus', 'geyser-p7', 7, 'small-11', 'small-9', 'small-9'],
      dmxFixtureAddrs: [12, '30', 700, 0.4, 511.6],
      dmxFixtureMounts: ['legL', 'trussTop', 'trussTop', 'nowhere'],
      dmxFixturePos: [{ x: '1.5', y: null }, 'junk', { x: 2, y: 0, z: 1 }],
      dmxFixtureFlips: [true, 'true', 1],
      dmxFixtureOrients: ['slv', 'sideways'],
      dmxFixtureAims: [{ tilt: 120, turn: 190 }, { turn: 4 }],
    },
  });
  assert.equal(c.mode, 'par12x12l-6');
  assert.deepEqual(c.state.fixtures.map((f) => f.mode), ['medium-13', 'par12x12l-6', 'geyser-p7', 'par12x12l-6', 'small-11']);
  assert.deepEqual(c.state.fixtures.map((f) => f.addr), [12, null, 512, null, 512]);
  assert.deepEqual(c.state.fixtures.map((f) => f.mount), ['legL', 'truss', 'trussTop', 'truss', 'truss']);
  assert.deepEqual(c.state.fixtures[0].pos, { x: 1.5, y: null, z: null });
  assert.deepEqual(c.state.fixtures[1].pos, { x: null, y: null, z: null });
  assert.deepEqual(c.state.fixtures.map((f) => f.flip), [true, false, false, false, false]);
  assert.deepEqual(c.state.fixtures.map((f) => f.orient), ['slv', null, null, null, null]);
  assert.deepEqual(c.state.fixtures.map((f) => f.aim), [{ tilt: 90, turn: -170 }, null, null, null, null]);
  assert.deepEqual([c.state.master, c.state.connected, c.state.status], [255, false, 'idle']);
});

test('stored counts out of range or unreadable', () => {
  const cases = [[undefined, 4], ['0', 4], ['abc', 4], ['40', 32], ['-2', 1], ['3', 3]];
  for (const [stored, want] of cases) {
    const { c } = makeRig({ stored: stored === undefined ? {} : { dmxFixtureCount: stored } });
    assert.equal(c.count, want, String(stored));
    assert.equal(c.state.fixtures.length, want);
    assert.deepEqual(c.order, [...Array(want).keys()]);
  }
});

test('a store that throws on every call: the controller starts with defaults and keeps working', () => {
  const c = new MovingHeadController({ store: makeStore(new ThrowingStorage()), session: makeStore(new ThrowingStorage()), time: new VirtualClock() });
  assert.equal(c.count, 4);
  assert.equal(c.mode, 'small-9');
  assert.deepEqual(c.starts, [1, 10, 19, 28]);
  assert.equal(c.state.master, 255);
  assert.equal(c._restoredLook, null);
  c.setCount(6);
  c.setFixtureAddr(0, 50);
  c._setAttr(0, 'pan', 3);
  c._flushLook();
  assert.equal(c.count, 6);
  assert.equal(c.state.fixtures[0].pan, 3);
  assert.equal(c.logs.at(-1).text, 'Head 1: DMX address pinned to 50.');
});

test('every patch operation persists every per-fixture key', () => {
  const keys = ['dmxFixtureModes', 'dmxFixtureAddrs', 'dmxFixtureMounts', 'dmxFixturePos', 'dmxFixtureFlips',
    'dmxFixtureOrients', 'dmxFixtureAims'];
  const ops = [
    ['setCount', (c) => c.setCount(3), [...keys, 'dmxFixtureCount', 'dmxFixtureOrder', 'dmxConfigured']],
    ['setMode', (c) => c.setMode('lcb14-8'), [...keys, 'dmxFixtureMode', 'dmxConfigured']],
    ['setFixtureMode', (c) => c.setFixtureMode(0, 'lcb14-8'), [...keys, 'dmxConfigured']],
    ['setFixtureAddr', (c) => c.setFixtureAddr(0, 20), ['dmxFixtureAddrs', 'dmxConfigured']],
  ];
  for (const [what, op, want] of ops) {
    const { c, storage } = rigOf(['small-9', 'small-9']);
    op(c);
    assert.deepEqual(new Set(storage.writes), new Set(want), what);
    // What was written reads back as the same rig.
    const again = new MovingHeadController({
      store: makeStore(new MemoryStorage(Object.fromEntries(storage.map))), session: makeStore(null), time: new VirtualClock(),
    });
    assert.deepEqual(again.state.fixtures.map((f) => [f.mode, f.addr, f.mount]), c.state.fixtures.map((f) => [f.mode, f.addr, f.mount]), what);
  }
});
