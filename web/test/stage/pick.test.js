import { test } from 'node:test';
import assert from 'node:assert/strict';

import { rigOf, sceneOf } from '../lib/scenes.js';

const sysLogs = (c) => c.logs.filter((e) => e.direction === 'sys').map((e) => e.text);
/** A pointer at a drawing point, with the drawing shown at one pixel per unit. */
const at = (p, dx = 0, dy = 0) => ({ sx: p.x + dx, sy: p.y + dy, px: p.x + dx, py: p.y + dy });

function stageOf(modes, stored = {}) {
  const rig = rigOf(modes, { connected: true, stored });
  rig.c.setUiMode('setup', true);
  rig.c._buildVis();
  return rig;
}

/** Settles the animation: frames until nothing moves. */
function settle(c) {
  for (let k = 0; k < 400; k++) if (!c._visFrame(0.05)) return;
}

test('a press that moves 5 pixels is a click (selection toggles); 6 pixels is a drag', () => {
  const { c } = stageOf(['small-9', 'small-9']);
  const head = c._p3(c._visPlace(0));
  c.stagePress(0, at(head));
  c.stageMove(at(head, 3, 4));
  c.stageRelease();
  assert.deepEqual([...c.selected], [0], 'a click selects');
  c.stagePress(0, at(head));
  c.stageRelease();
  assert.deepEqual([...c.selected], [], 'a second click deselects');

  c.stagePress(0, at(head));
  c.stageMove(at(head, 6, 0));
  assert.ok(c.stage.drag, 'past 5 pixels it is a drag');
  c.stageRelease();
  assert.deepEqual([...c.selected], [], 'a drag selects nothing');
  assert.ok(sysLogs(c).some((l) => l.startsWith('Head 1: x = ')), 'a drag places');
});

test('dragging along the truss: snapped to 5 cm, others frozen, held at the end; seen end-on does nothing', () => {
  const { c, storage } = stageOf(['small-9', 'small-9', 'small-9', 'small-9']);
  const head = c._p3(c._visPlace(0));
  const target = c._p3({ x: -1.02, y: 5.5, z: 5.5 });
  c.stagePress(0, at(head));
  c.stageMove(at(target));
  assert.ok(Math.abs(c.stage.drag.x - -1.02) < 1e-6, 'the drag follows the pointer exactly');
  c.stageRelease();
  assert.equal(c.state.fixtures[0].pos.x, -1, 'stored on the 5 cm grid');
  assert.deepEqual(JSON.parse(storage.getItem('dmxFixturePos')).map((p) => p.x), [-1, -1.375, 1.375, 4.125]
    .map((x, k) => (k === 0 ? x : Math.round(x * 20) / 20)));
  assert.ok(sysLogs(c).includes('3 other fixtures fixed where they were so nothing moved. Spread evenly puts the rig back on auto.'));

  // Past the end of the truss: held at the end.
  const now = c._p3(c._visPlace(3));
  c.stagePress(3, at(now));
  c.stageMove(at(c._p3({ x: 9, y: 5.5, z: 5.5 })));
  assert.equal(c.stage.drag.x, 5.5);
  c.stageCancel();
  assert.equal(c.stage.drag, null, 'a cancelled drag places nothing');
  assert.equal(c.state.fixtures[3].pos.x, 4.15, 'the cancelled fixture keeps its place');

  // From the side, sighting straight along the truss (the drawing's centre column), a drag gives nothing.
  c.orbitView(Math.PI / 2, 0);
  const side = c._p3(c._visPlace(1));
  c.stagePress(1, at(side));
  c.stageMove({ sx: 500, sy: side.y, px: side.x + 40, py: side.y });
  assert.equal(c.stage.drag, null);
  c.stageRelease();
  assert.equal(c.state.fixtures[1].pos.x, -1.35, 'unchanged');
});

