import { test } from 'node:test';
import assert from 'node:assert/strict';
import { MODES, MODE_IDS, newFixture } from '../../js/rig/fixture.js';
import { channelsOf, led } from '../../js/rig/channels.js';
import { makeRig } from '../lib/rig.js';

const fx = (mode, attrs = {}) => ({ ...newFixture(mode), ...attrs });
const chans = (mode, attrs, master = 255) => channelsOf(fx(mode, attrs), master);
/** The value of one named attribute's channel. */
const at = (mode, out, name) => out[MODES[mode].map[name] - 1];

test('worked values', () => {
  const cases = [
    ['fresh small-9', 'small-9', {}, [128, 128, 0, 0, 255, 255, 0, 0, 0]],
    ['small-9 in Red', 'small-9', { color: 'Red' }, [128, 128, 15, 0, 255, 255, 0, 0, 0]],
    ['fresh medium-11: tilt inverted, White 8, Open 8', 'medium-11', {}, [128, 127, 0, 255, 255, 8, 8, 0, 0, 0, 0]],
    ['geyser-p7 White', 'geyser-p7', {}, [0, 255, 255, 255, 180, 0, 255, 255, 255, 180, 0, 0, 0, 0, 255]],
    ['lcb14c-11 Red, dots Match', 'lcb14c-11', { color: 'Red' }, [255, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0]],
    ['lcb14-6 Red at dimmer 128', 'lcb14-6', { color: 'Red', dimmer: 128 }, [128, 0, 0, 128, 0, 0]],
  ];
  for (const [what, mode, attrs, want] of cases) assert.deepEqual(chans(mode, attrs), want, what);
});

test('the whole line of a fresh head, and in Red', () => {
  const { c: rig, sent } = makeRig({ connected: true, stored: { dmxFixtureCount: '1' } });
  rig._pushAll();
  rig._setAttr(0, 'color', 'Red');
  assert.deepEqual(sent, ['B1:128,128,0,0,255,255,0,0,0', 'B1:128,128,15,0,255,255,0,0,0']);
});

test('the master scales light only', () => {
  const head = chans('small-9', { dimmer: 200 }, 0);
  assert.equal(at('small-9', head, 'dimmer'), 0);
  const fog = chans('geyser-p7', { fog: 200 }, 0);
  assert.equal(at('geyser-p7', fog, 'fog'), 200);
  assert.equal(at('geyser-p7', fog, 'dimmer'), 0, 'a zero level is not lifted to the dead-band floor');
  assert.equal(at('geyser-p7', chans('geyser-p7', { dimmer: 255 }, 3), 'dimmer'), 15, 'a low level is');
  assert.deepEqual(chans('bubblehaze-4', { haze: 90, bubble: 1, blower: 150, clean: 1 }, 0), [255, 90, 150, 255]);
  assert.equal(at('small-9', chans('small-9', { strobe: 100 }, 0), 'strobe'), 100);
  assert.equal(at('small-9', chans('small-9', { dimmer: 255 }, 128), 'dimmer'), 128);
  assert.equal(at('small-9', chans('small-9', { dimmer: 1 }, 128), 'dimmer'), 1, '0.502 rounds up');
});

test('strobe translation and shut fixtures', () => {
  const rows = [
    // mode, strobe, strobe channel, dimmer channel
    ['lcb14c-8', 255, 0, 255],
    ['lcb14c-8', 250, 0, 255],
    ['lcb14c-8', 249, 249, 255],
    ['lcb14c-8', 16, 16, 255],
    ['lcb14c-8', 15, 0, 0],
    ['lcb14c-8', 10, 0, 0],
    ['par12x12l-11', 13, 13, 255],
    ['par12x12l-11', 12, 0, 0],
    ['slimpar64-8', 100, 100, 255],
    ['geyser-p7', 10, 10, 255],
    ['geyser-p7', 9, 0, 0],
    ['geyser-p7', 252, 0, 255],
  ];
  for (const [mode, strobe, wantStrobe, wantDimmer] of rows) {
    const out = chans(mode, { strobe });
    assert.equal(at(mode, out, 'strobe'), wantStrobe, `${mode} strobe ${strobe}`);
    assert.equal(at(mode, out, 'dimmer'), wantDimmer, `${mode} strobe ${strobe} dimmer`);
  }
  // A shut hybrid bar has its beam off too; a shut bar without a dimmer channel is dark throughout.
  const hybrid = chans('lcb14-8', { strobe: 10 });
  assert.equal(at('lcb14-8', hybrid, 'w'), 0);
  assert.equal(at('lcb14-8', hybrid, 'dimmer'), 0);
  assert.deepEqual(chans('lcb14-12', { strobe: 5 }).slice(5, 10), [0, 255, 255, 255, 0], 'beam and beam2 off');
  assert.ok(chans('lcb14-6', { strobe: 5 }).every((v) => v === 0));
});

