// The focus watch on virtual time: a hold ends when its window loses the
// focus, once, and never for a window that simply never had it.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { FOCUS_CHECK_MS, watchFocusLoss } from '../../js/core/focus-watch.js';
import { VirtualClock } from '../lib/clock.js';

function makeWatch({ focused = true } = {}) {
  const clock = new VirtualClock();
  const world = { clock, focused, holding: true, lost: 0 };
  world.stop = watchFocusLoss({
    hasFocus: () => world.focused,
    holding: () => world.holding,
    lost: () => world.lost++,
    setInterval: clock.setInterval,
    clearInterval: clock.clearInterval,
  });
  return world;
}

test('losing the focus mid-hold calls lost() at the next look, once, and the watch ends', () => {
  const w = makeWatch();
  w.clock.advance(FOCUS_CHECK_MS * 3);
  assert.equal(w.lost, 0);
  w.focused = false;
  w.clock.advance(FOCUS_CHECK_MS);
  assert.equal(w.lost, 1);
  w.focused = true;
  w.clock.advance(FOCUS_CHECK_MS);
  w.focused = false;
  w.clock.advance(FOCUS_CHECK_MS * 3);
  assert.equal(w.lost, 1);
  assert.equal(w.clock.pending, 0);
});

test('a hold begun without the focus ends only after the focus came and went', () => {
  const w = makeWatch({ focused: false });
  w.clock.advance(FOCUS_CHECK_MS * 5);
  assert.equal(w.lost, 0, 'never had it: nothing was lost');
  w.focused = true;
  w.clock.advance(FOCUS_CHECK_MS);
  w.focused = false;
  w.clock.advance(FOCUS_CHECK_MS);
  assert.equal(w.lost, 1);
});

test('the watch stops once nothing is held, and stop() ends it at once', () => {
  const held = makeWatch();
  held.holding = false;
  held.clock.advance(FOCUS_CHECK_MS);
  held.focused = false;
  held.clock.advance(FOCUS_CHECK_MS * 3);
  assert.deepEqual([held.lost, held.clock.pending], [0, 0]);

  const stopped = makeWatch();
  stopped.stop();
  stopped.focused = false;
  stopped.clock.advance(FOCUS_CHECK_MS * 3);
  assert.deepEqual([stopped.lost, stopped.clock.pending], [0, 0]);
});