test('up a leg, across the floor (snapping into line, Alt free)', () => {
  const { c } = stageOf(['small-9', 'slimpar64-8', 'slimpar64-8'], {
    dmxFixtureMounts: ['legL', 'floor', 'floor'], dmxFixturePos: [null, { x: -3, z: 3 }, { x: 2, z: 5 }],
  });
  const leg = c._visPlace(0);
  c.stagePress(0, at(c._p3(leg)));
  c.stageMove(at(c._p3({ ...leg, y: 2.43 })));
  c.stageRelease();
  assert.equal(c.state.fixtures[0].pos.y, 2.45);
  assert.equal(sysLogs(c).find((l) => l.startsWith('Head 1:')), 'Head 1: 2.45 m up the leg — stage left.');

  // The floor par is grabbed off-centre; the offset holds, so it does not jump on pickup.
  const par = c._visPlace(1);
  const grab = at(c._p3(par), 5, -8);
  const drop = c._p3({ x: 1.85, y: 0, z: 3.2 });
  c.stagePress(1, grab);
  c.stageMove({ ...at(drop, 5, -8) });
  assert.deepEqual([c.stage.drag.x, c.stage.drag.lineX, c.stage.drag.z, c.stage.drag.lineZ], [2, 2, 3.36, 3.36],
    'snapped onto the other par’s column and the default row');
  c.stageMove({ ...at(drop, 5, -8) }, { alt: true });
  assert.ok(Math.abs(c.stage.drag.x - 1.85) < 1e-6 && Math.abs(c.stage.drag.z - 3.2) < 1e-6, 'Alt places it freely');
  c.stageMove({ ...at(drop, 5, -8) });
  c.stageRelease();
  assert.deepEqual(c.state.fixtures[1].pos, { x: 2, y: null, z: 3.36 });
  assert.ok(sysLogs(c).includes('Par 2: x = 2.00 m, z = 3.36 m.'));
});

test('Show mode: a click neither selects nor moves, and a pool cannot be dragged', () => {
  const { c } = stageOf(['small-9']);
  c.setUiMode('show');
  const head = c._p3(c._visPlace(0));
  assert.equal(c.stagePress(0, at(head)), false);
  c.stageMove(at(head, 40, 0));
  c.stageRelease();
  assert.equal(c.stagePress(0, at(head), { grip: true }), false);
  assert.deepEqual([[...c.selected], c.state.fixtures[0].pos.x, c.state.fixtures[0].pan], [[], null, 128]);
});

test('dragging a pool’s ring aims the head there at once, sends it, and logs on release', () => {
  const { c, sent } = stageOf(['small-9', 'slimpar64-8']);
  assert.equal(c.stagePress(1, at({ x: 0, y: 0 }), { grip: true }), false, 'only heads have a ring');
  const spot = { x: 0, y: 0, z: 2 };
  sent.length = 0;
  c.stagePress(0, at({ x: 0, y: 0 }), { grip: true });
  c.stageMove(at(c._p3(spot)));
  const f = c.state.fixtures[0];
  assert.deepEqual(c.solveAim(0, spot), { pan: f.pan, tilt: f.tilt }, 'aimed at the floor point under the pointer');
  assert.notEqual(f.tilt, 128);
  assert.deepEqual([c._visAnim[0].pan, c._visAnim[0].tilt], [f.pan, f.tilt], 'drawn there with no easing');
  assert.ok(sent.some((line) => line.startsWith('B1:')), `sent at once: ${sent.join(' | ')}`);
  // A point on the back wall: the beam's centre lands on the wall.
  const wall = { x: -1, y: 3, z: 8 };
  c.stageMove(at(c._p3(wall)));
  const hit = c._roomHit(c._lensOf(c._placeOf(0), c._frameOf(c.state.fixtures[0])), c._beamDirOf(c.state.fixtures[0]));
  assert.equal(hit.face, 'z+');
  assert.ok(Math.hypot(hit.point.x - wall.x, hit.point.y - wall.y) < 0.15, JSON.stringify(hit.point));
  c.stageRelease();
  const g = c.state.fixtures[0];
  assert.equal(sysLogs(c).at(-1), `Head 1 aimed: pan ${g.pan}, tilt ${g.tilt}`);

  c.startBlind(sceneOf([{ values: [{ target: 'all', dimmer: 100 }] }]));
  assert.equal(c.stagePress(0, at({ x: 0, y: 0 }), { grip: true }), false, 'no aiming during a blind preview');
});

