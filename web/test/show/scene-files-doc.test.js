// The operators' page on writing scene files: every example in it must read
// cleanly, and its worked examples must be the built-in scenes they claim to be.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { BUILT_IN_SCENES } from '../../js/show/default-scenes.js';
import { readShow } from '../../js/show/scene-file.js';

const page = readFileSync(new URL('../../../docs/scene-files.md', import.meta.url), 'utf8');
const examples = [...page.matchAll(/```json\n([\s\S]*?)```/g)].map((m) => m[1]);
const builtIn = readShow(BUILT_IN_SCENES).show;

test('every example on the scene-files page reads with no notes', () => {
  assert.ok(examples.length >= 2, 'the page has its worked examples');
  for (const text of examples) {
    const read = readShow(JSON.parse(text));
    assert.equal(read.error, undefined);
    assert.deepEqual(read.notes, [], text.slice(0, 120));
  }
});

test('the worked examples are the built-in scenes they are named after', () => {
  for (const text of examples) {
    for (const scene of readShow(JSON.parse(text)).show.scenes) {
      assert.deepEqual(scene, builtIn.scenes.find((s) => s.id === scene.id), scene.id);
    }
  }
});
