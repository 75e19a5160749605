import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeRig } from '../lib/rig.js';
import { rigOf, sceneOf } from '../lib/scenes.js';

const cue = (dimmer) => ({ set: [{ target: 'all', dimmer }] });
const PAGE_DOWN = { key: 'PageDown', code: 'PageDown' };
const SPACE = { key: ' ', code: 'Space' };
const Q = { key: 'q', code: 'KeyQ' };

/** A mounted rig in Program mode with GO on Page Down, BACK on Space, and a scene on Q. */
function showRig(opts = {}) {
  const rig = opts.modes ? rigOf(opts.modes) : makeRig({ stored: { dmxFixtureCount: '4' } });
  const { c } = rig;
  c._hasSerialApi = () => true;
  c.mount();
  c.saveScene(sceneOf([cue(255)], { id: 'intro', name: 'Intro', key: 'q' }));
  c.saveScene(sceneOf([cue(10), cue(20), cue(30)], { id: 'walk', name: 'Walk-on' }));
  c.setCueKey('go', 'pagedown');
  c.setCueKey('back', 'space');
  return rig;
}

test('the key-down rules: GO/BACK only while a scene plays and keys are live; scene keys only where they are live', () => {
  const cases = [
    // [what, {mode, playing, editor}, press, where, what the key did, {scene, cue} after]
    ['a clicker’s Page Down is GO while a scene plays', { playing: 'walk' }, PAGE_DOWN, {}, 'go', ['walk', 2]],
    ['Page Down with nothing playing keeps its own job', {}, PAGE_DOWN, {}, null, [null, 0]],
    ['Space is BACK', { playing: 'walk', go: 1 }, SPACE, {}, 'back', ['walk', 1]],
    ['GO in Show mode', { mode: 'show', playing: 'walk' }, PAGE_DOWN, {}, 'go', ['walk', 2]],
    ['GO typed into a text field', { playing: 'walk' }, PAGE_DOWN, { typing: true }, null, ['walk', 1]],
    ['GO with a dialog open', { playing: 'walk' }, PAGE_DOWN, { dialogOpen: true }, null, ['walk', 1]],
    ['GO in Setup mode', { mode: 'setup', playing: 'walk' }, PAGE_DOWN, {}, null, ['walk', 1]],
    ['GO with the editor open', { editor: { isOpen: true }, playing: 'walk' }, PAGE_DOWN, {}, null, ['walk', 1]],
    ['GO while the editor waits for a key', { editor: { capturing: () => true }, playing: 'walk' }, PAGE_DOWN, {},
      null, ['walk', 1]],
    ['GO with Ctrl held', { playing: 'walk' }, { ...PAGE_DOWN, ctrlKey: true }, {}, null, ['walk', 1]],
    ['GO auto-repeating without its key-down', { playing: 'walk' }, { ...PAGE_DOWN, repeat: true }, {}, null, ['walk', 1]],
    ['Q plays its scene', {}, Q, {}, 'scene', ['intro', 1]],
    ['Shift+Q plays it too', {}, { key: 'Q', code: 'KeyQ', shiftKey: true }, {}, 'scene', ['intro', 1]],
    ['Q in Show mode', { mode: 'show' }, Q, {}, 'scene', ['intro', 1]],
    ['Q while another scene plays', { playing: 'walk' }, Q, {}, 'scene', ['intro', 1]],
    ['Q typed into a text field', {}, Q, { typing: true }, null, [null, 0]],
    ['Q in Setup mode', { mode: 'setup' }, Q, {}, null, [null, 0]],
    ['Q with a dialog open', {}, Q, { dialogOpen: true }, null, [null, 0]],
    ['Q with the editor open', { editor: { isOpen: true } }, Q, {}, null, [null, 0]],
    ['Q with Alt held', {}, { ...Q, altKey: true }, {}, null, [null, 0]],
    ['Z, which no scene has', {}, { key: 'z', code: 'KeyZ' }, {}, null, [null, 0]],
  ];
  for (const [what, state, press, where, did, [scene, cueNo]] of cases) {
    const { c } = showRig();
    if (state.mode === 'setup' || state.mode === 'show') c.setUiMode(state.mode);
    if (state.playing) c.playScene(state.playing);
    if (state.go) c.sceneGo();
    if (state.editor) c.editor = state.editor;
    assert.equal(c.keyDown(press, where), did, what);
    assert.deepEqual([c.player.scene?.id ?? null, c.player.idx + 1], [scene, cueNo], what);
  }
});

