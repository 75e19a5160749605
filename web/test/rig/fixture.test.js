import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  COLORS_LED, COLOR_WHEELS, DEFAULT_MODE, GOBO_WHEELS, KINDS, LED_MIX, MODES, MODE_IDS, SEQ_COLORS, aimDir, autoOrient,
  blendMix, defaultMount, familyOfMode, hueMix, kindOfMode, ledColorsFor, ledCss, ledMix, ledWhite, legOf, mountFits,
  newFixture, normAim, normPos, posNum, profileOf, waveBand,
} from '../../js/rig/fixture.js';

test('the profile library, in picker order, with exact labels and channel counts', () => {
  const want = [
    ['small-9', 'Small head — 9 ch', 9, 'head'],
    ['small-11', 'Small head — 11 ch (fine pan/tilt)', 11, 'head'],
    ['medium-11', 'Medium head — 11 ch', 11, 'head'],
    ['large-11', 'Large head — 11 ch', 11, 'head'],
    ['medium-13', 'Medium head — 13 ch (prism)', 13, 'head'],
    ['large-13', 'Large head — 13 ch (prism)', 13, 'head'],
    ['geyser-p7', 'Geyser P7 fogger — 15 ch', 15, 'fogger'],
    ['lcb14c-8', 'LCB14C beam bar — 8 ch', 8, 'bar'],
    ['lcb14c-11', 'LCB14C beam bar — 11 ch (separate dots)', 11, 'bar'],
    ['lcb14-6', 'LCB14 hybrid bar — 6 ch (no dimmer/strobe)', 6, 'bar'],
    ['lcb14-8', 'LCB14 hybrid bar — 8 ch', 8, 'bar'],
    ['lcb14-60', 'LCB14 hybrid bar — 60 ch (all 14 sections)', 60, 'bar'],
    ['lcb14-12', 'LCB14 hybrid bar — 12 ch (two sections)', 12, 'bar'],
    ['slimpar64-8', 'SlimPAR 64 RGBA — 8 ch', 8, 'par'],
    ['slimpar64-4', 'SlimPAR 64 RGBA — 4 ch (no dimmer channel)', 4, 'par'],
    ['par12x12l-11', 'Event PAR12X12L — 11 ch', 11, 'par'],
    ['par12x12l-6', 'Event PAR12X12L — 6 ch (no dimmer/strobe)', 6, 'par'],
    ['bubblehaze-4', 'Hurricane Bubble Haze — 4 ch', 4, 'hazer'],
  ];
  assert.deepEqual(MODE_IDS.map((id) => [id, MODES[id].label, MODES[id].channels, kindOfMode(id)]), want);
  assert.deepEqual(KINDS.map((k) => k.id + k.noun + k.tag).join(' '), 'headHeadH barBarB parParP foggerFoggerF hazerHazerZ');
});

test('every map stays inside its block, no two attributes share a channel, pixels fill their own range', () => {
  for (const id of MODE_IDS) {
    const p = MODES[id];
    const used = new Map();
    const claim = (ch, what) => {
      assert.ok(ch >= 1 && ch <= p.channels, `${id}: ${what} at ${ch} outside 1-${p.channels}`);
      assert.ok(!used.has(ch), `${id}: ${what} and ${used.get(ch)} share channel ${ch}`);
      used.set(ch, what);
    };
    for (const [name, ch] of Object.entries(p.map)) claim(ch, name);
    if (p.pixels) {
      for (let k = 0; k < p.pixels.count * p.pixels.size; k++) claim(p.pixels.base + k, 'pixel');
    }
  }
});

test('profile quirks the channel maths relies on', () => {
  const rows = [
    ['medium-11', { wheel: 'medium', invertTilt: true, home: { pan: 170, tilt: 128 } }],
    ['large-13', { wheel: 'large', panFlip: true, home: { pan: 90, tilt: 128 } }],
    ['geyser-p7', { ledMin: 15, ledResetMs: 60000 }],
    ['lcb14-60', { whiteIsBeam: true, segments: 14, pixels: { count: 14, base: 3, size: 4 } }],
    ['lcb14-12', { secondLabel: 'Section 2', secondSplit: true, family: 'lcb14' }],
    ['lcb14c-11', { secondLabel: 'Dots', family: 'lcb14c' }],
    ['par12x12l-11', { strobeMin: 13, family: 'par12x12l' }],
  ];
  for (const [id, fields] of rows) {
    for (const [k, v] of Object.entries(fields)) assert.deepEqual(MODES[id][k], v, `${id}.${k}`);
  }
  assert.deepEqual(MODES['large-11'].map, MODES['medium-11'].map);
  assert.deepEqual(MODES['large-13'].map, MODES['medium-13'].map);
});

