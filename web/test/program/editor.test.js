// The cue editor and the Record dialog on a recording view: opening and the
// unsaved-work rule (Show mode included), the form and the scene key, cue
// cards and their values text, Take stage look, moving and deleting cues,
// saving, Duplicate, Delete, the blind preview, and the library changing
// underneath.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rigOf, sceneOf } from '../lib/scenes.js';
import { DELETE_CONFIRM_MS } from '../../js/program/scene-editor.js';
import { entryText } from '../../js/program/editor-texts.js';

const RIG = ['small-9', 'small-9', 'slimpar64-8', 'slimpar64-8'];

function editing(modes = RIG, opts = {}) {
  const rig = rigOf(modes, opts);
  rig.c.mount();
  rig.c.setUiMode('program');
  const ed = rig.c.editor;
  const model = () => rig.view.last('editor.render')[0];
  const dialog = () => rig.view.last('record.render')[0];
  const logs = () => rig.c.logs.map((l) => l.text);
  return { ...rig, ed, model, dialog, logs };
}

test('the summary line of an entry', () => {
  const rows = [
    [{ target: 'heads', color: 'Red', dimmer: 255 }, 'heads: color Red, dimmer 255'],
    [{ target: ['#1', '#3'], color: ['Pink', 'Red'] }, '#1 + #3: color Pink/Red'],
    [{ target: 'all' }, 'all: —'],
    [{ target: 'heads', aim: 'home' }, 'heads: aim home'],
    [{ target: 'heads', aim: { x: 1.5, y: 0, z: 3 } }, 'heads: aim 1.5,3'],
    [{ target: 'heads', aim: { fan: { from: { x: -2, y: 0, z: 1 }, to: { x: 2, y: 0, z: 1 } } } }, 'heads: aim fan -2,1 → 2,1'],
    [{ target: 'heads', fx: [{ type: 'move', shape: 'circle', size: 30 }, { type: 'sine', attr: 'dimmer' }, { type: 'rainbow' }] },
      'heads: move circle 30°, sine dimmer, rainbow'],
    [{ target: 'bars', fx: [] }, 'bars: stop effects'],
  ];
  for (const [entry, want] of rows) assert.equal(entryText(entry), want);
});

test('a new scene: unsaved from the start, named like another it gets -2, and the other is untouched', () => {
  const { c, ed, model, logs } = editing();
  c.saveScene(sceneOf([{ set: [{ target: 'all', dimmer: 9 }] }], { id: 'walk-in', name: 'Walk in' }));
  const taken = c.sceneById('walk-in');
  const before = JSON.stringify(taken);
  ed.openNew();
  assert.equal(ed.isOpen, true);
  assert.equal(model().title, 'New scene');
  assert.equal(model().message.text, 'Not saved yet.');
  assert.equal(model().inLibrary, false);
  ed.setField('name', taken.name);
  ed.setField('section', 'Half Time');
  assert.equal(ed.save(), true);
  const saved = c.sceneById(taken.id + '-2');
  assert.ok(saved, 'stored under the name’s id with -2');
  assert.equal(JSON.stringify(c.sceneById(taken.id)), before, 'the other scene untouched');
  assert.equal(c.library.sections.find((s) => s.id === saved.section).name, 'Half Time', 'a new section from the typed name');
  assert.equal(model().message.text, 'Saved.');
  assert.equal(model().title, 'Edit scene');
  assert.equal(logs().at(-1), `✓ Scene saved: ${taken.name} (1 cue).`);
  assert.equal(ed.close(), true, 'nothing unsaved: Done closes at once');
  assert.equal(c.view.last('editor.render')[0], null);
});