test('a scene key in Edit mode opens the scene in the editor', () => {
  const { c } = showRig();
  const opened = [];
  c.editor = { open: (id) => opened.push(id) };
  c.setSceneEditing(true);
  assert.equal(c.keyDown(Q), 'scene');
  assert.deepEqual(opened, ['intro']);
  assert.equal(c.player.active, false);
});

test('a GO key is held until its key-up, which cancels what Space would click; unbound, Space keeps its click', () => {
  const { c } = showRig();
  assert.equal(c.keyDown(SPACE), null, 'nothing plays: Space is Space');
  assert.equal(c.keyUp(SPACE), false, 'and its key-up presses the focused button');

  c.playScene('walk');
  assert.equal(c.keyDown(PAGE_DOWN), 'go');
  assert.equal(c.keyDown({ ...PAGE_DOWN, repeat: true }), 'repeat', 'its repeats are cancelled and do nothing');
  assert.equal(c.player.idx, 1);
  assert.equal(c.keyDown(SPACE), 'back');
  assert.equal(c.keyUp(SPACE), true);
  assert.equal(c.keyUp(SPACE), false, 'forgotten once up');
  assert.equal(c.keyUp(PAGE_DOWN), true);

  // Shift let go first: the key-up is the same physical key.
  c.setCueKey('go', 'n');
  assert.equal(c.keyDown({ key: 'N', code: 'KeyN', shiftKey: true }), 'go');
  assert.equal(c.keyUp({ key: 'n', code: 'KeyN' }), true);

  // Stopped while held: the key-up is still cancelled.
  assert.equal(c.keyDown({ key: 'n', code: 'KeyN' }), 'go');
  c.onStopScene();
  assert.equal(c.keyUp({ key: 'n', code: 'KeyN' }), true);
});

test('F and J hold fog and flash: not while typing nor without the machine; any key-up lets go', () => {
  const { c } = showRig({ modes: ['small-9', 'lcb14-8', 'geyser-p7'] });
  assert.equal(c.keyDown({ key: 'f', code: 'KeyF' }), 'fog');
  assert.equal(c.fogging, true);
  assert.equal(c.keyDown({ key: 'f', code: 'KeyF', repeat: true }), null);
  assert.equal(c.keyUp({ key: 'F', code: 'KeyF' }), false);
  assert.equal(c.fogging, false);

  c.setUiMode('setup');
  assert.equal(c.keyDown({ key: 'J', code: 'KeyJ', shiftKey: true }), 'flash', 'the rail works in every mode');
  assert.equal(c.flashing, true);
  assert.equal(c.keyUp({ key: 'j', code: 'KeyJ' }, { typing: true }), false);
  assert.equal(c.flashing, false);

  assert.equal(c.keyDown({ key: 'j', code: 'KeyJ' }, { typing: true }), null);
  assert.equal(c.keyDown({ key: 'f', code: 'KeyF', ctrlKey: true }), null);
  assert.deepEqual([c.flashing, c.fogging], [false, false]);

  c.keyDown({ key: 'j', code: 'KeyJ' });
  c.keyDown({ key: 'f', code: 'KeyF' });
  c.releaseHoldKeys();
  assert.deepEqual([c.flashing, c.fogging], [false, false], 'focus into a text field lets both go');

  const bare = showRig();
  const lines = bare.c.logs.length;
  assert.equal(bare.c.keyDown({ key: 'f', code: 'KeyF' }), null);
  assert.equal(bare.c.keyDown({ key: 'j', code: 'KeyJ' }), null);
  assert.equal(bare.c.logs.length, lines, 'leaning on F without a fogger logs nothing');
});

