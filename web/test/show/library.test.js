import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BUILT_IN_SCENES } from '../../js/show/default-scenes.js';
import { SCENES_KEY, readShow } from '../../js/show/scene-file.js';
import { makeRig } from '../lib/rig.js';
import { MemoryStorage } from '../lib/storage.js';

const sceneFile = (scenes, more = {}) => ({ app: 'ravelle-dmx', kind: 'scenes', version: 1, scenes, ...more });
const mine = (id, more = {}) => ({ id, name: id.toUpperCase(), section: 'general', cues: [{ set: [] }], ...more });
const fileOf = (data, name = 'show.json') => ({
  name,
  text: async () => (typeof data === 'string' ? data : JSON.stringify(data)),
});

/** A stand-in for the live player: what the library tells it. */
function fakePlayer(scene = null) {
  return {
    scene,
    calls: [],
    replaceScene(s) {
      this.calls.push(['replace', s.id]);
      if (this.scene?.id === s.id) this.scene = s;
    },
    stop() {
      this.calls.push(['stop']);
      this.scene = null;
    },
  };
}

const ids = (c) => c.library.scenes.map((s) => s.id);
const lastMsg = (view) => view.last('settings.renderSceneMsg')?.[0];
const logTexts = (c) => c.logs.map((l) => l.text);
const stored = (storage) => storage.json(SCENES_KEY);

test('loading: the stored library when it reads, the built-ins when nothing readable is stored', () => {
  const builtIns = readShow(BUILT_IN_SCENES).show.scenes.map((s) => s.id);
  const cases = [
    // [stored text or undefined, scene ids]
    [undefined, builtIns],
    ['{not json', builtIns],
    [JSON.stringify({ app: 'other', scenes: [] }), builtIns],
    [JSON.stringify({ app: 'ravelle-dmx', rig: {} }), builtIns],
    [JSON.stringify(sceneFile([mine('a'), mine('a')])), ['a', 'a-2']],
    [JSON.stringify(sceneFile([])), []],
  ];
  for (const [text, expected] of cases) {
    const { c } = makeRig({ stored: text === undefined ? {} : { [SCENES_KEY]: text } });
    assert.deepEqual(ids(c), expected, String(text));
  }
});

test('every change writes the store at once; a refusing store is logged and loses nothing in memory', () => {
  const { c, storage } = makeRig();
  c.saveScene(mine('mine'));
  assert.deepEqual(stored(storage).scenes.map((s) => s.id), [...ids(c)]);
  assert.equal(stored(storage).exported, '2026-05-01T18:00:00.000Z');
  assert.equal('name' in stored(storage), false);

  storage.setItem = () => {
    throw new Error('quota exceeded');
  };
  c.saveScene(mine('more'));
  assert.equal(ids(c).at(-1), 'more');
  assert.equal(c.logs.at(-1).direction, 'err');
  assert.equal(c.logs.at(-1).text,
    '! Scenes could not be saved in this browser (quota exceeded) — export them to keep them.');
});

test('saveScene replaces in place or appends, and hands the playing copy to the player', () => {
  const { c } = makeRig({ stored: { [SCENES_KEY]: sceneFile([mine('a'), mine('b')]) } });
  c.playback.player = fakePlayer(c.sceneById('a'));
  c.saveScene({ ...mine('a'), name: 'Renamed' });
  c.saveScene(mine('c'));
  assert.deepEqual(ids(c), ['a', 'b', 'c']);
  assert.equal(c.sceneById('a').name, 'Renamed');
  assert.equal(c.player.scene.name, 'Renamed');
  assert.deepEqual(c.player.calls, [['replace', 'a'], ['replace', 'c']]);
  assert.equal(c.sceneById('nope'), null);
});

