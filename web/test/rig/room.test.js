import { test } from 'node:test';
import assert from 'node:assert/strict';
import { maxTrussHeight, normaliseRoom, snapPos } from '../../js/rig/room.js';
import { makeRig } from '../lib/rig.js';

const ROOM = { width: 11, depth: 8, height: 6.4, truss: 11, trussHeight: 5.5 };
const sysLogs = (c) => c.logs.filter((e) => e.direction === 'sys').map((e) => e.text);
const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${what}: ${a} is not ${b}`);
const nearPlace = (got, want, what) => {
  for (const axis of ['x', 'y', 'z']) near(got[axis], want[axis], `${what} ${axis}`);
};

test('a room is read whole and in range', () => {
  const rows = [
    ['the defaults for anything not an object', null, ROOM],
    ['... and for text', 'big', ROOM],
    ['a truss wider than the room and hung through a low roof',
      { width: 30, depth: 8, height: 3, truss: 40, trussHeight: 5 },
      { width: 30, depth: 8, height: 3, truss: 30, trussHeight: 2.6 }],
    ['no truss height under the default roof hangs it at 5.5', { height: 6.4 }, ROOM],
    ['no truss height under an 8 m roof hangs it at 6.9', { height: 8 }, { ...ROOM, height: 8, trussHeight: 6.9 }],
    ['a blank or non-numeric truss height is derived too', { height: 8, trussHeight: '' }, { ...ROOM, height: 8, trussHeight: 6.9 }],
    ['... and a null one', { height: 8, trussHeight: null }, { ...ROOM, height: 8, trussHeight: 6.9 }],
    ['a 2 m roof pulls the truss down to 1.6 m', { height: 2, trussHeight: 5.5 }, { ...ROOM, height: 2, trussHeight: 1.6 }],
    ['the truss never hangs below 1 m', { trussHeight: 0.2 }, { ...ROOM, trussHeight: 1 }],
    ['empty text and null read as 0 and land on the minimum', { width: '', depth: null }, { ...ROOM, width: 2, depth: 2, truss: 2 }],
    ['text that is not a number takes the default', { width: 'wide', height: 'tall' }, ROOM],
    ['sizes go to 0.1 m and the limits', { width: 12.26, depth: 100, height: -4 },
      { width: 12.3, depth: 80, height: 2, truss: 11, trussHeight: 1.6 }],
    ['a missing truss is the smaller of the width and 11', { width: 6 }, { ...ROOM, width: 6, truss: 6 }],
    ['... in a wide room, 11', { width: 20 }, { ...ROOM, width: 20 }],
    ['numbers as text are numbers', { width: '14.04', truss: '12' }, { ...ROOM, width: 14, truss: 12 }],
  ];
  for (const [what, raw, want] of rows) assert.deepEqual(normaliseRoom(raw), want, what);
  assert.equal(maxTrussHeight(3), 2.6);
  assert.equal(maxTrussHeight(6.4), 6);
  assert.equal(maxTrussHeight(80), 79.6);
});

test('the room is loaded at start and gives the stage geometry', () => {
  const { c } = makeRig({ stored: { dmxRoom: { width: 30, depth: 8, height: 3, truss: 40, trussHeight: 5 } } });
  assert.deepEqual(c.room, { width: 30, depth: 8, height: 3, truss: 30, trussHeight: 2.6 });
  assert.deepEqual(c._vis3d, {
    stageW: 30, stageD: 8, wallH: 3, roomZ0: 0, trussLen: 30, trussY: 2.6, trussZ: 5.5,
    W: 1000, H: 470, cx: 500, cy: 232, f: 6.4, scale: 74, beamHalf: (5.5 * Math.PI) / 180, panDeg: 540, tiltDeg: 205,
  });
  assert.equal(c.roomWidth, 30);
  assert.deepEqual(makeRig({ stored: { dmxRoom: '{broken' } }).c.room, ROOM);
});

test('setRoom stores one field, or only puts the boxes back', () => {
  const rows = [
    ['width', '14', { ...ROOM, width: 14 }, 'Room: 14 × 8 × 6.4 m (w × d × h), truss 11 m long at 5.5 m.'],
    ['height', 2, { ...ROOM, height: 2, trussHeight: 1.6 }, 'Room: 11 × 8 × 2 m (w × d × h), truss 11 m long at 1.6 m.'],
    ['width', 6, { ...ROOM, width: 6, truss: 6 }, 'Room: 6 × 8 × 6.4 m (w × d × h), truss 6 m long at 5.5 m.'],
    ['truss', 90, ROOM, null],
    ['trussHeight', 7, { ...ROOM, trussHeight: 6 }, 'Room: 11 × 8 × 6.4 m (w × d × h), truss 11 m long at 6 m.'],
    ['depth', 8.04, ROOM, null],
    ['width', '', ROOM, null],
    ['width', 'abc', ROOM, null],
    ['roof', 9, ROOM, null],
  ];
  for (const [dim, value, want, log] of rows) {
    const what = `${dim} = ${JSON.stringify(value)}`;
    const { c, storage, view } = makeRig();
    c.setRoom(dim, value);
    assert.deepEqual(c.room, want, what);
    assert.deepEqual(view.last('room.renderRoom'), [want], `${what}: the boxes show the stored room`);
    if (log) {
      assert.deepEqual(storage.json('dmxRoom'), want, what);
      assert.equal(storage.getItem('dmxConfigured'), '1', what);
      assert.equal(sysLogs(c).at(-1), log, what);
      assert.ok(view.argsOf('renderAll').length > 0, `${what}: fixtures on auto are redrawn`);
    } else {
      assert.deepEqual(storage.writes, [], `${what}: nothing stored`);
      assert.deepEqual(sysLogs(c), [], `${what}: nothing logged`);
    }
  }

  const { c, storage } = makeRig();
  c.setRoom('height', 3);
  c.setRoom('height', 6.4);
  assert.equal(c.room.trussHeight, 2.6, 'raising the roof again leaves the truss where it was brought down to');
  const again = makeRig({ backing: storage }).c;
  assert.deepEqual(again.room, c.room, 'the room survives a reload');
});

test('auto places along the truss, up the legs and on the floor', () => {
  const heads = (n, extra = {}) => makeRig({
    stored: { dmxFixtureCount: String(n), dmxFixtureModes: Array(n).fill('small-9'), ...extra },
  }).c;

  const four = heads(4);
  assert.deepEqual([0, 1, 2, 3].map((i) => four._placeOf(i).x), [-4.125, -1.375, 1.375, 4.125]);
  assert.deepEqual(four._placeOf(0), { x: -4.125, y: 5.5, z: 5.5 });
  assert.deepEqual([0, 1, 2, 3].map((i) => four.placeX(i)), [-4.125, -1.375, 1.375, 4.125]);
  assert.deepEqual(heads(1)._placeOf(0), { x: 0, y: 5.5, z: 5.5 });
  assert.deepEqual(four._placeOf(9), { x: 0, y: 5.5, z: 5.5 }, 'no such fixture: the truss centre');

  const reordered = heads(4, { dmxFixtureOrder: [3, 1, 0, 2] });
  assert.deepEqual([0, 1, 2, 3].map((i) => reordered.placeX(i)), [1.375, -1.375, 4.125, -4.125], 'slots go in stage order');

  const legs = heads(4, { dmxFixtureMounts: ['legL', 'truss', 'legL', 'truss'] });
  nearPlace(legs._placeOf(0), { x: 5.18, y: 1.375, z: 5.5 }, 'first on the stage-left leg');
  nearPlace(legs._placeOf(2), { x: 5.18, y: 4.675, z: 5.5 }, 'second on the stage-left leg');
  assert.deepEqual([legs.placeX(1), legs.placeX(3)], [-2.75, 2.75], 'fixtures on a leg take no slot on the bar');
  const alone = heads(2, { dmxFixtureMounts: ['legR', 'truss'] });
  nearPlace(alone._placeOf(0), { x: -5.18, y: 3.025, z: 5.5 }, 'one alone on a leg stands mid-way along its spread');

  const typed = heads(3, {
    dmxFixtureMounts: ['legL', 'legL', 'legL'],
    dmxFixturePos: [{ x: 3, y: null, z: 1 }, { x: null, y: 9, z: null }, { x: null, y: null, z: null }],
  });
  nearPlace(typed._placeOf(0), { x: 5.18, y: 1.375, z: 5.5 }, 'a leg ignores typed x and z');
  nearPlace(typed._placeOf(1), { x: 5.18, y: 5.5, z: 5.5 }, 'a typed height is held to the truss height');
  near(typed._placeOf(2).y, 4.675, 'a typed height does not hold a share of the leg');

  const mixed = makeRig({
    stored: {
      dmxFixtureCount: '4', dmxFixtureModes: ['small-9', 'geyser-p7', 'small-9', 'small-9'],
      dmxFixturePos: [{ x: null, y: null, z: null }, { x: null, y: null, z: null }, { x: 9, y: -2, z: 30 }, {}],
    },
  }).c;
  assert.deepEqual(mixed._placeOf(1), { x: -1.375, y: 0, z: 3.36 }, 'a floor fogger takes a slot, on the floor row');
  assert.deepEqual(mixed._placeOf(2), { x: 5.5, y: 0, z: 8 }, 'a typed place is held to the room and keeps its slot');
  assert.deepEqual(mixed._placeOf(3), { x: 4.125, y: 5.5, z: 5.5 });
});

test('positions are snapped to 5 cm, halves upward', () => {
  for (const [v, want] of [[2.437, 2.45], [2.424, 2.4], [0.125, 0.15], [-4.125, -4.1], [-0.01, 0], [5.5, 5.5]]) {
    assert.equal(snapPos(v), want, String(v));
  }
  assert.ok(Object.is(snapPos(-0.01), 0), 'no negative zero');
});
