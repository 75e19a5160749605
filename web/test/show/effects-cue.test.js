// Effects in cues, played by the live scene player on a virtual clock: what
// each effect rides on, how values resolve per fixture, random values held
// per step however the beats fall, per-fixture rates and phases re-rolled
// by each press, and what an effect must leave alone.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { hueMix } from '../../js/rig/fixture.js';
import { rigOf, sceneOf } from '../lib/scenes.js';

/** Plays scene; returns at(ms), which moves the clock to ms after the play. */
function play(c, clock, scene) {
  c.saveScene(scene);
  c.playScene(scene.id);
  const t0 = clock.now();
  return (ms) => clock.advance(t0 + ms - clock.now());
}

/** A random source that gives these numbers in turn. */
const sequence = (values) => {
  let k = 0;
  return () => values[k++ % values.length];
};

const attr = (c, i, key) => c.state.fixtures[i][key];

test('waves in a cue: across min-max, around the cue’s value, and around a head’s solved aim', () => {
  const { c, clock } = rigOf(['small-9', 'small-9', 'small-9', 'bubblehaze-4']);
  const scene = sceneOf([{ set: [
    { target: '#1', fx: [{ type: 'sine', attr: 'dimmer', min: 50, max: 250, period: 15 }] },
    { target: '#2', pan: 128, fx: [{ type: 'sine', attr: 'pan', size: 50, period: 4 }] },
    { target: '#3', aim: { x: 1, z: 3 }, fx: [{ type: 'move', shape: 'circle', size: 30, period: 4 }] },
    { target: '#4', haze: 100, fx: [{ type: 'sine', attr: 'haze', size: 60, period: 4 }] },
  ] }]);
  const at = play(c, clock, scene);
  const aimed = c.solveAim(2, { x: 1, z: 3 });
  const pans = [];
  const moved = [];
  const hazes = [];
  for (let ms = 0; ms <= 12000; ms += 50) {
    at(ms);
    hazes.push(attr(c, 3, 'haze'));
    if (ms === 0 || ms === 3750 || ms === 11250) pans.push([ms, attr(c, 0, 'dimmer')]);
    if (ms <= 4000) {
      moved.push(attr(c, 1, 'pan'));
      const f = c.state.fixtures[2];
      assert.ok(Math.abs(f.pan - aimed.pan) <= 14 && Math.abs(f.tilt - aimed.tilt) <= 38, `a circle round the aim at ${ms}`);
    }
  }
  assert.deepEqual(pans, [[0, 150], [3750, 250], [11250, 50]]);
  assert.deepEqual([Math.min(...moved), Math.max(...moved)], [78, 178]);
  assert.deepEqual([Math.min(...hazes), Math.max(...hazes)], [40, 126], 'haze stays in the hazer’s continuous band');
  assert.equal(c.player.beating, true, 'effects keep the beat running');
});

test('a colour step along the group: each head one step behind the last; a colour a wheel lacks falls back', () => {
  const { c, clock } = rigOf(['small-9', 'small-9', 'small-9', 'medium-11', 'slimpar64-8']);
  const list = ['Red', 'Yellow', 'Blue', 'Green', 'Orange'];
  const at = play(c, clock, sceneOf([
    { set: [{ target: ['#1', '#2', '#3'], fx: [{ type: 'step', attr: 'color', values: list, hold: 0.5, spread: 'index' }] },
      { target: ['#4', '#5'], fx: [{ type: 'step', attr: 'color', values: ['Purple', 'Red'], hold: 1 }] }] },
  ]));
  for (let ms = 0; ms < 5000; ms += 50) {
    at(ms);
    const k = Math.floor(ms / 500);
    const want = [0, 1, 2].map((j) => list[(((k - j) % 5) + 5) % 5]);
    assert.deepEqual([0, 1, 2].map((i) => attr(c, i, 'color')), want, `at ${ms} ms`);
  }
  c._setAttrs(4, { mix: { r: 1, g: 2, b: 3, a: 0, uv: 0 } });
  at(6000);
  // A medium head's wheel has Purple; a par mixes it. Both by name, no exact mix left over.
  assert.deepEqual([attr(c, 3, 'color'), attr(c, 4, 'color'), attr(c, 4, 'mix')], ['Purple', 'Purple', null]);
  at(7000);
  assert.deepEqual([attr(c, 3, 'color'), attr(c, 4, 'color')], ['Red', 'Red']);
  const small = rigOf(['small-9']);
  const run = play(small.c, small.clock, sceneOf([{ set: [{ fx: [{ type: 'step', attr: 'color', values: ['Purple'] }] }] }]));
  run(100);
  assert.equal(attr(small.c, 0, 'color'), 'White', 'the small wheel has no Purple');
});

