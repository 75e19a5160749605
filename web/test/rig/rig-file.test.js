import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DEFAULT_ROOM } from '../../js/rig/room.js';
import { readRigFile } from '../../js/rig/rig-file.js';

const CURRENT_ROOM = { width: 14, depth: 9, height: 7, truss: 12, trussHeight: 6 };
const file = (rig, more = {}) => ({ app: 'ravelle-dmx', version: 3, rig, ...more });
const read = (data) => readRigFile(data, CURRENT_ROOM);
const withRoom = (rig) => ({ room: { ...DEFAULT_ROOM }, ...rig });

test('files that are not rig files are refused with the first error that applies', () => {
  const cases = [
    [null, "That file isn't a configuration."],
    [[{ app: 'ravelle-dmx' }], "That file isn't a configuration."],
    ['ravelle-dmx', "That file isn't a configuration."],
    [{ app: 'other', rig: { count: 2 } }, 'That is not a Ravelle rig configuration.'],
    [{ rig: { count: 2 } }, 'That is not a Ravelle rig configuration.'],
    [file({ count: 2 }, { kind: 'scenes' }), "That's a scene file — import it under Scenes, below."],
    [{ app: 'ravelle-dmx', scenes: [] }, "That's a scene file — import it under Scenes, below."],
    [{ app: 'ravelle-dmx' }, 'The file has no rig section.'],
    [file([{ count: 2 }]), 'The file has no rig section.'],
    [file('rig'), 'The file has no rig section.'],
    [file({}), 'The file lists no fixtures.'],
    [file({ count: 0, heads: [{}, {}] }), 'The file lists no fixtures.'],
    [file({ count: 0.4 }), 'The file lists no fixtures.'],
    [file({ count: -3, heads: [{}] }), 'The file lists no fixtures.'],
    [file({ heads: 'five' }), 'The file lists no fixtures.'],
  ];
  for (const [data, error] of cases) assert.deepEqual(read(data), { error }, JSON.stringify(data));
});

test('a file with a scenes array beside its rig is still a rig file', () => {
  const rig = read(file(withRoom({ count: 1 }), { scenes: [] }));
  assert.equal(rig.error, undefined);
  assert.equal(rig.count, 1);
});

test('the fixture count: the count given, else the entries listed, at most 32', () => {
  const five = Array.from({ length: 5 }, () => ({ mode: 'small-11' }));
  const cases = [
    // [rig, count, notes]
    [{ count: 3, heads: five }, 3, []],
    [{ heads: five }, 5, []],
    [{ count: null, heads: five }, 5, []],
    [{ count: '4', heads: five }, 4, []],
    [{ count: 2.5 }, 3, []],
    [{ count: 40, heads: five }, 32, ['Trimmed to 32 fixtures.']],
    [{ heads: Array(100).fill({}) }, 32, ['Trimmed to 32 fixtures.']],
  ];
  for (const [rig, count, notes] of cases) {
    const got = read(file(withRoom(rig)));
    assert.equal(got.count, count, JSON.stringify(rig).slice(0, 60));
    assert.equal(got.heads.length, count);
    assert.deepEqual(got.notes, notes);
  }
  // Entries past the file's list take the default mode, automatic everything.
  const padded = read(file(withRoom({ count: 3, defaultMode: 'lcb14-8', heads: [{ mode: 'small-11' }] })));
  assert.deepEqual(padded.heads.map((h) => h.mode), ['small-11', 'lcb14-8', 'lcb14-8']);
  assert.deepEqual(padded.heads[2], {
    mode: 'lcb14-8', addr: null, mount: 'truss', pos: { x: null, y: null, z: null }, flip: false, orient: null, aim: null,
  });
});

test('profiles: unknown ones take the file’s default mode and are counted', () => {
  const cases = [
    // [defaultMode in the file, modes, default mode read, modes read, notes]
    ['large-11', ['prism-13', 'small-9'], 'large-11', ['large-11', 'small-9'],
      ['1 unknown profile reset to Large head — 11 ch.']],
    ['bogus', ['prism-13', 7, null, undefined], 'small-9', ['small-9', 'small-9', 'small-9', 'small-9'],
      ['2 unknown profiles reset to Small head — 9 ch.']],
    [undefined, ['constructor', '__proto__', 'geyser-p7'], 'small-9', ['small-9', 'small-9', 'geyser-p7'],
      ['2 unknown profiles reset to Small head — 9 ch.']],
  ];
  for (const [defaultMode, modes, readDefault, want, notes] of cases) {
    const got = read(file(withRoom({ defaultMode, heads: modes.map((mode) => ({ mode })) })));
    assert.equal(got.defaultMode, readDefault);
    assert.deepEqual(got.heads.map((h) => h.mode), want, modes.join());
    assert.deepEqual(got.notes, notes);
  }
});