test('an unrecognised mode reads as a head with the default profile', () => {
  for (const id of ['prism-99', '', undefined, null, 'constructor', '__proto__', 'toString']) {
    assert.equal(kindOfMode(id), 'head', String(id));
    assert.equal(familyOfMode(id), null, String(id));
    assert.equal(profileOf(id), MODES[DEFAULT_MODE], String(id));
  }
  assert.equal(familyOfMode('slimpar64-4'), 'slimpar64');
  assert.equal(familyOfMode('small-9'), null);
});

test('wheels: the sequence colours are on every head wheel; large gobos read as medium', () => {
  for (const wheel of Object.values(COLOR_WHEELS)) {
    for (const name of SEQ_COLORS) assert.ok(wheel.some((e) => e.name === name), name);
  }
  assert.equal(GOBO_WHEELS.large, GOBO_WHEELS.medium);
  assert.equal(COLOR_WHEELS.medium.find((e) => e.name === 'Purple').val, 120);
  assert.equal(COLOR_WHEELS.large.find((e) => e.name === 'Red + yellow').css, '#ef7d24');
});

test('ledMix', () => {
  const cases = [
    ['Amber', { r: 255, g: 140, b: 0, a: 255, uv: 0 }],
    ['lt blue + PINK', { r: 168, g: 120, b: 203, a: 0, uv: 30 }],
    ['Lt blue + pink', { r: 168, g: 120, b: 203, a: 0, uv: 30 }],
    [' red+ Teal +blue ', { r: 128, g: 0, b: 128, a: 0, uv: 0 }],
    ['Teal', LED_MIX.White],
    ['', LED_MIX.White],
    [undefined, LED_MIX.White],
    [7, LED_MIX.White],
    ['constructor', LED_MIX.White],
  ];
  for (const [name, want] of cases) assert.deepEqual({ ...ledMix(name) }, { ...want }, String(name));
});

test('ledCss, ledWhite and blendMix', () => {
  assert.equal(ledCss(LED_MIX.White), 'rgb(255,255,255)');
  assert.equal(ledCss(LED_MIX.Ultraviolet), 'rgb(64,0,213)');
  assert.equal(ledCss({ r: 10, g: 0, b: 0, a: 100, uv: 0 }), 'rgb(90,45,0)');
  assert.equal(ledCss({ r: 10 }), 'rgb(10,0,0)');
  assert.equal(ledWhite(LED_MIX.Yellow), 0);
  assert.equal(ledWhite({ r: 200, g: 90, b: 150, a: 0, uv: 0 }), 90);
  assert.deepEqual(blendMix(LED_MIX.Red, LED_MIX.Blue, 0.25), { r: 191.25, g: 0, b: 63.75, a: 0, uv: 0 });
});

test('hueMix and waveBand wrap any hue', () => {
  const mixes = [
    [0, [255, 0, 0]],
    [1 / 6, [255, 255, 0]],
    [1 / 3, [0, 255, 0]],
    [0.5, [0, 255, 255]],
    [2 / 3, [0, 0, 255]],
    [1.5, [0, 255, 255]],
    [-0.5, [0, 255, 255]],
    [1 / 12, [255, 128, 0]],
    [-1e-18, [255, 0, 0]],
  ];
  for (const [h, [r, g, b]] of mixes) assert.deepEqual(hueMix(h), { r, g, b, a: 0, uv: 0 }, String(h));
  const bands = [
    [0, ['Red']], [0.2, ['Orange']], [0.34, ['Yellow']], [0.5, ['Green']], [0.7, ['Blue']],
    [0.99, ['Purple', 'Pink', 'Blue']], [-0.1, ['Purple', 'Pink', 'Blue']], [3.05, ['Red']],
  ];
  for (const [h, want] of bands) assert.deepEqual([...waveBand(h)], want, String(h));
});

test('COLORS_LED lists every mix but the alias, then Auto cycle', () => {
  const names = COLORS_LED.map((c) => c.name);
  assert.ok(!names.includes('Lt blue'));
  assert.equal(names.at(-1), 'Auto cycle');
  assert.equal(names.length, Object.keys(LED_MIX).length);
  assert.deepEqual(COLORS_LED[0], { name: 'White', val: 0, css: 'rgb(255,255,255)' });
});

test('ledColorsFor offers what each profile can make', () => {
  const names = (id) => ledColorsFor(id).map((c) => c.name);
  const slim8 = names('slimpar64-8');
  assert.ok(!slim8.includes('Ultraviolet'), '81% of Ultraviolet falls on the missing UV emitter');
  for (const n of ['Purple', 'White', 'Auto cycle']) assert.ok(slim8.includes(n), n);
  assert.ok(!names('slimpar64-4').includes('Auto cycle'));
  assert.ok(names('par12x12l-11').includes('Ultraviolet'));
  assert.ok(names('geyser-p7').includes('Ultraviolet'), 'the r1/uv1 zone channels count as emitters');
  assert.ok(names('lcb14-60').includes('Cyan'), 'pixel sections carry r, g and b');
  assert.ok(!names('lcb14-60').includes('Ultraviolet'));
  // No emitters at all: nothing qualifies, so the whole list is offered.
  assert.deepEqual(names('bubblehaze-4'), COLORS_LED.map((c) => c.name));
  assert.equal(ledColorsFor('slimpar64-8'), ledColorsFor('slimpar64-8'), 'cached per mode');
});

