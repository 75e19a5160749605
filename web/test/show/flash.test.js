// The flash on a virtual clock: its level over time, what it makes of each
// kind of fixture at the output stage, the exact look coming back after it,
// a scene playing on underneath, the dead-man and the hard stop.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { LED_MIX, MODES } from '../../js/rig/fixture.js';
import { flashEnd, flashLevel, glowBar } from '../../js/show/flash.js';
import { rigOf, sceneOf } from '../lib/scenes.js';

const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${what}: ${a} is not ${b}`);
const rise = (x) => 0.5 - 0.5 * Math.cos(Math.PI * x);
const lines = (c) => c.state.fixtures.map((_, i) => c._channels(c.outOf(i)).join(','));

test('flashLevel: a tap still rises to full at 350 ms and is dark at 950 ms; a 2 s hold is dark at 2.6 s', () => {
  const cases = [
    // [ms after the press, let go at, level]
    [-5, null, 0], [0, null, 0], [175, null, 0.5], [350, null, 1], [5000, null, 1],
    [200, 100, rise(200 / 350)], [350, 100, 1], [650, 100, 0.5], [950, 100, 0], [2000, 100, 0],
    [2000, 2000, 1], [2300, 2000, 0.5], [2600, 2000, 0],
  ];
  for (const [t, released, want] of cases) near(flashLevel(t, released), want, `${t} ms, let go at ${released}`);
  assert.deepEqual([flashEnd(100), flashEnd(2000)], [950, 2600]);
});

/** A rig of every kind with a look on it: red at 200, the bar's bulbs at 100, the hazer hazing. */
function litRig() {
  const rig = rigOf(['lcb14-8', 'small-9', 'slimpar64-8', 'bubblehaze-4', 'geyser-p7'], { connected: true });
  rig.c._patchEvery({ color: 'Red', dimmer: 200, beam: 100, haze: 60, blower: 150 });
  return rig;
}

test('holding FLASH for 2 s: bars glow white, other lights sit at 15 %, the hazer untouched; then the exact look returns', () => {
  const { c, clock, sent, view } = litRig();
  const before = lines(c);
  const hazer = c.state.fixtures[3];
  c.flashAll(true);
  assert.deepEqual(view.last('rail.renderFiring'), ['flash', true]);
  clock.advance(360);
  assert.equal(c._glow, 1);
  const bar = c.outOf(0);
  assert.deepEqual([bar.dimmer, bar.mix, bar.beam], [255, LED_MIX.White, (100 * 200) / 255]);
  for (const i of [1, 2, 4]) near(c.outOf(i).dimmer, 30, c.nameOf(i));
  assert.equal(c.outOf(3), hazer);
  assert.equal(c.state.fixtures[1].dimmer, 200, 'nothing of the flash is stored');
  assert.ok(sent.includes('B9:' + c._channels(c.outOf(1)).join(',')), 'the dipped head went to the bridge');

  clock.advance(2000 - 360);
  c.flashAll(false);
  assert.deepEqual(view.last('rail.renderFiring'), ['flash', false]);
  clock.advance(560);
  assert.ok(c._glow > 0, 'still fading back at 2.56 s');
  clock.advance(40);
  assert.equal(c._glow, 0, 'dark at 2.6 s');
  assert.deepEqual(lines(c), before);
  // The last line each fixture sent is its look from before the flash.
  c.state.fixtures.forEach((_, i) => {
    const last = sent.filter((l) => l.startsWith('B' + c._startOf(i) + ':')).at(-1);
    assert.equal(last.split(':')[1], before[i], c.nameOf(i));
  });
  const count = sent.length;
  clock.advance(2000);
  assert.equal(sent.length, count, 'the flash timer stopped');
});

test('a tap is carried up to full; a press while it fades back picks up from there, not from dark', () => {
  const { c, clock } = litRig();
  c.flashAll(true);
  clock.advance(100);
  c.flashAll(false);
  let top = 0;
  for (let t = 100; t < 940; t += 40) {
    clock.advance(40);
    top = Math.max(top, c._glow);
  }
  assert.ok(top > 0.99, `reached ${top}`);
  assert.ok(c._glow > 0);
  clock.advance(40);
  assert.equal(c._glow, 0);

  c.flashAll(true);
  clock.advance(1000);
  c.flashAll(false);
  clock.advance(280);
  const fading = c._glow;
  assert.ok(fading > 0.2 && fading < 0.8, `mid fade ${fading}`);
  c.flashAll(true);
  clock.advance(40);
  assert.ok(c._glow >= fading, `${c._glow} dropped below ${fading}`);
  clock.advance(400);
  assert.equal(c._glow, 1);
});

test('a scene keeps running under the flash; when it has faded, the scene’s current look is on the rig', () => {
  const { c, clock, sent } = rigOf(['lcb14-8', 'slimpar64-8'], { connected: true });
  c._patchEvery({ dimmer: 0 });
  c.saveScene(sceneOf([{ fade: 4, set: [{ target: 'all', dimmer: 255, color: 'Blue' }] }]));
  c.playScene('test');
  clock.advance(500);
  c.flashAll(true);
  const startDimmer = c.state.fixtures[1].dimmer;
  clock.advance(1000);
  c.flashAll(false);
  clock.advance(1000);
  assert.equal(c._glow, 0);
  assert.ok(c.state.fixtures[1].dimmer > startDimmer + 100, 'the fade went on underneath');
  assert.equal(c.outOf(1), c.state.fixtures[1]);
  assert.equal(sent.filter((l) => l.startsWith('B9:')).at(-1), 'B9:' + c._channels(c.state.fixtures[1]).join(','));
});

test('the glow of each kind of bar: outer lights toward white, bulbs holding what they put out', () => {
  const white = LED_MIX.White;
  const toward = (m, k) => Object.fromEntries(Object.keys(white).map((e) => [e, m[e] + (white[e] - m[e]) * k]));
  const red = LED_MIX.Red;
  const blue = LED_MIX.Blue;
  const bar = { color: 'Red', dimmer: 100, strobe: 255, beam: 200, beam2: 50, dots: 'Match', segs: null };
  const cases = [
    // [what, mode, record changes, k, expected fields]
    ['hybrid: bulbs scaled to hold their output', 'lcb14-8', {}, 1,
      { dimmer: 255, strobe: 255, beam: (200 * 100) / 255, beam2: (50 * 100) / 255, mix: white }],
    ['hybrid half way', 'lcb14-8', {}, 0.5, { dimmer: 177.5, beam: (200 * 100) / 177.5, mix: toward(red, 0.5) }],
    ['a shut bar opens, its bulbs held dark, its glow rising from dark', 'lcb14-8', { strobe: 0 }, 0.5,
      { strobe: 255, dimmer: 127.5, beam: 0, beam2: 0 }],
    ['a strobing bar keeps strobing', 'lcb14-8', { strobe: 100 }, 1, { strobe: 100, dimmer: 255 }],
    ['a second group of its own goes toward white', 'lcb14-12', { dots: 'Blue' }, 0.5,
      { dotsMix: toward(blue, 0.5), dots: 'Blue', mix: toward(red, 0.5) }],
    ['dots bar: its colour held, the dots to white', 'lcb14c-11', {}, 1,
      { mix: { r: 100, g: 0, b: 0, a: 0, uv: 0 }, dots: 'White', dotsMix: white }],
    ['dots bar with dots of their own', 'lcb14c-11', { dots: 'Blue' }, 0.5, { dots: 'White', dotsMix: toward(blue, 0.5) }],
    ['a plain bar glows whole, opened even when strobing', 'lcb14c-8', { strobe: 100 }, 0.5,
      { strobe: 255, beam: 227.5, beam2: 152.5, mix: toward(red, 0.5) }],
  ];
  for (const [what, mode, changes, k, want] of cases) {
    const out = glowBar({ ...bar, mode, ...changes }, k, MODES[mode]);
    for (const [key, value] of Object.entries(want)) {
      if (typeof value === 'number') near(out[key], value, `${what}: ${key}`);
      else assert.deepEqual(out[key], value, `${what}: ${key}`);
    }
  }
  // Sections of a pixel bar: each one's own colour toward white, its own bulbs scaled.
  const segs = Array(14).fill(null);
  segs[2] = { color: 'Blue', beam: 60 };
  const out = glowBar({ ...bar, mode: 'lcb14-60', segs }, 1, MODES['lcb14-60']);
  assert.deepEqual(out.segs[2], { color: 'Blue', beam: 60 * (100 / 255), mix: white });
  assert.equal(out.segs[3], null);
});

test('the dead-man lets a stuck flash go after 60 s with an error line; a repeat press changes nothing', () => {
  const { c, clock } = litRig();
  c.flashAll(true);
  const pressed = c._flashAt;
  clock.advance(200);
  c.flashAll(true);
  assert.equal(c._flashAt, pressed, 'pointer events repeat');
  clock.advance(60000 - 200 - 1);
  assert.equal(c.flashing, true);
  clock.advance(1);
  assert.equal(c.flashing, false);
  assert.deepEqual(c.logs.at(-1), { id: c.logs.at(-1).id, direction: 'err', text: '! Flash released after 60s — the hold never let go.' });
  clock.advance(600);
  assert.equal(c._glow, 0, 'faded back');
});

test('a hard stop puts the stored look out at once; a rig without bars has nothing to flash', () => {
  const stops = [
    ['the hard stop', (c) => c._flashOff()],
    ['Release all', (c) => c.releaseAll()],
  ];
  for (const [what, stop] of stops) {
    const { c, clock, sent } = litRig();
    c.flashAll(true);
    clock.advance(400);
    stop(c);
    assert.deepEqual([c.flashing, c._glow, c._flashTimer, c._flashDeadman], [false, 0, null, null], what);
    assert.equal(sent.filter((l) => l.startsWith('B9:')).at(-1), 'B9:' + c._channels(c.state.fixtures[1]).join(','), what);
  }

  const { c, clock, view } = rigOf(['small-9', 'slimpar64-8'], { connected: true });
  c.flashAll(true);
  clock.advance(500);
  assert.deepEqual([c.flashing, c._glow, clock.pending], [false, 0, 0]);
  assert.equal(view.argsOf('rail.renderFiring').length, 0);
});
