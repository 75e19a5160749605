import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FakeWriter, elapse, settle } from '../lib/port-streams.js';
import { makeRig } from '../lib/rig.js';

const HEAD = '128,128,0,0,255,255,0,0,0'; // a fresh small-9 head

/** A connected rig of small-9 heads (or the given modes) writing to a fake port. */
function rigOnPort({ modes = ['small-9'], latency = 0, native = false } = {}) {
  const rig = makeRig({
    connected: true,
    stored: { dmxFixtureCount: String(modes.length), dmxFixtureModes: modes },
  });
  const port = new FakeWriter({ clock: rig.clock, latency, native });
  rig.c.link.out.attach(port);
  return { ...rig, port };
}

const txLog = (c) => c.logs.filter((e) => e.direction === 'tx').map((e) => e.text);
const errLog = (c) => c.logs.filter((e) => e.direction === 'err').map((e) => e.text);

test('pushes made while a write is in flight go out as one line, the newest, in the next write', async () => {
  const { c, clock, port } = rigOnPort({ latency: 100 });
  c._pushAll();
  for (const pan of [10, 20, 30]) c._setAttr(0, 'pan', pan);
  assert.equal(c.link.out._outQ.length, 1, 'one waiting line for the one start address');
  await elapse(clock, 100);
  assert.deepEqual(port.writes, [`B1:${HEAD}\n`, 'B1:30\n']);
  assert.deepEqual(txLog(c), [`→ B1:${HEAD}`, '→ B1:30'], 'only what was written is logged');
  assert.equal(c.link._txCount, 2);
  assert.equal(port.maxInFlight, 1);
  await elapse(clock, 100);
  assert.equal(c.link.out._pumping, false, 'the loop ends when nothing waits');
});

test('everything waiting goes out as one write, in the order it was sent', async () => {
  const { c, clock, port } = rigOnPort({ modes: ['small-9', 'small-9', 'small-9'], latency: 100 });
  c._send('?');
  c._pushAll();
  c._setAttr(2, 'tilt', 7);
  c._setAttr(0, 'tilt', 9);
  await elapse(clock, 100);
  assert.deepEqual(port.writes, [
    '?\n',
    `B1:128,9,0,0,255,255,0,0,0\nB10:${HEAD}\nB19:128,7,0,0,255,255,0,0,0\n`,
  ], 'a replaced line keeps its place');
});

test('a line that is not a bulk line splits the queue: nothing merges across it', async () => {
  // Head 2 sits at address 10; a write is in flight while it changes, the
  // line is sent, and it changes again.
  const cases = [
    {
      name: 'blackout: the wire record is forgotten, so the second line goes out whole',
      first: (c) => c._setAttr(1, 'pan', 5),
      between: 'X',
      want: ['B10:5', 'X', 'B10:6,128,0,0,255,255,0,0,0'],
      cacheKept: false,
    },
    {
      name: 'blackout after a line identical to the wire: the first is dropped',
      first: (c) => c._send(`B10:${HEAD}`),
      between: 'X',
      want: ['X', 'B10:6,128,0,0,255,255,0,0,0'],
      cacheKept: false,
    },
    {
      name: 'a frame length acts the same',
      first: (c) => c._setAttr(1, 'pan', 5),
      between: 'Z18',
      want: ['B10:5', 'Z18', 'B10:6,128,0,0,255,255,0,0,0'],
      cacheKept: false,
    },
    {
      name: 'a typed line starting with B is written as typed and keeps the wire record and the cache',
      first: (c) => c._setAttr(1, 'pan', 5),
      between: 'Bogus',
      want: ['B10:5', 'Bogus', 'B10:6'],
      cacheKept: true,
    },
  ];
  for (const { name, first, between, want, cacheKept } of cases) {
    const { c, clock, port } = rigOnPort({ modes: ['small-9', 'small-9'], latency: 100 });
    c._pushAll();
    await elapse(clock, 200);
    c._setAttr(0, 'pan', 1); // the write in flight
    first(c);
    c._send(between);
    c._setAttr(1, 'pan', 6);
    assert.equal(c.link.out._outQ.length, 3, name);
    await elapse(clock, 100);
    assert.deepEqual(port.writes.slice(2), ['B1:1\n', want.join('\n') + '\n'], name);
    assert.equal(c.link._txCache[0] !== undefined, cacheKept, name + ': per-fixture cache');
  }
});

test('a bulk line is cut to the stretch of channels that changed', async () => {
  // small-9: pan 1, tilt 2, colour 3, gobo 4, strobe 5, dimmer 6.
  const cases = [
    [{ pan: 200 }, 'B1:200'],
    [{ dimmer: 10 }, 'B6:10'],
    [{ pan: 100, dimmer: 10 }, 'B1:100,128,0,0,255,10'],
    [{ color: 'Red', speed: 4 }, 'B3:15,0,255,255,4'],
  ];
  for (const [patch, want] of cases) {
    const { c, port } = rigOnPort();
    c._pushAll();
    await settle();
    c._setAttrs(0, patch);
    await settle();
    assert.deepEqual(port.writes, [`B1:${HEAD}\n`, want + '\n'], JSON.stringify(patch));
  }
});

