import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sceneList } from '../../js/show/scene-list.js';
import { makeRig } from '../lib/rig.js';
import { sceneOf } from '../lib/scenes.js';

const cue = (label = '', dimmer = 255) => ({ label, set: [{ target: 'all', dimmer }] });
const lastList = (view) => view.last('scenes.renderScenes')[0];
const lastBar = (view) => view.last('scenes.renderPlayback')[0];

/** An editor stand-in that notes what the Scenes tab asks of it. */
function fakeEditor() {
  return {
    calls: [],
    open(id) { this.calls.push(['open', id]); },
    openNew() { this.calls.push(['openNew']); },
    onBlindChange() { this.calls.push(['blind']); },
  };
}

test('the built-in set draws by section: House lights plain, the match buttons coloured, Opening with its badge', () => {
  const { c, view } = makeRig();
  c._buildScenes();
  const list = lastList(view);
  assert.equal(list.empty, false);
  assert.deepEqual(list.groups.map((g) => [g.id, g.title, g.buttons.length]),
    [['general', 'General', 1], ['competition', 'Competition', 5], ['fillers', 'Fillers', 8]]);
  const byId = new Map(list.groups.flatMap((g) => g.buttons).map((b) => [b.id, b]));
  const look = (id) => {
    const { look: kind, color, badge, desc, tip } = byId.get(id);
    return { kind, color, badge, desc, tip };
  };
  assert.deepEqual(look('house'),
    { kind: 'plain', color: null, badge: '', desc: '', tip: 'Open white, full, heads to home' });
  assert.deepEqual(look('red-wins'), { kind: 'big', color: '#e03b36', badge: '', desc: '', tip: 'Red alliance wins' });
  assert.deepEqual(look('tie'), { kind: 'medium', color: '#9b5de5', badge: '', desc: '', tip: 'Tie' });
  assert.deepEqual(look('opening'), {
    kind: 'card', color: null, badge: '2 cues',
    desc: 'Fades up from dark, sweeping wide beams into two sides',
    tip: 'Fades up from dark, sweeping wide beams into two sides',
  });
});

test('sections: in library order, empty ones left out, an unlisted section after them under its id', () => {
  const library = {
    sections: [{ id: 'general', name: 'General' }, { id: 'competition', name: 'Competition' }, { id: 'fillers', name: 'Fillers' }],
    scenes: [
      sceneOf([cue()], { id: 'encore', name: 'Encore', section: 'finale', key: 'e' }),
      sceneOf([cue()], { id: 'glow', name: 'Glow', section: 'fillers', button: 'big' }),
      sceneOf([cue(), cue()], { id: 'walk', name: 'Walk-on', section: 'general', desc: 'Teams walk on', key: 'f5' }),
    ],
  };
  const list = sceneList(library, false);
  assert.deepEqual(list.groups.map((g) => [g.id, g.title, g.buttons.map((b) => b.id)]),
    [['general', 'General', ['walk']], ['fillers', 'Fillers', ['glow']], ['finale', 'finale', ['encore']]]);
  const [walk] = list.groups[0].buttons;
  assert.deepEqual([walk.key, walk.badge, walk.tip], ['F5', '2 cues', 'Teams walk on — key F5']);
  assert.equal(list.groups[2].buttons[0].tip, 'Encore — key E');
  assert.equal(list.groups[1].buttons[0].color, null, 'a match button without a colour takes the accent');
});

test('an empty library draws only its note; Edit mode adds the new-scene button and hint', () => {
  const { c, view } = makeRig({ stored: { dmxScenes: { app: 'ravelle-dmx', scenes: [] } } });
  c._buildScenes();
  assert.deepEqual(lastList(view), { editing: false, empty: true, groups: [] });
  c.setSceneEditing(true);
  assert.deepEqual(view.last('scenes.renderSceneEditing'), [true]);
  assert.deepEqual(lastList(view), { editing: true, empty: true, groups: [] });
});