test('a random effect keeps one value for its whole step, however late, early or often the beats land', () => {
  const { c, clock } = rigOf(['small-9', 'small-9']);
  const at = play(c, clock, sceneOf([{ set: [{ target: 'all', fx: [
    { type: 'random', attr: 'dimmer', hold: 0.28 },
    { type: 'random', attr: 'gobo', hold: 0.28 },
  ] }] }]));
  const seen = new Map();
  let ms = 0;
  for (let k = 0; k < 600; k++) {
    // Irregular gaps; a beat of our own lands at each odd moment, besides the regular ones.
    ms += 3 + ((k * 37) % 61);
    at(ms);
    c.player.tick();
    const step = Math.floor(ms / 280);
    const now = [attr(c, 0, 'dimmer'), attr(c, 0, 'gobo'), attr(c, 1, 'dimmer')];
    if (seen.has(step)) assert.deepEqual(now, seen.get(step), `step ${step} changed at ${ms} ms`);
    else seen.set(step, now);
  }
  const values = [...seen.values()];
  assert.ok(new Set(values.map((v) => v[0])).size > 20, 'the dimmer is drawn afresh each step');
  assert.ok(values.some((v) => v[0] !== v[2]), 'each fixture draws its own');
  assert.ok(values.every((v) => v[1] !== 'Auto' && v[1].startsWith('Gobo') || v[1] === 'Open'), 'gobos from the wheel');
});

test('a pulse dips from the cue’s dimmer to its floor; with no dimmer in the cue its ceiling is full; a hazer is left alone', () => {
  const { c, clock } = rigOf(['small-9', 'bubblehaze-4', 'small-9']);
  c._setAttrs(2, { dimmer: 40 });
  const at = play(c, clock, sceneOf([{ set: [
    { target: ['#1', '#2'], dimmer: 200, fx: [{ type: 'pulse', shape: 'bump', period: 1, low: '8%' }] },
    { target: '#3', fx: [{ type: 'pulse', shape: 'bump', period: 1 }] },
  ] }]));
  const cases = [[0, 200, 255], [500, 62, 64], [950, 16, 1], [1000, 200, 255], [1500, 62, 64]];
  for (const [ms, head, full] of cases) {
    at(ms);
    assert.deepEqual([attr(c, 0, 'dimmer'), attr(c, 2, 'dimmer')], [head, full], `at ${ms} ms`);
    assert.equal(attr(c, 1, 'dimmer'), 200, 'the hazer keeps the cue’s value');
  }
});

