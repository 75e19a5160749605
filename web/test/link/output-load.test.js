import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FakeWriter, elapse } from '../lib/port-streams.js';
import { makeRig } from '../lib/rig.js';

// 32 fixtures, about 380 channels, the kinds a real rig mixes.
const MODES = [
  'small-9', 'medium-11', 'lcb14c-11', 'geyser-p7', 'par12x12l-11', 'lcb14-12', 'slimpar64-8', 'bubblehaze-4',
];
const RIG = [...Array.from({ length: 31 }, (_, i) => MODES[i % MODES.length]), 'lcb14-60'];
const COLORS = ['Red', 'Blue', 'Green', 'White', 'Amber'];

/** A small deterministic generator, so a failure replays exactly. */
function lcg(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

/**
 * What a bridge holds after each line, channel by channel, and what the page
 * can know it holds: forgotten at every barrier line and whenever the page's
 * periodic full re-send starts.
 */
class BridgeModel {
  constructor() {
    this.held = [];
    this.known = [];
  }

  apply(line, check) {
    const bulk = /^B(\d+):(.*)$/.exec(line);
    if (!bulk) {
      if (line === 'X') this.held = new Array(513).fill(0);
      this.known = [];
      return;
    }
    const start = Number(bulk[1]);
    const values = bulk[2].split(',').map(Number);
    check(start, values, this.known);
    values.forEach((v, k) => {
      this.held[start + k] = v;
      this.known[start + k] = v;
    });
  }
}

test('a slow port fed a busy 32-fixture rig stays one write behind, sends only changes and ends exactly right', async () => {
  const { c, clock } = makeRig({ connected: true, stored: { dmxFixtureCount: '32', dmxFixtureModes: RIG } });
  assert.ok(c.frameEnd > 350 && c.frameEnd <= 512);
  const port = new FakeWriter({ clock, latency: 100 });
  c.link.out.attach(port);

  // Writes and full re-sends in the order they happened.
  const events = [];
  const write = port.write.bind(port);
  port.write = (bytes) => {
    const before = port.writes.length;
    const done = write(bytes);
    events.push({ lines: port.writes[before].split('\n').slice(0, -1) });
    return done;
  };
  const pushAll = c._pushAll.bind(c);
  c._pushAll = () => {
    const at = events.length;
    const fullAt = c.link._txFullAt;
    pushAll();
    if (c.link._txFullAt !== fullAt) events.splice(at, 0, { refresh: true });
  };

  const checkQueue = () => {
    let keys = new Map();
    for (const entry of c.link.out._outQ) {
      const key = /^B(\d+):/.exec(entry.cmd)?.[1];
      if (key === undefined) {
        keys = new Map();
        continue;
      }
      assert.ok(!keys.has(key), 'two waiting lines for address ' + key + ' between barriers');
      keys.set(key, entry);
    }
    assert.deepEqual([...c.link.out._outIdx], [...keys], 'the index holds the lines since the last barrier');
    for (const [key, entry] of keys) assert.equal(c.link.out._outIdx.get(key), entry);
  };

  const random = lcg(7);
  const pick = (n) => Math.floor(random() * n);
  for (let tick = 0; tick < 80; tick++) {
    const patch = new Map();
    for (let n = 0; n < 6; n++) {
      const i = pick(32);
      const p = [
        { pan: pick(256), tilt: pick(256) },
        { dimmer: pick(256) },
        { color: COLORS[pick(COLORS.length)] },
        { strobe: 255, speed: pick(256) },
        { haze: pick(128), blower: pick(256) },
        { segs: Array.from({ length: 14 }, () => ({ beam: pick(256) })) },
      ][pick(6)];
      patch.set(i, { ...patch.get(i), ...p });
    }
    c._applyPatch(patch);
    c._pushAll();
    if (tick % 25 === 10) c.setMaster(pick(256));
    if (tick === 30) c._sendFrameLen();
    if (tick === 55) c._send('X');
    checkQueue();
    await elapse(clock, 50);
  }
  await elapse(clock, 500);
  assert.equal(port.inFlight, 0, 'everything written');
  assert.equal(c.link.out._pumping, false);
  assert.equal(port.maxInFlight, 1, 'never more than one write in flight');

  const blockAt = new Map(c.starts.map((start, i) => [start, c.chansOf(c.state.fixtures[i])]));
  const bridge = new BridgeModel();
  let writes = 0;
  let reduced = 0;
  for (const event of events) {
    if (event.refresh) {
      bridge.known = [];
      continue;
    }
    writes++;
    const starts = new Set();
    for (const line of event.lines) {
      if (!line.startsWith('B')) starts.clear();
      bridge.apply(line, (start, values, known) => {
        assert.ok(!starts.has(start), 'one line per start address between barriers in a write');
        starts.add(start);
        // Only a changed stretch: it begins and ends on a channel the bridge
        // was not known to hold at that value.
        assert.notEqual(known[start], values[0], `${line}: first value already on the wire`);
        assert.notEqual(known[start + values.length - 1], values.at(-1), `${line}: last value already on the wire`);
        if (values.length < (blockAt.get(start) ?? Infinity)) reduced++;
      });
    }
  }
  assert.ok(writes >= 35, `the port was kept busy (${writes} writes)`);
  assert.ok(reduced > 100, `lines were cut to their changes (${reduced})`);

  const starts = c.starts;
  c.state.fixtures.forEach((f, i) => {
    const want = c._channels(c.outOf(i));
    const held = want.map((_, k) => bridge.held[starts[i] + k]);
    assert.deepEqual(held, want, c.nameOf(i) + ' ends as the page has it');
  });
});
