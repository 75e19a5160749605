import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeRig } from '../lib/rig.js';

const sysLogs = (c) => c.logs.filter((e) => e.direction === 'sys').map((e) => e.text);
const rigOf = (modes, extra = {}) => makeRig({
  connected: true, stored: { dmxFixtureCount: String(modes.length), dmxFixtureModes: modes, ...extra },
});
const AUTO = { x: null, y: null, z: null };

test('setFixturePos: one axis, held to the room, snapped to 5 cm; blank is auto', () => {
  const rows = [
    ['y', '2.437', 2.45, 'Par 1: y = 2.45 m.'],
    ['x', -9, -5.5, 'Par 1: x = -5.50 m.'],
    ['z', 30, 8, 'Par 1: z = 8.00 m.'],
    ['y', -1, 0, 'Par 1: y = 0.00 m.'],
    ['x', '', null, 'Par 1: x back to auto.'],
    ['x', 'left', null, 'Par 1: x back to auto.'],
    ['y', null, null, 'Par 1: y back to auto.'],
  ];
  for (const [axis, v, want, log] of rows) {
    const { c, storage } = rigOf(['slimpar64-8'], { dmxFixturePos: [{ x: 1, y: 1, z: 1 }] });
    c.setFixturePos(0, axis, v);
    assert.deepEqual(c.state.fixtures[0].pos, { x: 1, y: 1, z: 1, [axis]: want }, `${axis} ${v}`);
    assert.deepEqual(storage.json('dmxFixturePos'), [c.state.fixtures[0].pos]);
    assert.equal(storage.getItem('dmxConfigured'), '1');
    assert.equal(sysLogs(c).at(-1), log);
  }

  const { c, storage } = rigOf(['slimpar64-8', 'slimpar64-8']);
  c.setFixturePos(0, 'y', 2);
  c.setFixturePos(0, 'y', '');
  assert.deepEqual(c._placeOf(0), { x: -2.75, y: 5.5, z: 5.5 }, 'a cleared height is back on the mount’s line');
  c.setFixturePos(0, 'w', 3);
  c.setFixturePos(7, 'x', 3);
  assert.equal(sysLogs(c).length, 2, 'a bad axis or fixture does nothing');
  const reloaded = makeRig({ backing: storage }).c;
  assert.deepEqual(reloaded.state.fixtures[0].pos, AUTO, 'an axis cleared to auto reloads as auto, never 0');
});

test('setFixtureMount: fitting mounts only; height and depth go back to auto, x stays', () => {
  const { c, storage, view } = rigOf(['small-9', 'small-9'], { dmxFixturePos: [{ x: 2, y: 3, z: 4 }] });
  const builds = () => view.argsOf('buildFixtureCards').length;
  const before = builds();
  c.setFixtureMount(0, 'legL');
  assert.equal(c.state.fixtures[0].mount, 'legL');
  assert.deepEqual(c.state.fixtures[0].pos, { x: 2, y: null, z: null });
  assert.deepEqual(c._placeOf(0), { x: 5.18, y: 5.5 * 0.55, z: 5.5 }, 'on the leg the typed x is ignored');
  assert.equal(sysLogs(c).at(-1), 'Head 1: mounted on the leg — stage left.');
  assert.deepEqual(storage.json('dmxFixtureMounts'), ['legL', 'truss']);
  assert.deepEqual(storage.json('dmxFixturePos')[0], { x: 2, y: null, z: null });
  assert.ok(builds() > before, 'the rig’s views are rebuilt');

  c.setFixtureMount(0, 'truss');
  assert.deepEqual(c._placeOf(0), { x: 2, y: 5.5, z: 5.5 }, 'back on the truss it uses its typed x again');
  const logs = sysLogs(c).length;
  for (const refused of ['truss', 'trussTop', 'roof', undefined]) c.setFixtureMount(0, refused);
  assert.equal(c.state.fixtures[0].mount, 'truss');
  assert.equal(sysLogs(c).length, logs, 'a mount that does not fit, or the current one, does nothing');

  const fogger = rigOf(['geyser-p7']).c;
  fogger.setFixtureMount(0, 'trussTop');
  assert.equal(sysLogs(fogger).at(-1), 'Fogger 1: mounted on the top of the truss.');
  assert.deepEqual(fogger._placeOf(0), { x: 0, y: 5.5, z: 5.5 }, 'on top of the truss: on its centre line');
});

