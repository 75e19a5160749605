// The effect maths as pure functions: the hash, cycle positions and
// spreads, waves, steps and random picks, movement shapes, pulses with
// their floor, bulb patterns and what they drive on each kind of bar.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  bulbLevels, bulbPatch, fxCycle, hash01, movePoint, moveShape, pulseLevel, randomDraw, stepIndex, waveLevel,
  withFloor,
} from '../../js/show/effect-maths.js';
import { MODES } from '../../js/rig/fixture.js';

/** The hash worked from its definition in exact whole numbers. */
function hashByDefinition(a, b, c) {
  const M = 2n ** 32n;
  // The sum is taken in double precision first, exactly as the definition says.
  const sum = a * 374761393 + b * 668265263 + c * 2246822519;
  let h = ((BigInt(Math.trunc(sum)) % M) + M) % M;
  h = ((h ^ (h >> 13n)) * 1274126177n) % M;
  h ^= h >> 16n;
  return Number(h) / 2 ** 32;
}

const instance = (fx, more = {}) => ({ fx, j: 0, n: 1, u: 0, rand: 0, rate: 1, seed: 1, t0: 0, ...more });
const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${what}: ${a} is not ${b}`);

test('hash01 is bit-exact with its definition, large seeds and negative numbers included', () => {
  const cases = [
    [0, 0, 0], [1, 1, 1], [7, 3, 999_999_999], [-5, 2, 123], [123_456_789, 33, 987_654_321],
    [2 ** 31, 1, 0], [40_000, 14, 500_000_000], [-1, -1, -1],
  ];
  for (const [a, b, c] of cases) {
    const got = hash01(a, b, c);
    assert.equal(got, hashByDefinition(a, b, c), `hash01(${a}, ${b}, ${c})`);
    assert.ok(got >= 0 && got < 1);
  }
  // Neighbouring inputs scatter.
  const spread = new Set(Array.from({ length: 200 }, (_, k) => Math.floor(hash01(k, 1, 42) * 10)));
  assert.equal(spread.size, 10);
});

test('fxCycle: rate, period or hold, phase, and each spread offsetting backwards along the group', () => {
  const base = { j: 1, n: 4, u: 0.25, rand: 0.3 };
  const cases = [
    // [fx, more, seconds, cycle]
    [{ period: 4 }, {}, 2, 0.5],
    [{ period: 4, spread: 'index' }, {}, 2, 0.25],
    [{ period: 4, spread: 'index', width: 2 }, {}, 2, 0],
    [{ period: 4, spread: 'position' }, {}, 2, 0.25],
    [{ period: 4, spread: 'alternate' }, {}, 2, 0],
    [{ period: 4, spread: 'alternate' }, { j: 2 }, 2, 0.5],
    [{ period: 4, spread: 'random' }, {}, 2, 0.2],
    [{ period: 4, phase: 0.1 }, {}, 2, 0.6],
    [{ period: 4 }, { rate: 1.2 }, 2, 0.6],
    [{ hold: 0.5 }, {}, 2, 4],
    [{}, {}, 2, 2],
    [{ period: 4, spread: 'index' }, { n: 0 }, 2, -0.5],
  ];
  for (const [fx, more, seconds, want] of cases) {
    near(fxCycle(instance(fx, { ...base, ...more }), seconds), want, JSON.stringify([fx, more]));
  }
});

test('waves: a sine across min-max, a sine around its base, and the four shapes at known points', () => {
  const range = instance({ type: 'sine', period: 15, min: 50, max: 250 });
  assert.deepEqual([0, 3.75, 11.25].map((s) => waveLevel(range.fx, fxCycle(range, s), 0)), [150, 250, 50]);

  const pan = instance({ type: 'sine', period: 4, size: 50 });
  const swing = Array.from({ length: 400 }, (_, k) => waveLevel(pan.fx, fxCycle(pan, k / 100), 128));
  assert.deepEqual([Math.min(...swing), Math.max(...swing)], [78, 178]);

  const cases = [
    // [type, cycle position, level across 0-200]
    ['square', 0.25, 200], ['square', 0.75, 0], ['saw', 0, 0], ['saw', 0.75, 150],
    ['triangle', 0, 0], ['triangle', 0.25, 100], ['triangle', 0.5, 200], ['sine', 0.5, 100],
  ];
  for (const [type, c, want] of cases) assert.equal(waveLevel({ type, min: 0, max: 200 }, c, 0), want, `${type} at ${c}`);
  assert.equal(waveLevel({ type: 'square', size: 200 }, 0.1, 100), 255, 'held to 255');
  assert.equal(waveLevel({ type: 'square', size: 200 }, 0.6, 100), 0, 'held to 0');
});

test('a square with an alternate spread puts neighbours in opposite halves at every moment', () => {
  const fx = { type: 'square', period: 2, spread: 'alternate', min: 0, max: 255 };
  for (let s = 0; s < 4; s += 0.13) {
    const levels = [0, 1, 2, 3].map((j) => waveLevel(fx, fxCycle(instance(fx, { j, n: 4 }), s), 0));
    for (let j = 1; j < 4; j++) assert.notEqual(levels[j], levels[j - 1], `at ${s.toFixed(2)} s: ${levels}`);
  }
});

test('a step with an index spread shows each fixture one step behind the one before it', () => {
  const fx = { type: 'step', hold: 0.5, spread: 'index' };
  assert.deepEqual([0, 1, 2, 3, 4].map((j) => stepIndex(instance(fx, { j, n: 5 }), 0, 5)), [0, 4, 3, 2, 1]);
  for (let s = 0; s < 5; s += 0.07) {
    for (let j = 1; j < 5; j++) {
      const here = stepIndex(instance(fx, { j, n: 5 }), s, 5);
      const before = stepIndex(instance(fx, { j: j - 1, n: 5 }), s, 5);
      assert.equal(here, (before + 4) % 5, `fixture ${j} at ${s.toFixed(2)} s`);
    }
  }
  assert.equal(stepIndex(instance({ hold: 0.5, phase: 0.4 }), 0, 5), 2, 'a phase counts in whole cycles of the list');
});

test('a random effect holds one draw for its whole step, however the beats fall', () => {
  const inst = instance({ type: 'random', hold: 0.28 }, { seed: 123_456 });
  // Irregular sampling times: late beats, bursts, long gaps.
  let s = 0;
  const seen = [];
  for (let k = 0; k < 2000; k++) {
    s += 0.003 + hash01(k, 9, 9) * 0.09;
    seen.push([Math.floor(s / 0.28), randomDraw(inst, s, 3)]);
  }
  const byStep = new Map();
  for (const [step, r] of seen) {
    if (byStep.has(step)) assert.equal(r, byStep.get(step), `step ${step} changed inside itself`);
    byStep.set(step, r);
  }
  assert.ok(new Set(byStep.values()).size > byStep.size * 0.9, 'the steps draw afresh');
  // The fixture and the seed each give their own draw.
  assert.notEqual(randomDraw(inst, 1, 3), randomDraw(inst, 1, 4));
  assert.notEqual(randomDraw(inst, 1, 3), randomDraw({ ...inst, seed: 7 }, 1, 3));
});

test('moveShape: the curves, and square and diamond walked round their corners at constant speed', () => {
  const cases = [
    ['circle', 0, [1, 0]], ['circle', 0.25, [0, 1]], ['figure8', 0.125, [Math.SQRT1_2, 0.5]],
    ['sweep', 0.25, [1, 0]], ['nod', 0.75, [0, -1]],
    ['square', 0, [1, 1]], ['square', 0.125, [1, 0]], ['square', 0.25, [1, -1]], ['square', 0.625, [-1, 0]],
    ['square', 1.875, [0, 1]], ['diamond', 0, [1, 0]], ['diamond', 0.125, [0.5, -0.5]], ['diamond', 0.5, [-1, 0]],
    ['square', -0.125, [0, 1]],
  ];
  for (const [shape, pos, [x, y]] of cases) {
    const p = moveShape(shape, pos);
    near(p.x, x, `${shape} ${pos} x`);
    near(p.y, y, `${shape} ${pos} y`);
  }
});

test('a circle of 30° on a head centred at 128/128 stays within pan ±14 and tilt ±37.5, and reaches both', () => {
  const inst = instance({ type: 'move', shape: 'circle', size: 30, period: 4 });
  const points = Array.from({ length: 1000 }, (_, k) => movePoint(inst, k / 1000, 128, 128));
  const pans = points.map((p) => p.pan);
  const tilts = points.map((p) => p.tilt);
  assert.deepEqual([Math.min(...pans), Math.max(...pans)], [114, 142]);
  assert.deepEqual([Math.min(...tilts), Math.max(...tilts)], [91, 165]);

  const at = (fx, j) => movePoint(instance({ shape: 'sweep', size: 30, ...fx }, { j }), 0.25, 128, 128).pan;
  assert.deepEqual([at({}, 0), at({ direction: 'reverse' }, 0), at({ direction: 'alternate' }, 0),
    at({ direction: 'alternate' }, 1)], [142, 114, 142, 114]);
  assert.deepEqual(movePoint(inst, 0, undefined, 250), { pan: 142, tilt: 250 }, 'no centre is 128; held to 0-255');
});

test('pulses: blink with its duty, swell and bump, each lifted onto its floor', () => {
  const cases = [
    // [fx, cycle position, level]
    [{ shape: 'blink' }, 0.49, 1], [{ shape: 'blink' }, 0.5, 0], [{ shape: 'blink', duty: 0.2 }, 0.3, 0],
    [{ shape: 'swell' }, 0, 0], [{ shape: 'swell' }, 0.5, 1], [{ shape: 'bump' }, 0, 1], [{ shape: 'bump' }, 0.5, 0.25],
    [{ shape: 'bump' }, 1.5, 0.25],
  ];
  for (const [fx, c, want] of cases) near(pulseLevel(fx, c), want, `${JSON.stringify(fx)} at ${c}`);
  // A bump with an 8 % floor under a dimmer of 200: full at the hit, towards 8 % of it by the end.
  const low = 20; // "8%" as a level
  const dimmer = (c) => Math.round(200 * withFloor(pulseLevel({ shape: 'bump' }, c), low));
  assert.deepEqual([0, 0.5, 0.999].map(dimmer), [200, 62, 16]);
  assert.equal(withFloor(0, 255), 1);
});

test('bulb patterns along a bar: chase wraps, bounce comes back, fill, centre, alternate, one section', () => {
  const lit = (levels) => levels.map((v) => (v === 0 ? 0 : Math.round(v * 3) / 3));
  const T = 2 / 3;
  const off = (n) => Array(n).fill(0);
  const with_ = (n, entries) => {
    const out = off(n);
    for (const [k, v] of entries) out[k] = v;
    return out;
  };
  const cases = [
    // [fx, n, cycle position, levels]
    [{ pattern: 'chase', size: 3 }, 14, 0, with_(14, [[0, T], [13, T]])],
    [{ pattern: 'chase', size: 3 }, 14, 0.5, with_(14, [[6, T], [7, T]])],
    [{ pattern: 'bounce', size: 3 }, 14, 0, with_(14, [[0, T]])],
    [{ pattern: 'bounce', size: 3 }, 14, 0.25, with_(14, [[6, T], [7, T]])],
    [{ pattern: 'bounce', size: 3 }, 14, 0.5, with_(14, [[13, T]])],
    [{ pattern: 'bounce', size: 3 }, 14, 0.75, with_(14, [[6, T], [7, T]])],
    [{ pattern: 'fill' }, 14, 0.5, [...Array(7).fill(1), ...off(7)]],
    [{ pattern: 'centre' }, 4, 0.25, [0, 1, 1, 0]],
    [{ pattern: 'alternate' }, 4, 0.25, [1, 0, 1, 0]],
    [{ pattern: 'alternate' }, 4, 0.75, [0, 1, 0, 1]],
    [{ pattern: 'blink' }, 2, 0.6, [0, 0]],
    [{ pattern: 'chase', size: 3 }, 1, 0, [T]],
    [{ pattern: 'chase', size: 3 }, 1, 0.5, [1]],
    [{ pattern: 'chase', size: 3, direction: 'reverse' }, 14, 0.1, [...bulbLevels({ size: 3 }, 14, 0.1, 1)].reverse()],
  ];
  for (const [fx, n, c, want] of cases) {
    assert.deepEqual(lit(bulbLevels(fx, n, c, 1)), lit(want), `${JSON.stringify(fx)} on ${n} at ${c}`);
  }
  const wave = bulbLevels({ pattern: 'wave', size: 4 }, 4, 0, 1);
  near(wave[0], 0.5 + 0.5 * Math.cos(2 * Math.PI * -0.125), 'wave');

  const sparkle = (seed, c) => bulbLevels({ pattern: 'sparkle', size: 3 }, 14, c, seed).join();
  assert.equal(sparkle(5, 0.3), sparkle(5, 0.45), 'the same sparkle through a quarter cycle');
  assert.notEqual(sparkle(5, 0.3), sparkle(6, 0.3), 'each bar sparkles its own way');
});

test('bulbPatch drives what each bar has, as a share of the look it sits on', () => {
  const red = { r: 255, g: 0, b: 0, a: 0, uv: 0 };
  const base = { beam: 200, beam2: 100, dimmer: 180, mix: red, segs: null };
  const countBack = (k, n) => n - 1 - k;
  const fill = { pattern: 'fill', target: 'bulbs', low: 0 };
  const half = (v) => ({ r: 255 * v, g: 0, b: 0, a: 0, uv: 0 });
  const cases = [
    ['lcb14-60', fill, countBack, {
      segs: [...Array(7).fill({ beam: 0 }), ...Array(7).fill({ beam: 200 })],
    }],
    ['lcb14-60', fill, (k) => k, { segs: [...Array(7).fill({ beam: 200 }), ...Array(7).fill({ beam: 0 })] }],
    ['lcb14-60', { ...fill, target: 'all', low: 51 }, countBack, {
      segs: [...Array(7).fill({ beam: 40, mix: half(0.2) }), ...Array(7).fill({ beam: 200, mix: half(1) })],
    }],
    ['lcb14-12', { pattern: 'alternate', target: 'bulbs' }, countBack, { beam: 0, beam2: 100 }],
    ['lcb14-8', { pattern: 'blink', target: 'bulbs' }, countBack, { beam: 200 }],
    ['lcb14-8', { pattern: 'blink', target: 'all' }, countBack, { dimmer: 180 }],
    ['lcb14c-11', { pattern: 'blink', target: 'bulbs', low: 51 }, countBack, { dimmer: 180 }],
  ];
  for (const [mode, fx, sectionAt, want] of cases) {
    const c = fx.pattern === 'fill' ? 0.5 : 0;
    assert.deepEqual(bulbPatch(MODES[mode], fx, c, 1, base, sectionAt), want, `${mode} ${JSON.stringify(fx)}`);
  }
  assert.deepEqual(bulbPatch(MODES['lcb14c-8'], { pattern: 'blink', low: 51 }, 0.6, 1, base, countBack), { dimmer: 36 });

  // Sections with a colour of their own keep it, scaled; their own beam is their base.
  const segs = Array(14).fill(null);
  segs[13] = { color: 'Blue', beam: 100 };
  const patch = bulbPatch(MODES['lcb14-60'], { pattern: 'fill', target: 'all' }, 0.5, 1, { ...base, segs }, countBack);
  assert.deepEqual(patch.segs[13], { color: 'Blue', beam: 100, mix: { r: 0, g: 0, b: 255, a: 0, uv: 0 } });
});
