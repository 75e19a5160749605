import { test } from 'node:test';
import assert from 'node:assert/strict';

import { dropMarker, fixtureShape, hazeVeil } from '../../js/stage/stage-fixtures.js';
import { shellItems } from '../../js/stage/stage-shell.js';
import { rigOf } from '../lib/scenes.js';

function stageOf(modes, stored = {}) {
  const rig = rigOf(modes, { connected: true, stored });
  rig.c.setUiMode('setup', true);
  rig.c._buildVis();
  return rig;
}

/** Points of a drawing path "Mx yLx y…Z". */
const pointsOf = (d) => d.replace(/[MZ]/g, '').split('L').map((p) => p.split(' ').map(Number));
const labels = (items) => items.filter((i) => i.tag === 'text').map((i) => i.text);

test('the shell: walls seen from outside are left out; a label whose centre is behind the eye is skipped', () => {
  const { c } = stageOf(['small-9']);
  let items = shellItems(c._cam, c._vis3d);
  assert.deepEqual(labels(items).sort(), ['BACKSTAGE', 'LEFTSTAGE', 'RIGHTSTAGE'], 'the front wall faces away');
  assert.equal(items[0].fill, '#0B0F14', 'the far back wall is painted first');

  // Walk through the back wall's plane to stand just inside the room, facing the audience.
  c.orbitView(Math.PI, 0);
  items = shellItems(c._cam, c._vis3d);
  assert.ok(labels(items).includes('FRONTSTAGE'));
  assert.ok(!labels(items).includes('BACKSTAGE'));
  c.resetView();
  c.zoomView(-3000);
  c.panView(0, 0, -3);
  // Zoomed right in at the front wall: the eye sits inside the room, the side walls' centres are beside it.
  items = shellItems(c._cam, c._vis3d);
  for (const item of items) {
    if (item.tag !== 'path') continue;
    for (const [x, y] of pointsOf(item.d.split('M').filter(Boolean).map((s) => 'M' + s)[0])) {
      assert.ok(Number.isFinite(x) && Number.isFinite(y) && Math.abs(x) < 1e6 && Math.abs(y) < 1e6, item.d.slice(0, 60));
    }
  }
});

test('a head: its pool folds over the floor–back-wall corner; a lens behind the eye casts nothing', () => {
  const { c } = stageOf(['small-9', 'small-9']);
  c.aimAt(0, { x: -2.75, y: 0, z: 8 });
  const shape = fixtureShape(c, 0, 0);
  const rim = pointsOf(shape.beam.pool);
  assert.equal(rim.length, 32);
  const floorY = c._p3({ x: -2.75, y: 0, z: 8 }).y;
  assert.ok(rim.some(([, y]) => y < floorY - 1) && rim.some(([, y]) => y > floorY + 1),
    'rim points above (on the wall) and below (on the floor) the corner line');
  assert.ok(shape.beam.grip.r >= 12);
  assert.equal(shape.lens.fill === '#0B0B0C', false, 'a lit head shows its colour');
  c._setAttrs(0, { dimmer: 0 });
  assert.equal(fixtureShape(c, 0, 0).lens.fill, '#0B0B0C');
  assert.equal(fixtureShape(c, 0, 0).beam.poolOpacity, 0);

  // Head 1 faces the audience; the eye walks up to it, half a metre in front of its body.
  c.setFixtureOrient(0, 'fs');
  c.stage.visView = { yaw: 0, pitch: 0, zoom: 0.25, pan: { x: -2.75, y: 3.2, z: 4.675 } };
  c._updateCam();
  c.stage.seedAnim();
  assert.ok(c._depth(c._lensOf(c._placeOf(0), c._frameOf(c.state.fixtures[0]))) < 0.4);
  const close = fixtureShape(c, 0, 0);
  assert.ok(close.body, 'the head is drawn');
  assert.equal(close.beam, null, 'a light at your back casts nothing');
  c.panView(0, 0, 1);
  assert.equal(fixtureShape(c, 0, 0), null, 'a head behind the eye is not drawn');
});

test('a bar’s dots run the way the rig does: halves by segAt, a flip reverses them', () => {
  const { c } = stageOf(['lcb14-12']);
  c._setAttrs(0, { color: 'Red', dots: 'Blue', beam: 0, beam2: 0 });
  const fills = () => fixtureShape(c, 0, 0).dots.map((d) => d.fill);
  const red = fills()[13];
  const blue = fills()[0];
  assert.notEqual(red, blue);
  assert.deepEqual(fills(), [...Array(7).fill(blue), ...Array(7).fill(red)], 'hung counting back from the far end');
  c.setFixtureFlip(0, true);
  assert.deepEqual(fills(), [...Array(7).fill(red), ...Array(7).fill(blue)]);
  c._setAttrs(0, { beam: 255 });
  assert.notEqual(fills()[0], red, 'the beam LEDs wash the first section toward warm white');
});

test('the drop marker follows a snapped floor drag; the veil shows only with haze', () => {
  const { c } = stageOf(['slimpar64-8'], { dmxFixtureMounts: ['floor'] });
  assert.equal(dropMarker(c), null);
  c.stage.pick.drag = { i: 0, x: 0, y: 0, z: 3.36, lineX: 0, lineZ: 3.36 };
  const marker = dropMarker(c);
  assert.equal(marker.guides.split('M').filter(Boolean).length, 2, 'the row and the column');
  c.stage.pick.drag = { i: 0, x: 1, y: 0, z: 2 };
  assert.equal(dropMarker(c).guides, '');

  assert.equal(hazeVeil(c), null);
  c._smoke.haze = 0.5;
  const veil = hazeVeil(c);
  assert.equal(veil.opacity, 0.12);
  assert.ok(pointsOf(veil.d).length >= 4);
});
