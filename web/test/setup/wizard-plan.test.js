import { test } from 'node:test';
import assert from 'node:assert/strict';

import {
  WIZ_DEFAULT_PACK, WIZ_PACK, firstAddress, itemFrom, moveItem, newItem, packStep, patchRows, patchSheetText, planOf,
  problemOf, reconcile,
} from '../../js/setup/wizard-plan.js';
import { dropPlace, scrollStep, slides } from '../../js/setup/wizard-drag.js';
import { DEFAULT_ROOM } from '../../js/rig/room.js';

const items = (...modes) => modes.map(newItem);
const addrs = (plan) => plan.map((e) => e.addr);
/** A fixture carried over from the rig: placed on `mount`, with a typed place. */
const carried = (mode, mount, pos) => itemFrom({ mode, mount, pos, orient: null, aim: null, flip: false });
/** A fixture of the rig whose address was typed in by hand. */
const pinned = (mode, addr) => itemFrom({ mode, addr, mount: 'truss', pos: { x: null, y: null, z: null }, orient: null, aim: null });

test('the strategies and the default', () => {
  assert.deepEqual(Object.entries(WIZ_PACK).map(([key, p]) => [key, p.step, p.name]), [
    ['tight', 1, 'Pack tight'], ['ten', 10, 'Round up to 10s'], ['block', 16, 'Round up to 16s'],
  ]);
  assert.equal(WIZ_DEFAULT_PACK, 'ten');
  assert.equal(packStep('zigzag'), 1, 'an unknown key takes the first strategy');
});

test('each strategy addresses a rig from the first address', () => {
  const cases = [
    // [what, profiles, strategy, first address, addresses, last end]
    ['9, 11, 13 packed tight', ['small-9', 'small-11', 'medium-13'], 'tight', 1, [1, 10, 21], 33],
    ['9, 11, 13 on tens', ['small-9', 'small-11', 'medium-13'], 'ten', 1, [1, 11, 31], 43],
    ['9, 11, 13 on sixteens', ['small-9', 'small-11', 'medium-13'], 'block', 1, [1, 17, 33], 45],
    ['first address 5 on tens lands on 11', ['small-9', 'small-9'], 'ten', 5, [11, 21], 29],
    ['first address 5 packed tight stays on 5', ['small-9', 'small-9'], 'tight', 5, [5, 14], 22],
    ['a block already on a boundary stays', ['lcb14-60', 'small-9'], 'ten', 1, [1, 61], 69],
    ['mixed profiles on sixteens skip to the next boundary', ['small-9', 'lcb14-60', 'small-9', 'bubblehaze-4'],
      'block', 1, [1, 17, 81, 97], 100],
    ['an unknown strategy packs tight', ['small-9', 'lcb14-6'], 'nonsense', 1, [1, 10], 15],
    ['a first address below 1 starts at 1', ['small-9'], 'tight', 0, [1], 9],
    ['a rig that does not fit still gets its arithmetic', Array(9).fill('lcb14-60'), 'tight', 1,
      [1, 61, 121, 181, 241, 301, 361, 421, 481], 540],
    ['a first address near the top rounds up past the universe, not back into it', ['small-9'], 'ten', 505, [511], 519],
    ['addresses pinned by hand are not carried over', [pinned('small-9', 200), pinned('lcb14-8', 7), 'small-9'], 'ten', 1,
      [1, 11, 21], 29],
  ];
  for (const [what, fixtures, pack, start, want, end] of cases) {
    const drafted = fixtures.map((f) => (typeof f === 'string' ? newItem(f) : f));
    const plan = planOf({ items: drafted, pack, start });
    assert.deepEqual(addrs(plan), want, what);
    assert.equal(plan.at(-1).end, end, what);
    plan.forEach((e, k) => {
      assert.equal(e.index, k, what);
      assert.equal(e.end, e.addr + e.channels - 1, what);
    });
  }
});

test('the first address is the whole number the box begins with, held to 1-512', () => {
  const cases = [['5', 5], [' 12', 12], ['12abc', 12], ['12.9', 12], ['', 1], ['abc', 1], ['0', 1], ['-7', 1],
    ['600', 512], [null, 1]];
  for (const [text, want] of cases) assert.equal(firstAddress(text), want, JSON.stringify(text));
});

