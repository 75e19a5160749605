// The scene player on a virtual clock: delays, fades of every kind, GO and
// BACK mid-fade, follows on one clock, the idle beat, effects carried across
// cues, and the scene fog cap.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FOG_MAX_HOLD_MS, ScenePlayer } from '../../js/show/scene-player.js';
import { MovingHeadController } from '../../js/controller.js';
import { makeStore } from '../../js/core/store.js';
import { VirtualClock } from '../lib/clock.js';
import { rigOf, sceneOf } from '../lib/scenes.js';
import { MemoryStorage } from '../lib/storage.js';
import { RecordingView } from '../lib/view.js';

/** Plays scene on the controller's live player, from a dark rig; returns a clock read from the play. */
function playing(c, clock, scene) {
  c.state.fixtures = c.state.fixtures.map((f) => ({ ...f, dimmer: 0, pan: 0, tilt: 0, color: 'Red' }));
  c.saveScene(scene);
  c.playScene(scene.id);
  const t0 = clock.now();
  return {
    at(ms) {
      clock.advance(t0 + ms - clock.now());
    },
  };
}

const dimmers = (c) => c.state.fixtures.map((f) => f.dimmer);

test('a cue with fade 0 is committed at once and the beat stops; effects keep it running', () => {
  const { c, clock, view } = rigOf(['small-9', 'small-9']);
  const still = sceneOf([{ set: [{ target: 'all', dimmer: 200, color: 'Blue' }] }], { id: 'still' });
  playing(c, clock, still);
  assert.deepEqual(dimmers(c), [200, 200]);
  assert.equal(c.state.fixtures[0].color, 'Blue');
  assert.equal(c.player.beating, false);
  const draws = view.argsOf('renderAll').length;
  clock.advance(2000);
  assert.equal(view.argsOf('renderAll').length, draws, 'no frames once idle');
  assert.equal(c.player.active, true, 'idle on its cue, not stopped');

  const alive = sceneOf([{ set: [{ target: 'all', dimmer: 200, fx: [{ type: 'sine', attr: 'pan' }] }] }], { id: 'alive' });
  playing(c, clock, alive);
  clock.advance(2000);
  assert.equal(c.player.beating, true);
});

test('delays and fades at chosen instants: the previous cue carries on through a delay', () => {
  const { c, clock } = rigOf(['small-9']);
  const scene = sceneOf([
    { fade: 2, set: [{ target: 'all', dimmer: 200, pan: 200 }] },
    { fade: 4, delay: 2, set: [{ target: 'all', dimmer: 40 }] },
  ]);
  const t = playing(c, clock, scene);
  const cases = [
    // [ms after play, dimmer, pan] — cue 2 is GOne at 1000 and activates at 3000.
    [0, 0, 0],
    [500, 50, 31], // linear a quarter of the way; pan eased: 200 × s(0.25) = 31.25
    [1000, 100, 100],
    [1500, 150, 169],
    [2000, 200, 200],
    [3000, 200, 200],
    [4000, 160, 200],
    [5000, 120, 200],
    [7000, 40, 200],
  ];
  for (const [ms, dimmer, pan] of cases) {
    t.at(ms);
    if (ms === 1000) c.sceneGo();
    assert.deepEqual([c.state.fixtures[0].dimmer, c.state.fixtures[0].pan], [dimmer, pan], `at ${ms} ms`);
  }
  assert.equal(c.player.beating, false);
});

test('GO during a fade fades from wherever the rig is at that moment', () => {
  const { c, clock } = rigOf(['small-9']);
  const scene = sceneOf([
    { fade: 4, set: [{ target: 'all', dimmer: 255, pan: 200 }] },
    { fade: 2, set: [{ target: 'all', dimmer: 0, pan: 0 }] },
  ]);
  const t = playing(c, clock, scene);
  t.at(2000);
  assert.deepEqual([c.state.fixtures[0].dimmer, c.state.fixtures[0].pan], [128, 100]);
  c.sceneGo();
  for (const [ms, dimmer, pan] of [[3000, 64, 50], [4000, 0, 0]]) {
    t.at(ms);
    assert.deepEqual([c.state.fixtures[0].dimmer, c.state.fixtures[0].pan], [dimmer, pan], `at ${ms} ms`);
  }
});