test('Auto cycle is a colour macro where there is one, white where there is not', () => {
  const geyser = chans('geyser-p7', { color: 'Auto cycle' });
  assert.deepEqual(geyser.slice(1, 11), [0, 0, 0, 0, 0, 0, 0, 0, 0, 0], 'all ten emitters off');
  assert.equal(at('geyser-p7', geyser, 'macro'), 128);
  assert.equal(at('geyser-p7', geyser, 'macroSpeed'), 120);
  assert.deepEqual(chans('slimpar64-8', { color: 'Auto cycle' }), [0, 0, 0, 0, 128, 0, 0, 255]);
  assert.deepEqual(chans('lcb14-8', { color: 'Auto cycle' }), [255, 0, 255, 255, 255, 255, 0, 0]);
  assert.deepEqual(chans('slimpar64-4', { color: 'Auto cycle' }), [255, 255, 255, 180]);
});

test('dead bands and minimum levels', () => {
  const rows = [
    ['Geyser emitter level 1 → 15', 'geyser-p7', { mix: { r: 1, g: 0, b: 0, a: 0, uv: 0 } }, 'r1', 15],
    ['Geyser emitter level 0 stays 0', 'geyser-p7', { mix: { r: 1, g: 0, b: 0, a: 0, uv: 0 } }, 'g1', 0],
    ['Geyser emitter fractions round', 'geyser-p7', { mix: { r: 100.5, g: 0, b: 0, a: 0, uv: 0 } }, 'r2', 101],
    ['fog 3 → 10', 'geyser-p7', { fog: 3 }, 'fog', 10],
    ['fog 0 → 0', 'geyser-p7', { fog: 0 }, 'fog', 0],
    ['fog is not lifted above what is asked', 'geyser-p7', { fog: 60 }, 'fog', 60],
    ['haze 5 → 11', 'bubblehaze-4', { haze: 5 }, 'haze', 11],
    ['haze 0 → 0', 'bubblehaze-4', { haze: 0 }, 'haze', 0],
    ['bubble is a switch', 'bubblehaze-4', { bubble: 3 }, 'bubble', 255],
    ['clean off', 'bubblehaze-4', { clean: 0 }, 'clean', 0],
    ['blower passes through', 'bubblehaze-4', { blower: 150 }, 'blower', 150],
  ];
  for (const [what, mode, attrs, name, want] of rows) assert.equal(at(mode, chans(mode, attrs), name), want, what);
});

test('LED fixtures hold program, speed and fade at 0', () => {
  const out = chans('par12x12l-11', { speed: 200 });
  for (const name of ['program', 'speed', 'fade']) assert.equal(at('par12x12l-11', out, name), 0, name);
  assert.equal(at('lcb14c-8', chans('lcb14c-8', { speed: 99 }), 'program'), 0);
});

test('second emitter group follows Match or its own colour and mix', () => {
  const rows = [
    ['Match follows the main mix', { color: 'Red', mix: { r: 10, g: 20, b: 30, a: 0, uv: 0 } }, [10, 20, 30]],
    ['named dots', { color: 'Red', dots: 'Blue' }, [0, 0, 255]],
    ['dotsMix wins over the dots name', { dots: 'Blue', dotsMix: { r: 7, g: 8, b: 9, a: 0, uv: 0 } }, [7, 8, 9]],
  ];
  for (const [what, attrs, want] of rows) assert.deepEqual(chans('lcb14c-11', attrs).slice(2, 5), want, what);
  // On the two-section hybrid the second section's white is its own beam level.
  const two = chans('lcb14-12', { color: 'Blue', dots: 'Green', beam: 40, beam2: 90 });
  assert.deepEqual(two, [255, 0, 0, 0, 255, 40, 0, 255, 0, 90, 0, 0]);
});

