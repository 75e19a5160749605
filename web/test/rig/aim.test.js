import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FRAMES, beamDir, frameOf } from '../../js/rig/aim.js';
import { sweepAim } from '../lib/aim-sweep.js';
import { makeRig } from '../lib/rig.js';

const v = (x, y, z) => ({ x, y, z });
const close = (a, b, what, eps = 1e-12) => {
  for (const k of ['x', 'y', 'z']) assert.ok(Math.abs(a[k] - b[k]) < eps, `${what} ${k}: ${a[k]} is not ${b[k]}`);
};

/** One head alone on the truss of the default room: it hangs at (0, 5.5, 5.5), its lens at (0, 5.22, 5.5). */
const head = (mode = 'small-9', extra = {}) => makeRig({
  connected: true, stored: { dmxFixtureCount: '1', dmxFixtureModes: [mode], ...extra },
});

test('each orientation’s frame', () => {
  const table = {
    down: [v(1, 0, 0), v(0, 1, 0), v(0, 0, 1)],
    up: [v(1, 0, 0), v(0, -1, 0), v(0, 0, 1)],
    sl: [v(0, 0, 1), v(-1, 0, 0), v(0, -1, 0)],
    sr: [v(0, 0, -1), v(1, 0, 0), v(0, -1, 0)],
    fs: [v(1, 0, 0), v(0, 0, 1), v(0, -1, 0)],
    bs: [v(-1, 0, 0), v(0, 0, -1), v(0, -1, 0)],
    slv: [v(0, 1, 0), v(-1, 0, 0), v(0, 0, 1)],
    srv: [v(0, 1, 0), v(1, 0, 0), v(0, 0, -1)],
    fsv: [v(0, 1, 0), v(0, 0, 1), v(1, 0, 0)],
    bsv: [v(0, 1, 0), v(0, 0, -1), v(-1, 0, 0)],
  };
  assert.deepEqual(Object.keys(FRAMES).sort(), Object.keys(table).sort());
  for (const [id, [ex, ey, ez]] of Object.entries(table)) {
    const F = frameOf(id);
    assert.deepEqual([F.ex, F.ey, F.ez], [ex, ey, ez], id);
    assert.deepEqual(F.rest, { x: -ey.x || 0, y: -ey.y || 0, z: -ey.z || 0 }, `${id}: rest is local −y`);
  }
  assert.equal(frameOf('nonsense'), FRAMES.down);

  const { c } = head('small-9', { dmxFixtureMounts: ['floor'] });
  assert.equal(c._frameOf(c.state.fixtures[0]), FRAMES.up, 'a head on the floor stands on auto');
  assert.deepEqual(c._lensOf(v(1, 2, 3), FRAMES.sl), v(1.28, 2, 3));
});

test('the forward map turns from each head’s own home', () => {
  const quarterTilt = 128 + 128 * (90 / 102.5);
  const rows = [
    ['at home it points along its rest direction', 'small-9', 'down', 128, 128, v(0, -1, 0)],
    ['... from a measured home', 'medium-11', 'down', 170, 128, v(0, -1, 0)],
    ['... with the half-turn', 'large-11', 'sl', 90, 128, v(1, 0, 0)],
    ['tilt swings toward local z at pan home', 'small-9', 'down', 128, quarterTilt, v(0, 0, 1)],
    ['the half-turn swings it the other way', 'large-11', 'down', 90, quarterTilt, v(0, 0, -1)],
    ['a quarter pan turns it toward local x', 'small-9', 'down', 128 + 128 / 3, quarterTilt, v(1, 0, 0)],
    ['standing, tilt still swings upstage', 'small-9', 'up', 128, quarterTilt, v(0, 0, 1)],
    ['sideways, tilt swings down toward the deck', 'small-9', 'fs', 128, quarterTilt, v(0, -1, 0)],
  ];
  for (const [what, mode, orient, pan, tilt, want] of rows) {
    const { c } = head(mode, { dmxFixtureOrients: [orient] });
    close(c._beamDirOf(c.state.fixtures[0], pan, tilt), want, what, 1e-9);
  }
});