test('the playbar: cue line, Back and GO by position, loop, one-cue scenes; tooltips name bound keys', () => {
  const { c, view } = makeRig();
  c.saveScene(sceneOf([cue('Dark'), cue(''), cue('Full')], { id: 'three', name: 'Three' }));
  c.saveScene(sceneOf([cue('A'), cue('B')], { id: 'loop', name: 'Round', loop: true }));
  c.saveScene(sceneOf([cue('Only')], { id: 'one', name: 'One' }));
  const bar = () => {
    const b = lastBar(view);
    return [b.shown, b.playing, b.name, b.cue, b.back.enabled, b.go.enabled];
  };

  assert.deepEqual(bar(), [false, null, '', '', false, false]);
  c.playScene('three');
  assert.deepEqual(bar(), [true, 'three', 'Three', 'Cue 1 of 3 · Dark', false, true]);
  c.sceneGo();
  assert.deepEqual(bar(), [true, 'three', 'Three', 'Cue 2 of 3', true, true]);
  c.sceneGo();
  assert.deepEqual(bar(), [true, 'three', 'Three', 'Cue 3 of 3 · Full', true, false]);
  c.sceneBack();
  assert.deepEqual(bar(), [true, 'three', 'Three', 'Cue 2 of 3', true, true]);

  c.playScene('loop');
  c.sceneGo();
  assert.deepEqual(bar(), [true, 'loop', 'Round', 'Cue 2 of 2 · B', true, true], 'a looping scene keeps GO on its last cue');

  c.playScene('one');
  assert.deepEqual(bar(), [true, 'one', 'One', 'Playing', false, false]);

  assert.deepEqual([lastBar(view).back.tip, lastBar(view).go.tip], ['Previous cue', 'Next cue']);
  c.setCueKey('go', 'pagedown');
  c.setCueKey('back', 'space');
  assert.deepEqual([lastBar(view).back.tip, lastBar(view).go.tip], ['Previous cue — key Space', 'Next cue — key Page Down']);

  c.onStopScene();
  assert.deepEqual(bar(), [false, null, '', '', false, false]);
});

test('pressing a scene plays it; in Edit mode it opens the editor, as "+ New scene" does a new one', () => {
  const { c } = makeRig();
  c.pressScene('house');
  assert.equal(c.player.scene?.id, 'house');
  c.onStopScene();

  c.setSceneEditing(true);
  c.pressScene('tie');
  c.newScene();
  assert.equal(c.player.active, false, 'nothing plays in Edit mode');

  const editor = fakeEditor();
  c.editor = editor;
  c.pressScene('tie');
  c.newScene();
  assert.deepEqual(editor.calls, [['open', 'tie'], ['openNew']]);
});

test('entering Show turns Edit mode off, and Show does not let it back on', () => {
  const { c, view } = makeRig({ stored: { dmxFixtureCount: '4' } });
  c.mount();
  c.setSceneEditing(true);
  assert.equal(c.sceneEditing, true);
  c.setUiMode('show');
  assert.equal(c.sceneEditing, false);
  assert.equal(lastList(view).editing, false);
  c.setSceneEditing(true);
  assert.equal(c.sceneEditing, false);
  c.setUiMode('program');
  c.setSceneEditing(true);
  assert.equal(c.sceneEditing, true);
});

test('the blind bar follows the preview, cue by cue, and the editor hears of each change', () => {
  const { c, view } = makeRig();
  const editor = fakeEditor();
  c.editor = editor;
  c.startBlind(sceneOf([cue(), cue(), cue()], { name: 'Walk-on' }), 1);
  assert.deepEqual(view.last('scenes.renderBlind'), ['BLIND · Walk-on — cue 2 of 3 — preview only, the rig is not following']);
  c.blindPlayer.go();
  assert.deepEqual(view.last('scenes.renderBlind'), ['BLIND · Walk-on — cue 3 of 3 — preview only, the rig is not following']);
  c.startBlind(sceneOf([cue()], { name: 'Glow' }));
  assert.deepEqual(view.last('scenes.renderBlind'), ['BLIND · Glow — preview only, the rig is not following']);
  c.stopBlind();
  assert.deepEqual(view.last('scenes.renderBlind'), [null]);
  assert.equal(editor.calls.length, 4);
  assert.ok(editor.calls.every((call) => call[0] === 'blind'));
  assert.equal(c.player.active, false, 'the live player never moved');
});