test('unsaved work takes a second press to throw away: Done, another scene, Show mode; any edit re-arms it', () => {
  const { c, ed, model, view } = editing();
  const [a, b] = c.library.scenes;
  ed.open(a.id);
  ed.setField('desc', 'changed');
  assert.equal(ed.close(), false);
  assert.deepEqual(model().message, { text: 'Unsaved changes — press again to throw them away, or Save.', kind: 'error' });
  ed.setField('desc', 'changed again');
  assert.equal(ed.open(b.id), false, 'the edit re-armed the warning');
  assert.equal(ed.open(b.id), true, 'the next attempt goes ahead');
  assert.equal(model().name, b.name);
  assert.notEqual(c.sceneById(a.id).desc, 'changed again', 'the thrown-away edit was never stored');

  c.setSceneEditing(true);
  ed.setCue(0, 'label', 'x');
  c.setSceneEditing(false);
  assert.equal(c.sceneEditing, true, 'Done editing waits for the editor too');
  c.setSceneEditing(false);
  assert.equal(ed.isOpen, false);
  assert.equal(c.sceneEditing, false);
  ed.open(b.id);
  ed.setCue(0, 'label', 'x');
  assert.equal(c.setUiMode('show'), false, 'Show mode waits for the editor');
  assert.equal(c.uiMode, 'program');
  assert.equal(view.last('top.renderHint')[0], 'Save or discard the scene you are editing first');
  assert.equal(ed.isOpen, true);
  assert.equal(c.setUiMode('show'), true, 'the second attempt throws the changes away');
  assert.equal(ed.isOpen, false);
  assert.equal(c.uiMode, 'show');
});

test('the form: fields, the button colour, loop, and the key capture with its refusals in order', () => {
  const { c, ed, model } = editing();
  const [a, b] = c.library.scenes;
  c.saveScene({ ...c.sceneById(b.id), key: 'q' });
  c.setCueKey('go', 'g');
  ed.open(a.id);
  assert.equal(model().colorEnabled, false);
  ed.setField('button', 'big');
  assert.equal(model().colorEnabled, true);
  ed.setField('color', '#00ff00');
  ed.setField('loop', true);

  ed.setCapturing(true);
  assert.equal(ed.capturing, true);
  assert.equal(c.sceneKeysLive(), false, 'scene keys rest while the editor is open or waiting');
  assert.equal(model().key.label, 'Press a key…');
  const rows = [
    [{ key: 'Shift' }, { ignore: true }, ''],
    [{ key: 'k', ctrlKey: true }, {}, 'Press the key on its own — no Ctrl, Alt or ⌘.'],
    [{ key: 'j' }, {}, 'J is the flash hold key — pick another key.'],
    [{ key: 'Enter' }, {}, "Enter can't be a scene key — use a letter, a number or F1–F12."],
    [{ key: 'Q' }, {}, `Q already plays "${c.sceneById(b.id).name}" — clear it there first.`],
    [{ key: 'g' }, {}, 'G is the GO key — change it in Settings › Scene files first.'],
  ];
  for (const [press, step, message] of rows) {
    assert.deepEqual(ed.captureKey(press), step, press.key);
    if (message) assert.equal(model().message.text, message, press.key);
    assert.equal(ed.capturing, true, `${press.key}: still waiting`);
  }
  assert.deepEqual(ed.captureKey({ key: 'F5' }), { stop: true });
  assert.equal(ed.capturing, false);
  assert.equal(model().key.label, 'F5');
  ed.setCapturing(true);
  assert.deepEqual(ed.captureKey({ key: 'Escape' }), { stop: true, clear: true });
  assert.equal(model().key.label, 'F5', 'Escape keeps the key');

  ed.setField('name', '   ');
  assert.equal(ed.save(), false);
  assert.equal(model().message.text, 'A scene needs a name.');
  ed.setField('name', 'Green one');
  assert.equal(ed.save(), true);
  const saved = c.sceneById(a.id);
  assert.equal(saved.id, a.id, 'ids never change');
  assert.deepEqual([saved.name, saved.button, saved.color, saved.loop, saved.key], ['Green one', 'big', '#00ff00', true, 'f5']);
});