test('placement in the plan: carried over where it stays, only x where the mount changed', () => {
  const pos = { x: 2.5, y: 3, z: 4 };
  const cases = [
    // [what, item, mount, pos]
    ['kept on its mount keeps its whole place', carried('small-9', 'truss', pos), 'truss', pos],
    ['moved to the floor keeps only x', { ...carried('small-9', 'truss', pos), mount: 'floor' }, 'floor',
      { x: 2.5, y: null, z: null }],
    ['a head put on top of the truss stays on the truss, where it was', { ...carried('small-9', 'truss', pos), mount: 'trussTop' },
      'truss', pos],
    ['a fogger may stand on top of the truss', { ...carried('geyser-p7', 'floor', pos), mount: 'trussTop' }, 'trussTop',
      { x: 2.5, y: null, z: null }],
    ['a new fixture is on auto', newItem('slimpar64-8'), 'truss', { x: null, y: null, z: null }],
    ['a typed place that is not a number is auto', carried('small-9', 'truss', { x: 'left', y: null, z: '' }), 'truss',
      { x: null, y: null, z: null }],
  ];
  for (const [what, item, mount, want] of cases) {
    const [entry] = planOf({ items: [item], pack: 'ten', start: 1 });
    assert.equal(entry.mount, mount, what);
    assert.deepEqual(entry.pos, want, what);
  }
  const [bar] = planOf({ items: [{ ...newItem('lcb14-60'), flip: true, orient: 'slv', aim: { tilt: 200, turn: 0 } }], pack: 'ten', start: 1 });
  assert.deepEqual([bar.flip, bar.orient, bar.aim, bar.kind, bar.label, bar.channels],
    [true, 'slv', { tilt: 90, turn: 0 }, 'bar', 'LCB14 hybrid bar — 60 ch (all 14 sections)', 60]);
});

test('counting per profile: lowering drops the last of that profile, raising adds at the end', () => {
  const start = [
    carried('small-9', 'legR', { x: null, y: 1, z: null }),
    carried('lcb14-8', 'truss', { x: -3, y: null, z: null }),
    carried('small-9', 'floor', { x: 1, y: null, z: null }),
    carried('small-9', 'truss', { x: 4, y: null, z: null }),
  ];
  const lowered = reconcile(start, { 'small-9': 2, 'lcb14-8': 1 });
  assert.deepEqual(lowered, start.slice(0, 3), 'the third head (last in running order) goes');

  const raised = reconcile(start, { 'small-9': 3, 'lcb14-8': 2, 'geyser-p7': 1 });
  assert.deepEqual(raised.slice(0, 4), start, 'the fixtures there keep their places and mounts');
  assert.deepEqual(raised.slice(4), [newItem('geyser-p7'), newItem('lcb14-8')]);
  assert.deepEqual(raised[4], {
    mode: 'geyser-p7', mount: 'floor', orient: null, aim: null, pos: { x: null, y: null, z: null }, placedOn: null,
    flip: false,
  }, 'a new fixture stands where its kind goes');
  assert.deepEqual(reconcile(start, {}), []);
});

test('moving a fixture: the typed places stay put and the fixtures shift through them', () => {
  const rig = ['a', 'b', 'c', 'd'].map((tag, k) => ({ ...carried('small-9', 'truss', { x: k - 1.5, y: 5, z: null }), tag }));
  const moved = moveItem(rig, 2, 0);
  assert.deepEqual(moved.map((it) => it.tag), ['c', 'a', 'b', 'd']);
  assert.deepEqual(moved.map((it) => it.pos.x), [-1.5, -0.5, 0.5, 1.5], 'x stays with the place');
  assert.deepEqual(moved.map((it) => it.pos.y), [5, 5, 5, 5], 'only x travels with the place');

  // A new fixture has no place of its own to hand on; a carried one on auto hands on its auto.
  const mixed = [rig[0], { ...newItem('lcb14-8'), tag: 'new' }, { ...rig[1], pos: { x: null, y: null, z: null } }];
  const after = moveItem(mixed, 0, 99);
  assert.deepEqual(after.map((it) => it.tag), ['new', 'b', 'a'], 'the target is held to the list');
  assert.deepEqual(after.map((it) => it.pos.x), [null, -1.5, null]);
  assert.equal(moveItem(rig, 1, 1), rig, 'onto its own place nothing changes');
  assert.equal(moveItem(rig, 7, 0), rig);
});

