// The controller's playback operations: what each does to the rig and what
// it logs — play, GO, BACK, Stop, Release all — and the blind preview.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Playback } from '../../js/show/playback.js';
import { VirtualClock } from '../lib/clock.js';
import { rigOf, sceneOf } from '../lib/scenes.js';

const texts = (c) => c.logs.map((l) => l.text).filter((t) => !t.startsWith('→'));

test('play, GO and BACK log the scene and cue; nothing happens for an unknown scene or with nothing playing', () => {
  const { c, clock } = rigOf(['small-9']);
  c.saveScene(sceneOf([
    { label: 'Dark', set: [{ target: 'all', dimmer: 0 }] },
    { set: [{ target: 'all', dimmer: 100 }] },
    { label: 'Full', set: [{ target: 'all', dimmer: 255 }] },
  ], { id: 'three', name: 'Three' }));
  c.saveScene(sceneOf([{ label: 'Only', set: [{ target: 'all', dimmer: 50 }] }], { id: 'one', name: 'One' }));
  const before = c.logs.length;
  c.sceneGo();
  c.sceneBack();
  c.onStopScene();
  c.playScene('no-such-scene');
  assert.equal(c.logs.length, before);
  assert.equal(c.player.active, false);

  c.playScene('three');
  c.sceneBack();
  c.sceneGo();
  c.sceneGo();
  c.sceneGo();
  c.sceneBack();
  clock.advance(2000);
  c.playScene('one');
  assert.deepEqual(texts(c).slice(-6), [
    '▶ Three — cue 1 of 3 · Dark',
    '▶ Three — cue 2 of 3',
    '▶ Three — cue 3 of 3 · Full',
    'Three: that was the last cue.',
    '◀ Three — back to cue 2',
    '▶ One',
  ]);
  assert.equal(c.state.fixtures[0].dimmer, 50);
});

test('GO and BACK name the cue they went to when its follow of 0 moves straight on', () => {
  const { c } = rigOf(['small-9', 'small-9']);
  c.saveScene(sceneOf([
    { label: 'Ready', set: [{ target: 'all', dimmer: 0 }] },
    { label: 'Snap', follow: 0, set: [{ target: 'all', dimmer: 255 }] },
    { label: 'Hold', set: [{ target: 'all', dimmer: 80 }] },
  ], { id: 'snap', name: 'Snap' }));
  const cases = [
    // [scene id, what the operator does, the log line, the cue the follow leaves it on]
    ['opening', (x) => x.sceneBack(), '◀ Opening — Alliance Sweep — back to cue 1 · Dark, splayed wide', 2],
    ['snap', (x) => x.sceneGo(), '▶ Snap — cue 2 of 3 · Snap', 3],
  ];
  for (const [id, press, line, settled] of cases) {
    c.playScene(id);
    press(c);
    assert.equal(texts(c).at(-1), line, id);
    assert.equal(c.player.idx + 1, settled, `${id}: the follow moved on`);
  }
});

test('playing a scene stops the movement sweep and plays the whole rig, whatever is selected', () => {
  const { c } = rigOf(['small-9', 'small-9', 'small-9']);
  c.saveScene(sceneOf([{ set: [{ target: 'all', dimmer: 42, pan: 5 }] }]));
  c._sweepStart();
  c.setSelection([1]);
  c.playScene('test');
  assert.equal(c.sweeping, false);
  assert.deepEqual(c.state.fixtures.map((f) => [f.dimmer, f.pan]), [[42, 5], [42, 5], [42, 5]]);
});

test('Stop sets every dimmer to 0 and nothing else; an effect’s last position stays', () => {
  const { c, clock, sent } = rigOf(['small-9', 'lcb14-60', 'slimpar64-8', 'bubblehaze-4'], { connected: true });
  c.saveScene(sceneOf([{ fade: 3, set: [
    { target: 'all', color: '#ff8000', dimmer: 200, haze: 60, strobe: 120 },
    { target: 'heads', fx: [{ type: 'sine', attr: 'pan' }] },
  ] }]));
  c.player.effectStep = ({ values, now }) => {
    values.pan = Math.round(now / 100) % 256;
  };
  c.playScene('test');
  clock.advance(1234);
  const before = c.state.fixtures.map((f) => ({ ...f }));
  sent.length = 0;
  c.onStopScene();
  assert.equal(c.player.active, false);
  assert.equal(c.player.beating, false);
  c.state.fixtures.forEach((f, i) => assert.deepEqual(f, { ...before[i], dimmer: 0 }, c.nameOf(i)));
  assert.equal(texts(c).at(-1), '■ Stopped');
  assert.ok(sent.some((line) => /^B1:\d+,\d+,55,0,120,0,0,0,0$/.test(line)), `the head went out dark: ${sent}`);
  clock.advance(5000);
  assert.deepEqual(c.state.fixtures.map((f) => f.dimmer), [0, 0, 0, 0], 'nothing plays on');
});

