import assert from 'node:assert/strict';
import { test } from 'node:test';

import { MAX_SHADOWED, MAX_SPOTS, lightBudget, shadowCap } from '../../js/stage/vis3d-lights.js';

const count = (list, v) => list.filter((x) => x === v).length;

test('thirty heads: the first 24 in stage order light the room, 8 of them cast shadows', () => {
  const kinds = Array(30).fill('head');
  const order = [...kinds.keys()].reverse();
  const { light, shadow } = lightBudget(kinds, order, 32);
  assert.equal(count(light, 'spot'), MAX_SPOTS);
  assert.deepEqual(light.map((l, i) => (l ? i : -1)).filter((i) => i >= 0), [...Array(24).keys()].map((k) => k + 6));
  assert.deepEqual(shadow.map((s, i) => (s ? i : -1)).filter((i) => i >= 0), [22, 23, 24, 25, 26, 27, 28, 29]);
});

test('heads are served before washes; foggers take a point light while spots remain; hazers none', () => {
  // Stage order puts the bars first, yet the heads still get their spots.
  const kinds = [...Array(4).fill('bar'), ...Array(22).fill('head'), 'fogger', 'hazer', 'par'];
  const { light, shadow } = lightBudget(kinds, [...kinds.keys()], 16);
  assert.equal(light.slice(4, 26).every((l) => l === 'spot'), true, 'every head lit');
  assert.deepEqual(light.slice(0, 4), ['spot', 'spot', null, null], 'two bars fill the budget');
  assert.equal(light[28], null, 'the par comes too late');
  assert.equal(light[26], null, 'no spots left: no point light for the fogger');
  assert.equal(light[27], null, 'hazers never get a light');
  assert.equal(count(shadow, true), 4, 'a GPU with 16 texture units affords 4 shadowed heads');

  const small = lightBudget(['fogger', 'head', 'hazer', 'par'], [0, 1, 2, 3], 32);
  assert.deepEqual(small.light, ['point', 'spot', null, 'spot']);
});

test('the shadow cap: 8 at most, fewer on a small GPU, none on a tiny one', () => {
  const table = [[32, MAX_SHADOWED], [24, 8], [16, 4], [9, 0], [8, 0], [undefined, 4]];
  for (const [units, want] of table) assert.equal(shadowCap(units), want, `${units} units`);
});
