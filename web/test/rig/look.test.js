import { test } from 'node:test';
import assert from 'node:assert/strict';
import { LOOK_ATTRS } from '../../js/rig/controller-look.js';
import { makeRig } from '../lib/rig.js';

const lookWrites = (storage) => storage.writes.filter((k) => k === 'dmxLiveLook').length;

test('a save storm writes once per 800 ms, always the newest state', () => {
  const { c, clock, storage } = makeRig({ stored: { dmxFixtureCount: '2' } });
  const start = clock.wallNow();
  for (let t = 0; t < 790; t += 10) {
    c._setAttr(0, 'pan', t / 10);
    clock.advance(10);
  }
  assert.equal(lookWrites(storage), 0, 'nothing before 800 ms');
  clock.advance(10);
  assert.equal(lookWrites(storage), 1);
  const first = storage.json('dmxLiveLook');
  assert.equal(first.fixtures[0].pan, 78);
  assert.equal(first.at, start + 800);
  for (let t = 0; t < 1700; t += 10) {
    c._setAttr(1, 'dimmer', t % 256);
    clock.advance(10);
  }
  assert.equal(lookWrites(storage), 3, 'a storm of 2.5 s: saves at 0.8, 1.6 and 2.4 s');
  c._setAttr(1, 'dimmer', 7);
  clock.advance(800);
  assert.equal(lookWrites(storage), 4);
  assert.equal(storage.json('dmxLiveLook').fixtures[1].dimmer, 7);
  clock.advance(5000);
  assert.equal(lookWrites(storage), 4, 'no change, no save');
});

test('the saved look holds what fixtures do, never fog or the cleaning pump', () => {
  const { c, clock, storage } = makeRig({ stored: { dmxFixtureCount: '2', dmxFixtureModes: ['geyser-p7', 'bubblehaze-4'] } });
  c._setAttrs(0, { fog: 200, color: 'Red', mix: { r: 1, g: 2, b: 3, a: 4, uv: 5 } });
  c._setAttrs(1, { clean: 1, haze: 80, bubble: 1, blower: 150 });
  c.state.master = 100;
  clock.advance(800);
  const look = storage.json('dmxLiveLook');
  assert.equal(look.master, 100);
  assert.deepEqual(Object.keys(look.fixtures[0]), [...LOOK_ATTRS]);
  assert.deepEqual(look.fixtures[0].mix, { r: 1, g: 2, b: 3, a: 4, uv: 5 });
  assert.equal(look.fixtures[0].dotsMix, null, 'cleared by the colour change');
  assert.deepEqual(Object.keys(look.fixtures[1]), LOOK_ATTRS.filter((k) => k !== 'mix' && k !== 'dotsMix'),
    'mixes are absent from a record until set');
  for (const f of look.fixtures) assert.ok(!('fog' in f) && !('clean' in f) && !('mode' in f) && !('addr' in f));
  assert.deepEqual(LOOK_ATTRS, ['pan', 'tilt', 'color', 'gobo', 'dimmer', 'strobe', 'speed', 'dots', 'beam', 'beam2',
    'segs', 'mix', 'dotsMix', 'haze', 'blower', 'bubble']);
});

test('restore takes only values that pass their test', () => {
  const look = {
    at: 1777658645123,
    master: 300.2,
    fixtures: [
      {
        pan: 12.6, tilt: 'high', color: 5, gobo: 'Gobo 2', dimmer: 300, strobe: -4, speed: null, dots: 'Blue',
        beam: Infinity, segs: [{ color: 'Red' }, null], mix: { r: 'a' }, dotsMix: { r: 4, g: 1 }, haze: 40,
        fog: 200, clean: 1, mode: 'geyser-p7', addr: 300, flip: true,
      },
      null,
      { color: 'Red', segs: 'all', mix: null, dotsMix: [1], bubble: 1, blower: 99.5 },
      { pan: 1 },
    ],
  };
  const { c, sent } = makeRig({ connected: true, stored: { dmxFixtureCount: '3', dmxLiveLook: look } });
  const [a, b, d] = c.state.fixtures;
  assert.deepEqual(
    [a.pan, a.tilt, a.color, a.gobo, a.dimmer, a.strobe, a.speed, a.dots, a.beam, a.segs, a.mix, a.dotsMix, a.haze],
    [13, 128, 'White', 'Gobo 2', 255, 0, 0, 'Blue', 255, [{ color: 'Red' }, null], undefined, { r: 4, g: 1 }, 40],
  );
  assert.deepEqual([a.fog, a.clean, a.mode, a.addr, a.flip], [0, 0, 'small-9', null, false], 'setup and machines untouched');
  assert.equal(b.pan, 128);
  assert.deepEqual([d.color, d.segs, d.mix, d.dotsMix, d.bubble, d.blower], ['Red', null, null, undefined, 1, 100]);
  assert.equal(c.state.master, 255);
  assert.deepEqual(c._restoredLook, { at: 1777658645123 });
  assert.deepEqual(sent, [], 'a restored look is not sent until a port opens');
});

test('restore of a master and of nothing at all', () => {
  const cases = [
    ['master taken', { master: 77.5, fixtures: [] }, 78, { at: null }],
    ['master not a number', { master: '12', fixtures: [] }, 255, { at: null }],
    ['no fixtures array', { master: 10, fixtures: {} }, 255, null],
    ['not an object', [1, 2], 255, null],
    ['not JSON', '{"master":', 255, null],
  ];
  for (const [what, stored, master, restored] of cases) {
    const { c } = makeRig({ stored: { dmxLiveLook: typeof stored === 'string' ? stored : JSON.stringify(stored) } });
    assert.equal(c.state.master, master, what);
    assert.deepEqual(c._restoredLook, restored, what);
  }
  assert.equal(makeRig().c._restoredLook, null);
});

test('a look survives a reload, fog and cleaning excepted', () => {
  const first = makeRig({ stored: { dmxFixtureCount: '2', dmxFixtureModes: ['geyser-p7', 'bubblehaze-4'] } });
  first.c._setAttrs(0, { fog: 255, color: 'Blue', dimmer: 90 });
  first.c._setAttrs(1, { clean: 1, haze: 60 });
  first.c.setMaster(200);
  first.c._flushLook();
  const again = makeRig({ backing: first.storage });
  const [fogger, hazer] = again.c.state.fixtures;
  assert.deepEqual([fogger.fog, fogger.color, fogger.dimmer], [0, 'Blue', 90]);
  assert.deepEqual([hazer.clean, hazer.haze], [0, 60]);
  assert.equal(again.c.state.master, 200);
});

test('_flushLook writes a pending save at once and cancels its timer', () => {
  const { c, clock, storage } = makeRig();
  c._flushLook();
  assert.equal(lookWrites(storage), 0, 'nothing pending, nothing written');
  c._setAttr(0, 'pan', 9);
  c._flushLook();
  assert.equal(lookWrites(storage), 1);
  clock.advance(2000);
  assert.equal(lookWrites(storage), 1);
});
