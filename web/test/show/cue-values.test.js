import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SCENE_REST, fxSlot, resolveAttr, resolveColor, resolveCue, resolveName } from '../../js/show/cue-values.js';
import { rigOf, sceneOf } from '../lib/scenes.js';

// One of each sort of fixture the values resolve differently on: a small
// head (15-slot wheel), a medium head (home pan 170, a wheel with Purple),
// a hybrid bar, an RGBA par with no UV, a fogger and a hazer.
const MIXED = ['small-9', 'medium-11', 'lcb14-8', 'slimpar64-8', 'geyser-p7', 'bubblehaze-4'];
const [SMALL, MEDIUM, BAR, PAR, FOGGER, HAZER] = [0, 1, 2, 3, 4, 5];

const WHITE = { name: 'White', mix: null };
const named = (name) => ({ name, mix: null });

test('resolveName matches without case and writes the name as the list does', () => {
  const list = [{ name: 'Open' }, { name: 'Gobo 1' }, 'Match'];
  const cases = [
    ['gobo 1', 'Gobo 1'],
    ['  OPEN ', 'Open'],
    ['match', 'Match'],
    ['Gobo 9', 'fallback'],
    [7, 'fallback'],
  ];
  for (const [name, want] of cases) assert.equal(resolveName(list, name, 'fallback'), want, String(name));
});

test('resolveColor: a hex colour, a name, a list of names, a split wheel name, per fixture', () => {
  const { c } = rigOf(MIXED);
  const f = c.state.fixtures;
  const cases = [
    // [fixture, value, resolved]
    [SMALL, 'red', named('Red')],
    [SMALL, 'Purple', WHITE],
    [SMALL, ['Purple', 'Pink'], named('Pink')],
    [MEDIUM, ['Purple', 'Pink'], named('Purple')],
    [SMALL, ['', 'nothing', 'GREEN + BLUE'], named('Green + blue')],
    // A head only gets the nearest wheel slot; an LED fixture keeps the exact colour as its mix.
    [SMALL, '#ff8000', named('Orange')],
    [PAR, '#ff8000', { name: 'Orange', mix: { r: 255, g: 128, b: 0, a: 0, uv: 0 } }],
    [BAR, '#0000ff', { name: 'Blue', mix: { r: 0, g: 0, b: 255, a: 0, uv: 0 } }],
    // The grey of the colour macro's swatch is never the nearest colour.
    [PAR, '#9aa5b1', { name: 'Light blue', mix: { r: 154, g: 165, b: 177, a: 0, uv: 0 } }],
    // Split names: an LED fixture mixes any colours it makes, in either spelling; a head only has its slots.
    [PAR, 'Red + Blue', named('Red + Blue')],
    [PAR, 'Lt blue + pink', named('Lt blue + pink')],
    [PAR, 'Red + Ultraviolet', WHITE],
    [PAR, 'Red +', WHITE],
    [MEDIUM, 'Red + Blue', WHITE],
    [FOGGER, 'amber', named('Amber')],
  ];
  for (const [i, value, want] of cases) {
    assert.deepEqual(resolveColor(c, f[i], value), want, `${c.nameOf(i)}: ${JSON.stringify(value)}`);
  }
});

test('resolveAttr: gobos only on heads, dots against Match and the colours, levels as they are', () => {
  const { c } = rigOf(MIXED);
  const f = c.state.fixtures;
  const cases = [
    [SMALL, 'gobo', 'gobo 3', 'Gobo 3'],
    [SMALL, 'gobo', 'Gobo 12', 'Open'],
    [BAR, 'gobo', 'Gobo 3', undefined],
    [PAR, 'gobo', 'Open', undefined],
    [BAR, 'dots', 'red', 'Red'],
    [BAR, 'dots', 'match', 'Match'],
    [BAR, 'dots', 'Plaid', 'Match'],
    [SMALL, 'dimmer', 128, 128],
    [HAZER, 'haze', 90, 90],
  ];
  for (const [i, attr, value, want] of cases) {
    assert.deepEqual(resolveAttr(c, f[i], attr, value), want, `${c.nameOf(i)} ${attr} ${value}`);
  }
});

test('effect slots: rainbow takes the colour, move pan and tilt together, pulse the dimmer', () => {
  const cases = [
    [{ type: 'rainbow' }, 'color'],
    [{ type: 'move' }, 'move'],
    [{ type: 'pulse' }, 'dimmer'],
    [{ type: 'bulbs' }, 'bulbs'],
    [{ type: 'sine', attr: 'tilt' }, 'tilt'],
    [{ type: 'step', attr: 'gobo' }, 'gobo'],
  ];
  for (const [fx, slot] of cases) assert.equal(fxSlot(fx), slot, fx.type);
});

