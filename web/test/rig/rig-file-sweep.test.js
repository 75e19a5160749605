// Thousands of hostile rig files through the reader and onto a controller:
// none may throw, leave the model, or be refused for anything but the
// reader's five errors; an applied rig exports as a file that reads back to
// itself with nothing to repair.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkRig, makeHostileRig, makeRandom, readAndCheckRig } from '../lib/hostile-rigs.js';
import { makeRig } from '../lib/rig.js';

const FILES = 3000;

test('hostile rig files never throw, never leave the model, and are refused only for the five errors', () => {
  const r = makeRandom(20260501);
  const raw = makeHostileRig(r, { raw: true });
  const json = makeHostileRig(r, { raw: false });
  let read = 0;
  for (let i = 0; i < FILES; i++) {
    const fromJson = i % 2 === 0;
    const file = fromJson ? JSON.parse(JSON.stringify(json()) ?? 'null') : raw();
    try {
      if (!readAndCheckRig(file).error) read++;
    } catch (err) {
      assert.fail(`file ${i} (${fromJson ? 'JSON' : 'raw'}): ${err.stack}`);
    }
  }
  // The generator must mostly make files that get read, or the sweep tests little.
  assert.ok(read > FILES * 0.6, `only ${read} of ${FILES} files were read`);
});

test('hostile rigs applied to the controller export as files that read back to themselves', () => {
  const r = makeRandom(11);
  const hostile = makeHostileRig(r, { raw: false });
  const { c } = makeRig({ connected: true });
  let applied = 0;
  for (let i = 0; applied < 150; i++) {
    const rig = readAndCheckRig(JSON.parse(JSON.stringify(hostile()) ?? 'null'), c.room);
    if (rig.error) continue;
    c.applyConfig(rig);
    applied++;
    assert.equal(c.state.fixtures.length, rig.count);
    assert.deepEqual([...c.order].sort((a, b) => a - b), Array.from({ length: rig.count }, (_, k) => k));
    const again = c._readConfig(JSON.parse(JSON.stringify(c.configSnapshot())));
    checkRig(again);
    assert.deepEqual(again.notes, [], `file ${i}: an exported rig needs no repair`);
    assert.deepEqual(again.heads, rig.heads, `file ${i}`);
    assert.deepEqual(again.room, rig.room, `file ${i}`);
    assert.deepEqual(again.order, c.order, `file ${i}`);
  }
});
