// The page's clock hook on virtual time: the host's beat is switched on and
// off with the subscribers, the fallback timer covers for missing beats, and
// one failing subscriber never stops the others.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { BEAT_MS, createClockHook } from '../../js/core/clock-hook.js';
import { VirtualClock } from '../lib/clock.js';

// A stand-in for the page interface, on a virtual clock that also runs the
// fallback timer: records clock_run calls and lets the test deliver
// clock-tick events.
function makeWorld({ invokeFails = false } = {}) {
  const clock = new VirtualClock();
  const world = {
    clock,
    runs: [],
    errors: [],
    tickHandler: null,
    intervals: [],
  };
  const hook = createClockHook({
    invoke: (name, args) => {
      world.runs.push({ name, on: args.on });
      return invokeFails ? Promise.reject('the host is gone') : Promise.resolve(null);
    },
    listen: (name, handler) => {
      assert.equal(name, 'clock-tick');
      world.tickHandler = handler;
      return Promise.resolve(() => {});
    },
    now: clock.now,
    setInterval: (fn, ms) => {
      world.intervals.push(ms);
      return clock.setInterval(fn, ms);
    },
    clearInterval: clock.clearInterval,
    logError: (err) => world.errors.push(err),
  });
  world.hook = hook;
  world.beat = (n) => world.tickHandler({ event: 'clock-tick', payload: n });
  world.advance = (ms) => clock.advance(ms);
  return world;
}

test('the beat is switched on by the first subscriber and off by the last', () => {
  const world = makeWorld();
  assert.equal(world.hook.period, 50);

  const offA = world.hook.subscribe(() => {});
  const offB = world.hook.subscribe(() => {});
  assert.deepEqual(world.runs, [{ name: 'clock_run', on: true }]);

  offA();
  assert.deepEqual(world.runs, [{ name: 'clock_run', on: true }], 'one subscriber left: the beat stays on');
  offB();
  assert.deepEqual(world.runs.at(-1), { name: 'clock_run', on: false });
  assert.equal(world.runs.length, 2);

  // Calling an unsubscribe again with the set already empty asks for off again (harmless).
  offB();
  assert.deepEqual(world.runs.slice(2), [{ name: 'clock_run', on: false }]);

  // A new first subscriber switches it on again.
  world.hook.subscribe(() => {});
  assert.deepEqual(world.runs.at(-1), { name: 'clock_run', on: true });
});

test('subscribers run on every beat, in the order they subscribed', () => {
  const world = makeWorld();
  const calls = [];
  world.hook.subscribe(() => calls.push('player'));
  world.hook.subscribe(() => calls.push('effects'));
  world.beat(1);
  world.beat(2);
  assert.deepEqual(calls, ['player', 'effects', 'player', 'effects']);
});

test('the fallback runs the subscribers after 200 ms without a beat and falls silent when beats return', () => {
  const world = makeWorld();
  let runs = 0;
  world.hook.subscribe(() => runs++);
  assert.deepEqual(world.intervals, [BEAT_MS]);

  world.advance(50);
  world.advance(50);
  world.advance(50);
  world.advance(50);
  assert.equal(runs, 0, 'exactly 200 ms without a beat is not yet too long');
  world.advance(50);
  assert.equal(runs, 1, 'past 200 ms the fallback runs them');
  world.advance(50);
  world.advance(50);
  assert.equal(runs, 3, 'and keeps running them while beats stay away');

  world.beat(1);
  assert.equal(runs, 4);
  world.advance(50);
  world.advance(50);
  assert.equal(runs, 4, 'beats are back: the fallback is silent');
});

test('the fallback counts from the moment of subscribing, not from the last beat long ago', () => {
  const world = makeWorld();
  let runs = 0;
  world.advance(60_000);
  world.hook.subscribe(() => runs++);
  world.advance(50);
  assert.equal(runs, 0);
});

test('with no subscribers nothing wakes the page: the fallback timer runs only while someone is subscribed', () => {
  const world = makeWorld();
  assert.equal(world.clock.pending, 0, 'an idle page has no timer of the clock');
  let runs = 0;
  const offA = world.hook.subscribe(() => runs++);
  const offB = world.hook.subscribe(() => runs++);
  assert.equal(world.clock.pending, 1, 'one timer, however many subscribers');
  offA();
  assert.equal(world.clock.pending, 1, 'one subscriber left: the fallback stays');
  offB();
  assert.equal(world.clock.pending, 0);
  offB();
  world.advance(1000);
  assert.equal(runs, 0);

  // Subscribed again, and the beat stays away: the fallback is back.
  world.hook.subscribe(() => runs++);
  world.advance(250);
  assert.equal(runs, 1);
});

test('a subscriber that throws is reported and the others and later beats still run', () => {
  const world = makeWorld();
  const calls = [];
  world.hook.subscribe(() => calls.push('first'));
  world.hook.subscribe(() => {
    throw new Error('bad frame');
  });
  world.hook.subscribe(() => calls.push('third'));

  world.beat(1);
  world.beat(2);
  assert.deepEqual(calls, ['first', 'third', 'first', 'third']);
  assert.equal(world.errors.length, 2);
  assert.equal(world.errors[0].message, 'bad frame');

  world.advance(250);
  assert.deepEqual(calls.slice(4), ['first', 'third'], 'the fallback path is guarded the same way');
});

test('a run works on a snapshot: one added waits for the next beat, one removed may run once more', () => {
  const world = makeWorld();
  const calls = [];
  let offLater = null;
  world.hook.subscribe(() => {
    calls.push('adder');
    if (!offLater) offLater = world.hook.subscribe(() => calls.push('added'));
  });
  let offSecond = null;
  world.hook.subscribe(() => {
    calls.push('remover');
    offSecond?.();
  });
  offSecond = world.hook.subscribe(() => calls.push('removed'));

  world.beat(1);
  assert.deepEqual(calls, ['adder', 'remover', 'removed']);
  calls.length = 0;
  world.beat(2);
  assert.deepEqual(calls, ['adder', 'remover', 'added']);
});

test('the same function subscribed twice runs once per beat', () => {
  const world = makeWorld();
  let runs = 0;
  const fn = () => runs++;
  world.hook.subscribe(fn);
  world.hook.subscribe(fn);
  world.beat(1);
  assert.equal(runs, 1);
});

test('failures to reach the host are ignored', async () => {
  const world = makeWorld({ invokeFails: true });
  let runs = 0;
  const off = world.hook.subscribe(() => runs++);
  // Let the rejected calls settle: an unhandled rejection would fail the run.
  await new Promise((resolve) => setImmediate(resolve));
  world.advance(250);
  assert.equal(runs, 1, 'the fallback keeps the subscriber going');
  off();
  await new Promise((resolve) => setImmediate(resolve));
});

test('a page interface whose invoke or listen throws at once does not break the hook', () => {
  const hook = createClockHook({
    invoke: () => {
      throw new Error('no host');
    },
    listen: () => {
      throw new Error('no host');
    },
    now: () => 0,
    setInterval: () => 1,
    clearInterval: () => {},
    logError: () => {},
  });
  const off = hook.subscribe(() => {});
  assert.doesNotThrow(off);
});