test('a key taken by an import since it was picked refuses the save', () => {
  const { c, ed, model } = editing();
  const [a, b] = c.library.scenes;
  ed.open(a.id);
  ed.setCapturing(true);
  ed.captureKey({ key: '7' });
  c.saveScene({ ...c.sceneById(b.id), key: '7' });
  assert.equal(ed.save(), false);
  assert.equal(model().message.text, `7 now plays "${b.name}" — pick another key, or clear it there first.`);
  assert.equal(c.sceneById(a.id).key, undefined);
});

test('cue cards: timing fields as typed, mode, move and delete; open boxes and typed text move with their cue', () => {
  const { ed, model } = editing();
  ed.openNew();
  ed.addEmptyCue();
  ed.addEmptyCue();
  const cue = (k) => ed.draft.cues[k];
  const rows = [
    ['fade', '2.5', { fade: 2.5 }], ['fade', 'abc', { fade: 0 }], ['fade', '9999', { fade: 600 }],
    ['delay', '1', { delay: 1 }], ['delay', '0', { delay: undefined }],
    ['follow', '0', { follow: 0 }], ['follow', '', { follow: undefined }], ['follow', '5000', { follow: 3600 }],
    ['block', false, { block: undefined }], ['block', true, { block: true }],
  ];
  for (const [field, value, want] of rows) {
    ed.setCue(0, field, value);
    for (const [key, v] of Object.entries(want)) assert.equal(cue(0)[key], v, `${field} ${value}`);
  }
  const cards = () => model().cues;
  assert.deepEqual(cards().map((c) => [c.first, c.last, c.only]), [[true, false, false], [false, false, false], [false, true, false]]);
  assert.deepEqual(cards()[0].summary, ['Empty — nothing changes.']);

  ed.setCue(2, 'label', 'third');
  ed.toggleValues(2);
  ed.setValuesText(2, '[{"target": "heads"');
  ed.moveCue(2, -1);
  assert.equal(cards()[1].label, 'third');
  assert.equal(cards()[1].open, true, 'the open box moved with its cue');
  assert.match(cards()[1].error, /^Not valid JSON yet: /);
  assert.equal(cards()[2].open, false);

  ed.deleteCue(0);
  assert.equal(cards().length, 2);
  assert.ok(cards().every((c) => !c.open), 'every open box closes');
  ed.deleteCue(0);
  ed.deleteCue(0);
  assert.equal(cards().length, 1, 'never the last cue');
  assert.equal(cards()[0].only, true);
});

test('the values text: read as an import would, refused text keeps the last good entries and blocks Save', () => {
  const { c, ed, model } = editing();
  ed.open(c.library.scenes[0].id);
  const good = ed.draft.cues[0].set;
  ed.toggleValues(0);
  assert.equal(model().cues[0].text, JSON.stringify(good, null, 2));
  const rows = [
    ['[{"target": "heads", "dimmer": ', /^Not valid JSON yet: /],
    ['{"target": "heads"}', /^A cue is a list — it should start with \[ and end with \]\.$/],
  ];
  for (const [text, error] of rows) {
    ed.setValuesText(0, text);
    assert.match(model().cues[0].error, error);
    assert.equal(model().cues[0].text, text, 'the text stays in the box');
    assert.deepEqual(ed.draft.cues[0].set, good, 'the cue keeps its last good entries');
    assert.equal(ed.save(), false);
    assert.equal(model().message.text, "Cue 1's values don't read yet — fix them first.");
  }
  ed.setValuesText(0, '[{"target": "heads sideways", "dimmer": "50%", "glow": 1}, {"target": "nowhere"}]');
  assert.equal(model().cues[0].error, '');
  assert.deepEqual(ed.draft.cues[0].set, [{ target: 'heads', dimmer: 128 }]);
  assert.deepEqual(model().cues[0].summary, ['heads: dimmer 128']);
  assert.equal(model().cues[0].warning,
    'Unknown target word "sideways" ignored. Unknown attribute "glow" ignored. Unknown target word "nowhere" ignored. '
    + 'An entry with no usable target was dropped.');
  assert.equal(ed.save(), true);
  assert.deepEqual(c.sceneById(c.library.scenes[0].id).cues[0].set, [{ target: 'heads', dimmer: 128 }]);
});