test('setFixtureOrient: a known orientation, else auto after the mount', () => {
  const rows = [
    ['truss', 'sl', 'sl', 'Bar 1: sideways — faces stage left.'],
    ['truss', 'slv', 'slv', 'Bar 1: upright — faces stage left.'],
    ['truss', '', null, 'Bar 1: orientation auto (hanging — points down).'],
    ['floor', 'sideways', null, 'Bar 1: orientation auto (standing — points up).'],
  ];
  for (const [mount, orient, want, log] of rows) {
    const { c, storage } = rigOf(['lcb14-8'], { dmxFixtureMounts: [mount], dmxFixtureOrients: ['fs'] });
    c.setFixtureOrient(0, orient);
    assert.equal(c.state.fixtures[0].orient, want, orient);
    assert.deepEqual(storage.json('dmxFixtureOrients'), [want]);
    assert.equal(sysLogs(c).at(-1), log);
  }
  const { c } = rigOf(['small-9', 'geyser-p7', 'small-9'], { dmxFixtureOrients: [null, null, 'bs'] });
  assert.deepEqual([0, 1, 2].map((i) => c.orientOf(c.state.fixtures[i])), ['down', 'up', 'bs']);
  c._setAttrs(0, { pan: 40, tilt: 200 });
  c.setFixtureOrient(0, 'fs');
  assert.deepEqual([c.state.fixtures[0].pan, c.state.fixtures[0].tilt], [40, 200], 'pan and tilt are left alone');
});

test('setFixtureFlip clears the sections, re-sends the bar and says which way effects run', () => {
  const { c, sent, storage } = rigOf(['lcb14-60']);
  c._applyPatch({ 0: { segs: [{ color: 'Red' }] } });
  sent.length = 0;
  c.setFixtureFlip(0, true);
  assert.equal(c.state.fixtures[0].flip, true);
  assert.equal(c.state.fixtures[0].segs, null);
  assert.equal(sent.length, 1, 'the bar is sent again');
  assert.deepEqual(storage.json('dmxFixtureFlips'), [true]);
  assert.equal(sysLogs(c).at(-1), 'Bar 1: sections reversed — effects travel along it the other way now.');
  assert.deepEqual([0, 13].map((k) => c.segAt(c.state.fixtures[0], k, 14)), [0, 13]);
  c.setFixtureFlip(0, false);
  assert.equal(sysLogs(c).at(-1), 'Bar 1: sections in the default order — effects travel along it the other way now.');
  assert.deepEqual([0, 13].map((k) => c.segAt(c.state.fixtures[0], k, 14)), [13, 0], 'by default counted from the far end');
});

