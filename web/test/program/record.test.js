// Recording the look on stage: which attributes each kind records, how the
// picks fold into entries named as groups, exact mixes, aim points and live
// effects; and a property run over random looks on a mixed rig: record,
// write as a file, read back, play — every fixture's channels come back.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rigOf } from '../lib/scenes.js';
import { recordAttrsFor, recordEntries, recordValueAttrsFor } from '../../js/program/record.js';
import { readShow, showFile } from '../../js/show/scene-file.js';
import { LED_MIX } from '../../js/rig/fixture.js';
import { makeRandom } from '../lib/hostile-shows.js';

test('the attributes each kind records, in the order they are written', () => {
  const modes = ['small-9', 'bubblehaze-4', 'geyser-p7', 'lcb14c-11', 'lcb14-12', 'lcb14-8', 'lcb14-6', 'slimpar64-4',
    'par12x12l-11', 'lcb14-60'];
  const { c } = rigOf(modes);
  const rows = [
    ['small-9', ['color', 'gobo', 'dimmer', 'pan', 'tilt', 'strobe', 'speed']],
    ['bubblehaze-4', ['haze', 'blower', 'bubble']],
    ['geyser-p7', ['color', 'dimmer', 'strobe']],
    ['lcb14c-11', ['color', 'dots', 'dimmer', 'strobe']],
    ['lcb14-12', ['color', 'dots', 'dimmer', 'beam', 'beam2', 'strobe']],
    ['lcb14-8', ['color', 'dimmer', 'beam', 'strobe']],
    ['lcb14-6', ['color', 'dimmer', 'beam']],
    ['slimpar64-4', ['color', 'dimmer']],
    ['par12x12l-11', ['color', 'dimmer', 'strobe']],
    ['lcb14-60', ['color', 'dimmer', 'beam', 'strobe']],
  ];
  rows.forEach(([mode, want], i) => {
    assert.deepEqual(recordValueAttrsFor(c, c.state.fixtures[i]), want, mode);
  });
  c.setLive('move', [0], { shape: 'circle' });
  c.setLive('pulse', [0, 3], {});
  c.setLive('bulbs', [3], {});
  assert.deepEqual(recordAttrsFor(c, 0).slice(-2), ['move', 'pulse']);
  assert.deepEqual(recordAttrsFor(c, 3).slice(-2), ['pulse', 'bulbs']);
  assert.deepEqual(recordAttrsFor(c, 1), ['haze', 'blower', 'bubble']);
});

const FOUR_TWO = ['small-9', 'small-9', 'small-9', 'small-9', 'lcb14c-8', 'lcb14c-8'];