test('a rainbow: a head’s band by name (Pink where a wheel has no Purple), hues along a pixel bar, one hue on a par', () => {
  const { c, clock } = rigOf(['medium-11', 'small-9', 'lcb14-60', 'slimpar64-8', 'bubblehaze-4', 'lcb14-60']);
  c._setAttrs(5, { color: 'Red' });
  const at = play(c, clock, sceneOf([{ set: [
    { target: ['#1', '#2', '#3', '#4', '#5'], fx: [{ type: 'rainbow', period: 6 }] },
    { target: '#6', fx: [{ type: 'rainbow', period: 6, spread: 'position' }] },
  ] }]));
  at(0);
  assert.deepEqual([attr(c, 0, 'color'), attr(c, 1, 'color')], ['Red', 'Red']);
  at(500); // c = 1/12: the hue is −1/12, the last band
  assert.deepEqual([attr(c, 0, 'color'), attr(c, 1, 'color')], ['Purple', 'Pink']);
  const hue = hueMix(-1 / 12);
  assert.deepEqual([attr(c, 3, 'mix'), attr(c, 3, 'dots')], [hue, 'Match']);
  assert.ok(attr(c, 2, 'segs').every((s) => JSON.stringify(s.mix) === JSON.stringify(hue)), 'no spread: one hue');
  assert.equal(attr(c, 4, 'mix'), undefined, 'nothing on a hazer');

  // A position spread turns the hue along the bar at the room's scale; the leftmost place is the last section.
  const s = 1 / Math.max(1, c.roomWidth);
  const u = c.placeX(5) / Math.max(1, c.roomWidth) + 0.5;
  const cyc = 500 / 6000 - u;
  const segs = attr(c, 5, 'segs');
  assert.deepEqual(segs[13].mix, hueMix(-(cyc - (0.5 / 14 - 0.5) * s)));
  assert.deepEqual(segs[0].mix, hueMix(-(cyc - (13.5 / 14 - 0.5) * s)));
  assert.notDeepEqual(segs[0].mix, segs[13].mix);
});

test('a bar pattern in a cue scales the cue’s beams; an effect on beams keeps an exact colour', () => {
  const { c, clock } = rigOf(['lcb14-60', 'lcb14-8']);
  const orange = { r: 255, g: 128, b: 0, a: 0, uv: 0 };
  const at = play(c, clock, sceneOf([{ fade: 0.5, set: [
    { target: '#1', color: '#ff8000', dimmer: 255, beam: 180, fx: [{ type: 'bulbs', pattern: 'fill', period: 2 }] },
    { target: '#2', color: '#ff8000', fx: [{ type: 'sine', attr: 'beam', min: 0, max: 200, period: 2 }] },
  ] }]));
  at(3000); // p = 0.5: the first seven places lit, counted from the far end
  const beams = attr(c, 0, 'segs').map((s) => s.beam);
  assert.deepEqual(beams, [...Array(7).fill(0), ...Array(7).fill(180)]);
  assert.deepEqual(attr(c, 0, 'mix'), orange, 'the pattern never clears the exact colour');
  assert.deepEqual([attr(c, 1, 'beam'), attr(c, 1, 'mix')], [100, orange]);
});

test('jitter gives each fixture its own rate: they drift apart and back; pressing again re-rolls phases and rates', () => {
  const { c, clock } = rigOf(['small-9', 'small-9']);
  // rand, rate draw, seed — per fixture, in stage order.
  c.player.random = sequence([0.5, 0, 0.5, 0.5, 0.999999, 0.5]);
  const scene = sceneOf([{ set: [{ target: 'all', pan: 128, fx: [{ type: 'sine', attr: 'pan', size: 50, jitter: 0.4 }] }] }]);
  const at = play(c, clock, scene);
  const rates = [0, 1].map((i) => c.player.fxRun.get(i).get('pan').rate);
  assert.ok(Math.abs(rates[0] - 0.8) < 1e-9 && Math.abs(rates[1] - 1.2) < 1e-5, `rates ${rates}`);
  const pans = () => [attr(c, 0, 'pan'), attr(c, 1, 'pan')];
  at(0);
  assert.equal(pans()[0], pans()[1], 'in step at the start');
  at(2500);
  assert.deepEqual(pans(), [128, 78], 'apart');
  at(10000);
  assert.equal(pans()[0], pans()[1], 'back in step');

  const before = c.player.fxRun.get(0).get('pan');
  c.player.random = sequence([0.25, 0.75]);
  c.playScene(scene.id);
  const after = c.player.fxRun.get(0).get('pan');
  assert.notEqual(after, before);
  assert.deepEqual([after.rand, after.rate, after.t0], [0.25, 1.1, clock.now()]);
});
