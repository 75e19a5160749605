// The stage object on its own: built from fakes for everything it is handed,
// with no controller anywhere, it draws, animates, takes presses and pops out.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { DEFAULT_ROOM, stageGeometry } from '../../js/rig/room.js';
import { StageArea } from '../../js/stage/stage-area.js';
import { POPOUT_OUT } from '../../js/stage/stage-popout.js';
import { VirtualClock } from '../lib/clock.js';
import { RecordingView } from '../lib/view.js';

const at = (p, dx = 0) => ({ sx: p.x + dx, sy: p.y, px: p.x + dx, py: p.y });

/** Two heads on the truss and fakes for every call the stage makes, each recording what it was given. */
function standAlone() {
  const geo = stageGeometry(DEFAULT_ROOM);
  const fixtures = [
    { mode: 'small-9', mount: 'truss', pan: 128, tilt: 128, dimmer: 0 },
    { mode: 'small-9', mount: 'truss', pan: 128, tilt: 128, dimmer: 0 },
  ];
  const places = [{ x: -2, y: geo.trussY, z: geo.trussZ }, { x: 2, y: geo.trussY, z: geo.trussZ }];
  const calls = [];
  const record = (name) => (...args) => {
    calls.push([name, ...args]);
  };
  const view = new RecordingView();
  const keys = { name: 'the show keys' };
  const stage = new StageArea({
    time: new VirtualClock(),
    view: view.stage,
    room: () => geo,
    fixtures: () => fixtures,
    master: () => 255,
    visOf: (i) => fixtures[i],
    placeOf: (i) => places[i],
    kindOf: () => 'head',
    orientOf: () => 'down',
    selected: () => new Set([1]),
    toggleSelect: record('toggleSelect'),
    markSelection: () => view.renderSelection(new Set([1])),
    placeByHand: record('placeByHand'),
    snapFloor: (i, x, z) => ({ x, z }),
    aimAt: record('aimAt'),
    nameOf: (i) => `Head ${i + 1}`,
    pickable: () => true,
    blinding: () => false,
    haze: () => 0,
    stepSmoke: (dt) => {
      calls.push(['stepSmoke', dt]);
      return false;
    },
    log: record('log'),
    keys,
  });
  return { stage, view, fixtures, places, calls, keys, geo };
}

test('built from fakes alone, the stage draws, eases, takes a click and a drag, and pops out', () => {
  const { stage, view, fixtures, places, calls, keys, geo } = standAlone();

  stage.build();
  assert.deepEqual(view.calls.map((c) => c.name), ['stage.build', 'stage.drawShell', 'stage.drawFixtures', 'renderSelection']);
  assert.deepEqual(view.argsOf('stage.build'), [[2]]);
  assert.deepEqual(view.argsOf('renderSelection'), [[new Set([1])]]);
  assert.deepEqual(stage.anim.map((a) => a.x), [-2, 2], 'the drawn places start where the fixtures stand');

  // A still rig: the loop sleeps and nothing is redrawn; the smoke gets the step held to 50 ms.
  view.calls.length = 0;
  assert.equal(stage.frame(0.2), false);
  assert.deepEqual(view.argsOf('stage.drawFixtures'), []);
  assert.deepEqual(calls.at(-1), ['stepSmoke', 0.05]);

  // A new pan: the head swings toward it over frames and lands.
  fixtures[0] = { ...fixtures[0], pan: 200 };
  assert.equal(stage.frame(0.016), true);
  assert.ok(stage.anim[0].pan > 128 && stage.anim[0].pan < 200, `swinging: ${stage.anim[0].pan}`);
  assert.equal(view.argsOf('stage.drawFixtures').length, 1, 'redrawn when it moved');
  for (let k = 0; k < 200 && stage.frame(0.05); k++);
  assert.equal(stage.anim[0].pan, 200);

  // A click selects through the call it was handed.
  const head = stage.p3(stage.visPlace(0));
  assert.equal(stage.pick.press(0, at(head)), true);
  stage.pick.release();
  assert.deepEqual(calls.filter((c) => c[0] === 'toggleSelect'), [['toggleSelect', 0]]);

  // A drag along the truss: drawn at the pointer while held, placed by hand on release.
  const target = stage.p3({ x: -1, y: geo.trussY, z: geo.trussZ });
  stage.pick.press(0, at(head));
  stage.pick.move(at(target));
  assert.ok(Math.abs(stage.drag.x - -1) < 1e-6, `the drag follows the pointer: ${stage.drag.x}`);
  stage.frame(0.016);
  assert.ok(stage.anim[0].x > places[0].x && stage.anim[0].x < -1, 'the fixture slides toward the pointer');
  stage.pick.release();
  const [[, i, placed]] = calls.filter((c) => c[0] === 'placeByHand');
  assert.equal(i, 0);
  assert.ok(Math.abs(placed.x - -1) < 1e-6 && placed.y === geo.trussY && placed.z === geo.trussZ);
  assert.equal(stage.drag, null);

  // The pop-out: the keys it was handed are wired in the new window, frames restart on it.
  const win = { closed: false };
  view.stage.popout.openPopout = () => win;
  stage.popout.popOut();
  assert.equal(stage.popout.out, true);
  assert.deepEqual(view.argsOf('stage.popout.wirePopoutKeys'), [[win, keys]]);
  assert.deepEqual(view.argsOf('stage.restartVisFrames'), [[stage]]);
  assert.deepEqual(calls.at(-1), ['log', 'sys', POPOUT_OUT]);
});