test('a floor par’s aim: only while it stands upright on the floor', () => {
  const rig = (mount, orient, aim) => rigOf(['slimpar64-8'], {
    dmxFixtureMounts: [mount], dmxFixtureOrients: [orient], dmxFixtureAims: [aim],
  });
  const canAim = [
    ['floor', null, true], ['floor', 'up', true], ['floor', 'sl', false], ['truss', null, false], ['truss', 'up', false],
  ];
  for (const [mount, orient, want] of canAim) {
    const { c } = rig(mount, orient, { tilt: 30, turn: 90 });
    const f = c.state.fixtures[0];
    assert.equal(c.canAim(f), want, `${mount} ${orient}`);
    const dir = c.aimDirOf(f);
    if (want) {
      assert.ok(Math.abs(dir.x - 0.5) < 1e-12 && Math.abs(dir.y - Math.cos(Math.PI / 6)) < 1e-12, 'leans stage left');
    } else {
      assert.equal(dir, null, 'ignores its stored aim');
    }
  }
  assert.equal(rigOf(['small-9'], { dmxFixtureMounts: ['floor'] }).c.canAim({ mode: 'small-9', mount: 'floor' }), false);

  const sideways = rig('floor', 'sl', { tilt: 30, turn: 90 }).c;
  sideways.setFixtureOrient(0, 'up');
  assert.ok(Math.abs(sideways.aimDirOf(sideways.state.fixtures[0])?.x - 0.5) < 1e-12, 'put back upright it uses its aim again');
  const upright = rig('floor', null, { tilt: 0, turn: 90 }).c;
  assert.equal(upright.aimDirOf(upright.state.fixtures[0]), null, 'tilt 0 is straight up');

  const edits = [
    [null, { tilt: '20' }, { tilt: 20, turn: 0 }, 'Par 1: tipped 20° from upright, turned 0°.'],
    [null, { turn: 45 }, { tilt: 0, turn: 45 }, 'Par 1: tipped 0° from upright, turned 45°.'],
    [{ tilt: 30, turn: 90 }, { turn: '270' }, { tilt: 30, turn: -90 }, 'Par 1: tipped 30° from upright, turned -90°.'],
    [{ tilt: 30, turn: 90 }, { tilt: 120 }, { tilt: 90, turn: 90 }, 'Par 1: tipped 90° from upright, turned 90°.'],
    [{ tilt: 30, turn: 90 }, { tilt: '' }, null, 'Par 1: standing straight up.'],
  ];
  for (const [start, patch, want, log] of edits) {
    const { c, storage } = rig('floor', null, start);
    c.setFixtureAim(0, patch);
    assert.deepEqual(c.state.fixtures[0].aim, want, JSON.stringify(patch));
    assert.deepEqual(storage.json('dmxFixtureAims'), [want]);
    assert.equal(sysLogs(c).at(-1), log);
  }
  const { c } = rig('truss', null, null);
  c.setFixtureAim(0, { tilt: 20 });
  c.aimAtPerformer(0);
  assert.equal(c.state.fixtures[0].aim, null);
  assert.deepEqual(sysLogs(c), [], 'a par that cannot be tipped does nothing and logs nothing');
});

test('"At performer" tips a floor par at the centre mark', () => {
  const rows = [
    ['beside the mark', { x: 3, y: null, z: 4 }, null, { tilt: 67, turn: -90 }],
    ['downstage right of it', { x: -2, y: null, z: 1 }, null, { tilt: 71, turn: 34 }],
    ['right under it, keeping its turn', { x: 0, y: null, z: 4 }, { tilt: 5, turn: 120 }, { tilt: 0, turn: 120 }],
    ['right under it with no aim yet', { x: 0, y: null, z: 4 }, null, { tilt: 0, turn: 0 }],
  ];
  for (const [what, pos, aim, want] of rows) {
    const { c } = rigOf(['slimpar64-8'], { dmxFixtureMounts: ['floor'], dmxFixturePos: [pos], dmxFixtureAims: [aim] });
    c.aimAtPerformer(0);
    assert.deepEqual(c.state.fixtures[0].aim, want, what);
  }
});

test('spreadEvenly puts every fixture back on auto along its mount', () => {
  const { c, storage } = rigOf(['small-9', 'small-9', 'geyser-p7'], {
    dmxFixtureMounts: ['truss', 'legR', 'floor'],
    dmxFixturePos: [{ x: 1, y: 4, z: 2 }, { x: 1, y: 2, z: 2 }, { x: 3, y: null, z: 6 }],
    dmxFixtureOrder: [2, 1, 0],
  });
  c.spreadEvenly();
  assert.deepEqual(c.state.fixtures.map((f) => f.pos),
    [{ x: null, y: 4, z: 2 }, { x: 1, y: null, z: 2 }, { x: null, y: null, z: 6 }]);
  assert.deepEqual(storage.json('dmxFixturePos'), c.state.fixtures.map((f) => f.pos));
  assert.deepEqual(c.order, [2, 1, 0], 'stage order is not changed');
  assert.deepEqual([c.placeX(2), c.placeX(0)], [-2.75, 2.75]);
  assert.equal(sysLogs(c).at(-1), 'Fixtures spread evenly along the truss and its legs, in stage order.');
});

