import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isHex, readLevel, readPoint, readSecs, slugify } from '../../js/show/scene-file.js';
import { freeId } from '../../js/show/scene-values.js';

test('readLevel: numbers, percentages, numeric text and booleans; anything else is no value', () => {
  const cases = [
    // [value, max, expected]
    [128, 255, 128],
    [127.5, 255, 128],
    [300, 255, 255],
    [-4, 255, 0],
    [-0, 255, 0],
    [Infinity, 255, 255],
    [NaN, 255, undefined],
    ['50%', 255, 128],
    ['50%', 126, 63],
    ['100%', 126, 126],
    [' 8 %', 255, 20],
    ['12.5%', 255, 32],
    ['-20%', 255, 0],
    ['250%', 255, 255],
    [' 42 ', 255, 42],
    ['1e3', 255, 255],
    ['abc', 255, undefined],
    ['', 255, undefined],
    ['  ', 255, undefined],
    ['0x10', 255, undefined],
    ['Infinity', 255, undefined],
    ['50 %%', 255, undefined],
    [true, 255, 255],
    [true, 126, 126],
    [false, 255, 0],
    [null, 255, undefined],
    [[128], 255, undefined],
    [{ value: 1 }, 255, undefined],
  ];
  for (const [value, max, expected] of cases) {
    assert.equal(readLevel(value, max), expected, `readLevel(${JSON.stringify(value)}, ${max})`);
  }
  assert.equal(readLevel(200), 200, 'the maximum is 255 unless given');
});

test('readSecs: clamped to 0…max, not rounded; missing, blank or non-numeric is no value', () => {
  const cases = [
    [2.25, 600, 2.25],
    ['1.5', 600, 1.5],
    [-3, 600, 0],
    [9999, 600, 600],
    [9999, 3600, 3600],
    [undefined, 600, undefined],
    ['', 600, undefined],
    ['soon', 600, undefined],
    [true, 600, undefined],
  ];
  for (const [value, max, expected] of cases) {
    assert.equal(readSecs(value, max), expected, `readSecs(${JSON.stringify(value)}, ${max})`);
  }
  assert.equal(readSecs(700), 600, 'the maximum is 600 unless given');
});

test('slugify: lower case, compatibility decomposition, dashes for everything else, 48 characters', () => {
  const cases = [
    ['Half Time', 'half-time'],
    ['  --Blue  alliance!! wins--', 'blue-alliance-wins'],
    ['Crème', 'cre-me'],
    ['ﬁnale ２', 'finale-2'],
    ['__proto__', 'proto'],
    ['!!!', ''],
    [42, '42'],
    [null, ''],
    [{ id: 'x' }, ''],
    ['a'.repeat(60), 'a'.repeat(48)],
    // A cut that would end on a dash drops the dash, so the id reads the same next time.
    ['a'.repeat(47) + ' b', 'a'.repeat(47)],
  ];
  for (const [text, expected] of cases) assert.equal(slugify(text), expected, `slugify(${JSON.stringify(text)})`);
  for (const [text] of cases) assert.equal(slugify(slugify(text)), slugify(text), 'a slug slugs to itself');
});

test('freeId appends -2, -3, … and keeps the result a slug of at most 48 characters', () => {
  const taken = new Set(['intro', 'intro-2', 'a'.repeat(48)]);
  assert.equal(freeId('outro', (id) => taken.has(id)), 'outro');
  assert.equal(freeId('intro', (id) => taken.has(id)), 'intro-3');
  const long = freeId('a'.repeat(48), (id) => taken.has(id));
  assert.equal(long, 'a'.repeat(46) + '-2');
  assert.equal(slugify(long), long);
});

test('isHex and readPoint', () => {
  assert.equal(isHex('#18a0F0'), true);
  for (const bad of ['18a0f0', '#18a0f', '#18a0f0 ', '#gggggg', 0x18a0f0, null]) assert.equal(isHex(bad), false, String(bad));
  const points = [
    [{ x: 1, z: 2 }, { x: 1, y: 0, z: 2 }],
    [{ x: -9.5, y: 1.2, z: -1.4 }, { x: -9.5, y: 1.2, z: -1.4 }],
    [{ x: 1, y: 'high', z: 2 }, { x: 1, y: 0, z: 2 }],
    [{ x: '1', z: 2 }, undefined],
    [{ x: 1 }, undefined],
    [{ x: Infinity, z: 0 }, undefined],
    [[1, 2, 3], undefined],
    ['home', undefined],
  ];
  for (const [value, expected] of points) assert.deepEqual(readPoint(value), expected, JSON.stringify(value));
});
