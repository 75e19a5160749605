import { test } from 'node:test';
import assert from 'node:assert/strict';
import { portWriter } from '../../js/link/port-writer.js';

test('portWriter sends text as UTF-8 bytes and passes the native flag on', async () => {
  for (const native of [undefined, false, true]) {
    const chunks = [];
    const w = portWriter({ native, write: async (bytes) => chunks.push(bytes), releaseLock() {} });
    assert.equal(w.native, native === true);
    await w.write('B1:5\nC2:0 °\n');
    assert.ok(chunks[0] instanceof Uint8Array);
    assert.deepEqual([...chunks[0]], [...Buffer.from('B1:5\nC2:0 °\n', 'utf8')]);
  }
});

test('portWriter turns every failure of the stream writer into a rejection', async () => {
  const lost = new Error('The device has been lost.');
  const writers = [
    { write: async () => { throw lost; } },
    { write: () => { throw lost; } },
  ];
  for (const sw of writers) {
    const w = portWriter({ ...sw, releaseLock() {} });
    const written = w.write('X\n');
    assert.ok(written instanceof Promise);
    await assert.rejects(written, lost);
  }
});

test('release gives the lock back, and a writer already let go does not throw', () => {
  let released = 0;
  portWriter({ write: async () => {}, releaseLock: () => released++ }).release();
  assert.equal(released, 1);
  const gone = portWriter({ write: async () => {}, releaseLock: () => { throw new TypeError('released'); } });
  assert.doesNotThrow(() => gone.release());
});