test('placeByHand freezes the rest, places the dropped fixture and re-sorts stage order', () => {
  const four = rigOf(['small-9', 'small-9', 'small-9', 'small-9']);
  four.c.placeByHand(1, { x: 3.02, y: 5.5 });
  assert.deepEqual(four.c.state.fixtures.map((f) => f.pos.x), [-4.1, 3, 1.4, 4.15], 'the others fixed where drawn');
  assert.deepEqual(four.c.order, [0, 2, 1, 3]);
  assert.deepEqual(four.storage.json('dmxFixtureOrder'), [0, 2, 1, 3]);
  assert.deepEqual(sysLogs(four.c).slice(-3), [
    'Head 2: x = 3.00 m.',
    '3 other fixtures fixed where they were so nothing moved. Spread evenly puts the rig back on auto.',
    'Stage order: 1 · 3 · 2 · 4',
  ]);
  four.c.placeByHand(0, { x: 5, y: 5.5 });
  assert.deepEqual(sysLogs(four.c).slice(-2), ['Head 1: x = 5.00 m.', 'Stage order: 3 · 2 · 4 · 1'], 'none left to freeze');

  const legs = rigOf(['small-9', 'small-9', 'small-9'], {
    dmxFixtureMounts: ['legL', 'legL', 'truss'], dmxFixturePos: [AUTO, AUTO, { x: 1, y: null, z: null }],
  });
  legs.c.placeByHand(1, { x: 0, y: 0.9 });
  assert.deepEqual(legs.c.state.fixtures.map((f) => f.pos.y), [1.4, 0.9, null], 'a leg fixture travels in y');
  assert.deepEqual(legs.c.order, [2, 1, 0], 'on one leg they read from the deck up');
  assert.deepEqual(sysLogs(legs.c).slice(-3), [
    'Head 2: 0.90 m up the leg — stage left.',
    '1 other fixture fixed where it was so nothing moved. Spread evenly puts the rig back on auto.',
    'Stage order: 3 · 2 · 1',
  ]);

  const floor = rigOf(['geyser-p7', 'small-9']);
  floor.c.placeByHand(0, { x: 0.2, y: 0, z: 2.03, lineX: 0.1234 });
  assert.deepEqual(floor.c.state.fixtures[0].pos, { x: 0.1234, y: null, z: 2.05 }, 'a snapped line is taken exactly');
  floor.c.placeByHand(0, { x: -1.01, z: 5, lineZ: 3.36 });
  assert.deepEqual(floor.c.state.fixtures[0].pos, { x: -1, y: null, z: 3.36 });
  assert.equal(sysLogs(floor.c).at(-2), 'Fogger 1: x = -1.00 m, z = 3.36 m.');

  const logs = sysLogs(floor.c).length;
  floor.c.placeByHand(0, { y: 2 });
  floor.c.placeByHand(5, { x: 1 });
  assert.equal(sysLogs(floor.c).length, logs, 'a drop with no place, or of no fixture, does nothing');
});

test('a floor fixture dragged across the deck snaps into line with others', () => {
  const { c } = rigOf(['geyser-p7', 'geyser-p7', 'small-9'], {
    dmxFixturePos: [AUTO, { x: 2, y: null, z: 6 }, { x: 0.1, y: null, z: 3.5 }],
  });
  const rows = [
    ['near the centre line and the default row', [0.2, 3.3, false], { x: 0, z: 3.36, lineX: 0, lineZ: 3.36 }],
    ['Alt held: free', [0.2, 3.3, true], { x: 0.2, z: 3.3 }],
    ['near another floor fixture’s lines', [1.8, 5.77, false], { x: 2, z: 6, lineX: 2, lineZ: 6 }],
    ['the nearer line wins', [1.1, 1, false], { x: 1.1, z: 1 }],
    ['exactly 0.25 m off still snaps', [-0.25, 7, false], { x: 0, z: 7, lineX: 0 }],
  ];
  for (const [what, [x, z, free], want] of rows) assert.deepEqual(c._snapFloor(0, x, z, free), want, what);
  assert.deepEqual(c._snapFloor(1, 1.9, 5.9, false), { x: 1.9, z: 5.9 }, 'a fixture does not snap to itself');
});