test('tracking: later cues override attribute by attribute; an unmentioned fixture is left out', () => {
  const { c } = rigOf(['small-9', 'small-9', 'lcb14-8']);
  const scene = sceneOf([
    { set: [{ target: 'heads', color: 'Red', dimmer: 255, gobo: 'Gobo 2' }] },
    { set: [{ target: 'heads', dimmer: 128 }] },
    { set: [{ target: '#1', color: 'Blue' }] },
  ]);
  const cue2 = resolveCue(c, scene, 1);
  assert.deepEqual([...cue2.keys()], [0, 1]);
  assert.deepEqual(cue2.get(0).attrs, { color: named('Red'), dimmer: 128, gobo: 'Gobo 2' });
  const cue3 = resolveCue(c, scene, 2);
  assert.deepEqual(cue3.get(0).attrs, { color: named('Blue'), dimmer: 128, gobo: 'Gobo 2' });
  assert.deepEqual(cue3.get(1).attrs.color, named('Red'));
  // A cue index past the end reads as the last cue.
  assert.deepEqual(resolveCue(c, scene, 9), cue3);
});

test('a blocking cue starts from nothing: what it leaves alone takes the rest look, heads go home', () => {
  // Stage order: the bar first. The medium head's home is pan 170.
  const { c } = rigOf(['medium-11', 'lcb14-8', 'small-9', 'bubblehaze-4'], { stored: { dmxFixtureOrder: [1, 0, 2, 3] } });
  const scene = sceneOf([
    { set: [{ target: 'all', color: 'Red', dimmer: 200, strobe: 40, pan: 10, haze: 80 }] },
    { set: [{ target: 'heads', gobo: 'Gobo 1' }] },
    { block: true, set: [{ target: 'bars', dimmer: 255 }, { target: '#3', aim: { x: 1, z: 2 }, fx: [{ type: 'rainbow' }] }] },
    { set: [{ target: 'bars', beam: 90 }] },
  ]);
  const rest = (extra) => ({
    dimmer: 0, color: WHITE, dots: 'Match', strobe: 255, speed: 0, beam: 255, beam2: 255, bubble: 0, ...extra,
  });
  for (const n of [2, 3]) {
    const st = resolveCue(c, scene, n);
    assert.deepEqual([...st.keys()].sort(), [0, 1, 2, 3], `cue ${n + 1}: every fixture`);
    assert.deepEqual(st.get(1).attrs, rest({ dimmer: 255, beam: n === 3 ? 90 : 255 }), `cue ${n + 1}: the bar`);
    assert.deepEqual(st.get(0).attrs, rest({ gobo: 'Open', pan: 170, tilt: 128 }), `cue ${n + 1}: the medium head`);
    // Aimed, and running a rainbow: no home position, and the rainbow keeps the colour instead of White.
    const aimed = rest({ gobo: 'Open' });
    delete aimed.color;
    assert.deepEqual(st.get(2).attrs, aimed, `cue ${n + 1}: the aimed head`);
    assert.deepEqual(st.get(2).aim, { x: 1, y: 0, z: 2 });
    // Haze is left to the haze switch: cue 1's never reaches past the block.
    assert.deepEqual(st.get(3).attrs, rest(), `cue ${n + 1}: the hazer`);
  }
  assert.deepEqual(Object.keys(SCENE_REST).includes('haze') || Object.keys(SCENE_REST).includes('fog'), false);
});

test('aims: a point beside pan wins, "home" drops an aim, pan or tilt drops an aim and a movement', () => {
  const { c } = rigOf(['medium-11', 'lcb14-8']);
  const circle = { type: 'move', shape: 'circle' };
  const cases = [
    // [what, cues, head's attrs, head's aim, head's effect slots]
    ['a point in the same entry as pan', [
      { set: [{ target: 'all', pan: 40, tilt: 200, aim: { x: 1, y: 0.5, z: 2 } }] },
    ], {}, { x: 1, y: 0.5, z: 2 }, []],
    ['home after a point', [
      { set: [{ target: 'heads', aim: { x: 1, z: 2 }, fx: [circle] }] },
      { set: [{ target: 'heads', aim: 'home' }] },
    ], { pan: 170, tilt: 128 }, null, ['move']],
    ['pan after a point', [
      { set: [{ target: 'heads', aim: { x: 1, z: 2 }, fx: [circle] }] },
      { set: [{ target: 'heads', pan: 60 }] },
    ], { pan: 60 }, null, []],
    ['a point after pan and tilt', [
      { set: [{ target: 'heads', pan: 60, tilt: 30, fx: [circle] }] },
      { set: [{ target: 'heads', aim: { x: -2, z: 3 } }] },
    ], {}, { x: -2, y: 0, z: 3 }, ['move']],
  ];
  for (const [what, cues, attrs, aim, slots] of cases) {
    const st = resolveCue(c, sceneOf(cues), cues.length - 1);
    assert.deepEqual(st.get(0).attrs, attrs, what);
    assert.deepEqual(st.get(0).aim, aim, what);
    assert.deepEqual(Object.keys(st.get(0).fx), slots, what);
  }
  // A bar in the same entry ignores the aim and keeps what it was given.
  const st = resolveCue(c, sceneOf(cases[0][1]), 0);
  assert.deepEqual(st.get(1), { attrs: { pan: 40, tilt: 200 }, aim: null, fx: {} });
});