test('Release all: the scene stops, the bridge is blacked out, every fixture released home; haze levels kept', () => {
  const { c, sent } = rigOf(['medium-11', 'geyser-p7', 'bubblehaze-4', 'lcb14-60'], { connected: true });
  c.saveScene(sceneOf([{ fade: 10, set: [{ target: 'all', color: 'Red', dimmer: 255, strobe: 100, pan: 3 }] }]));
  c.playScene('test');
  c._applyPatch(new Map([[1, { fog: 200 }], [2, { haze: 90, blower: 55, bubble: 1, clean: 1 }],
    [3, { segs: [{ color: 'Blue' }] }]]));
  sent.length = 0;
  c.releaseAll();
  assert.equal(c.player.active, false);
  assert.equal(sent[0], 'X');
  const released = { color: 'White', gobo: 'Open', strobe: 255, dimmer: 0, speed: 0, fog: 0, haze: 0, bubble: 0,
    clean: 0, blower: 0, segs: null, mix: null, dotsMix: null };
  c.state.fixtures.forEach((f, i) => {
    const home = c.homeOf(f);
    for (const [key, value] of Object.entries({ ...released, pan: home.pan, tilt: home.tilt })) {
      assert.deepEqual(f[key], value, `${c.nameOf(i)} ${key}`);
    }
  });
  assert.equal(c.state.fixtures[0].pan, 170, 'the medium head’s own home');
  assert.deepEqual(c._hazeMemory.get(2), { haze: 90, blower: 55 });
  // Released twice, the levels from before the first are still the ones kept.
  c.releaseAll();
  assert.deepEqual(c._hazeMemory.get(2), { haze: 90, blower: 55 });
  assert.equal(texts(c).at(-1), '■■ RELEASE ALL — every fixture released, intensity 0, fog, haze and bubbles off.');
  assert.ok(sent.includes('B1:170,127,0,0,255,8,8,0,0,0,0'), 'the released head went out after the blackout');
});

test('a blind preview plays on a copy: the cards and the bridge keep the live look', () => {
  const { c, clock, sent, view } = rigOf(['small-9', 'slimpar64-8'], { connected: true });
  c.saveScene(sceneOf([
    { fade: 2, set: [{ target: 'all', color: 'Green', dimmer: 30 }] },
    { set: [{ target: 'all', dimmer: 99 }] },
  ], { id: 'preview' }));
  const live = c.state.fixtures;
  const liveCopy = live.map((f) => ({ ...f }));
  sent.length = 0;
  const scene = c.sceneById('preview');

  c.startBlind(scene);
  clock.advance(3000);
  assert.equal(c.blinding, true);
  assert.equal(c.blindName, 'Test');
  assert.deepEqual([c.visOf(1).color, c.visOf(1).dimmer], ['Green', 30]);
  assert.equal(c.state.fixtures, live);
  assert.deepEqual(c.state.fixtures, liveCopy);
  assert.deepEqual(sent, []);
  assert.equal(c.player.active, false);
  assert.ok(view.argsOf('stage.requestFrame').length >= 2, 'the stage picture was redrawn');

  // A second preview carries on from the copy as it is.
  c.startBlind(scene, 1);
  assert.deepEqual([c.visOf(1).color, c.visOf(1).dimmer], ['Green', 99]);

  c.stopBlind();
  assert.equal(c.blinding, false);
  assert.equal(c.blindPlayer.active, false);
  assert.equal(c.visOf(1), c.state.fixtures[1]);
  c._setAttrs(0, { gobo: 'Gobo 3' });
  c.startBlind(scene, 1);
  assert.equal(c.visOf(0).gobo, 'Gobo 3', 'a fresh copy is made from the live rig as it is now');

  const stops = [
    ['the rig is rebuilt', () => c.setCount(3)],
    ['Show mode', () => c.setUiMode('show')],
  ];
  for (const [what, act] of stops) {
    c.startBlind(scene);
    act();
    assert.equal(c.blinding, false, what);
  }
});

