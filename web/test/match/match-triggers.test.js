// The match triggers on the real controller: the list as drawn (headings,
// rows, the action lists from the scene library, a binding whose scene is
// gone), binding and unbinding, each action through the controller's own
// operations, the timed flash and fog, the Test button, failures, and the
// phones told at once.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { FakeFtcNet } from '../lib/ftc-net.js';
import { rigOf, sceneOf } from '../lib/scenes.js';
import { FTC_KEY } from '../../js/match/ftc-rules.js';
import { FTC_TRIGGER_IDS, actionChoices } from '../../js/match/trigger-rules.js';

// Bar, head, fogger, hazer: every machine a trigger can drive.
const RIG = ['lcb14-8', 'small-9', 'geyser-p7', 'bubblehaze-4'];
const THREE = sceneOf(
  [0, 1, 2].map((i) => ({ label: `Cue ${i + 1}`, fade: 0, set: [{ target: 'all', dimmer: 100 + 50 * i }] })),
  { id: 'walk-in', name: 'Walk in', section: 'general' },
);

/** A mounted controller with a remote server hook that records what the phones are sent. */
function triggerRig({ triggers = {} } = {}) {
  const states = [];
  const remoteHook = {
    start: async (port) => ({ port, urls: [], qr: '' }),
    stop: async () => null,
    state: async (json) => states.push(JSON.parse(json)),
    onCommand: async () => () => {},
    onClients: async () => () => {},
    onPins: async () => () => {},
  };
  const rig = rigOf(RIG, { ftcNet: new FakeFtcNet(), remoteHook, stored: { [FTC_KEY]: { triggers } } });
  rig.c._hasSerialApi = () => true;
  rig.c.mount();
  // An id that holds a colon: an action is split at its first colon only.
  rig.c.saveScene({ ...THREE, id: 'walk:in' });
  const link = rig.c.ftclive;
  return { ...rig, link, triggers: link.triggers, states, logs: () => rig.c.logs.map((e) => e.text) };
}

test('a fresh install: both headings, every trigger at Nothing, and Test says so', () => {
  const { triggers, view } = triggerRig();
  triggers.renderTriggers();
  const [groups] = view.last('ftclive.renderFtcTriggers');
  assert.deepEqual(groups.map((g) => g.heading), ['During the match', 'After the match']);
  const rows = groups.flatMap((g) => g.rows);
  assert.deepEqual(rows.map((r) => r.id), FTC_TRIGGER_IDS);
  for (const row of rows) {
    assert.equal(row.selected, '');
    assert.equal(row.bound, false);
    assert.equal(row.options[0].text, 'Nothing');
  }
  const countdown = rows.find((r) => r.id === 'countdown');
  assert.equal(countdown.name, 'When: Countdown');
  assert.equal(countdown.tip, 'Do what “Countdown” does, now');
  assert.equal(triggers.fire('countdown', { test: true }), false);
  assert.deepEqual(view.last('ftclive.renderFtcMessage'), [{ text: '“Countdown” is set to do nothing.', kind: '' }]);
});

test('binding: unknown triggers are refused, an empty action unbinds, and the row is marked', () => {
  const { triggers, view, storage } = triggerRig();
  assert.equal(triggers.setTrigger('halftime', 'go'), false);
  assert.equal(triggers.setTrigger('end', 'scene:walk:in'), true);
  assert.deepEqual(storage.json(FTC_KEY).triggers, { end: 'scene:walk:in' });
  const [row] = view.last('ftclive.renderFtcTrigger');
  assert.deepEqual([row.id, row.bound, row.selected], ['end', true, 'scene:walk:in']);
  triggers.setTrigger('end', '');
  assert.deepEqual(storage.json(FTC_KEY).triggers, {});
  assert.equal(view.last('ftclive.renderFtcTrigger')[0].bound, false);
});