test('addresses: numbers and numeric texts in 1-512 are pinned, the rest automatic', () => {
  const cases = [
    // [given, read, dropped]
    ['12', 12, false],
    [' 40 ', 40, false],
    [12.4, 12, false],
    [1, 1, false],
    [512, 512, false],
    [null, null, false],
    ['', null, false],
    [undefined, null, false],
    [0, null, true],
    [513, null, true],
    [512.4, null, true],
    [-7, null, true],
    ['twelve', null, true],
    [true, null, true],
    [[12], null, true],
  ];
  for (const [given, want, dropped] of cases) {
    const head = given === undefined ? {} : { addr: given };
    const got = read(file(withRoom({ heads: [head] })));
    assert.equal(got.heads[0].addr, want, JSON.stringify(given));
    assert.deepEqual(got.notes, dropped ? ['1 out-of-range address set to auto.'] : [], JSON.stringify(given));
  }
  const many = read(file(withRoom({ heads: [{ addr: 0 }, { addr: 'x' }, { addr: 9 }] })));
  assert.deepEqual(many.notes, ['2 out-of-range addresses set to auto.']);
});

test('mounts, places, flips, orientations and aims are kept when they fit, else automatic', () => {
  const heads = [
    { mode: 'geyser-p7', mount: 'trussTop' },
    { mode: 'small-9', mount: 'trussTop' },
    { mode: 'slimpar64-8', mount: 'floor', orient: 'up', aim: { tilt: 200, turn: 190 }, pos: { x: '1.5', y: null, z: 'far' } },
    { mode: 'bubblehaze-4', flip: 'true', orient: 'sideways', aim: 'low' },
    { mode: 'lcb14-8', mount: 'legL', flip: true, orient: 'sl', pos: [1, 2, 3] },
    { mode: 'small-11', mount: 'hasOwnProperty', orient: 'toString' },
  ];
  const got = read(file(withRoom({ heads })));
  const placed = got.heads.map(({ mount, pos, flip, orient, aim }) => ({ mount, pos, flip, orient, aim }));
  const none = { x: null, y: null, z: null };
  assert.deepEqual(placed, [
    { mount: 'trussTop', pos: none, flip: false, orient: null, aim: null },
    { mount: 'truss', pos: none, flip: false, orient: null, aim: null },
    { mount: 'floor', pos: { x: 1.5, y: null, z: null }, flip: false, orient: 'up', aim: { tilt: 90, turn: -170 } },
    { mount: 'floor', pos: none, flip: false, orient: null, aim: null },
    { mount: 'legL', pos: none, flip: true, orient: 'sl', aim: null },
    { mount: 'truss', pos: none, flip: false, orient: null, aim: null },
  ]);
  assert.deepEqual(got.notes, [], 'mounts and places are repaired without a note');
});

test('the room: held to the room rules with a note when that changed it; kept when the file has none', () => {
  const adjusted = (r) => `Room adjusted to ${r} m.`;
  const cases = [
    // [room in the file, room read, notes]
    [DEFAULT_ROOM, DEFAULT_ROOM, []],
    [{ width: '12', depth: 8, height: 6.4, truss: 11, trussHeight: 5.5 }, { ...DEFAULT_ROOM, width: 12 }, []],
    [{ width: 100, depth: 8, height: 6.4, truss: 11, trussHeight: 5.5 }, { ...DEFAULT_ROOM, width: 80 },
      [adjusted('80 × 8 × 6.4 m, truss 11 m long at 5.5')]],
    [{ width: 11, depth: 8, height: 6.4, truss: 20 }, { ...DEFAULT_ROOM, truss: 11 },
      [adjusted('11 × 8 × 6.4 m, truss 11 m long at 5.5')]],
    // No truss height given: derived from the roof, not a repair.
    [{ width: 11, depth: 8, height: 6.4, truss: 11 }, DEFAULT_ROOM, []],
    [{ width: 11, depth: 8, height: 6.4, truss: 11, trussHeight: 9 }, { ...DEFAULT_ROOM, trussHeight: 6 },
      [adjusted('11 × 8 × 6.4 m, truss 11 m long at 6')]],
    [{ width: 'wide', depth: 8, height: 6.4, truss: 11, trussHeight: 5.5 }, DEFAULT_ROOM,
      [adjusted('11 × 8 × 6.4 m, truss 11 m long at 5.5')]],
    [{}, DEFAULT_ROOM, [adjusted('11 × 8 × 6.4 m, truss 11 m long at 5.5')]],
    [undefined, CURRENT_ROOM, ['No room size in the file — kept the current one.']],
    [[11, 8, 6.4], CURRENT_ROOM, ['No room size in the file — kept the current one.']],
  ];
  for (const [room, want, notes] of cases) {
    const got = read(file({ count: 1, ...(room !== undefined && { room }) }));
    assert.deepEqual(got.room, want, JSON.stringify(room));
    assert.deepEqual(got.notes, notes, JSON.stringify(room));
  }
});

test('stage order keeps only integers; notes come in the order the repairs were made', () => {
  const got = read(file({
    count: 40,
    room: { width: 100 },
    heads: [{ mode: 'prism-13', addr: 600 }],
    order: [2, '1', 0.5, 1, null, -1, 99],
  }));
  assert.deepEqual(got.order, [2, 1, -1, 99]);
  assert.deepEqual(got.notes, [
    'Trimmed to 32 fixtures.',
    '1 unknown profile reset to Small head — 9 ch.',
    '1 out-of-range address set to auto.',
    'Room adjusted to 80 × 8 × 6.4 m, truss 11 m long at 5.5 m.',
  ]);
  assert.deepEqual(read(file({ count: 1, order: 'left to right' })).order, []);
});