test('an edit saved while a scene plays is taken at once and shown from the next GO', () => {
  const { c, clock } = rigOf(['small-9']);
  c.saveScene(sceneOf([10, 20, 30].map((dimmer) => ({ set: [{ target: 'all', dimmer }] }))));
  c.playScene('test');
  c.sceneGo();
  c.sceneGo();
  const cut = c.sceneById('test');
  c.saveScene({ ...cut, cues: [{ ...cut.cues[0], set: [{ target: 'all', dimmer: 11 }] }, cut.cues[1]] });
  assert.deepEqual([c.player.idx, c.state.fixtures[0].dimmer], [1, 30], 'past the new end: the last cue, unchanged');
  c.sceneBack();
  clock.advance(1000);
  assert.equal(c.state.fixtures[0].dimmer, 11);

  c.deleteScene('test');
  assert.equal(c.player.active, false);
});

test('the playback object runs on what it is handed: a rig, a clock, a sink, a log and the calls it makes', () => {
  const clock = new VirtualClock();
  const calls = [];
  const fixtures = [{ dimmer: 0, home: 7 }, { dimmer: 0, home: 9 }];
  const scenes = [sceneOf([
    { label: 'Low', set: [{ target: 'all', dimmer: 40 }] },
    { set: [{ target: 'all', dimmer: 200 }] },
  ], { id: 'two', name: 'Two' })];
  const apply = (frame, into) => {
    for (const [i, patch] of frame) into[i] = { ...into[i], ...patch };
  };
  const call = (name) => () => calls.push(name);
  const playback = new Playback({
    host: { fixtures, order: [0, 1], isHead: () => false, kindOf: () => 'par' },
    time: clock,
    fixtures: () => fixtures,
    sceneById: (id) => scenes.find((scene) => scene.id === id) ?? null,
    applyPatch: (frame, into = fixtures) => apply(frame, into),
    patchEvery: (patch) => {
      calls.push('patchEvery');
      fixtures.forEach((f, i) => apply(new Map([[i, typeof patch === 'function' ? patch(f) : patch]]), fixtures));
    },
    homeOf: (f) => ({ pan: f.home, tilt: f.home + 1 }),
    outOf: (i) => ({ ...fixtures[i], sent: true }),
    renderAll: call('renderAll'),
    pushAll: call('pushAll'),
    send: (line) => calls.push('send ' + line),
    log: (direction, text) => calls.push(`${direction}: ${text}`),
    view: { renderStage: call('renderStage'), renderPlayback: call('renderPlayback'), renderBlind: call('renderBlind') },
    stopSweep: call('stopSweep'),
    clearLive: call('clearLive'),
    machines: {
      fogClear: call('fogClear'), flashOff: call('flashOff'), rememberHaze: call('rememberHaze'),
      updateHazeSwitch: call('updateHazeSwitch'),
    },
  });
  const took = () => calls.splice(0);

  playback.play('nothing');
  assert.deepEqual(took(), []);
  playback.play('two');
  assert.deepEqual(fixtures.map((f) => f.dimmer), [40, 40]);
  assert.deepEqual(took(), ['stopSweep', 'clearLive', 'renderPlayback', 'renderAll', 'pushAll', 'sys: ▶ Two — cue 1 of 2 · Low']);
  playback.go();
  assert.deepEqual(fixtures.map((f) => f.dimmer), [200, 200]);
  assert.equal(took().at(-1), 'sys: ▶ Two — cue 2 of 2');

  // The blind copy takes the preview's frames; the live records and the sink stay as they are.
  playback.startBlind(scenes[0]);
  assert.deepEqual([playback.blinding, playback.blindName, playback.visOf(1).dimmer, fixtures[1].dimmer],
    [true, 'Two', 40, 200]);
  assert.ok(!took().some((name) => name === 'renderAll' || name === 'pushAll'), 'a preview never reaches the rig');
  playback.stopBlind();
  assert.deepEqual([playback.blinding, playback.visOf(1)], [false, { ...fixtures[1], sent: true }]);
  assert.deepEqual(took(), ['renderStage', 'renderBlind']);

  playback.stop();
  assert.deepEqual(fixtures.map((f) => f.dimmer), [0, 0]);
  assert.deepEqual(took(), ['renderPlayback', 'patchEvery', 'sys: ■ Stopped']);

  playback.releaseAll();
  assert.deepEqual(took(), ['stopSweep', 'fogClear', 'flashOff', 'clearLive', 'rememberHaze', 'send X', 'patchEvery',
    'updateHazeSwitch', 'sys: ■■ RELEASE ALL — every fixture released, intensity 0, fog, haze and bubbles off.']);
  assert.deepEqual(fixtures.map((f) => [f.color, f.pan, f.tilt]), [['White', 7, 8], ['White', 9, 10]]);
  clock.advance(5000);
  assert.deepEqual(took(), [], 'nothing runs on once stopped');
});