test('problems, in order, at the step that causes them', () => {
  const room = { ...DEFAULT_ROOM };
  const plan = (modes, pack = 'tight') => planOf({ items: items(...modes), pack, start: 1 });
  const fit520 = [...Array(8).fill('lcb14-60'), ...Array(4).fill('small-9'), 'bubblehaze-4'];
  const cases = [
    // [what, step, room changes, fixtures, bridge ceiling, message]
    ['a good room', 1, {}, [], null, null],
    ['width under 2', 1, { width: 1.9 }, [], null, 'Room width must be between 2 and 80 m.'],
    ['depth over 80', 1, { depth: 81 }, [], null, 'Room depth must be between 2 and 80 m.'],
    ['height first among two faults', 1, { height: 90, truss: 1 }, [], null, 'Room height must be between 2 and 80 m.'],
    ['a short truss', 1, { truss: 1.5 }, [], null, 'Truss length must be at least 2 m.'],
    ['a truss of 12 m in an 11 m room', 1, { truss: 12 }, [], null, 'The truss can’t be longer than the room is wide.'],
    ['a truss hung under 1 m', 1, { trussHeight: 0.5 }, [], null, 'Truss height must be at least 1 m.'],
    ['a truss at 5.9 under a 6 m roof', 1, { height: 6, trussHeight: 5.9 }, [], null,
      'The truss has to hang below the roof — at most 5.6 m for a 6 m room.'],
    ['a truss at 5.6 under a 6 m roof', 1, { height: 6, trussHeight: 5.6 }, [], null, null],
    ['the room is not asked after the first step', 2, { width: 1 }, ['small-9'], null, null],
    ['no fixtures', 2, {}, [], null, 'Add at least one fixture.'],
    ['33 fixtures', 3, {}, Array(33).fill('lcb14-6'), null, 'That is 33 fixtures — this app tops out at 32.'],
    ['32 fixtures', 4, {}, Array(32).fill('lcb14-6'), null, null],
    ['a plan past 512 is not asked before addressing', 3, {}, fit520, null, null],
    ['a plan ending at 520', 4, {}, fit520, null, 'Doesn’t fit: the last fixture would end at channel 520, past the 512 in a '
      + 'universe. Pack tighter or drop a fixture.'],
    ['a plan ending at 300 on a bridge of 1–256', 4, {}, Array(5).fill('lcb14-60'), 256, 'Doesn’t fit: this ends at '
      + 'channel 300, but the bridge only transmits 1–256. Pack tighter, or reflash the firmware with a higher MAX_CHANNELS.'],
    ['a plan ending at 256 on that bridge', 4, {}, [...Array(4).fill('lcb14-60'), 'lcb14-12', 'bubblehaze-4'], 256, null],
  ];
  for (const [what, step, changes, modes, bridgeMax, want] of cases) {
    const got = problemOf({
      step, room: { ...room, ...changes }, items: items(...modes), plan: plan(modes), bridgeMax,
    });
    assert.equal(got, want, what);
  }
});

test('the patch table and the patch sheet text', () => {
  const plan = planOf({
    items: [newItem('small-11'), { ...newItem('geyser-p7'), mount: 'trussTop' }, { ...newItem('lcb14-60'), mount: 'legL' }],
    pack: 'tight',
    start: 460,
  });
  assert.deepEqual(patchRows(plan), [
    { place: 1, name: 'Head 1', label: 'Small head — 11 ch (fine pan/tilt)', addr: '460', uses: 'ch 460–470', warn: false },
    { place: 2, name: 'Fogger 2', label: 'Geyser P7 fogger — 15 ch', addr: '471', uses: 'ch 471–485', warn: false },
    { place: 3, name: 'Bar 3', label: 'LCB14 hybrid bar — 60 ch (all 14 sections)', addr: '486',
      uses: 'ch 486–545 — past 512!', warn: true },
  ]);
  assert.equal(patchRows(planOf({ items: [newItem('small-9')], pack: 'ten', start: 7 }))[0].addr, '011');
  assert.equal(patchSheetText(plan), [
    'Ravelle rig — 3 fixtures',
    '1. Head 1 — Small head — 11 ch (fine pan/tilt) — address 460 (ch 460–470) — truss',
    '2. Fogger 2 — Geyser P7 fogger — 15 ch — address 471 (ch 471–485) — top of the truss',
    '3. Bar 3 — LCB14 hybrid bar — 60 ch (all 14 sections) — address 486 (ch 486–545) — leg — stage left',
  ].join('\n'));
  assert.equal(patchSheetText(planOf({ items: [newItem('bubblehaze-4')], pack: 'ten', start: 1 })),
    'Ravelle rig — 1 fixture\n1. Hazer 1 — Hurricane Bubble Haze — 4 ch — address 001 (ch 1–4) — floor');
});

test('dragging a row: where it lands, how the others slide, how the list scrolls', () => {
  // Rows 40 px apart; the second row (middle 60) dragged.
  const others = [20, 100, 140];
  const lands = [[60, 1], [21, 1], [19, 0], [101, 2], [139, 2], [141, 3]];
  for (const [middle, want] of lands) assert.equal(dropPlace(others, middle), want, `middle at ${middle}`);

  assert.deepEqual(slides(4, 1, 3), [0, 0, -1, -1], 'dragged down past two: they move up one row each');
  assert.deepEqual(slides(4, 2, 0), [1, 1, 0, 0], 'dragged up past two: they move down');
  assert.deepEqual(slides(4, 2, 2), [0, 0, 0, 0]);

  const steps = [
    // [pointer y, step] in a list from 100 to 500
    [300, 0], [140, 0], [139, -1], [130, -5], [100, -20], [40, -20], [460, 0], [470, 5], [520, 20],
  ];
  for (const [y, want] of steps) assert.equal(scrollStep(y, 100, 500), want, `pointer at ${y}`);
});
