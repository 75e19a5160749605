// Thousands of hostile files through the reader and into the library: none
// may throw, leave the model, or be refused for anything but the four errors.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkShow, makeHostile, makeRandom, readAndCheck } from '../lib/hostile-shows.js';
import { makeRig } from '../lib/rig.js';

const FILES = 3000;

test('hostile files never throw, never leave the model, and are refused only for the four errors', () => {
  const r = makeRandom(20260501);
  const raw = makeHostile(r, { raw: true });
  const json = makeHostile(r, { raw: false });
  let read = 0;
  for (let i = 0; i < FILES; i++) {
    const fromJson = i % 2 === 0;
    const file = fromJson ? JSON.parse(JSON.stringify(json()) ?? 'null') : raw();
    try {
      if (!readAndCheck(file).error) read++;
    } catch (err) {
      assert.fail(`file ${i} (${fromJson ? 'JSON' : 'raw'}): ${err.stack}`);
    }
  }
  // The generator must mostly make files that get read, or the sweep tests little.
  assert.ok(read > FILES * 0.7, `only ${read} of ${FILES} files were read`);
});

test('hostile shows merged into the library keep it inside the model', () => {
  const r = makeRandom(7);
  const hostile = makeHostile(r, { raw: false });
  const { c } = makeRig();
  for (let i = 0; i < 200; i++) {
    const result = readAndCheck(JSON.parse(JSON.stringify(hostile()) ?? 'null'));
    if (result.error) continue;
    c._mergeScenes(result.show, i % 5 === 0 ? 'replace' : 'add');
    if (i % 20 === 0) c.restoreScenes();
    checkShow(c.library);
  }
});