test('Take stage look: an override cue takes the whole rig, an additive one the selection; Add my changes appends', () => {
  const { c, ed, model } = editing();
  ed.openNew();
  c._setAttrs(0, { color: 'Red' });
  c._setAttrs(1, { color: 'Red' });
  c.setSelection([0, 1]);
  ed.takeStage(0);
  assert.deepEqual(ed.draft.cues[0].set.map((e) => e.target), ['heads', 'pars'], 'override: every fixture');
  assert.equal(c.programmerSize, 0, 'the programmer record is cleared');
  assert.equal(model().message.text, 'Cue 1: replaced with the stage look.');
  ed.setCue(0, 'block', false);
  ed.takeStage(0);
  assert.deepEqual(ed.draft.cues[0].set.map((e) => e.target), ['heads'], 'additive: the two selected heads');
  c._setAttrs(2, { dimmer: 9 });
  assert.equal(model().cues[0].changes, 1, 'Add my changes shows its count');
  ed.takeStage(0, 'changes');
  assert.deepEqual(ed.draft.cues[0].set.at(-1), { target: '#3', dimmer: 9 });
  assert.equal(model().message.text, 'Cue 1: your changes added.');
  ed.addCueFromStage();
  assert.deepEqual(ed.draft.cues[1].set.map((e) => e.target), ['heads', '#3', '#4'], 'the whole rig, selection or not');
  assert.equal(ed.draft.cues[1].block, true);
});

test('Duplicate, Delete with its second press, and the preview that leaves the rig alone', () => {
  const { c, ed, model, clock, logs } = editing();
  const a = c.library.scenes[0];
  c.saveScene({ ...c.sceneById(a.id), key: 'k' });
  ed.open(a.id);
  ed.setField('desc', 'edited');
  ed.duplicate();
  const copy = c.sceneById(ed.draft.id);
  assert.equal(copy.name, a.name + ' (copy)');
  assert.equal(copy.key, undefined, 'the copy has no key');
  assert.equal(copy.desc, 'edited');
  assert.notEqual(c.sceneById(a.id).desc, 'edited', 'the original stays as stored');
  assert.equal(c.sceneById(a.id).key, 'k');
  assert.equal(model().message.text, 'This is the copy.');

  const rig = c.state.fixtures;
  ed.setCue(0, 'label', 'x');
  ed.preview(0);
  assert.equal(c.blinding, true);
  assert.equal(c.state.fixtures, rig, 'the rig is not following');
  assert.equal(model().message.text, 'Previewing from cue 1 — the rig is not following.');
  assert.equal(model().previewing, true);
  assert.equal(model().cues[0].live, true);
  ed.togglePreview();
  assert.equal(c.blinding, false);

  ed.deleteScene();
  assert.equal(model().deleteArmed, true);
  clock.advance(DELETE_CONFIRM_MS + 1);
  assert.equal(model().deleteArmed, false, 'the first press lapses');
  ed.deleteScene();
  clock.advance(DELETE_CONFIRM_MS - 100);
  ed.deleteScene();
  assert.equal(c.sceneById(copy.id), null);
  assert.equal(ed.isOpen, false, 'deleting closes, unsaved work or not');
  assert.equal(logs().at(-1), `Scene deleted: ${copy.name}.`);
});

