import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  clamp, clampNum, cleanName, cssRgb, darken, fileBaseFor, hexToRgb, lerp, loadInt, makeBusy, mixCss, smoothstep,
  steadyClear, steadyInterval, vCross, vDot, vNorm, vSub,
} from '../../js/core/util.js';
import { makeStore } from '../../js/core/store.js';
import { realTime, realTimeWith } from '../../js/core/time.js';
import { deferred } from '../lib/deferred.js';
import { VirtualClock } from '../lib/clock.js';
import { MemoryStorage, ThrowingStorage } from '../lib/storage.js';

test('clamp rounds halves upward and holds to 0-255', () => {
  const cases = [
    [0, 0], [1.5, 2], [2.5, 3], [127.49, 127], [254.5, 255], [255.4, 255], [300, 255], [-0.4, 0], [-0.5, 0],
    [-3, 0], [-0, 0], [Infinity, 255], [-Infinity, 0], [NaN, 0], ['12', 12], ['Red', 0], [undefined, 0], [null, 0],
  ];
  for (const [input, want] of cases) {
    const got = clamp(input);
    assert.ok(Object.is(got, want), `clamp(${String(input)}) = ${got}, want ${want}`);
  }
});

test('clampNum, lerp and smoothstep', () => {
  assert.equal(clampNum(0.25, 0, 1), 0.25);
  assert.equal(clampNum(-2, 0, 1), 0);
  assert.equal(clampNum(7.5, 1, 5), 5);
  assert.equal(lerp(10, 20, 0.25), 12.5);
  assert.equal(lerp(10, 20, 1.5), 25);
  assert.equal(smoothstep(0), 0);
  assert.equal(smoothstep(0.5), 0.5);
  assert.equal(smoothstep(1), 1);
  assert.equal(smoothstep(0.25), 0.15625);
});

test('loadInt reads a decimal integer, defaulting on missing, zero or junk', () => {
  const cases = [
    [undefined, 4], ['', 4], ['0', 4], ['abc', 4], ['7', 7], ['7.9', 7], ['12px', 12], ['99', 32], ['-5', 1],
  ];
  for (const [stored, want] of cases) {
    const backing = new MemoryStorage(stored === undefined ? {} : { k: stored });
    assert.equal(loadInt('k', 4, 1, 32, makeStore(backing)), want, `stored ${stored}`);
  }
  assert.equal(loadInt('k', 4, 1, 32, makeStore(new ThrowingStorage())), 4);
  // The default itself is held to the range too.
  assert.equal(loadInt('k', 50, 1, 32, makeStore(null)), 32);
});

test('3-vector helpers', () => {
  const a = { x: 1, y: 2, z: 3 };
  const b = { x: 4, y: -1, z: 0.5 };
  assert.deepEqual(vSub(a, b), { x: -3, y: 3, z: 2.5 });
  assert.equal(vDot(a, b), 3.5);
  assert.deepEqual(vCross({ x: 1, y: 0, z: 0 }, { x: 0, y: 1, z: 0 }), { x: 0, y: 0, z: 1 });
  assert.deepEqual(vNorm({ x: 3, y: 0, z: 4 }), { x: 0.6, y: 0, z: 0.8 });
  assert.deepEqual(vNorm({ x: 0, y: 0, z: 0 }), { x: 0, y: 0, z: 0 });
});

test('CSS colour helpers', () => {
  assert.deepEqual(hexToRgb('#e03b36'), { r: 224, g: 59, b: 54 });
  assert.deepEqual(hexToRgb('#E03B36'), { r: 224, g: 59, b: 54 });
  const reads = [
    ['#18a0f0', { r: 24, g: 160, b: 240 }],
    ['rgb(10,20,30)', { r: 10, g: 20, b: 30 }],
    ['rgb( 10 , 20.6 , 300 )', { r: 10, g: 21, b: 255 }],
    ['transparent', { r: 0, g: 0, b: 0 }],
    ['#fff', { r: 0, g: 0, b: 0 }],
    [null, { r: 0, g: 0, b: 0 }],
  ];
  for (const [css, want] of reads) assert.deepEqual(cssRgb(css), want, String(css));
  assert.equal(mixCss('#000000', 'rgb(255,100,50)', 0.5), 'rgb(128,50,25)');
  assert.equal(mixCss('#000000', '#ffffff', 2), 'rgb(255,255,255)');
  assert.equal(mixCss('#000000', '#ffffff', -1), 'rgb(0,0,0)');
  assert.equal(darken('#c8640a', 0.5), 'rgb(100,50,5)');
  assert.equal(darken('#c8640a', 3), 'rgb(200,100,10)');
  assert.equal(darken('#c8640a', -1), 'rgb(0,0,0)');
});

test('cleanName', () => {
  const cases = [
    ['  Main   hall  ', 'Main hall'],
    ['Main\u0000\u0001\u001fhall', 'Main hall'],
    ['Tab\there\r\nnow', 'Tab here now'],
    [null, ''],
    [42, '42'],
    ['x'.repeat(70), 'x'.repeat(60)],
    // 59 letters then an emoji (two UTF-16 units): kept whole as the 60th character.
    ['y'.repeat(59) + '🎉' + 'zz', 'y'.repeat(59) + '🎉'],
  ];
  for (const [input, want] of cases) assert.equal(cleanName(input), want, JSON.stringify(input));
});

