import { test } from 'node:test';
import assert from 'node:assert/strict';
import { nameGroup, parseTarget, resolveTarget } from '../../js/show/targets.js';
import { makeRig } from '../lib/rig.js';

/** A host with fixtures given as kinds ("head", "bar:lcb14", …) and a stage order. */
function rig(kinds, order = kinds.map((_, i) => i)) {
  const fixtures = kinds.map((k) => {
    const [kind, family = null] = k.split(':');
    return { kind, family };
  });
  return { fixtures, order, kindOf: (f) => f.kind, familyOf: (f) => f.family };
}

test('parseTarget keeps the good words and reports the rest in the order met', () => {
  const cases = [
    // [value, parsed, bad words]
    ['heads', 'heads', []],
    ['Heads  LEFT', 'heads left', []],
    ['heads sideways', 'heads', ['sideways']],
    [['heads', 'bars'], ['heads', 'bars'], []],
    [['heads', '  ', 7, null, 'bars'], ['heads', 'bars'], []],
    [['  ', 'nothing'], null, ['nothing']],
    ['#3 #0 #40', '#3 #0 #40', []],
    ['#123 heads', 'heads', ['#123']],
    ['# #x', null, ['#', '#x']],
    ['family:lcb14 family:XYZ family:', 'family:lcb14', ['family:xyz', 'family:']],
    ['lights centre right', 'lights centre right', []],
    ['constructor __proto__ tostring', null, ['constructor', '__proto__', 'tostring']],
    ['', null, []],
    [[], null, []],
    [{ target: 'heads' }, null, []],
  ];
  for (const [value, parsed, bad] of cases) {
    const found = [];
    assert.deepEqual(parseTarget(value, found), parsed, JSON.stringify(value));
    assert.deepEqual(found, bad, `bad words of ${JSON.stringify(value)}`);
  }
});

test('resolveTarget: words narrow, phrases add, sides split what the other words picked', () => {
  // Stage order puts the fixtures in a different order from their indices.
  const host = rig(['head', 'bar:lcb14', 'head', 'head', 'par:slimpar64', 'head', 'hazer', 'head', 'fogger', 'bar:lcb14c'],
    [9, 0, 1, 2, 3, 4, 5, 6, 7, 8]);
  // Heads in stage order: 0, 2, 3, 5, 7.
  const cases = [
    ['all', [9, 0, 1, 2, 3, 4, 5, 6, 7, 8]],
    ['heads', [0, 2, 3, 5, 7]],
    ['heads left', [0, 2]],
    ['heads right', [5, 7]],
    ['heads centre', [3]],
    ['left heads', [0, 2]],
    ['heads left left', [0]],
    ['heads left right', [2]],
    ['heads bars', []],
    [['heads', 'bars'], [9, 0, 1, 2, 3, 5, 7]],
    [['heads left', 'heads'], [0, 2, 3, 5, 7]],
    [['#8', '#1'], [0, 7]],
    ['lights', [9, 0, 1, 2, 3, 4, 5, 7, 8]],
    ['hazers', [6]],
    ['family:lcb14', [1]],
    ['bars family:lcb14c', [9]],
    ['#0', []],
    ['#40', []],
    ['#03', [2]],
    ['heads #1', [0]],
    ['pars centre', [4]],
    ['pars left', []],
    ['pars right', []],
    ['foggers left', []],
    [null, []],
  ];
  for (const [target, expected] of cases) {
    assert.deepEqual(resolveTarget(host, target), expected, JSON.stringify(target));
  }
});

test('resolveTarget: with four heads centre is nothing; a rig without the kind gives empty sides', () => {
  const four = rig(['head', 'head', 'head', 'head']);
  assert.deepEqual(resolveTarget(four, 'heads centre'), []);
  assert.deepEqual(resolveTarget(four, 'heads left'), [0, 1]);
  assert.deepEqual(resolveTarget(four, 'heads right'), [2, 3]);
  for (const word of ['bars left', 'bars right', 'bars centre']) assert.deepEqual(resolveTarget(four, word), [], word);
});

test('resolveTarget never looks outside the scope, and skips order entries with no fixture', () => {
  const host = rig(['head', 'head', 'head', 'head', 'head'], [4, 3, 7, 2, 1, 0, 3]);
  assert.deepEqual(resolveTarget(host, 'heads', [0, 1, 2]), [2, 1, 0]);
  assert.deepEqual(resolveTarget(host, 'heads left', new Set([0, 1, 2])), [2]);
  assert.deepEqual(resolveTarget(host, 'all'), [4, 3, 2, 1, 0], 'index 7 has no fixture; 3 is listed once');
});

test('nameGroup names a set by the first group word that is exactly it, else by fixture numbers', () => {
  const mixed = rig(['head', 'bar', 'head', 'bar', 'head'], [4, 3, 2, 1, 0]);
  const headsAndHazer = rig(['head', 'head', 'hazer']);
  const cases = [
    [mixed, [0, 1, 2, 3, 4], 'all'],
    [mixed, [3, 1], 'bars'],
    [mixed, [0, 2, 4], 'heads'],
    [mixed, [1, 4], ['#5', '#2']],
    [mixed, [2], '#3'],
    [mixed, [2, 2, 99], '#3'],
    [mixed, [], null],
    [headsAndHazer, [0, 1], 'lights'],
    [headsAndHazer, [2], 'hazers'],
  ];
  for (const [host, indices, expected] of cases) {
    assert.deepEqual(nameGroup(host, indices), expected, JSON.stringify(indices));
  }
  // Within a scope: the scope's heads are all of it.
  assert.equal(nameGroup(mixed, [0, 2], [0, 2]), 'all');
});

test('the controller answers the resolver: its fixtures, stage order, kinds and families', () => {
  const { c } = makeRig();
  c.setCount(5);
  c.setFixtureMode(1, 'lcb14-8');
  c.order = [4, 3, 2, 1, 0];
  assert.deepEqual(resolveTarget(c, 'heads'), [4, 3, 2, 0]);
  assert.deepEqual(resolveTarget(c, 'heads left'), [4, 3]);
  assert.deepEqual(resolveTarget(c, 'family:lcb14'), [1]);
  assert.equal(nameGroup(c, [1]), 'bars');
});