test('recordLook folds fixtures into entries named as groups', () => {
  const rows = [
    {
      name: 'four heads Red and two bars Blue: heads and bars',
      modes: [...FOUR_TWO, 'slimpar64-8'],
      set: (c) => {
        for (const i of [0, 1, 2, 3]) c._setAttrs(i, { color: 'Red', dimmer: 255 });
        for (const i of [4, 5]) c._setAttrs(i, { color: 'Blue', dimmer: 255 });
      },
      mode: 'changes',
      want: [{ target: 'heads', color: 'Red', dimmer: 255 }, { target: 'bars', color: 'Blue', dimmer: 255 }],
    },
    {
      name: 'the whole rig sharing one look is all',
      modes: ['slimpar64-8', 'slimpar64-8'],
      set: (c) => {
        for (const i of [0, 1]) c._setAttrs(i, { color: 'Blue', dimmer: 200 });
      },
      mode: 'changes',
      want: [{ target: 'all', color: 'Blue', dimmer: 200 }],
    },
    {
      name: 'heads with one hazer: all the heads are lights',
      modes: ['small-9', 'small-9', 'bubblehaze-4'],
      set: (c) => {
        for (const i of [0, 1]) c._setAttrs(i, { dimmer: 10 });
      },
      mode: 'changes',
      want: [{ target: 'lights', dimmer: 10 }],
    },
    {
      name: 'fixtures 1 and 3 set alike: a list of fixture numbers',
      modes: FOUR_TWO,
      set: (c) => {
        for (const i of [2, 0]) c._setAttrs(i, { dimmer: 40, gobo: 'Open' });
      },
      mode: 'changes',
      want: [{ target: ['#1', '#3'], dimmer: 40, gobo: 'Open' }],
    },
    {
      name: 'an exact mix no name makes is written as its colour; a name’s own mix as the name',
      modes: ['slimpar64-8', 'slimpar64-8', 'small-9'],
      set: (c) => {
        c._setAttrs(0, { color: 'Red', mix: { r: 250.6, g: 16, b: 0, a: 0, uv: 0 } });
        c._setAttrs(1, { color: 'Red', mix: { ...LED_MIX.Red } });
        c._setAttrs(2, { color: 'Red', mix: { r: 1, g: 2, b: 3, a: 0, uv: 0 } });
      },
      mode: 'changes',
      want: [{ target: '#1', color: '#fb1000' }, { target: ['#2', '#3'], color: 'Red' }],
    },
    {
      name: 'a dragged beam records an aim point to 2 decimals instead of pan and tilt',
      modes: ['small-9', 'small-9'],
      set: (c) => {
        c.aimAt(0, { x: 0.123, z: 2.5 });
        c._setAttrs(0, { dimmer: 255 });
      },
      mode: 'changes',
      want: [{ target: '#1', dimmer: 255, aim: { x: 0.12, y: 0, z: 2.5 } }],
    },
    {
      name: 'a live move with no aim takes pan and tilt along; a pulse takes the dimmer',
      modes: ['small-9', 'slimpar64-8'],
      set: (c) => {
        c._setAttrs(0, { pan: 100, tilt: 90 });
        c.clearProgrammer();
        c.setLive('move', [0], { shape: 'nod', size: 20 });
        c.setLive('pulse', [1], { shape: 'swell' });
      },
      mode: 'changes',
      want: (c) => [
        { target: 'heads', pan: 100, tilt: 90, fx: [c.liveOf('move', 0)] },
        { target: 'pars', dimmer: 255, fx: [c.liveOf('pulse', 1)] },
      ],
    },
    {
      name: 'bulbs on a two-section hybrid bar take both beams along',
      modes: ['lcb14-12'],
      set: (c) => {
        c._setAttrs(0, { beam: 90, beam2: 30 });
        c.clearProgrammer();
        c.setLive('bulbs', [0], { pattern: 'bounce' });
      },
      mode: 'changes',
      want: (c) => [{ target: 'all', beam: 90, beam2: 30, fx: [c.liveOf('bulbs', 0)] }],
    },
    {
      name: 'the whole look of the selection: every recordable attribute, fog never',
      modes: ['small-9', 'geyser-p7', 'bubblehaze-4'],
      set: (c) => {
        c._setAttrs(1, { fog: 255, color: 'Green', dimmer: 100 });
        c._setAttrs(2, { haze: 60, blower: 150, clean: 1 });
        c.setSelection([2, 1]);
      },
      mode: 'all',
      want: [
        { target: 'foggers', color: 'Green', dimmer: 100, strobe: 255 },
        { target: 'hazers', haze: 60, blower: 150, bubble: 0 },
      ],
    },
  ];
  for (const row of rows) {
    const { c } = rigOf(row.modes);
    row.set(c);
    const want = typeof row.want === 'function' ? row.want(c) : row.want;
    assert.deepEqual(c.recordLook(row.mode), want, row.name);
  }
});

test('whole rig or selection, and a fixture with nothing to write is left out', () => {
  const { c } = rigOf(FOUR_TWO);
  c.setSelection([1, 4]);
  const targets = (entries) => entries.map((e) => e.target);
  assert.deepEqual(targets(c.recordLook('all')), ['#2', '#5'], 'the selection, in fixture order');
  assert.deepEqual(targets(c.recordLook('all', true)), ['heads', 'bars'], 'the whole rig');
  c.clearSelection();
  assert.deepEqual(targets(c.recordLook('all')), ['heads', 'bars'], 'nothing selected is every fixture');
  assert.deepEqual(c.recordLook('changes'), [], 'no hand changes');
  // Only fog on a fogger: nothing recordable.
  const fogger = rigOf(['geyser-p7']).c;
  fogger._setAttrs(0, { fog: 255 });
  fogger._touch(0, 'move');
  assert.deepEqual(fogger.recordLook('changes'), [], 'a live kind that is not running writes nothing');
  assert.deepEqual(recordEntries(c, [{ i: 9, attrs: ['dimmer'] }]), [], 'a fixture that does not exist');
});

// ---- the property: record, write, read, play ----

const PROPERTY_MODES = ['small-9', 'medium-13', 'large-11', 'lcb14c-11', 'lcb14-12', 'lcb14-6', 'slimpar64-8',
  'par12x12l-11', 'geyser-p7', 'bubblehaze-4', 'lcb14-60', 'small-11'];

/** The shared seeded generator, with whole numbers from lo to hi. */
function generator(seed) {
  const random = makeRandom(seed);
  return { ...random, int: (lo, hi) => lo + random.int(hi - lo + 1) };
}