test('each action runs the controller operation its button runs', () => {
  const cases = [
    ['scene:walk:in', (c) => c.player.active && c.player.scene.id === 'walk:in' && c.player.idx === 0],
    ['go', (c) => c.player.idx === 1],
    ['stop', (c) => !c.player.active && c.state.fixtures.every((f) => f.dimmer === 0)],
    ['haze:on', (c) => c.hazing],
    ['blackout', (c, sent) => !c.player.active && !c.hazing && sent.includes('X')],
  ];
  const { c, triggers, sent, logs } = triggerRig();
  c.setHaze(false);
  c.playScene('walk:in');
  c.player.stop();
  for (const [action, done] of cases) {
    if (action === 'go' || action === 'stop' || action === 'blackout') c.playScene('walk:in');
    if (action === 'blackout') c.setHaze(true);
    triggers.setTrigger('teleop', action);
    assert.equal(triggers.fire('teleop'), true, action);
    assert.ok(done(c, sent), action);
    assert.equal(logs().at(-1), 'FTC Live: Driver-controlled.');
  }
  triggers.setTrigger('teleop', 'haze:off');
  c.setHaze(true);
  triggers.fire('teleop', { test: true });
  assert.equal(c.hazing, false);
  assert.equal(logs().at(-1), 'FTC Live: Driver-controlled (test).');
  triggers.setTrigger('teleop', 'dance');
  assert.equal(triggers.fire('teleop'), false);
});

test('a timed flash runs until a second after the last start; fog for five seconds', () => {
  const { c, triggers, clock } = triggerRig({ triggers: { teleop321: 'flash', teleop: 'flash', end: 'fog' } });
  triggers.fire('teleop321');
  assert.equal(c.flashing, true);
  clock.advance(500);
  triggers.fire('teleop', { test: true });
  clock.advance(999);
  assert.equal(c.flashing, true, 'extended by the second start');
  clock.advance(1);
  assert.equal(c.flashing, false);

  triggers.fire('end');
  assert.equal(c.fogging, true);
  clock.advance(4999);
  assert.equal(c.fogging, true);
  clock.advance(1);
  assert.equal(c.fogging, false);
});

test('a scene since deleted: shown as gone in the list, and an error when its moment comes', () => {
  const { c, triggers, view, logs } = triggerRig({ triggers: { end: 'scene:walk:in' } });
  c.deleteScene('walk:in');
  triggers.renderTriggers();
  const row = view.last('ftclive.renderFtcTriggers')[0].flatMap((g) => g.rows).find((r) => r.id === 'end');
  assert.deepEqual(row.options.at(-1), { value: 'scene:walk:in', text: '(scene no longer exists)' });
  assert.equal(row.selected, 'scene:walk:in');
  assert.equal(triggers.fire('end'), false);
  assert.equal(logs().at(-1), '! FTC Live: “Match end” plays a scene that no longer exists.');
  assert.deepEqual(triggers.settings().triggers, { end: 'scene:walk:in' }, 'the binding stays');
});

test('an operation that fails is logged with its reason and the feed carries on', () => {
  const { c, triggers, logs } = triggerRig({ triggers: { start: 'go', end: 'haze:on' } });
  c.sceneGo = () => {
    throw new Error('boom');
  };
  assert.equal(triggers.fire('start'), false);
  assert.equal(logs().at(-1), '! FTC Live: “Match start (auto)” failed: boom');
  assert.equal(triggers.fire('end'), true);
});

test('a trigger fired while the phone remote runs reaches the phones at once', async () => {
  const { c, triggers, states } = triggerRig({ triggers: { start: 'scene:walk:in' } });
  await c.remote.start();
  states.length = 0;
  triggers.fire('start');
  assert.equal(states.length, 1, 'published without waiting for the next update');
  assert.equal(states[0].playing.id, 'walk:in');
});

test('the action list: fixed actions, then the scenes under their sections in library order', () => {
  const library = {
    sections: [{ id: 'a', name: 'Alpha' }, { id: 'b', name: 'Empty' }, { id: 'c', name: 'Gamma' }],
    scenes: [
      { id: 'x', name: 'X', section: 'c' }, { id: 'y', name: 'Y', section: 'a' }, { id: 'z', name: 'Z', section: 'lost' },
      { id: 'w', name: 'W', section: 'a' },
    ],
  };
  const { options, groups, gone } = actionChoices(library, 'scene:w');
  assert.deepEqual(options.map((o) => o.text), [
    'Nothing', 'Stop scene', 'GO (next cue)', 'Release all (blackout)', 'Flash (1 s)', 'Fog (5 s)', 'Haze on', 'Haze off',
  ]);
  assert.deepEqual(groups.map((g) => [g.label, g.options.map((o) => o.value)]), [
    ['Play scene — Alpha', ['scene:y', 'scene:w']],
    ['Play scene — Gamma', ['scene:x']],
    ['Play scene — Scenes', ['scene:z']],
  ]);
  assert.equal(gone, false);
  assert.equal(actionChoices(library, 'scene:q').gone, true);
});
