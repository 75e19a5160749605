// The fog hold and the haze switch on a virtual clock: what each does to
// the machines and logs, the fog dead-man, every way the hold is let go in
// the controller, the remembered haze levels, and the rail's buttons for
// rigs with and without the machines.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FOG_MAX_HOLD_MS } from '../../js/show/scene-player.js';
import { rigOf, sceneOf } from '../lib/scenes.js';

const texts = (c) => c.logs.filter((l) => !l.text.startsWith('→')).map((l) => [l.direction, l.text]);
const fogs = (c) => c.foggers.map((i) => [c.state.fixtures[i].fog, c.state.fixtures[i].dimmer]);

test('holding fog: dark foggers are woken and named, repeats do nothing, letting go stops the fog and logs the time', () => {
  const { c, clock, view, sent } = rigOf(['geyser-p7', 'small-9', 'geyser-p7'], { connected: true });
  c._patchEvery({ dimmer: 0 });
  c._setAttrs(2, { dimmer: 90 });
  c.logs = [];
  c.fogAll(true);
  assert.deepEqual(fogs(c), [[255, 255], [255, 90]]);
  assert.deepEqual(view.last('rail.renderFiring'), ['fog', true]);
  assert.deepEqual(texts(c), [
    ['sys', '▶ FOG — 2 machines firing.'],
    ['sys', '  (Fogger 1: LEDs were at zero, brought up so the fog has a colour.)'],
  ]);
  assert.ok(sent.some((l) => l.startsWith('B1:255,')), 'the fog went to the bridge');
  clock.advance(12_345);
  c.fogAll(true);
  assert.equal(texts(c).length, 2, 'a repeat changes nothing');
  c.fogAll(false);
  c.fogAll(false);
  assert.deepEqual(fogs(c), [[0, 255], [0, 90]], 'the woken LEDs stay up');
  assert.deepEqual(texts(c).slice(2), [['sys', '■ Fog off (12.3s).']]);
  assert.deepEqual(view.last('rail.renderFiring'), ['fog', false]);
  assert.equal(sent.filter((l) => l.startsWith('B1:')).at(-1).split(',')[0], 'B1:0');
  clock.advance(FOG_MAX_HOLD_MS);
  assert.equal(texts(c).length, 3, 'no dead-man left behind');
});

test('a fog hold that never lets go is cut after 30 s with an error line', () => {
  const { c, clock, sent } = rigOf(['geyser-p7'], { connected: true });
  c.fogAll(true);
  clock.advance(FOG_MAX_HOLD_MS - 1);
  assert.equal(c.state.fixtures[0].fog, 255);
  clock.advance(1);
  assert.deepEqual([c.fogging, c.state.fixtures[0].fog], [false, 0]);
  assert.deepEqual(texts(c).slice(-2), [
    ['sys', '■ Fog off (30.0s).'],
    ['err', '! Fog cut off after 30s — the hold never released.'],
  ]);
  assert.match(sent.at(-1), /^B1:0,/);
});

test('every other way the fog hold ends: Release all, a disconnect; and a rig without foggers only says why', async () => {
  const released = rigOf(['geyser-p7', 'small-9'], { connected: true });
  released.c.fogAll(true);
  released.c.releaseAll();
  assert.deepEqual([released.c.fogging, released.c.state.fixtures[0].fog], [false, 0]);
  released.clock.advance(FOG_MAX_HOLD_MS * 2);
  assert.ok(!released.c.logs.some((l) => l.direction === 'err'), 'the dead-man went with the hold');

  // A disconnect ends the hold with fog 0 on the bridge before the port closes, and no fog left to push later.
  const { c } = rigOf(['geyser-p7'], { connected: true });
  const order = [];
  c.link.send = (line) => order.push(line);
  c.link._drainOutput = async () => order.push('drained');
  c.link._releasePort = async () => null;
  c.fogAll(true);
  await c.onToggleConnect();
  assert.equal(c.state.fixtures[0].fog, 0);
  const fogOff = order.findIndex((l) => /^B1:0,/.test(l));
  assert.ok(fogOff >= 0 && fogOff < order.indexOf('drained'), `fog 0 before the port closed: ${order}`);

  const none = rigOf(['small-9']);
  none.c.fogAll(true);
  none.c.fogAll(true);
  none.c.fogAll(false);
  assert.deepEqual(texts(none.c), Array(2).fill(['err', '! No fog machines in this rig — add a fogger in Setup.']));
  assert.equal(none.clock.pending, 0);
});