test('deleteScene stops the scene if it plays and drops sections left empty, but never the defaults', () => {
  const { c, storage } = makeRig({
    stored: {
      [SCENES_KEY]: sceneFile([mine('a', { section: 'extra' }), mine('b', { section: 'extra' }), mine('c')]),
    },
  });
  c.playback.player = fakePlayer(c.sceneById('a'));
  assert.equal(c.deleteScene('a'), true);
  assert.deepEqual(c.player.calls, [['stop']]);
  assert.ok(c.library.sections.some((s) => s.id === 'extra'), 'b still uses it');
  c.deleteScene('b');
  c.deleteScene('c');
  assert.deepEqual(c.library.sections.map((s) => s.id), ['general', 'competition', 'fillers']);
  assert.deepEqual(stored(storage).scenes, []);
  assert.equal(c.deleteScene('gone'), false);

  // An emptied library stays empty through a reload; restore brings the built-ins back.
  const { c: again } = makeRig({ backing: storage });
  assert.deepEqual(ids(again), []);
  again.restoreScenes();
  assert.equal(again.library.scenes.length, 14);
});

test('uniqueSceneId and ensureSection', () => {
  const { c } = makeRig({
    stored: { [SCENES_KEY]: sceneFile([mine('intro'), mine('intro-2'), mine('scene')], { sections: [{ id: 'general', name: 'General' }, { id: 'half-time', name: 'Break' }] }) },
  });
  assert.equal(c.uniqueSceneId('Intro'), 'intro-3');
  assert.equal(c.uniqueSceneId('Walk on!'), 'walk-on');
  assert.equal(c.uniqueSceneId('***'), 'scene-2');

  const cases = [
    ['break', 'half-time'],
    ['Half Time', 'half-time'],
    ['', 'general'],
    ['   ', 'general'],
    ['Finale', 'finale'],
    ['finale', 'finale'],
    ['***', 'section'],
    ['???', 'section-2'],
  ];
  for (const [name, id] of cases) assert.equal(c.ensureSection(name), id, JSON.stringify(name));
  assert.deepEqual(c.library.sections.slice(2), [
    { id: 'finale', name: 'Finale' }, { id: 'section', name: '***' }, { id: 'section-2', name: '???' },
  ]);
});

test('import with add: new scenes appended, same ids updated in place, the library keeps its keys', async () => {
  const { c, view, storage } = makeRig({
    stored: { [SCENES_KEY]: sceneFile([mine('a', { key: 'q' }), mine('b')]) },
  });
  c.playback.player = fakePlayer(c.sceneById('b'));
  c.editor = { replaced: 0, libraryReplaced() { this.replaced++; } };
  await c.importScenes(fileOf(sceneFile([
    mine('b', { name: 'New B' }),
    mine('c', { name: 'Cee', key: 'Q', section: 'Half Time' }),
    { id: 'd', cues: [{ set: [{ target: 'heads sideways' }] }] },
  ])), 'add');
  assert.deepEqual(ids(c), ['a', 'b', 'c', 'd']);
  assert.equal(c.sceneById('b').name, 'New B');
  assert.equal(c.sceneById('a').key, 'q');
  assert.equal(c.sceneById('c').key, undefined);
  assert.ok(c.library.sections.some((s) => s.id === 'half-time'));
  assert.deepEqual(lastMsg(view), {
    text: '2 added, 1 updated. Unknown target word "sideways" ignored. '
      + '"A" and "Cee" both use the key Q — only "A" keeps it.',
    kind: 'success',
    undo: true,
  });
  assert.equal(logTexts(c).at(-1), 'Scenes imported (added): 2 added, 1 updated.');
  assert.equal(c.player.scene.name, 'New B', 'the playing scene takes the library copy');
  assert.equal(c.editor.replaced, 1);
  assert.deepEqual(stored(storage).scenes.map((s) => s.id), ['a', 'b', 'c', 'd']);
  assert.equal(c.names.scenes, '', 'add does not rename the scene set');
});