test('BACK takes the earlier cue’s fade, but never more than 1 s', () => {
  const { c, clock } = rigOf(['small-9']);
  const scene = sceneOf([
    { set: [{ target: 'all', dimmer: 10 }] },
    { fade: 5, set: [{ target: 'all', dimmer: 100 }] },
    { fade: 0.3, set: [{ target: 'all', dimmer: 200 }] },
    { set: [{ target: 'all', dimmer: 250 }] },
  ]);
  playing(c, clock, scene);
  for (let k = 0; k < 3; k++) {
    c.sceneGo();
    clock.advance(6000);
  }
  assert.equal(c.state.fixtures[0].dimmer, 250);
  const cases = [
    // [ms after BACK, dimmer]
    [[150, 225], [300, 200]],
    [[500, 150], [1000, 100]],
  ];
  for (const steps of cases) {
    c.sceneBack();
    let at = 0;
    for (const [ms, dimmer] of steps) {
      clock.advance(ms - at);
      at = ms;
      assert.equal(c.state.fixtures[0].dimmer, dimmer, `cue ${c.player.idx + 1}, ${ms} ms after BACK`);
    }
  }
  assert.equal(c.logs.at(-1).text, '◀ Test — back to cue 2');
});

test('the live player and the live effects ride the beat of the time the controller is handed', () => {
  const subscribed = [];
  const beat = {
    period: 50,
    subscribe(fn) {
      subscribed.push(fn);
      return () => subscribed.splice(subscribed.indexOf(fn), 1);
    },
  };
  const clock = Object.assign(new VirtualClock(), { beat });
  const storage = new MemoryStorage();
  storage.setItem('dmxFixtureCount', '2');
  const c = new MovingHeadController({
    store: makeStore(storage), session: makeStore(new MemoryStorage()), view: new RecordingView(), time: clock,
  });
  const beatAfter = (ms) => {
    clock.advance(ms);
    for (const fn of [...subscribed]) fn();
  };

  const { at } = playing(c, clock, sceneOf([{ fade: 1, set: [{ target: 'all', dimmer: 200 }] }], { id: 'fade' }));
  assert.equal(subscribed.length, 1, 'the player subscribed to the beat');
  const before = dimmers(c);
  at(500);
  assert.deepEqual(dimmers(c), before, 'no ordinary timer steps the fade');
  beatAfter(0);
  assert.deepEqual(dimmers(c), [100, 100]);
  beatAfter(600);
  assert.deepEqual(dimmers(c), [200, 200]);
  assert.equal(subscribed.length, 0, 'an idle player lets go of the beat');

  c.setLive('pulse', [0], { shape: 'blink', period: 1 });
  assert.equal(subscribed.length, 1, 'the live effects subscribed to the beat');
  c.clearLive();
  assert.equal(subscribed.length, 0);
});

test('a controller built without a time takes the real one, with the host bridge’s beat where it is the better one', () => {
  const hook = { period: 50, subscribe: () => () => {} };
  const build = () => new MovingHeadController({
    store: makeStore(new MemoryStorage()), session: makeStore(new MemoryStorage()), view: new RecordingView(),
  });
  const had = Object.getOwnPropertyDescriptor(globalThis, 'navigator');
  const onPlatform = (platform) => Object.defineProperty(globalThis, 'navigator', {
    value: { platform }, configurable: true, writable: true,
  });
  try {
    onPlatform('Win32');
    assert.equal(build().time.beat, undefined, 'a plain browser has no beat');
    globalThis.__rvClock = hook;
    assert.equal(build().time.beat, hook, 'on Windows the host’s beat');
    onPlatform('Linux x86_64');
    assert.equal(build().time.beat, undefined, 'on Linux the page’s own timer');
    assert.equal(build().time.beatSource, 'page');
  } finally {
    delete globalThis.__rvClock;
    if (had) Object.defineProperty(globalThis, 'navigator', had);
    else delete globalThis.navigator;
  }
});

/** A player whose beats the test delivers by hand, at whatever times it likes. */
function handBeaten(c) {
  const clock = { t: 0 };
  const time = {
    now: () => clock.t,
    setInterval: () => 1,
    clearInterval: () => {},
    setTimeout: () => 1,
    clearTimeout: () => {},
  };
  const player = new ScenePlayer({
    host: c,
    time,
    sink: { fixtures: () => c.state.fixtures, commit: (frame) => c._applyPatch(frame) },
  });
  const beatAt = (ms) => {
    clock.t = ms;
    player.tick();
  };
  return { player, beatAt };
}