/** Sets a random look by hand, as the Programmer and the cards would. */
function randomLook(c, g) {
  const fixtures = c.state.fixtures;
  fixtures.forEach((f, i) => {
    const kind = c.kindOf(f);
    if (g.chance(0.15)) return; // left as it was
    if (kind === 'hazer') {
      c._setAttrs(i, { haze: g.int(0, 126), blower: g.int(0, 255), bubble: g.int(0, 1) });
      return;
    }
    const colours = c.colorsOf(f).map((e) => e.name).filter((n) => n !== 'Auto cycle');
    const patch = { dimmer: g.int(0, 255), strobe: g.pick([255, g.int(20, 240)]) };
    if (kind !== 'head' && g.chance(0.4)) {
      patch.color = g.pick(colours);
      patch.mix = { r: g.int(0, 255), g: g.int(0, 255), b: g.int(0, 255), a: 0, uv: 0 };
    } else {
      patch.color = g.pick(colours);
    }
    if (kind === 'head') {
      patch.gobo = g.pick(c.gobosOf(f).map((e) => e.name));
      patch.speed = g.int(0, 255);
      if (!g.chance(0.3)) {
        patch.pan = g.int(0, 255);
        patch.tilt = g.int(0, 255);
      }
    }
    if (kind === 'bar') {
      patch.beam = g.int(0, 255);
      patch.beam2 = g.int(0, 255);
      const dots = c.dotColorsOf(f).map((e) => e.name);
      if (dots.length > 0) patch.dots = g.pick(dots);
    }
    c._setAttrs(i, patch);
    if (kind === 'head' && g.chance(0.3)) c.aimAt(i, { x: g.int(-300, 300) / 100, z: g.int(50, 800) / 100 });
  });
  const heads = fixtures.map((_, i) => i).filter((i) => c.isHead(fixtures[i]));
  const lights = fixtures.map((_, i) => i).filter((i) => c.kindOf(fixtures[i]) !== 'hazer');
  const bars = fixtures.map((_, i) => i).filter((i) => c.kindOf(fixtures[i]) === 'bar');
  if (g.chance(0.5)) c.setLive('move', heads.filter(() => g.chance(0.5)), { shape: g.pick(['circle', 'nod']), size: g.int(5, 60) });
  if (g.chance(0.5)) c.setLive('pulse', lights.filter(() => g.chance(0.4)), { shape: g.pick(['blink', 'swell']) });
  if (g.chance(0.5)) c.setLive('bulbs', bars.filter(() => g.chance(0.5)), { pattern: g.pick(['chase', 'wave']) });
}

/**
 * Plays show's scene on a fresh rig of the same profiles, left in another
 * state; returns the controller. An aim point can be reached by more than one
 * pan and tilt, and the solver keeps the one nearest where the head is, so an
 * aimed head starts where the recorded one stood.
 */
function playOnAnotherRig(show, recorded) {
  const { c } = rigOf(PROPERTY_MODES);
  for (let i = 0; i < c.state.fixtures.length; i++) {
    const aimed = recorded.programmer.get(i)?.aim;
    const from = recorded.state.fixtures[i];
    c._setAttrs(i, { dimmer: 7, color: 'White', pan: aimed ? from.pan : 3, tilt: aimed ? from.tilt : 250 });
  }
  c.library = show;
  c.playScene(show.scenes[0].id);
  return c;
}

const withoutFx = (entries) => entries.map(({ fx, ...rest }) => rest);
const SLOTS = { move: 'move', pulse: 'dimmer', bulbs: 'bulbs' };

test('property: a random look recorded, written, read back and played gives every fixture its channels and effects again', () => {
  for (let seed = 1; seed <= 40; seed++) {
    const g = generator(seed);
    const { c } = rigOf(PROPERTY_MODES);
    randomLook(c, g);
    // The stored values are what the channels come from; live effects ride on top at the output.
    const before = c.state.fixtures.map((f) => c._channels(f));
    const liveBefore = c.state.fixtures.map((_, i) => Object.keys(SLOTS).map((k) => c.liveOf(k, i)));

    const set = c.recordLook('all', true);
    const fileOf = (entries) => JSON.parse(JSON.stringify(showFile({
      sections: [], scenes: [{ id: 'rec', name: 'Rec', cues: [{ label: '', fade: 0, block: true, set: entries }] }],
    })));
    const read = readShow(fileOf(set));
    assert.ok(read.show, `seed ${seed}: the file reads`);
    assert.deepEqual(read.notes, [], `seed ${seed}: the recorded file reads cleanly`);

    // Played without its effects, the scene gives back every stored value exactly…
    const still = playOnAnotherRig(readShow(fileOf(withoutFx(set))).show, c);
    c.state.fixtures.forEach((_, i) => {
      assert.deepEqual(still._channels(still.state.fixtures[i]), before[i], `seed ${seed}: ${c.nameOf(i)}'s channels`);
    });
    // …and played whole, it runs the very effects that ran live, on the same fixtures.
    const moving = playOnAnotherRig(read.show, c);
    c.state.fixtures.forEach((_, i) => {
      const running = moving.player.fxRun.get(i);
      const after = Object.values(SLOTS).map((slot) => running?.get(slot)?.fx ?? null);
      assert.deepEqual(after, liveBefore[i], `seed ${seed}: ${c.nameOf(i)}'s effects`);
    });
    still.player.stop();
    moving.player.stop();
    c.clearLive();
  }
});