test('the library changing underneath: a gone scene makes the draft new, an unchanged draft follows, a changed one stays', () => {
  const { c, ed, model } = editing();
  const [a, b] = c.library.scenes;
  ed.open(a.id);
  c._mergeScenes({ sections: c.library.sections, scenes: [{ ...c.sceneById(a.id), desc: 'from the file' }] }, 'add');
  assert.equal(model().desc, 'from the file', 'an unchanged draft follows the library');
  ed.setField('desc', 'mine');
  c._mergeScenes({ sections: c.library.sections, scenes: [{ ...c.sceneById(a.id), desc: 'again' }] }, 'add');
  assert.equal(model().desc, 'mine', 'unsaved changes keep their draft');
  c._mergeScenes({ sections: c.library.sections, scenes: [c.sceneById(b.id)] }, 'replace');
  assert.deepEqual(model().message, { text: 'This scene is no longer in your library — Save puts it back.', kind: 'error' });
  assert.equal(model().title, 'New scene');
  assert.equal(ed.save(), true);
  assert.equal(c.library.scenes.find((s) => s.name === a.name)?.desc, 'mine', 'Save puts it back');
});

test('the Record dialog: its choices, nothing to record, and each place a look can go', () => {
  const { c, ed, dialog, logs } = editing(['small-9', 'small-9']);
  c.openRecord();
  assert.equal(dialog().mode, 'all');
  assert.deepEqual(dialog().changes, { text: 'My changes — nothing has been changed by hand yet', enabled: false });
  assert.equal(dialog().whole.text, 'The whole look — every fixture');
  ed.record.set('mode', 'changes');
  assert.equal(dialog().mode, 'all', 'My changes cannot be chosen with no changes');
  ed.record.close();

  c._setAttrs(0, { color: 'Red' });
  c._setAttrs(1, { color: 'Red', dimmer: 3 });
  c.setSelection([1]);
  c.openRecord();
  assert.equal(dialog().mode, 'changes');
  assert.equal(dialog().changes.text, 'My changes — 3 values on 2 fixtures');
  assert.equal(dialog().whole.text, 'The whole look of the 1 selected fixture');
  assert.equal(dialog().name, 'New scene');
  ed.record.set('name', '  Reds ');
  ed.record.set('section', 'Fillers');
  assert.equal(ed.record.record(), true);
  const reds = c.sceneById('reds');
  assert.deepEqual(reds.cues, [{ label: '', fade: 0, set: [{ target: '#1', color: 'Red' }, { target: '#2', color: 'Red', dimmer: 3 }], block: true }]);
  assert.equal(reds.section, 'fillers');
  assert.equal(logs().at(-1), '● Recorded 2 entries into new scene "Reds".');
  assert.equal(c.programmerSize, 0);
  assert.equal(dialog(), null, 'the dialog closes');

  c.playScene('reds');
  c._setAttrs(0, { dimmer: 50 });
  c.openRecord();
  assert.equal(dialog().scene, 'reds', 'preset to the playing scene');
  ed.record.set('into', 'cue');
  ed.record.record();
  assert.equal(c.sceneById('reds').cues.length, 2);
  assert.equal(logs().at(-1), '● Recorded 1 entry into Reds, new cue 2.');

  c._setAttrs(1, { dimmer: 60 });
  c.openRecord();
  ed.record.set('into', 'into');
  ed.record.set('cue', 0);
  assert.deepEqual(dialog().cues.map((q) => q.text), ['Cue 1', 'Cue 2']);
  ed.record.record();
  assert.deepEqual(c.sceneById('reds').cues[0].set.at(-1), { target: '#2', dimmer: 60 }, 'appended, so it wins');
  assert.equal(logs().at(-1), '● Recorded 1 entry into Reds, cue 1.');

  // A movement started and stopped by hand leaves no change behind.
  c.setLive('move', [0], {});
  c.stopLive('move', [0]);
  c.openRecord();
  assert.equal(dialog().mode, 'all');
  assert.equal(dialog().changes.enabled, false);
  ed.record.close();

  // A hand change the look holds no single value for (per-section state) is a change with nothing to record.
  c._touch(0, 'segs');
  c.openRecord();
  assert.equal(dialog().mode, 'changes');
  assert.equal(ed.record.record(), false);
  assert.deepEqual(dialog().message, { text: 'There is nothing to record.', kind: 'error' });
  c.setUiMode('show');
  assert.equal(dialog(), null, 'entering Show closes the dialog');
});