test('a chain of follows keeps to one clock when beats land late', () => {
  const { c } = rigOf(['small-9']);
  const { player, beatAt } = handBeaten(c);
  player.play(sceneOf([
    { follow: 2, set: [{ target: 'all', dimmer: 10 }] },
    { follow: 2, set: [{ target: 'all', dimmer: 20 }] },
    { fade: 1, set: [{ target: 'all', dimmer: 30 }] },
  ]));
  const cases = [
    // [beat at ms, cue index, when its run started, dimmer]
    [130, 0, 0, 10],
    [2170, 1, 0, 10], // cue 2 GOne, stamped 2000, to activate at the next beat
    [2260, 1, 2000, 20],
    [4190, 2, 2000, 20], // stamped 4000 even though the GO was noticed at 4190
    [4240, 2, 4000, 22],
    [4500, 2, 4000, 25],
    [5000, 2, 4000, 30],
  ];
  for (const [ms, idx, start, dimmer] of cases) {
    beatAt(ms);
    assert.deepEqual([player.idx, player.run.start, c.state.fixtures[0].dimmer], [idx, start, dimmer], `beat at ${ms}`);
  }
});

test('a looping list of zero follows steps one cue per beat, forever, without locking up', () => {
  const { c, clock } = rigOf(['small-9']);
  const scene = sceneOf([10, 20, 30].map((dimmer) => ({ follow: 0, set: [{ target: 'all', dimmer }] })), { loop: true });
  playing(c, clock, scene);
  const seen = [c.state.fixtures[0].dimmer];
  for (let k = 0; k < 6; k++) {
    clock.advance(50);
    seen.push(c.state.fixtures[0].dimmer);
  }
  assert.deepEqual(seen, [10, 20, 30, 10, 20, 30, 10]);
  clock.advance(60_000);
  assert.equal(c.player.beating, true);
});

test('BACK onto a cue with a follow re-arms it; GO past the last cue logs and changes nothing', () => {
  const { c, clock } = rigOf(['small-9']);
  const scene = sceneOf([
    { follow: 3, set: [{ target: 'all', dimmer: 10 }] },
    { label: 'Up', set: [{ target: 'all', dimmer: 20 }] },
  ]);
  const t = playing(c, clock, scene);
  t.at(3000);
  assert.equal(c.player.idx, 1);
  c.sceneGo();
  assert.equal(c.player.idx, 1);
  assert.equal(c.logs.at(-1).text, 'Test: that was the last cue.');
  t.at(4000);
  c.sceneBack();
  assert.deepEqual([c.player.idx, c.state.fixtures[0].dimmer], [0, 10]);
  t.at(6900);
  assert.equal(c.player.idx, 0);
  t.at(7000);
  assert.deepEqual([c.player.idx, c.state.fixtures[0].dimmer], [1, 10], 'the follow fired 3 s after the BACK');
  t.at(7050);
  assert.equal(c.state.fixtures[0].dimmer, 20, 'and its cue activated at the next beat');
  assert.equal(c.player.beating, false);

  c.saveScene({ ...c.sceneById('test'), loop: true });
  c.sceneGo();
  assert.equal(c.logs.at(-1).text, '▶ Test — cue 1 of 2');
  assert.equal(c.state.fixtures[0].dimmer, 10);
});

test('a colour fade mixes through on an LED fixture and snaps on a colour wheel', () => {
  const { c, clock } = rigOf(['small-9', 'slimpar64-8'], { connected: true });
  const t = playing(c, clock, sceneOf([{ fade: 2, set: [{ target: 'all', color: 'Blue', dimmer: 255 }] }]));
  const mixOf = (i) => c.state.fixtures[i].mix;
  const cases = [
    // [ms, head's colour, par's mix]
    [0, 'Blue', { r: 255, g: 0, b: 0, a: 0, uv: 0 }],
    [1000, 'Blue', { r: 127.5, g: 0, b: 127.5, a: 0, uv: 0 }],
    [1500, 'Blue', { r: 63.75, g: 0, b: 191.25, a: 0, uv: 0 }],
    [2000, 'Blue', null],
  ];
  for (const [ms, head, mix] of cases) {
    t.at(ms);
    assert.deepEqual([c.state.fixtures[0].color, c.state.fixtures[0].mix, c.state.fixtures[1].color, mixOf(1)],
      [head, null, 'Blue', mix], `at ${ms} ms`);
  }
  // Halfway, the par was sent purple: its r and b channels at half.
  t.at(1000);
  assert.ok(c.logs.some((l) => l.text.startsWith('→ B10:128,0,128,0,')), 'the purple mix went out');
});

