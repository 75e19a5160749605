import assert from 'node:assert/strict';
import { test } from 'node:test';

import { PUFF_KINDS, Smoke3D, bubbleRadius, puffFade } from '../../js/stage/vis3d-smoke.js';

const ROOM = { x0: -5.5, x1: 5.5, y0: 0, y1: 6.4, z0: 0, z1: 8 };
/** A repeatable random source. */
const seeded = (seed = 1) => () => {
  seed = (seed * 16807) % 2147483647;
  return (seed - 1) / 2147483646;
};
const run = (smoke, seconds, sources, dt = 1 / 60) => {
  for (let t = 0; t < seconds - 1e-9; t += dt) smoke.step(dt, sources, ROOM);
};
const fogger = (level, at = { x: 0, y: 0.2, z: 2 }, dir = { x: 0, y: 0, z: 1 }) => ({ key: 0, kind: 'fogger', level, at, dir });

test('a fogger at full puts out 70 puffs a second, a hazer 16, each scaled by its level', () => {
  const table = [[fogger(1), 70], [fogger(0.5), 35], [{ ...fogger(1), kind: 'hazer', blower: 0.5 }, 16], [fogger(0), 0]];
  for (const [source, want] of table) {
    const smoke = new Smoke3D(seeded());
    run(smoke, 1, [source]);
    assert.ok(Math.abs(smoke.puffs.length - want) <= 1, `${source.kind} at ${source.level}: ${smoke.puffs.length}`);
  }
});

test('the oldest puffs go past the most kept; smoke outlives the machine, then the room clears', () => {
  const smoke = new Smoke3D(seeded());
  run(smoke, 5, [fogger(1)]);
  assert.equal(smoke.puffs.length, PUFF_KINDS.fogger.keep);
  run(smoke, 1, [fogger(0)]);
  assert.ok(smoke.alive, 'fog stays after the button comes up');
  run(smoke, 8, []);
  assert.equal(smoke.alive, false);
});

test('the room holds the smoke: a jet at a wall stops there and the puffs stay inside', () => {
  const smoke = new Smoke3D(seeded());
  // Fired straight at the back wall from half a metre away.
  run(smoke, 2, [fogger(1, { x: 0, y: 1, z: 7.5 }, { x: 0, y: 0, z: 1 })]);
  const puffs = smoke.puffs;
  assert.ok(puffs.length > 100);
  for (const p of puffs) {
    assert.ok(p.z <= ROOM.z1 && p.x >= ROOM.x0 && p.x <= ROOM.x1 && p.y >= 0 && p.y <= ROOM.y1, JSON.stringify(p));
  }
  assert.ok(puffs.some((p) => p.z === ROOM.z1), 'some puffs lie against the wall');
});

test('a puff fades in over 12% of its life, then out as (1 − age/life)²; a bubble swells before it pops', () => {
  const table = [[0, 0], [0.06, 0.5], [0.12, 0.88 ** 2], [0.5, 0.25], [1, 0]];
  for (const [t, want] of table) assert.ok(Math.abs(puffFade(t, 1) - want) < 1e-12, `at ${t}`);
  assert.equal(bubbleRadius({ r: 0.02, age: 1, life: 4 }), 0.02);
  assert.ok(Math.abs(bubbleRadius({ r: 0.02, age: 4, life: 4 }) - 0.025) < 1e-12);
});
