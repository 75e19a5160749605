import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeStore } from '../../js/core/store.js';
import { MemoryStorage, ThrowingStorage } from '../lib/storage.js';

test('reads fall back to the default on missing or malformed values', () => {
  const store = makeStore(new MemoryStorage({ text: 'hello', json: '[1,2]', bad: '{nope', obj: '{"a":1}' }));
  assert.equal(store.get('text', 'd'), 'hello');
  assert.equal(store.get('missing', 'd'), 'd');
  assert.equal(store.get('missing'), null);
  assert.deepEqual(store.getJSON('json', []), [1, 2]);
  assert.deepEqual(store.getJSON('bad', ['d']), ['d']);
  assert.deepEqual(store.getJSON('missing', ['d']), ['d']);
  assert.deepEqual(store.getJSON('obj', [], Array.isArray), [], 'a value failing its test reads as the default');
  assert.equal(store.has('text'), true);
  assert.equal(store.has('missing'), false);
});

test('writes, JSON writes and removal', () => {
  const backing = new MemoryStorage();
  const store = makeStore(backing);
  assert.equal(store.set('n', 12), true);
  assert.equal(backing.getItem('n'), '12');
  assert.equal(store.setJSON('list', [null, { x: 1 }]), true);
  assert.deepEqual(store.getJSON('list'), [null, { x: 1 }]);
  assert.equal(store.remove('n'), true);
  assert.equal(store.has('n'), false);
  assert.equal(store.trySet('t', 'x'), null, 'a write that worked has no reason');
  assert.equal(backing.getItem('t'), 'x');
});

test('a store that throws on every call, or cannot be reached, reads defaults and ignores writes', () => {
  for (const store of [makeStore(new ThrowingStorage()), makeStore(null)]) {
    assert.equal(store.get('k', 'd'), 'd');
    assert.deepEqual(store.getJSON('k', [1]), [1]);
    assert.equal(store.has('k'), false);
    assert.equal(store.set('k', 'v'), false);
    assert.equal(store.setJSON('k', {}), false);
    assert.equal(store.remove('k'), false);
    assert.deepEqual(store.read('k'), { ok: false, value: null });
  }
});

test('read tells a missing value from an unreadable store', () => {
  assert.deepEqual(makeStore(new MemoryStorage()).read('k'), { ok: true, value: null });
  assert.deepEqual(makeStore(new MemoryStorage({ k: '1' })).read('k'), { ok: true, value: '1' });
});

test('a quota failure on write is reported as false and changes nothing', () => {
  const backing = new MemoryStorage({ k: 'old' });
  backing.setItem = () => {
    throw new Error('QuotaExceededError');
  };
  const store = makeStore(backing);
  assert.equal(store.set('k', 'new'), false);
  assert.equal(store.trySet('k', 'new'), 'QuotaExceededError', 'trySet names why');
  assert.equal(store.get('k'), 'old');
  assert.equal(makeStore(null).trySet('k', 'v'), 'storage is not available');
});