test('a colour fade from or to the LED colour macro changes at once', () => {
  const { c, clock } = rigOf(['slimpar64-8']);
  c.saveScene(sceneOf([{ fade: 2, set: [{ target: 'all', color: 'Auto cycle' }] }], { id: 'macro' }));
  c.playScene('macro');
  assert.deepEqual([c.state.fixtures[0].color, c.state.fixtures[0].mix], ['Auto cycle', null]);
  clock.advance(3000);
  c.saveScene(sceneOf([{ fade: 2, set: [{ target: 'all', color: 'Red' }] }], { id: 'red' }));
  c.playScene('red');
  assert.deepEqual([c.state.fixtures[0].color, c.state.fixtures[0].mix], ['Red', null]);
});

test('aims: the beam glides along the floor from its last aim, unless the head was moved since', () => {
  const { c, clock } = rigOf(['small-9', 'small-9']);
  const from = { x: -4, z: 1 };
  const to = { x: 3, z: 6 };
  const scene = sceneOf([
    { set: [{ target: 'all', dimmer: 255, aim: from }] },
    { fade: 4, set: [{ target: 'all', aim: to }] },
  ]);
  // Where head 1's beam lands on the floor, and how far that is off the straight line between the points.
  const spot = () => {
    const f = c.state.fixtures[0];
    const o = c._lensOf(c._placeOf(0), c._frameOf(f));
    const d = c._beamDirOf(f);
    const k = -o.y / d.y;
    const p = { x: o.x + k * d.x, z: o.z + k * d.z };
    const [dx, dz] = [to.x - from.x, to.z - from.z];
    return { ...p, off: Math.abs(dx * (p.z - from.z) - dz * (p.x - from.x)) / Math.hypot(dx, dz) };
  };
  for (const touched of [false, true]) {
    playing(c, clock, scene);
    if (touched) c._setAttrs(0, { pan: c.state.fixtures[0].pan + 10 });
    c.sceneGo();
    const offs = [];
    for (let k = 0; k < 4; k++) {
      clock.advance(1000);
      offs.push(spot().off);
    }
    const end = spot();
    assert.ok(Math.hypot(end.x - to.x, end.z - to.z) < 0.15, `${touched}: the beam ends on the new point`);
    if (touched) assert.ok(offs[1] > 1, `pan and tilt cross-fade instead: the spot leaves the line (${offs[1]})`);
    else assert.ok(Math.max(...offs) < 0.1, `the spot keeps to the line (${offs})`);
  }
});

test('a point the head cannot reach leaves pan and tilt as they were', () => {
  const { c, clock } = rigOf(['small-9']);
  // Straight up through the truss: past the travel of a hanging head.
  const scene = sceneOf([{ fade: 1, set: [{ target: 'all', dimmer: 255, aim: { x: 0, y: 20, z: 5.5 } }] }]);
  playing(c, clock, scene);
  c._setAttrs(0, { pan: 77, tilt: 99 });
  c.playScene('test');
  clock.advance(2000);
  assert.deepEqual([c.state.fixtures[0].pan, c.state.fixtures[0].tilt, c.state.fixtures[0].dimmer], [77, 99, 255]);
});

