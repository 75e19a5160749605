import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  capturePress, captureLabel, checkCueKey, cueActionOf, cueKeyName, readCueKey, readCueKeys,
} from '../../js/show/cue-keys.js';

test('readCueKey: white space is Space, the clicker keys by name, else a scene-style key', () => {
  const cases = [
    [' ', 'space'], ['  ', 'space'], ['\t', 'space'], ['Space', 'space'], [' SPACEBAR ', 'space'],
    ['ArrowLeft', 'arrowleft'], ['ArrowRight', 'arrowright'], ['ArrowUp', 'arrowup'], ['arrowdown', 'arrowdown'],
    ['PageUp', 'pageup'], ['PageDown', 'pagedown'],
    ['Q', 'q'], ['7', '7'], [7, '7'], ['F12', 'f12'],
    // Reserved keys still read: refusing them is the checker's job.
    ['f', 'f'], ['J', 'j'],
    ['', null], ['Enter', null], ['Escape', null], ['F13', null], ['Home', null], [null, null], [{}, null],
  ];
  for (const [value, key] of cases) assert.equal(readCueKey(value), key, JSON.stringify(value));
});

test('cueKeyName: the clicker keys by their signs and words, any other key upper-cased', () => {
  const cases = [
    ['space', 'Space'], ['arrowleft', '←'], ['arrowright', '→'], ['arrowup', '↑'], ['arrowdown', '↓'],
    ['pageup', 'Page Up'], ['pagedown', 'Page Down'], ['q', 'Q'], ['f5', 'F5'], ['3', '3'],
  ];
  for (const [key, name] of cases) assert.equal(cueKeyName(key), name, key);
});

test('checkCueKey: the key, or the first error in the way', () => {
  const scenes = [{ id: 'intro', name: 'Intro', key: 'q' }, { id: 'house', name: 'House lights' }];
  const cases = [
    // [pressed, action, bindings, result]
    ['PageDown', 'go', {}, { key: 'pagedown' }],
    [' ', 'back', { go: 'arrowright' }, { key: 'space' }],
    ['pagedown', 'go', { go: 'pagedown' }, { key: 'pagedown' }],
    ['Enter', 'go', {}, { error: "Enter can't be used — use a letter, a number, F1–F12, Space, an arrow or Page Up/Down." }],
    ['', 'go', {}, { error: "That key can't be used — use a letter, a number, F1–F12, Space, an arrow or Page Up/Down." }],
    ['x'.repeat(25), 'go', {}, {
      error: `${'x'.repeat(20)} can't be used — use a letter, a number, F1–F12, Space, an arrow or Page Up/Down.`,
    }],
    ['f', 'go', {}, { error: 'F is the fog hold key — pick another key.' }],
    ['J', 'back', {}, { error: 'J is the flash hold key — pick another key.' }],
    ['a', 'go', {}, { error: 'A walks the visualiser view — pick another key.' }],
    ['PageDown', 'back', { go: 'pagedown' }, { error: 'Page Down is already the GO key — clear it there first.' }],
    [' ', 'go', { back: 'space' }, { error: 'Space is already the BACK key — clear it there first.' }],
    ['Q', 'go', {}, { error: 'Q already plays "Intro" — clear it there first.' }],
    // The reserved test comes before the other action's key.
    ['f', 'back', { go: 'f' }, { error: 'F is the fog hold key — pick another key.' }],
  ];
  for (const [pressed, action, bindings, result] of cases) {
    assert.deepEqual(checkCueKey(pressed, action, bindings, scenes), result, `${JSON.stringify(pressed)} for ${action}`);
  }
});

test('readCueKeys: only go and back, only keys that read and are not reserved; GO keeps a shared key', () => {
  const cases = [
    [{ go: 'PageDown', back: 'PageUp' }, { go: 'pagedown', back: 'pageup' }],
    [{ go: 'f', back: 'arrowleft' }, { back: 'arrowleft' }],
    [{ go: 'space', back: 'space' }, { go: 'space' }],
    [{ go: 'q', back: 'Q' }, { go: 'q' }],
    [{ go: 'Enter', back: 12, extra: 'x' }, {}],
    [{ back: ' ' }, { back: 'space' }],
    [null, {}], ['pagedown', {}], [['pagedown'], {}], [42, {}],
  ];
  for (const [stored, keys] of cases) assert.deepEqual(readCueKeys(stored), keys, JSON.stringify(stored));
});

test('cueActionOf: the action a press is bound to; none with a modifier or nothing bound', () => {
  const bound = { go: 'pagedown', back: 'space' };
  const cases = [
    [{ key: 'PageDown' }, bound, 'go'],
    [{ key: ' ' }, bound, 'back'],
    [{ key: 'PageUp' }, bound, null],
    [{ key: 'PageDown', ctrlKey: true }, bound, null],
    [{ key: 'PageDown', altKey: true }, bound, null],
    [{ key: 'PageDown', metaKey: true }, bound, null],
    [{ key: 'Q', shiftKey: true }, { go: 'q' }, 'go'],
    [{ key: 'PageDown' }, {}, null],
    [{ key: 'Unidentified' }, bound, null],
  ];
  for (const [press, bindings, action] of cases) {
    assert.equal(cueActionOf(press, bindings), action, `${JSON.stringify(press)} with ${JSON.stringify(bindings)}`);
  }
});

test('capturing a key: Tab and Escape stop, a lone modifier is waited past, a held modifier or a bad key waits with a message', () => {
  const scenes = [{ id: 'intro', name: 'Intro', key: 'q' }];
  const cases = [
    [{ key: 'Tab' }, { stop: true }],
    [{ key: 'Escape' }, { stop: true, clear: true }],
    ...['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock'].map((key) => [{ key }, { ignore: true }]),
    [{ key: 'n', ctrlKey: true }, { error: 'Press the key on its own — no Ctrl, Alt or ⌘.' }],
    [{ key: 'n', metaKey: true }, { error: 'Press the key on its own — no Ctrl, Alt or ⌘.' }],
    [{ key: 'q' }, { error: 'Q already plays "Intro" — clear it there first.' }],
    [{ key: 'N', shiftKey: true }, { key: 'n' }],
    [{ key: 'PageDown' }, { key: 'pagedown' }],
  ];
  for (const [press, step] of cases) assert.deepEqual(capturePress(press, 'go', {}, scenes), step, JSON.stringify(press));

  assert.equal(captureLabel(undefined, false), 'Click, then press a key');
  assert.equal(captureLabel('pagedown', false), 'Page Down');
  assert.equal(captureLabel('pagedown', true), 'Press a key…');
});