test('solveAim: the worked values', () => {
  const rows = [
    ['straight down', 'small-9', 128, v(0, 0, 5.5), { pan: 128, tilt: 128 }],
    ['straight down from pan 200: the yoke turned round, not swung back', 'small-9', 200, v(0, 0, 5.5), { pan: 213, tilt: 128 }],
    ['45° downstage', 'small-9', 128, v(0, 0, 0.28), { pan: 128, tilt: 72 }],
    ['45° downstage, home 170/128', 'medium-11', 128, v(0, 0, 0.28), { pan: 170, tilt: 72 }],
    ['45° downstage, home 90/128 with the half-turn', 'large-11', 128, v(0, 0, 0.28), { pan: 90, tilt: 184 }],
    ['above the head, past its tilt', 'small-9', 128, v(0, 6.4, 5.5), null],
    ['a missing y aims at the floor', 'small-9', 128, { x: 0, z: 0.28 }, { pan: 128, tilt: 72 }],
    ['a blank y aims at the floor', 'small-9', 128, { x: 0, y: '', z: 0.28 }, { pan: 128, tilt: 72 }],
    ['no x', 'small-9', 128, { y: 0, z: 3 }, null],
  ];
  for (const [what, mode, pan, target, want] of rows) {
    const { c } = head(mode);
    c._applyPatch({ 0: { pan } });
    assert.deepEqual(c.solveAim(0, target), want, what);
  }

  const { c } = head();
  assert.deepEqual(c.solveAim(0, v(0, 0, 5.5), { pan: 200, tilt: 128 }), { pan: 213, tilt: 128 },
    'least movement is measured from the state given');
  assert.equal(c.state.fixtures[0].pan, 128, 'solving changes nothing');
  assert.equal(c.solveAim(3, v(0, 0, 5.5)), null, 'no such fixture');
  assert.equal(c.solveAim(0, null), null, 'no target');
});

test('a target crossing under a head keeps its yoke still and tilts through home', () => {
  const { c } = head();
  let cur = { pan: 128, tilt: 128 };
  const path = [];
  for (let z = 1; z <= 7.5; z += 0.5) {
    cur = c.solveAim(0, v(0, 0, z), cur);
    path.push(cur);
  }
  assert.deepEqual(new Set(path.map((p) => p.pan)), new Set([128]));
  const tilts = path.map((p) => p.tilt);
  assert.ok(tilts.every((t, k) => k === 0 || t > tilts[k - 1]), `tilt runs one way: ${tilts.join(', ')}`);
  assert.ok(tilts[0] < 128 && tilts.at(-1) > 128, 'through home');
});

test('aimAt sets pan and tilt by hand, or does nothing out of reach', () => {
  const { c, sent } = head();
  const touched = [];
  c._touch = (...args) => touched.push(args);
  c.stage.anim = [{ x: 0, pan: 128, tilt: 128 }];
  sent.length = 0;
  c.aimAt(0, v(0, 0, 0.28));
  assert.deepEqual([c.state.fixtures[0].pan, c.state.fixtures[0].tilt], [128, 72]);
  assert.deepEqual(touched, [[0, 'aim', v(0, 0, 0.28)]]);
  assert.deepEqual(c._visAnim[0], { x: 0, pan: 128, tilt: 72 }, 'shown where it was dropped at once');
  assert.equal(sent.length, 1, 'sent');
  c.aimAt(0, v(0, 6.4, 5.5));
  assert.deepEqual([c.state.fixtures[0].tilt, touched.length, sent.length], [72, 1, 1]);
});

test('solve then point: every head profile and orientation, floor and wall points', () => {
  const { solved, unreachable, failures } = sweepAim(2);
  assert.deepEqual(failures.slice(0, 10), []);
  assert.ok(solved > 0 && unreachable > 0, 'the grid has points both in and out of reach');
});