test('pixel bar sections', () => {
  const mode = 'lcb14-60';
  const section = (out, k) => out.slice(2 + 4 * k, 6 + 4 * k);
  const segs = [];
  segs[1] = { color: 'Red' };
  segs[2] = { mix: { r: 1, g: 2, b: 3, a: 0, uv: 0 }, color: 'Red' };
  segs[4] = { beam: 0 };
  segs[5] = { color: 'Blue', beam: 77 };
  segs[6] = 'junk';
  const out = chans(mode, { color: 'Green', beam: 200, segs });
  assert.equal(out.length, 60);
  assert.deepEqual(section(out, 0), [0, 255, 0, 200], 'no entry: the fixture colour and beam');
  assert.deepEqual(section(out, 1), [255, 0, 0, 200]);
  assert.deepEqual(section(out, 2), [1, 2, 3, 200], 'a section mix wins over its colour');
  assert.deepEqual(section(out, 4), [0, 255, 0, 0], '{beam: 0} keeps the colour with the beam off');
  assert.deepEqual(section(out, 5), [0, 0, 255, 77]);
  assert.deepEqual(section(out, 6), [0, 255, 0, 200], 'a junk entry reads as none');
  assert.deepEqual(section(out, 13), [0, 255, 0, 200]);
  assert.deepEqual([out[0], out[1], out[58], out[59]], [255, 0, 0, 0]);
  // The master scales the dimmer channel; the sections keep their full colour.
  assert.deepEqual(chans(mode, { color: 'Green' }, 51).slice(0, 6), [51, 0, 0, 255, 0, 255]);
});

// A small seeded generator (mulberry32) so a failing sweep reproduces.
function prng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const NAMES = ['White', 'Red', 'Lt blue + pink', 'Auto cycle', 'Teal', '', 'Purple', 'Orange + lt blue', 'UV?'];

function randomRecord(rnd, mode) {
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const level = () => pick([0, 1, 255, 256, -1, 127.5, 9.99, 3000, -0.5, NaN, '80', undefined, rnd() * 300 - 20]);
  const mix = () => pick([null, undefined, { r: level(), g: level(), b: level(), a: level(), uv: level() }, { r: 5 }, 7]);
  const seg = () => pick([null, undefined, {}, { color: pick(NAMES) }, { mix: mix() }, { beam: level() }, 'x', 3, []]);
  const segs = pick([
    null, undefined, 'segs', 12, [], Array.from({ length: 14 }, seg), Array.from({ length: 30 }, seg), [seg()],
  ]);
  const rec = { ...newFixture(mode), color: pick(NAMES), dots: pick(['Match', ...NAMES]), gobo: pick(['Open', 'Gobo 3', 'Nope']) };
  for (const k of ['pan', 'tilt', 'dimmer', 'strobe', 'speed', 'beam', 'beam2', 'fog', 'haze', 'bubble', 'blower', 'clean']) {
    rec[k] = level();
  }
  return { ...rec, mix: mix(), dotsMix: mix(), segs };
}

// Attributes the channel maths never drives: whatever the record says, their channels stay 0.
const NEVER_DRIVEN = ['panFine', 'tiltFine', 'prism', 'sevenColour', 'auto', 'reset', 'program', 'fade'];

test('sweep: every profile, random records → exact length, integers 0-255, undriven channels 0', () => {
  const rnd = prng(0x5eed);
  for (const mode of MODE_IDS) {
    const p = MODES[mode];
    const quiet = NEVER_DRIVEN.filter((n) => p.map[n] !== undefined).map((n) => p.map[n] - 1);
    if (p.kind !== 'head') {
      if (p.map.speed !== undefined) quiet.push(p.map.speed - 1);
    }
    for (let run = 0; run < 300; run++) {
      const rec = randomRecord(rnd, mode);
      const out = channelsOf(rec, Math.floor(rnd() * 256));
      const where = `${mode} run ${run}: ${JSON.stringify(rec)}`;
      assert.equal(out.length, p.channels, where);
      assert.ok(out.every((v) => Number.isInteger(v) && v >= 0 && v <= 255), `${where} → ${out}`);
      for (const ch of quiet) assert.equal(out[ch], 0, `${where}: channel ${ch + 1}`);
    }
  }
});

test('an unknown mode is sent as a default head', () => {
  assert.deepEqual(channelsOf(fx('prism-99'), 255), [128, 128, 0, 0, 255, 255, 0, 0, 0]);
});

test('led', () => {
  const rows = [[0, 15, 0], [-3, 15, 0], [NaN, 15, 0], [0.4, 15, 15], [1, 0, 1], [2.5, 0, 3], [300, 0, 255],
    [20, 15, 20], ['7', 0, 7]];
  for (const [v, min, want] of rows) assert.equal(led(v, min), want, `${v}, ${min}`);
  assert.equal(led(5), 5);
});