test('the animation: heads ease at most 900 units a second and land; a dropped fixture slides home', () => {
  const { c } = stageOf(['small-9', 'small-9']);
  c._setAttrs(0, { pan: 255 });
  c._visFrame(0.05);
  const first = c._visAnim[0].pan;
  assert.ok(first > 128 && first - 128 <= 45 + 1e-9, `one frame moves at most 45 units: ${first}`);
  settle(c);
  assert.equal(c._visAnim[0].pan, 255, 'lands on the value');
  assert.equal(c._visFrame(0.05), false, 'a still rig keeps the loop asleep');

  const from = c._visAnim[1].x;
  const head = c._p3(c._visPlace(1));
  c.stagePress(1, at(head));
  c.stageMove(at(c._p3({ x: -2, y: 5.5, z: 5.5 })));
  c._visFrame(0.05);
  const mid = c._visAnim[1].x;
  assert.ok(mid < from && mid > -2, 'slides toward the drag');
  c.stageRelease();
  assert.equal(c._visAnim[1].x, mid, 'the rebuild keeps where it was drawn');
  settle(c);
  assert.equal(c._visAnim[1].x, -2);
});

test('walking keys: taken over the stage only; modifiers let go; Home resets the view', () => {
  const { c } = stageOf(['small-9']);
  const w = { key: 'w', code: 'KeyW' };
  assert.equal(c.flyKeyDown(w), false, 'not over the stage');
  assert.equal(c.flyKeyDown({ ...w, repeat: true }), false, 'a repeat of a key not taken is left alone');
  c.setStageHover(true);
  assert.equal(c.flyKeyDown(w, { typing: true }), false, 'typing');
  const down = { key: 'ArrowDown', code: 'ArrowDown' };
  assert.equal(c.flyKeyDown(down, { focusTakesArrows: true }), false, 'a focused fader keeps its arrows');
  assert.equal(c.flyKeyDown(w, { focusTakesArrows: true }), true, 'but W still walks');
  assert.equal(c.flyKeyUp(w), true);
  assert.equal(c.flyKeyDown(w), true);
  assert.equal(c.flyKeyDown({ ...w, repeat: true }), true, 'its repeats are taken too');
  const z0 = c.visView.pan.z;
  c._visFrame(0.1);
  assert.ok(Math.abs(c.visView.pan.z - z0 - 0.35 * c._cam.dist * 0.1) < 0.05, 'walked upstage');
  assert.equal(c.flyKeyDown({ key: 'Control', code: 'ControlLeft', ctrlKey: true }), false);
  assert.equal(c.flyKeyUp(w), false, 'Ctrl let every walking key go');

  // Against the stage-left wall the pan stops; back again moves at once.
  for (let k = 0; k < 50; k++) c.panView(1, 0, 0);
  assert.equal(c.visView.pan.x, 5.5);
  assert.equal(c.panView(1, 0, 0), false);
  c.panView(-0.5, 0, 0);
  assert.equal(c.visView.pan.x, 5);

  assert.equal(c.zoomView(-100000), true);
  assert.equal(c.zoomView(-100), false, 'at the stop nothing happens');
  assert.equal(c.flyKeyDown({ key: 'Home', code: 'Home' }), true);
  assert.deepEqual(c.visView, { yaw: 0, pitch: 0, zoom: 1, pan: { x: 0, y: 0, z: 0 } });
  assert.equal(sysLogs(c).at(-1), 'View reset to front of house.');

  c.orbitView(0, 0.3);
  c.orbitView(-0.1, 0);
  c.endOrbit();
  assert.equal(sysLogs(c).at(-1), 'View: yaw -6° · pitch 17°');
  c.endOrbit();
  assert.equal(sysLogs(c).filter((l) => l.startsWith('View: yaw')).length, 1, 'a bare right-click logs nothing');
});
