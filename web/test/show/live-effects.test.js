// Live effects from the Programmer on a virtual clock: they ride on the
// stored values at the output stage and never change them, follow a hand
// change at once, keep their phase when retuned, go only where they can
// run, and end with a scene, Release all or a rebuilt rig.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fxCycle, movePoint } from '../../js/show/effect-maths.js';
import { rigOf, sceneOf } from '../lib/scenes.js';

const CIRCLE = { shape: 'circle', size: 30, period: 4, spread: 'index' };
const lineFor = (c, i, f) => 'B' + c._startOf(i) + ':' + c._channels(f).join(',');

test('a live move circles the stored position; a drag moves the centre at once; stop puts back exactly what is stored', () => {
  const { c, clock, sent, view } = rigOf(['small-9', 'small-9'], { connected: true });
  const touched = [];
  c._touch = (i, key) => touched.push([i, key]);
  const stored = c.state.fixtures[0];
  c.setLive('move', [0, 1], CIRCLE);
  assert.deepEqual(touched, [[0, 'move'], [1, 'move']]);
  assert.equal(c.liveOf('move', 0).shape, 'circle');
  assert.ok(view.argsOf('stage.requestFrame').length > 0);

  const pans = new Set();
  for (let k = 0; k < 40; k++) {
    clock.advance(50);
    pans.add(c.outOf(0).pan);
    assert.equal(c.state.fixtures[0], stored, 'the stored record is never touched');
    assert.ok(sent.includes(lineFor(c, 0, c.outOf(0))), 'what the output stage makes is what was sent');
  }
  assert.ok(pans.size > 10, 'the beam moves');
  assert.ok([...pans].every((p) => p >= 114 && p <= 142));

  c._setAttrs(0, { pan: 60, tilt: 200 });
  const inst = c._live.get(0).get('move');
  const want = movePoint(inst, fxCycle(inst, (clock.now() - inst.t0) / 1000), 60, 200);
  assert.deepEqual([c.outOf(0).pan, c.outOf(0).tilt], [want.pan, want.tilt], 'the new centre, straight away');
  assert.equal(sent.at(-1), lineFor(c, 0, c.outOf(0)), 'and sent');

  c.stopLive('move', [0]);
  assert.equal(c.outOf(0), c.state.fixtures[0]);
  assert.equal(sent.at(-1), lineFor(c, 0, c.state.fixtures[0]), 'the stored look goes out at once');
  assert.equal(c.liveOf('move', 0), null);
  assert.notEqual(c.liveOf('move', 1), null);

  c.stopMovement([1]);
  assert.equal(c._liveBeat, null, 'no live effect left: the beat stops');
  const count = sent.length;
  clock.advance(1000);
  assert.equal(sent.length, count);
});

test('retuning keeps the start, phase and seed; the group is whoever got it, in stage order', () => {
  const { c, clock } = rigOf(['small-9', 'small-9', 'slimpar64-8', 'bubblehaze-4', 'lcb14-60']);
  c.order = [4, 3, 2, 1, 0];
  c.setMovement([0, 1, 2], CIRCLE);
  const first = c._live.get(1).get('move');
  assert.deepEqual([first.j, first.n, c._live.has(2)], [0, 2, false], 'stage order: head 2 first; no par');
  clock.advance(1300);
  c.setMovement([0, 1], { ...CIRCLE, size: 10, period: 2 });
  const again = c._live.get(1).get('move');
  assert.equal(again, first);
  assert.deepEqual([again.t0, again.fx.size, again.fx.period], [clock.now() - 1300, 10, 2]);

  const cases = [
    // [kind, list, which fixtures run it]
    ['pulse', [2, 3, 4], [2, 4]],
    ['bulbs', [0, 2, 4], [4]],
    ['move', [2, 3, 4], []],
    ['spin', [0, 1], []],
  ];
  for (const [kind, list, runs] of cases) {
    c.setLive(kind, list, {});
    assert.deepEqual(list.filter((i) => c.liveOf(kind, i) !== null), runs, kind);
  }
  assert.equal(c.liveOf('pulse', 2).shape, 'blink', 'a record read with its defaults');
});

test('the output stage: each live effect against the stored look; on a bar without bulbs the pattern’s dimmer wins', () => {
  const { c, clock } = rigOf(['lcb14c-8', 'lcb14-60', 'small-9']);
  c._setAttrs(0, { dimmer: 200 });
  c._setAttrs(1, { dimmer: 180, beam: 120, color: 'Green' });
  c._setAttrs(2, { dimmer: 100 });
  c.setLive('pulse', [0, 2], { shape: 'blink', period: 1 });
  c.setLive('bulbs', [0, 1], { pattern: 'blink', period: 4, low: 51 });
  clock.advance(600); // the pulse is off, the pattern on
  assert.equal(c.outOf(0).dimmer, 200, 'the pattern, against the stored dimmer');
  assert.equal(c.outOf(2).dimmer, 0, 'the pulse alone');
  assert.deepEqual(c.outOf(1).segs.map((s) => s.beam), Array(14).fill(120), 'the stored beam as the ceiling');
  clock.advance(1600); // the pattern off: down to its floor
  assert.equal(c.outOf(0).dimmer, 40);
  assert.deepEqual(c.outOf(1).segs.map((s) => s.beam), Array(14).fill(24));
  assert.equal(c.state.fixtures[1].segs, null, 'nothing stored');
});

test('live effects end when a scene starts, on Release all and when the rig is rebuilt', () => {
  const { c } = rigOf(['small-9', 'slimpar64-8'], { connected: true });
  c.saveScene(sceneOf([{ set: [{ target: 'all', dimmer: 99 }] }]));
  const cases = [
    ['a scene', () => c.playScene('test')],
    ['Release all', () => c.releaseAll()],
    ['a rebuilt rig', () => c.setCount(3)],
  ];
  for (const [what, act] of cases) {
    c.setLive('pulse', [0, 1], { shape: 'blink' });
    c.setMovement([0], CIRCLE);
    act();
    assert.deepEqual([c.liveOf('pulse', 1), c.liveOf('move', 0), c._liveBeat], [null, null, null], what);
    assert.equal(c.outOf(0), c.state.fixtures[0], what);
  }
});