test('import with replace names the scene set; undo puts back the scenes and the name', async () => {
  const cases = [
    // [file data, file name, expected scene set name]
    [sceneFile([mine('x')], { name: '  Finals\tday  ' }), 'ignored.json', 'Finals day'],
    [sceneFile([mine('x')]), 'Qualifiers.JSON', 'Qualifiers'],
    [sceneFile([mine('x')], { name: '   ' }), 'backup.json.bak', 'backup.json.bak'],
  ];
  for (const [data, fileName, name] of cases) {
    const { c, view } = makeRig({ stored: { [SCENES_KEY]: sceneFile([mine('a'), mine('b')]), dmxScenesName: 'Before' } });
    c.playback.player = fakePlayer(c.sceneById('a'));
    await c.importScenes(fileOf(data, fileName), 'replace');
    assert.deepEqual(ids(c), ['x']);
    assert.equal(c.names.scenes, name);
    assert.deepEqual(c.player.calls, [['stop']], 'the playing scene is gone, so the player stops');
    assert.deepEqual(lastMsg(view), { text: 'Replaced your scenes with 1 from the file.', kind: 'success', undo: true });
    assert.ok(logTexts(c).includes('Scenes imported (replaced): Replaced your scenes with 1 from the file.'));

    c.undoScenes();
    assert.deepEqual(ids(c), ['a', 'b']);
    assert.equal(c.names.scenes, 'Before');
    assert.deepEqual(lastMsg(view), { text: 'Scenes put back as they were.', kind: 'success', undo: false });
    assert.equal(logTexts(c).at(-1), 'Scene import undone.');
    const calls = view.calls.length;
    c.undoScenes();
    assert.equal(view.calls.length, calls, 'one level only: a second undo does nothing');
  }
});

test('an import that fails changes nothing, keeps the undo copy, and says why', async () => {
  const cases = [
    // [file, message, log line or null]
    [fileOf('{"app":'), "That file isn't valid JSON.", null],
    [fileOf({ app: 'ravelle-dmx', rig: { count: 4 } }), "That's a rig configuration — import it with Import configuration.",
      "! Scene import failed: That's a rig configuration — import it with Import configuration."],
    [fileOf([]), "That file isn't a scene file.", "! Scene import failed: That file isn't a scene file."],
    [{ name: 'x.json', text: async () => { throw new Error('permission denied'); } }, 'Couldn’t read the file — permission denied', null],
  ];
  for (const [file, text, log] of cases) {
    const { c, view, storage } = makeRig({ stored: { [SCENES_KEY]: sceneFile([mine('a')]) } });
    await c.importScenes(fileOf(sceneFile([mine('b')])), 'add');
    const writes = storage.writes.length;
    const logs = c.logs.length;
    await c.importScenes(file, 'replace');
    assert.deepEqual(ids(c), ['a', 'b']);
    assert.equal(storage.writes.length, writes, 'nothing written');
    assert.deepEqual(lastMsg(view), { text, kind: 'error', undo: false });
    assert.deepEqual(logTexts(c).slice(logs), log ? [log] : []);
    if (log) assert.equal(c.logs.at(-1).direction, 'err');
    c.undoScenes();
    assert.deepEqual(ids(c), ['a'], 'the earlier import can still be undone');
  }
});

test('restore after deleting Tie and editing Warm Fade: 1 added, 13 put back, own scenes untouched', () => {
  const { c, view } = makeRig();
  c.deleteScene('tie');
  c.saveScene({ ...c.sceneById('warm-fade'), name: 'Warmer' });
  c.saveScene(mine('own', { key: 'q' }));
  c.restoreScenes();
  assert.deepEqual(lastMsg(view), {
    text: 'Built-in scenes restored — 1 added, 13 put back as shipped.', kind: 'success', undo: true,
  });
  assert.equal(c.sceneById('warm-fade').name, 'Warm Fade');
  assert.equal(c.sceneById('tie').name, 'Tie');
  assert.equal(c.sceneById('own').key, 'q');
  assert.equal(ids(c).at(-1), 'tie', 'a returning built-in is appended');
  assert.equal(logTexts(c).at(-1), 'Built-in scenes restored.');
  c.undoScenes();
  assert.equal(c.sceneById('tie'), null);
  assert.equal(c.sceneById('warm-fade').name, 'Warmer');
});

