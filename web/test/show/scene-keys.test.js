import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkSceneKey, dedupeSceneKeys, sceneKeyOf, sceneWithKey } from '../../js/show/scene-keys.js';

test('checkSceneKey: the stored key, or a reason and the full error', () => {
  const ok = [['q', 'q'], ['Q', 'q'], [' F5 ', 'f5'], ['f12', 'f12'], ['0', '0'], [7, '7']];
  for (const [value, key] of ok) assert.deepEqual(checkSceneKey(value), { key }, JSON.stringify(value));

  const refused = [
    ['J', 'J is the flash hold key', 'J is the flash hold key — pick another key.'],
    ['f', 'F is the fog hold key', 'F is the fog hold key — pick another key.'],
    ['W', 'W walks the visualiser view', 'W walks the visualiser view — pick another key.'],
    ['d', 'D walks the visualiser view', 'D walks the visualiser view — pick another key.'],
    [' ', "Space can't be a scene key", "Space can't be a scene key — use a letter, a number or F1–F12."],
    ['', "That key can't be a scene key", "That key can't be a scene key — use a letter, a number or F1–F12."],
    ['\t', "That key can't be a scene key", "That key can't be a scene key — use a letter, a number or F1–F12."],
    ['F13', "F13 can't be a scene key", "F13 can't be a scene key — use a letter, a number or F1–F12."],
    [12, "12 can't be a scene key", "12 can't be a scene key — use a letter, a number or F1–F12."],
    [' Control ', "Control can't be a scene key", "Control can't be a scene key — use a letter, a number or F1–F12."],
    ['x'.repeat(30), `${'x'.repeat(20)} can't be a scene key`, `${'x'.repeat(20)} can't be a scene key — use a letter, a number or F1–F12.`],
    [true, "That key can't be a scene key", "That key can't be a scene key — use a letter, a number or F1–F12."],
  ];
  for (const [value, reason, error] of refused) {
    assert.deepEqual(checkSceneKey(value), { reason, error }, JSON.stringify(value));
  }
});

test('dedupeSceneKeys: the first scene keeps a key, later ones lose it with a note', () => {
  const scenes = [
    { id: 'a', name: 'Intro', key: 'q' },
    { id: 'b', name: 'Walk-on', key: 'q' },
    { id: 'c', name: 'Other', key: 'f5' },
    { id: 'd', name: 'Third', key: 'q' },
  ];
  const notes = [];
  const out = dedupeSceneKeys(scenes, notes);
  assert.deepEqual(out.map((s) => s.key), ['q', undefined, 'f5', undefined]);
  assert.equal('key' in out[1], false, 'the key is gone, not set to nothing');
  assert.deepEqual(notes, [
    '"Intro" and "Walk-on" both use the key Q — only "Intro" keeps it.',
    '"Intro" and "Third" both use the key Q — only "Intro" keeps it.',
  ]);
  assert.equal(scenes[1].key, 'q', 'the scenes given are not changed');
});

test('sceneWithKey leaves out the scene being edited; sceneKeyOf reads a key press', () => {
  const scenes = [{ id: 'a', key: 'q' }, { id: 'b', key: '5' }];
  assert.equal(sceneWithKey(scenes, 'q').id, 'a');
  assert.equal(sceneWithKey(scenes, 'q', 'a'), null);
  assert.equal(sceneWithKey(scenes, 'z'), null);

  const presses = [
    [{ key: 'Q' }, 'q'],
    [{ key: 'Q', shiftKey: true }, 'q'],
    [{ key: 'F5' }, 'f5'],
    [{ key: 'q', ctrlKey: true }, null],
    [{ key: 'q', metaKey: true }, null],
    [{ key: 'q', altKey: true }, null],
    [{ key: 'j' }, null],
    [{ key: ' ' }, null],
    [{ key: 'Enter' }, null],
  ];
  for (const [press, key] of presses) assert.equal(sceneKeyOf(press), key, JSON.stringify(press));
});
