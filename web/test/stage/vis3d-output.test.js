import assert from 'node:assert/strict';
import { test } from 'node:test';

import { COLORS_MEDIUM, COLORS_SMALL, profileOf } from '../../js/rig/fixture.js';
import {
  barCells, barLight, goboSlot, headColor, headOutput, litOf, parLeds, plainColors, strobeGate,
} from '../../js/stage/vis3d-output.js';

const entry = (wheel, name) => wheel.find((e) => e.name === name);

test('lit is the dimmer under the master, held to 0-1', () => {
  const table = [[255, 255, 1], [255, 128, 128 / 255], [0, 255, 0], [300, 255, 1], ['x', 255, 0]];
  for (const [dimmer, master, want] of table) {
    assert.ok(Math.abs(litOf({ dimmer }, master) - want) < 1e-12, `${dimmer} × ${master}`);
  }
});

test('strobe: open 22% of each cycle at 1-19 Hz between 10 and 249; open otherwise or without a channel', () => {
  // 10 → 1 Hz: open for the first 0.22 s of each second.
  assert.deepEqual([0, 0.1, 0.21, 0.23, 0.5, 0.99, 1.05].map((t) => strobeGate('small-9', 10, t)), [1, 1, 1, 0, 0, 0, 1]);
  // 249 → 19 Hz: a cycle is 52.6 ms, open for 11.6 ms of it.
  assert.deepEqual([0.005, 0.02, 0.0527].map((t) => strobeGate('small-9', 249, t)), [1, 0, 1]);
  for (const value of [0, 9, 250, 255]) assert.equal(strobeGate('small-9', value, 0.5), 1, `strobe ${value}`);
  assert.equal(strobeGate('slimpar64-4', 100, 0.5), 1, 'a profile with no strobe channel never strobes');
  const out = headOutput({ mode: 'small-9', dimmer: 255, strobe: 10 }, 255, entry(COLORS_SMALL, 'Red'), COLORS_SMALL, 'Open', 0.5);
  assert.equal(out.lit, 0, 'shut between flashes');
});

test('colour: the wheel entry, or its plain colours one after another at 1.4 a second while it cycles', () => {
  assert.equal(headColor(entry(COLORS_SMALL, 'Red'), COLORS_SMALL, 3), '#e03b36');
  const plain = plainColors(COLORS_MEDIUM).map((e) => e.name);
  assert.deepEqual(plain, ['Red', 'Yellow', 'Blue', 'Green', 'Orange', 'Purple']);
  const auto = entry(COLORS_MEDIUM, 'Auto cycle');
  const seen = [0, 0.7, 0.75, 3.9, 4.3].map((t) => headColor(auto, COLORS_MEDIUM, t));
  assert.deepEqual(seen, ['#e03b36', '#e03b36', '#f2d21b', '#9b5de5', '#e03b36']);
});

test('gobo: slot N for "Gobo N", open otherwise; the cycle steps through 1-7 at 0.8 a second', () => {
  assert.deepEqual(['Open', 'Gobo 1', 'Gobo 7', 'nonsense', undefined].map((n) => goboSlot(n, 0)), [0, 1, 7, 0, 0]);
  assert.deepEqual([0, 1.2, 1.3, 8.7, 8.8].map((t) => goboSlot('Auto', t)), [1, 1, 2, 7, 1]);
});

test('a bar’s light: its cells’ colour normalised, warm white when dark, at 160 × the mean brightness', () => {
  const red = Array(14).fill({ r: 1, g: 0, b: 0 });
  const lit = barLight(red);
  assert.deepEqual(lit.colour, { r: 1, g: 0, b: 0 });
  assert.ok(Math.abs(lit.intensity - 160 / 3) < 1e-9);
  assert.deepEqual([lit.angle, lit.penumbra], [0.2, 0.7]);
  const dark = barLight(Array(14).fill({ r: 0, g: 0, b: 0 }));
  assert.equal(dark.intensity, 0);
  assert.deepEqual(dark.colour, { r: 1, g: 0.913, b: 0.784 });
});

test('the round par: 180 LEDs in 8 rings of 5-40, the four emitters in turn', () => {
  const leds = parLeds();
  assert.equal(leds.length, 180);
  assert.deepEqual([1, 2, 8].map((ring) => leds.filter((l) => l.ring === ring).length), [5, 10, 40]);
  assert.deepEqual(['r', 'g', 'b', 'a'].map((t) => leds.filter((l) => l.type === t).length), [45, 45, 45, 45]);
});

test('a bar’s cells: halves by section the way the bar hangs, washed toward warm white by their beams', () => {
  const p = profileOf('lcb14-12');
  const segAt = (k, n) => n - 1 - k;
  const colours = { own: '#ff0000', second: '#0000ff', section: () => '#000000' };
  const cells = barCells({ beam: 255, beam2: 0 }, p, colours, segAt);
  assert.equal(cells.length, 14);
  // Counted from the far end: the first seven places are section 1 (blue, beam2 dark).
  assert.deepEqual(cells[0], { colour: { r: 0, g: 0, b: 1 }, beam: 0 });
  const warm = cells[13];
  assert.equal(warm.beam, 1);
  assert.ok(Math.abs(warm.colour.g - 0.78 * (0xe9 / 255)) < 1e-9 && warm.colour.r === 1, JSON.stringify(warm));
  const flipped = barCells({ beam: 255, beam2: 0 }, p, colours, (k) => k);
  assert.equal(flipped[0].beam, 1, 'a flipped bar runs the other way');
});

test('a pixel bar colours each cell by its own section', () => {
  const p = profileOf('lcb14-60');
  const cells = barCells({ beam: 0 }, p, { own: '#fff', section: (s) => (s === 0 ? '#00ff00' : '#ff0000') }, (k) => k);
  assert.deepEqual(cells.map((c) => c.colour.g), [1, ...Array(13).fill(0)]);
});