test('export: the desktop save dialog, and its cancel and failure', async () => {
  const cases = [
    // [what the dialog does, message, log line]
    [async () => '/home/op/Finals.json', { text: '14 scenes saved to /home/op/Finals.json.', kind: 'success', undo: false },
      'Scenes exported (14).'],
    [async () => true, { text: '14 scenes saved.', kind: 'success', undo: false }, 'Scenes exported (14).'],
    [async () => null, { text: 'Save cancelled.', kind: '', undo: false }, null],
    [async () => { throw new Error('could not write /x.json: disk full'); },
      { text: 'Couldn’t save the file — could not write /x.json: disk full', kind: 'error', undo: false },
      '! 14 scenes could not be saved: could not write /x.json: disk full'],
  ];
  for (const [dialog, msg, log] of cases) {
    const { c, view } = makeRig({ stored: { dmxScenesName: 'Finals: day/2' } });
    const saved = [];
    c.saveFile = (name, text) => {
      saved.push({ name, text });
      return dialog();
    };
    const logs = c.logs.length;
    await c.exportScenes();
    assert.equal(saved[0].name, 'Finals- day-2.json');
    const data = JSON.parse(saved[0].text);
    assert.equal(data.name, 'Finals: day/2');
    assert.deepEqual(Object.keys(data), ['app', 'kind', 'version', 'exported', 'sections', 'scenes', 'name']);
    assert.match(saved[0].text, /^\{\n {2}"app": "ravelle-dmx",\n/);
    assert.deepEqual(readShow(data).show, c.library);
    assert.deepEqual(lastMsg(view), msg);
    assert.deepEqual(logTexts(c).slice(logs), log ? [log] : []);
  }
});

test('export in a browser: the save picker where there is one, else a download; an unnamed set is dated', async () => {
  const { c, view } = makeRig({ stored: { [SCENES_KEY]: sceneFile([mine('a')]) } });
  const picks = [];
  let answer = null;
  view.files.pickSaveFile = (name, text, type) => {
    picks.push({ name, type });
    return typeof answer === 'function' ? answer() : Promise.resolve(answer);
  };

  answer = { name: 'chosen.json' };
  await c.exportScenes();
  assert.deepEqual(picks[0], {
    name: 'ravelle-scenes-2026-05-01.json',
    type: { description: 'Scene file', accept: { 'application/json': ['.json'] } },
  });
  assert.deepEqual(lastMsg(view), { text: 'Exported 1 scene to chosen.json.', kind: 'success', undo: false });
  assert.equal(logTexts(c).at(-1), 'Scenes exported (1).');

  const before = view.calls.length;
  answer = { cancelled: true };
  await c.exportScenes();
  assert.equal(picks.length, 2);
  assert.deepEqual(view.calls.slice(before), [], 'cancelling is silent');

  answer = () => Promise.reject(new Error('the file is locked'));
  await c.exportScenes();
  assert.deepEqual(lastMsg(view), { text: 'Couldn’t save the file — the file is locked', kind: 'error', undo: false });

  answer = null;
  await c.exportScenes();
  const [name, text, mime] = view.last('files.downloadFile');
  assert.equal(name, 'ravelle-scenes-2026-05-01.json');
  assert.equal(mime, 'application/json');
  assert.deepEqual(JSON.parse(text).scenes.map((s) => s.id), ['a']);
  assert.deepEqual(lastMsg(view), { text: 'Exported 1 scene.', kind: 'success', undo: false });
});

test('the library survives a reload exactly', async () => {
  const storage = new MemoryStorage();
  const { c } = makeRig({ backing: storage });
  await c.importScenes(fileOf(sceneFile([mine('a', { key: '5', color: '#ABCDEF', loop: true })])), 'add');
  const { c: again } = makeRig({ backing: storage });
  assert.deepEqual(again.library, c.library);
});