test('the haze switch: defaults with nothing remembered, levels remembered through off and on, a fan already running kept', () => {
  const { c, view } = rigOf(['bubblehaze-4', 'bubblehaze-4', 'small-9'], { connected: true });
  const levels = () => c.hazers.map((i) => [c.state.fixtures[i].haze, c.state.fixtures[i].blower]);
  const cases = [
    // [what, act, levels after, switch, log]
    ['on with nothing remembered', () => c.setHaze(true), [[70, 230], [70, 230]], true,
      '▶ Haze ON — 2 machines, fan high.'],
    ['a card sets one', () => c._setAttrs(0, { haze: 90, blower: 55 }), [[90, 55], [70, 230]], true, null],
    ['off', () => c.toggleHaze(), [[0, 0], [0, 0]], false, '■ Haze off — fluid and fan.'],
    ['a fan set while off', () => c._setAttrs(1, { blower: 90 }), [[0, 0], [0, 90]], false, null],
    ['on again', () => c.toggleHaze(), [[90, 55], [70, 90]], true, '▶ Haze ON — 2 machines, fan low / level 90.'],
    ['Release all', () => c.releaseAll(), [[0, 0], [0, 0]], false, null],
    ['on after Release all', () => c.setHaze(true), [[90, 55], [70, 90]], true, null],
  ];
  for (const [what, act, want, on, log] of cases) {
    const count = texts(c).length;
    act();
    assert.deepEqual(levels(), want, what);
    assert.deepEqual(view.last('rail.renderHaze'), [on], what);
    assert.equal(c.hazing, on, what);
    if (log) assert.deepEqual(texts(c).at(-1), ['sys', log], what);
    else if (what.startsWith('a ')) assert.equal(texts(c).length, count, `${what}: the card logs nothing`);
  }
});

test('a haze level set on a card or by a scene moves the switch; without hazers the switch only says why', () => {
  const { c, view, clock } = rigOf(['bubblehaze-4']);
  c._setAttrs(0, { haze: 40 });
  assert.deepEqual(view.last('rail.renderHaze'), [true]);
  c.saveScene(sceneOf([{ fade: 1, set: [{ target: 'all', haze: 0 }] }]));
  c.playScene('test');
  clock.advance(1000);
  assert.deepEqual(view.last('rail.renderHaze'), [false]);
  const none = rigOf(['small-9']);
  none.c.setHaze(true);
  none.c.setHaze(false);
  assert.deepEqual(texts(none.c), [['err', '! No hazers in this rig — add one in Setup.']]);
  assert.deepEqual(none.view.argsOf('rail.renderHaze'), [[false], [false]]);
});

test('the rail’s machines are enabled for the rig they can act on, and say what is missing otherwise', () => {
  const cases = [
    [['small-9'], {
      flash: { enabled: false, tip: 'No light bars in this rig — add one in Setup.' },
      fog: { enabled: false, tip: 'No fog machines in this rig — add a fogger in Setup.' },
      haze: { enabled: false, tip: 'No hazers in this rig — add one in Setup.' },
    }],
    [['lcb14-8', 'geyser-p7', 'bubblehaze-4'], {
      flash: { enabled: true, tip: 'Hold to bring the outer lights on every bar up to bright white (the bulbs stay as '
        + 'they are), with the other lights dimmed — or hold J. Let go and everything fades back to how it was.' },
      fog: { enabled: true, tip: 'Hold to fire every fog machine in the rig. Releases the moment you let go.' },
      haze: { enabled: true, tip: 'Haze on or off across every hazer in the rig.' },
    }],
  ];
  for (const [modes, want] of cases) {
    const { c, view } = rigOf(modes);
    c.mount();
    assert.deepEqual(view.last('rail.renderMachines'), [want], modes.join());
  }
  const { c, view } = rigOf(['small-9']);
  c.mount();
  c.setFixtureMode(0, 'geyser-p7');
  assert.equal(view.last('rail.renderMachines')[0].fog.enabled, true, 'a rebuilt rig redraws them');
});