test('_onlyChanged against what is on the wire', () => {
  const { c } = makeRig();
  const cases = [
    // [line, reduced line, channels 1-5 on the wire afterwards]
    ['B1:1,2,3', null, [1, 2, 3, 4, undefined]],
    ['B1:1,9,3', 'B2:9', [1, 9, 3, 4, undefined]],
    ['B1:9,2,9', 'B1:9,2,9', [9, 2, 9, 4, undefined]],
    ['B3:3,4,5', 'B5:5', [1, 2, 3, 4, 5]],
    ['B001:0,2', 'B1:0', [0, 2, 3, 4, undefined]],
    ['X', 'X', [1, 2, 3, 4, undefined]],
    ['Bogus', 'Bogus', [1, 2, 3, 4, undefined]],
    // Typed values the bridge may read its own way are written as typed and forgotten.
    ['B2:2,,4', 'B2:2,,4', [1, undefined, undefined, undefined, undefined]],
    ['B1:', 'B1:', [undefined, 2, 3, 4, undefined]],
    ['B2:2.6', 'B2:2.6', [1, undefined, 3, 4, undefined]],
    ['B3:300,4', 'B3:300,4', [1, 2, undefined, undefined, undefined]],
  ];
  for (const [line, want, wire] of cases) {
    c.link.out._onWire = [undefined, 1, 2, 3, 4];
    assert.equal(c.link.out._onlyChanged(line), want, line);
    assert.deepEqual([1, 2, 3, 4, 5].map((ch) => c.link.out._onWire[ch]), wire, line + ': wire record');
  }
});

test('a bulk line identical to the wire is dropped, not logged and not counted', async () => {
  const { c, port } = rigOnPort();
  c._pushAll();
  await settle();
  const logged = c.logs.length;
  c._send(`B1:${HEAD}`);
  await settle();
  assert.equal(port.writes.length, 1);
  assert.equal(c.logs.length, logged);
  assert.equal(c.link._txCount, 1);
});

test('after a failed write the next line of every fixture goes out whole', async () => {
  const { c, clock, port } = rigOnPort({ modes: ['small-9', 'small-9'], latency: 100 });
  c._pushAll();
  await elapse(clock, 200);
  port.failNext(new DOMException('The device has been lost.', 'NetworkError'));
  c._setAttr(0, 'pan', 1);
  await elapse(clock, 100);
  assert.deepEqual(errLog(c), ['! write failed: The device has been lost.']);
  assert.deepEqual(c.link.out._onWire, []);
  c._setAttr(0, 'pan', 2);
  c._setAttr(1, 'tilt', 3);
  await elapse(clock, 200);
  assert.deepEqual(port.lines.slice(3), ['B1:2,128,0,0,255,255,0,0,0', 'B10:128,3,0,0,255,255,0,0,0']);
});

test('with no port open nothing is queued for a port opened later', async () => {
  const rig = makeRig({ connected: true });
  rig.c._send('?');
  rig.c._pushAll();
  assert.deepEqual(rig.c.link.out._outQ, []);
  assert.deepEqual(txLog(rig.c).slice(0, 2), ['→ ?', `→ B1:${HEAD}`]);
  const port = new FakeWriter({ clock: rig.clock });
  rig.c.link.out.attach(port);
  rig.c._send('?');
  await settle();
  assert.deepEqual(port.writes, ['?\n']);
});

test('the desktop writer gets every line as it comes, each logged and counted', async () => {
  const { c, clock, port, view } = rigOnPort({ latency: 100, native: true });
  c._pushAll();
  c._setAttr(0, 'pan', 10);
  c._setAttr(0, 'pan', 20);
  c._send('X');
  c._send(`B1:${HEAD}`);
  const lines = [`B1:${HEAD}`, 'B1:10,128,0,0,255,255,0,0,0', 'B1:20,128,0,0,255,255,0,0,0', 'X', `B1:${HEAD}`];
  assert.deepEqual(port.writes, lines.map((l) => l + '\n'), 'written at once, unmerged and unreduced');
  assert.deepEqual(txLog(c), lines.map((l) => '→ ' + l));
  assert.equal(c.link._txCount, 5);
  assert.deepEqual(view.last('link.renderLink'), [{ status: 'idle', connected: true, sent: 5, replies: 0 }]);
  assert.deepEqual(c.link.out._outQ, []);
  assert.deepEqual(c.link._txCache, [], 'the blackout still forgets the per-fixture cache');

  port.failNext(new Error('host went away'));
  c._send('?');
  await elapse(clock, 100);
  assert.deepEqual(errLog(c), ['! write failed: host went away']);
});

test('a dropped writer takes its queue with it; the next writer starts clean', async () => {
  const { c, clock, port } = rigOnPort({ latency: 100 });
  c._pushAll();
  c._setAttr(0, 'pan', 10);
  c.link.out.detach();
  assert.equal(port.released, true);
  assert.deepEqual(c.link.out._outQ, []);

  const next = new FakeWriter({ clock, latency: 150 });
  c.link.out.attach(next);
  c._send('?'); // as a connect does; it also forgets the per-fixture cache
  c._pushAll();
  assert.deepEqual(next.writes, ['?\n'], 'written at once, though the old write is still in flight');
  await elapse(clock, 120); // the old write has settled, the new one has not
  c._setAttr(0, 'pan', 11);
  assert.deepEqual(next.writes, ['?\n'], 'still one write in flight on the new port');
  await elapse(clock, 300);
  assert.deepEqual(port.writes, [`B1:${HEAD}\n`], 'the line that waited for the old port never went out');
  assert.deepEqual(next.writes, ['?\n', 'B1:11,128,0,0,255,255,0,0,0\n']);
  assert.equal(next.maxInFlight, 1);
  assert.deepEqual(errLog(c), []);
});

test('a failure of a write made before the writer was dropped is not reported against the next port', async () => {
  const { c, clock, port } = rigOnPort({ latency: 100 });
  port.failNext(new DOMException('The device has been lost.', 'NetworkError'));
  c._send('?');
  c.link.out.detach();
  const next = new FakeWriter({ clock });
  c.link.out.attach(next);
  c._send('B1:5');
  await settle();
  await elapse(clock, 100);
  assert.deepEqual(errLog(c), []);
  assert.equal(c.link.out._onWire[1], 5, 'the new port’s wire record is kept');
});