test('a fan spreads its group evenly in stage order; a group of one is aimed at the middle', () => {
  const fan = { fan: { from: { x: -3, z: 2 }, to: { x: 3, y: 1, z: 2 } } };
  const xs = (modes, order) => {
    const { c } = rigOf(modes, order ? { stored: { dmxFixtureOrder: order } } : {});
    const st = resolveCue(c, sceneOf([{ set: [{ target: 'all', aim: fan }] }]), 0);
    return [...st.entries()].map(([i, s]) => [i, s.aim && [s.aim.x, s.aim.y, s.aim.z]]);
  };
  const cases = [
    [['small-9'], null, [[0, [0, 0.5, 2]]]],
    [['small-9', 'small-9'], null, [[0, [-3, 0, 2]], [1, [3, 1, 2]]]],
    [Array(5).fill('small-9'), [4, 3, 2, 1, 0],
      [[4, [-3, 0, 2]], [3, [-1.5, 0.25, 2]], [2, [0, 0.5, 2]], [1, [1.5, 0.75, 2]], [0, [3, 1, 2]]]],
    // Every fixture the target matched counts for the spread; only the heads take an aim.
    [['small-9', 'lcb14-8', 'small-9'], null, [[0, [-3, 0, 2]], [1, null], [2, [3, 1, 2]]]],
  ];
  for (const [modes, order, want] of cases) assert.deepEqual(xs(modes, order), want, modes.join(' '));
});

test('effects: by slot, carrying the group place and the room place; a value or an empty list ends them', () => {
  const { c } = rigOf(['small-9', 'small-9', 'small-9']);
  const sine = { type: 'sine', attr: 'dimmer', min: 50, max: 250 };
  const panSine = { type: 'sine', attr: 'pan', size: 50 };
  const base = { target: 'all', dimmer: 100, pan: 128, fx: [sine, panSine] };
  const scene = sceneOf([
    { set: [base] },
    { set: [{ target: 'heads right', dimmer: 200 }] },
    { set: [{ target: '#1', fx: [] }] },
  ]);
  const cue1 = resolveCue(c, scene, 0);
  // The pan value and the sine on pan from one entry both stay: the sine rides around 128.
  assert.deepEqual(cue1.get(0).attrs, { dimmer: 100, pan: 128 });
  assert.deepEqual(Object.keys(cue1.get(0).fx), ['dimmer', 'pan']);
  // Three fixtures spread along an 11 m truss stand at x −11/3, 0 and 11/3.
  const places = [...cue1.values()].map((st) => [st.fx.dimmer.j, st.fx.dimmer.n, Number(st.fx.dimmer.u.toFixed(4))]);
  assert.deepEqual(places, [[0, 3, 0.1667], [1, 3, 0.5], [2, 3, 0.8333]]);
  // The running effect is the scene's own record, not a copy: the player recognises it across cues.
  assert.equal(cue1.get(0).fx.dimmer.fx, scene.cues[0].set[0].fx[0]);

  const cue3 = resolveCue(c, scene, 2);
  assert.deepEqual(cue3.get(0).fx, {}, 'an empty list stops every effect on #1');
  assert.equal(cue3.get(0).attrs.dimmer, 100, 'and leaves its dimmer where cue 1 put it');
  assert.deepEqual(Object.keys(cue3.get(1).fx), ['dimmer', 'pan'], 'the middle head was in neither later entry');
  assert.deepEqual(Object.keys(cue3.get(2).fx), ['pan'], 'dimmer 200 took the dimmer slot from the sine');
  assert.equal(cue3.get(2).attrs.dimmer, 200);
});

test('the sum is worked out on the rig of the moment: targets, positions and colours', () => {
  const { c } = rigOf(['small-9', 'small-9']);
  const scene = sceneOf([{ set: [{ target: 'heads', color: 'Purple' }] }]);
  assert.deepEqual(resolveCue(c, scene, 0).get(1).attrs.color, WHITE);
  c.setFixtureMode(1, 'medium-11');
  c.setCount(3);
  const st = resolveCue(c, scene, 0);
  assert.deepEqual([...st.keys()], [0, 1, 2]);
  assert.deepEqual(st.get(1).attrs.color, named('Purple'));
  // A scope leaves out what the scene was not started on.
  assert.deepEqual([...resolveCue(c, scene, 0, [0, 2]).keys()], [0, 2]);
});