test('effects: the same record carries on across cues; an edit, or playing again, starts them afresh', () => {
  const { c, clock } = rigOf(['small-9', 'small-9']);
  const sine = { type: 'sine', attr: 'dimmer', min: 50, max: 250 };
  const scene = sceneOf([
    { set: [{ target: 'all', dimmer: 100, fx: [sine] }] },
    { set: [{ target: 'all', color: 'Blue' }] },
    { set: [{ target: '#1', dimmer: 30 }] },
  ]);
  const instance = (i) => c.player.fxRun.get(i)?.get('dimmer');
  const t = playing(c, clock, scene);
  const first = instance(0);
  assert.equal(first.t0, clock.now());
  t.at(1000);
  c.sceneGo();
  assert.equal(instance(0), first, 'cue 2 tracks the record: no restart');

  c.saveScene(JSON.parse(JSON.stringify(c.sceneById('test'))));
  assert.equal(instance(0), first, 'a saved edit shows at the next GO, not mid-cue');
  t.at(2000);
  c.sceneGo();
  assert.equal(instance(0), undefined, 'a value in the slot ends the effect');
  assert.notEqual(instance(1), first);
  assert.equal(instance(1).t0, clock.now(), 'the edited copy’s effect started at this GO');

  c.playScene('test');
  assert.notEqual(instance(0), first);
  assert.equal(instance(0).t0, clock.now());
});

test('the effect step writes over the fade on every beat; a hand change to anything else stays', () => {
  const { c, clock } = rigOf(['small-9']);
  const scene = sceneOf([{ fade: 1, set: [{ target: 'all', color: 'Blue', dimmer: 255, fx: [{ type: 'sine', attr: 'pan' }] }] }]);
  const seen = [];
  c.player.effectStep = ({ i, values, instances, now }) => {
    seen.push([i, values.dimmer, [...instances.keys()]]);
    values.pan = Math.round((now - instances.get('pan').t0) / 100);
  };
  const t = playing(c, clock, scene);
  t.at(500);
  assert.deepEqual(seen.at(-1), [0, 128, ['pan']], 'the effect sees what the fade wrote this beat');
  assert.equal(c.state.fixtures[0].pan, 5);
  t.at(1500);
  c._setAttrs(0, { color: 'Green', dimmer: 90 });
  t.at(3000);
  assert.deepEqual(seen.at(-1), [0, undefined, ['pan']], 'settled: only the effect writes');
  assert.deepEqual([c.state.fixtures[0].color, c.state.fixtures[0].dimmer, c.state.fixtures[0].pan], ['Green', 90, 30]);
});

test('scene fog is cut after 30 s with a log line; Stop cuts it at once; a later cue can end it first', () => {
  const cutLine = '! Scene fog cut after 30s — end it with a later cue.';
  const cuts = (c) => c.logs.filter((l) => l.text === cutLine && l.direction === 'err').length;
  const fog = (c) => c.state.fixtures[0].fog;

  const { c, clock } = rigOf(['geyser-p7', 'small-9'], { connected: true });
  // A fade far longer than the cap: its beats must not light the fog again once cut.
  const latched = sceneOf([{ fade: 60, set: [{ target: 'all', fog: 255, dimmer: 255 }] }], { id: 'latched' });
  const t = playing(c, clock, latched);
  t.at(FOG_MAX_HOLD_MS - 50);
  assert.deepEqual([fog(c), cuts(c)], [255, 0]);
  t.at(FOG_MAX_HOLD_MS);
  assert.deepEqual([fog(c), cuts(c)], [0, 1]);
  t.at(45_000);
  assert.equal(fog(c), 0, 'still cut while the cue fades on');
  assert.ok(c.state.fixtures[1].dimmer > 128, 'the rest of the fade carries on');
  assert.ok(c.logs.some((l) => /^→ B1:0,/.test(l.text)), 'fog 0 went to the bridge');

  // Playing it again is a new press: fog runs again, and Stop cuts it at once.
  c.playScene('latched');
  clock.advance(5000);
  assert.equal(fog(c), 255);
  c.onStopScene();
  assert.equal(fog(c), 0);
  clock.advance(60_000);
  assert.equal(cuts(c), 1);

  // A cue that ends the fog ends its timer too.
  const burst = sceneOf([
    { follow: 10, set: [{ target: 'foggers', fog: 255 }] },
    { set: [{ target: 'foggers', fog: 0 }] },
  ], { id: 'burst' });
  c.saveScene(burst);
  c.playScene('burst');
  clock.advance(60_000);
  assert.deepEqual([fog(c), cuts(c)], [0, 1]);

  // A blind preview has no cap: its fog exists only in its copy.
  c.startBlind(latched);
  clock.advance(60_000);
  assert.deepEqual([c.visOf(0).fog, fog(c), cuts(c)], [255, 0, 1]);
});