test('fileBaseFor', () => {
  const cases = [
    ['Main hall: 2024/25', 'Main hall- 2024-25'],
    ['con', '_con'],
    ['CON.backup', '_CON.backup'],
    ['com1', '_com1'],
    ['Lpt9.txt', '_Lpt9.txt'],
    ['console', 'console'],
    ['com', 'com'],
    ['...', ''],
    ['  .rig. ', 'rig'],
    ['a\\b*c?d"e<f>g|h', 'a-b-c-d-e-f-g-h'],
    ['', ''],
  ];
  for (const [input, want] of cases) assert.equal(fileBaseFor(input), want, input);
});

function busyRig() {
  const time = new VirtualClock();
  const shown = [];
  const view = {
    showBusy: (label) => shown.push(['show', label, time.now() - 10_000]),
    hideBusy: () => shown.push(['hide', time.now() - 10_000]),
  };
  return { time, shown, withBusy: makeBusy({ view, time }) };
}

const settle = () => new Promise((r) => setImmediate(r));

test('withBusy: a quick job never shows the chip', async () => {
  const { time, shown, withBusy } = busyRig();
  const job = deferred();
  const done = withBusy('Reading the file…', () => job.promise);
  time.advance(150);
  job.resolve('text');
  assert.equal(await done, 'text');
  time.advance(1000);
  assert.deepEqual(shown, []);
});

test('withBusy: a slow job shows after the delay and stays at least the minimum', async () => {
  const { time, shown, withBusy } = busyRig();
  const job = deferred();
  const done = withBusy('Opening…', () => job.promise);
  time.advance(200);
  assert.deepEqual(shown, [['show', 'Opening…', 200]]);
  time.advance(50);
  job.resolve();
  await done;
  time.advance(400);
  assert.equal(shown.length, 1, 'still shown before the minimum has passed');
  time.advance(100);
  assert.deepEqual(shown.at(-1), ['hide', 700]);
});

test('withBusy: jobs share the chip, which shows the newest and hides after the last', async () => {
  const { time, shown, withBusy } = busyRig();
  const a = deferred();
  const b = deferred();
  const doneA = withBusy('Reading the file…', () => a.promise);
  time.advance(300);
  const doneB = withBusy('Opening…', () => b.promise);
  assert.deepEqual(shown.at(-1), ['show', 'Opening…', 300]);
  b.resolve();
  await doneB;
  await settle();
  assert.deepEqual(shown.at(-1), ['show', 'Reading the file…', 300]);
  time.advance(1000);
  a.reject(new Error('unreadable'));
  await assert.rejects(doneA, /unreadable/);
  assert.deepEqual(shown.at(-1), ['hide', 1300]);
});

/** A host beat the test drives: beat() runs its subscribers. */
function fakeBeat(period = 50) {
  const subscribed = [];
  return {
    subscribed,
    period,
    subscribe(fn) {
      subscribed.push(fn);
      return () => subscribed.splice(subscribed.indexOf(fn), 1);
    },
    beat() {
      for (const fn of [...subscribed]) fn();
    },
  };
}

test('steadyInterval rides the beat of the time it is given, only when its period matches', () => {
  const beat = fakeBeat();
  const time = Object.assign(new VirtualClock(), { beat });
  let ticks = 0;
  const riding = steadyInterval(() => ticks++, 50, time);
  assert.ok(riding.off && !('id' in riding));
  assert.equal(beat.subscribed.length, 1);
  time.advance(500);
  assert.equal(ticks, 0, 'no ordinary timer runs beside the beat');
  beat.beat();
  beat.beat();
  assert.equal(ticks, 2);
  steadyClear(riding, time);
  assert.equal(beat.subscribed.length, 0);
  beat.beat();
  assert.equal(ticks, 2);

  const other = steadyInterval(() => ticks++, 80, time);
  assert.ok('id' in other);
  assert.equal(beat.subscribed.length, 0);
  time.advance(240);
  assert.equal(ticks, 5);
  steadyClear(other, time);
  time.advance(240);
  assert.equal(ticks, 5);
  steadyClear(null, time);
  steadyClear({}, time);
});

test('steadyInterval on a time without a beat uses its ordinary interval, whatever the page has installed', () => {
  const time = new VirtualClock();
  const installed = fakeBeat();
  globalThis.__rvClock = installed;
  try {
    let ticks = 0;
    const h = steadyInterval(() => ticks++, 50, time);
    assert.equal(installed.subscribed.length, 0);
    time.advance(120);
    steadyClear(h, time);
    time.advance(500);
    assert.equal(ticks, 2);
  } finally {
    delete globalThis.__rvClock;
  }
});

test('the real time carries the host beat only when there is one', () => {
  const hook = fakeBeat();
  const desktop = realTimeWith(hook, 'Win32');
  assert.equal(desktop.beat, hook);
  assert.equal(desktop.setInterval, realTime.setInterval);
  let ticks = 0;
  const riding = steadyInterval(() => ticks++, 50, desktop);
  try {
    hook.beat();
    assert.equal(ticks, 1);
  } finally {
    steadyClear(riding, desktop);
  }
  assert.equal(hook.subscribed.length, 0);

  for (const none of [undefined, null]) {
    const browser = realTimeWith(none);
    assert.equal(browser.beat, undefined);
    const h = steadyInterval(() => ticks++, 50, browser);
    assert.ok('id' in h);
    steadyClear(h, browser);
  }
});
