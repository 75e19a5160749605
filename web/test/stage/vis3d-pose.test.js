// The 3D render poses every fixture where the flat drawing draws it, and a
// head's beam lands in the flat drawing's ring — at rest, sliding home after
// a drop and under the pointer while dragged; it draws every frame while a
// fixture's look changes by itself.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fixtureShape } from '../../js/stage/stage-fixtures.js';
import { animatesByItself } from '../../js/stage/vis3d-output.js';
import { beamLanding, drawnPose } from '../../js/stage/vis3d-pose.js';
import { rigOf } from '../lib/scenes.js';

/** A pointer at a drawing point, with the drawing shown at one pixel per unit. */
const at = (p) => ({ sx: p.x, sy: p.y, px: p.x, py: p.y });
const near = (a, b, tol, what) => {
  for (const k of Object.keys(b)) assert.ok(Math.abs(a[k] - b[k]) <= tol, `${what}: ${k} ${a[k]} vs ${b[k]}`);
};

function stageOf(modes, stored = {}) {
  const rig = rigOf(modes, { connected: true, stored });
  rig.c.setUiMode('setup', true);
  rig.c._buildVis();
  return rig;
}

/** Drags fixture i toward a room point and lets it slide part of the way there. */
function dragToward(c, i, to) {
  c.stagePress(i, at(c._p3(c._visPlace(i))));
  c.stageMove(at(c._p3(to)));
  assert.equal(c.stage.drag?.i, i, 'the fixture is dragged');
  for (let k = 0; k < 3; k++) c._visFrame(0.02);
  assert.notEqual(c._visAnim[i].x, c.stage.drag.x, 'still sliding toward the pointer');
  assert.notEqual(c._visAnim[i].x, c._placeOf(i).x, 'no longer at its place');
}

/** Head 1 stands on the floor, head 2 hangs on the truss; the moments to look at them. */
const moments = [
  ['at rest', () => {}],
  ['sliding home after a drop', (c) => {
    c._visAnim[0].x += 1.3;
    c._visAnim[1].x -= 0.8;
  }],
  ['dragged across the floor', (c) => dragToward(c, 0, { x: 2.2, y: 0, z: 2.4 })],
  ['dragged along the truss', (c) => dragToward(c, 1, { x: -2.6, y: 5.5, z: 5.5 })],
];

test('each fixture is posed where the flat drawing draws it, and its beam lands in the drawn ring', () => {
  for (const [what, setUp] of moments) {
    const { c } = stageOf(['small-9', 'medium-13'], { dmxFixtureMounts: ['floor', 'truss'] });
    c._setAttrs(0, { dimmer: 255, pan: 150, tilt: 90 });
    c._setAttrs(1, { dimmer: 255, pan: 100, tilt: 140 });
    setUp(c);
    for (const i of [0, 1]) {
      const f = c.visOf(i);
      const pose = drawnPose(c.stage, i, f);
      const shape = fixtureShape(c, i, 0);
      if (c.stage.drag?.i === i) assert.deepEqual([pose.at.y, pose.at.z], [c.stage.drag.y, c.stage.drag.z], `${what}: at the drag`);
      const drawn = c._p3(pose.at);
      near(drawn, { x: shape.hit.x + shape.hit.w / 2, y: shape.hit.y + shape.hit.h / 2 }, 1e-6, `${what}, head ${i + 1} under its hit box`);
      assert.deepEqual([pose.pan, pose.tilt], [c._visAnim[i].pan, c._visAnim[i].tilt], `${what}: drawn pan and tilt`);
      const hit = beamLanding(c, c._vis3d, c.state.fixtures[i], pose);
      assert.ok(hit, `${what}, head ${i + 1}: the beam lands`);
      near(c._p3(hit.point), { x: shape.beam.grip.x, y: shape.beam.grip.y }, 1e-6, `${what}, head ${i + 1} in its ring`);
    }
  }
});

test('a strobing bar or par draws every frame while lit; so do cycling or strobing heads and bubbles', () => {
  const cases = [
    // [what, kind, fixture, colour name, gobo name, animates]
    ['a bar strobing', 'bar', { mode: 'lcb14-8', dimmer: 255, strobe: 120 }, null, null, true],
    ['a par strobing', 'par', { mode: 'slimpar64-8', dimmer: 255, strobe: 10 }, null, null, true],
    ['the 12-lens par strobing at its fastest', 'par', { mode: 'par12x12l-11', dimmer: 255, strobe: 249 }, null, null, true],
    ['a dark par strobing', 'par', { mode: 'slimpar64-8', dimmer: 0, strobe: 120 }, null, null, false],
    ['a bar with the shutter open', 'bar', { mode: 'lcb14-8', dimmer: 255, strobe: 0 }, null, null, false],
    ['a bar past the strobe range', 'bar', { mode: 'lcb14-8', dimmer: 255, strobe: 250 }, null, null, false],
    ['a bar without a strobe channel', 'bar', { mode: 'lcb14-6', dimmer: 255, strobe: 120 }, null, null, false],
    ['a head strobing', 'head', { mode: 'small-9', dimmer: 255, strobe: 100 }, 'Red', 'Open', true],
    ['a head cycling colours', 'head', { mode: 'medium-11', dimmer: 255, strobe: 0 }, 'Auto cycle', 'Open', true],
    ['a dark head cycling gobos', 'head', { mode: 'small-9', dimmer: 0, strobe: 0 }, 'Red', 'Auto', false],
    ['a still head', 'head', { mode: 'small-9', dimmer: 255, strobe: 0 }, 'Red', 'Gobo 2', false],
    ['a hazer blowing bubbles', 'hazer', { mode: 'bubblehaze-4', dimmer: 0, bubble: 200 }, null, null, true],
    ['a hazer without bubbles', 'hazer', { mode: 'bubblehaze-4', dimmer: 0, bubble: 0 }, null, null, false],
  ];
  for (const [what, kind, f, colour, gobo, want] of cases) {
    assert.equal(animatesByItself(kind, f, 255, colour, gobo), want, what);
  }
  assert.equal(animatesByItself('bar', { mode: 'lcb14-8', dimmer: 255, strobe: 120 }, 0), false, 'under a master at zero');
});