test('a hold key and the rail button hold together: each letting go ends only its own hold', () => {
  const { c } = showRig({ modes: ['small-9', 'lcb14-8', 'geyser-p7'] });
  const F = { key: 'f', code: 'KeyF' };
  const J = { key: 'j', code: 'KeyJ' };

  c.keyDown(F);
  c.holdMachine('fog', 'button', false);
  assert.equal(c.fogging, true, 'the pointer leaving a button it never pressed');
  c.holdMachine('fog', 'button', true);
  c.holdMachine('fog', 'button', false);
  assert.equal(c.fogging, true, 'a click on the button while F is held');
  c.keyUp(F);
  assert.equal(c.fogging, false, 'F coming up');

  c.holdMachine('flash', 'button', true);
  c.keyDown(J);
  c.keyUp(J);
  assert.equal(c.flashing, true, 'J pressed and let go while the button is held');
  c.releaseHoldKeys();
  assert.equal(c.flashing, true, 'the keys let go by the focus moving');
  c.holdMachine('flash', 'button', false);
  assert.equal(c.flashing, false, 'the button let go');

  c.keyDown(F);
  c.releaseAll();
  c.holdMachine('fog', 'button', true);
  c.holdMachine('fog', 'button', false);
  assert.equal(c.fogging, false, 'after Release all the key no longer holds the fog the button started again');
});

test('binding GO and BACK by capture: checked, stored, announced; Clear unbinds; the store is read at start', () => {
  const { c, view, storage } = makeRig({ stored: { dmxFixtureCount: '4' } });
  c.saveScene(sceneOf([cue(255)], { id: 'intro', name: 'Intro', key: 'q' }));

  assert.deepEqual(c.captureCueKey('go', { key: 'PageDown' }),
    { stop: true, bound: 'pagedown', message: { text: 'Page Down is now GO.', kind: 'success' } });
  assert.deepEqual(storage.json('dmxCueKeys'), { go: 'pagedown' });
  assert.deepEqual(view.last('cueKeys.render'), [{ go: 'pagedown' }]);

  const refused = [
    [{ key: 'PageDown' }, 'Page Down is already the GO key — clear it there first.'],
    [{ key: 'q' }, 'Q already plays "Intro" — clear it there first.'],
    [{ key: 'f' }, 'F is the fog hold key — pick another key.'],
    [{ key: 'ArrowUp', altKey: true }, 'Press the key on its own — no Ctrl, Alt or ⌘.'],
  ];
  for (const [press, text] of refused) {
    assert.deepEqual(c.captureCueKey('back', press), { message: { text, kind: 'error' } }, text);
  }
  assert.deepEqual(c.captureCueKey('back', { key: 'Shift' }), { ignore: true });
  assert.deepEqual(c.captureCueKey('back', { key: 'Escape' }), { stop: true, clear: true });
  assert.deepEqual(storage.json('dmxCueKeys'), { go: 'pagedown' }, 'nothing refused was stored');

  assert.equal(c.captureCueKey('back', { key: 'PageUp' }).message.text, 'Page Up is now BACK.');
  c.clearCueKey('go');
  assert.deepEqual(storage.json('dmxCueKeys'), { back: 'pageup' });
  assert.deepEqual(c.cueKeys, { back: 'pageup' });

  const again = makeRig({ backing: storage });
  assert.deepEqual(again.c.cueKeys, { back: 'pageup' }, 'kept across a restart');
  const fog = makeRig({ stored: { dmxCueKeys: { go: 'f', back: 'PageUp' } } });
  assert.deepEqual(fog.c.cueKeys, { back: 'pageup' }, 'a stored F for GO is dropped at start-up');
});