test('posNum, normPos and normAim', () => {
  const nums = [[null, null], [undefined, null], ['', null], ['  ', null], ['abc', null], [NaN, null],
    [Infinity, null], ['2.5', 2.5], [0, 0], [-1.25, -1.25], [true, null], [{}, null]];
  for (const [v, want] of nums) assert.equal(posNum(v), want, String(v));
  assert.deepEqual(normPos({ x: null, y: '1.5', z: 'x' }), { x: null, y: 1.5, z: null });
  assert.deepEqual(normPos(undefined), { x: null, y: null, z: null });
  const aims = [
    [{ tilt: 120, turn: 190 }, { tilt: 90, turn: -170 }],
    [{ turn: 30 }, null],
    [null, null],
    [{ tilt: -5 }, { tilt: 0, turn: 0 }],
    [{ tilt: '45.6', turn: '-0.2' }, { tilt: 46, turn: 0 }],
    [{ tilt: 10, turn: 180 }, { tilt: 10, turn: -180 }],
    [{ tilt: 10, turn: 179.6 }, { tilt: 10, turn: -180 }],
    [{ tilt: 10, turn: -540 }, { tilt: 10, turn: -180 }],
    [{ tilt: 10, turn: 725 }, { tilt: 10, turn: 5 }],
  ];
  for (const [aim, want] of aims) {
    const got = normAim(aim);
    assert.deepEqual(got, want, JSON.stringify(aim));
    if (got) assert.ok(!Object.is(got.turn, -0), 'never minus zero');
  }
});

test('aimDir', () => {
  const close = (a, b) => ['x', 'y', 'z'].every((k) => Math.abs(a[k] - b[k]) < 1e-12);
  assert.ok(close(aimDir(null), { x: 0, y: 1, z: 0 }));
  assert.ok(close(aimDir({ tilt: 90, turn: 0 }), { x: 0, y: 0, z: 1 }));
  assert.ok(close(aimDir({ tilt: 90, turn: 90 }), { x: 1, y: 0, z: 0 }));
  assert.ok(close(aimDir({ tilt: 60, turn: 180 }), { x: 0, y: 0.5, z: -Math.sqrt(3) / 2 }));
});

test('mounts', () => {
  const fits = [
    ['trussTop', 'geyser-p7', true], ['trussTop', 'small-9', false], ['floor', 'bubblehaze-4', true],
    ['legL', 'lcb14-8', true], ['roof', 'small-9', false], ['constructor', 'small-9', false],
  ];
  for (const [mount, mode, want] of fits) assert.equal(mountFits(mount, mode), want, `${mount} ${mode}`);
  assert.equal(defaultMount('geyser-p7'), 'floor');
  assert.equal(defaultMount('slimpar64-4'), 'truss');
  assert.equal(defaultMount('unknown'), 'truss');
  assert.deepEqual(['legR', 'legL', 'truss', 'nope'].map(legOf), [-1, 1, 0, 0]);
  assert.deepEqual(['floor', 'trussTop', 'truss', 'legL', 'nope'].map(autoOrient), ['up', 'up', 'down', 'down', 'down']);
});

test('newFixture', () => {
  const f = newFixture();
  assert.deepEqual(Object.keys(f), [
    'mode', 'addr', 'mount', 'pos', 'orient', 'aim', 'pan', 'tilt', 'color', 'gobo', 'dimmer', 'strobe', 'speed',
    'dots', 'beam', 'beam2', 'flip', 'segs', 'fog', 'haze', 'bubble', 'blower', 'clean',
  ]);
  assert.deepEqual(f, {
    mode: 'small-9', addr: null, mount: 'truss', pos: { x: null, y: null, z: null }, orient: null, aim: null,
    pan: 128, tilt: 128, color: 'White', gobo: 'Open', dimmer: 255, strobe: 255, speed: 0, dots: 'Match',
    beam: 255, beam2: 255, flip: false, segs: null, fog: 0, haze: 0, bubble: 0, blower: 0, clean: 0,
  });
  const g = newFixture('geyser-p7', 100, 'legL', { x: '1.5' }, 'yes', 'sideways', { tilt: 30, turn: 10 });
  assert.deepEqual([g.addr, g.mount, g.pos, g.flip, g.orient, g.aim],
    [100, 'legL', { x: 1.5, y: null, z: null }, false, null, { tilt: 30, turn: 10 }]);
  assert.equal(newFixture('small-9', null, 'trussTop').mount, 'truss', 'a head may not stand on the truss');
  assert.equal(newFixture('geyser-p7', null, 'trussTop', null, true, 'bsv').orient, 'bsv');
});
