import assert from 'node:assert/strict';
import { test } from 'node:test';

import { stageGeometry, DEFAULT_ROOM } from '../../js/rig/room.js';
import { cameraOf as stageCameraOf, project } from '../../js/stage/stage-camera.js';
import {
  DEFAULT_VIEW, cameraBasis, cameraKey, cameraOf, projectionRows, roomWalls, wallShown,
} from '../../js/stage/vis3d-camera.js';

const geo = stageGeometry(DEFAULT_ROOM);
const near = (a, b, what, eps = 1e-9) => assert.ok(Math.abs(a - b) < eps, `${what}: ${a} is not ${b}`);

/** Where a room point lands on a w × h canvas through the render's camera and projection, in pixels. */
function pixelOf(cam, p, w, h) {
  const b = cameraBasis(cam);
  // Room point in GPU space, then into the camera (its world matrix's inverse is its transpose).
  const q = { x: p.x - b.pos.x, y: p.y - b.pos.y, z: -p.z - b.pos.z };
  const dot = (u) => q.x * u.x + q.y * u.y + q.z * u.z;
  const v = [dot(b.right), dot(b.up), dot(b.back), 1];
  const m = projectionRows(w, h);
  const clip = [0, 1, 2, 3].map((r) => m[r * 4] * v[0] + m[r * 4 + 1] * v[1] + m[r * 4 + 2] * v[2] + m[r * 4 + 3] * v[3]);
  return { x: ((clip[0] / clip[3] + 1) / 2) * w, y: ((1 - clip[1] / clip[3]) / 2) * h };
}

test('the default view stands at front of house, looking straight upstage', () => {
  const cam = cameraOf(geo);
  near(cam.pos.x, 0, 'eye x');
  near(cam.pos.y, 2.3, 'eye y');
  near(cam.pos.z, -7.7, 'eye z', 1e-3);
  assert.deepEqual(cam.right, { x: 1, y: 0, z: 0 });
});

test('a model lands on the canvas exactly where the flat drawing puts it, letterboxed, at any orbit', () => {
  const views = [
    DEFAULT_VIEW,
    { yaw: 0.9, pitch: 0.6, zoom: 0.6, pan: { x: 1, y: 0, z: 0.5 } },
    { yaw: -2.8, pitch: 1.2, zoom: 1.7, pan: { x: 0, y: 0, z: 0 } },
  ];
  const points = [{ x: 0, y: 2.3, z: 3 }, { x: -4.125, y: 5.5, z: 5.5 }, { x: 5, y: 0, z: 7.5 }];
  for (const [w, h] of [[1000, 470], [1280, 480], [640, 700]]) {
    const k = Math.min(w / 1000, h / 470);
    const ox = (w - 1000 * k) / 2;
    const oy = (h - 470 * k) / 2;
    for (const view of views) {
      // The flat drawing's own camera and projection; the render draws through the
      // controller's camera when there is one, else through its own copy of the rule.
      const flat = stageCameraOf(geo, view);
      for (const cam of [flat, cameraOf(geo, view)]) {
        for (const p of points) {
          const px = pixelOf(cam, p, w, h);
          const dr = project(flat, p);
          near(px.x, ox + k * dr.x, `x of ${JSON.stringify(p)} at ${w}×${h}`, 1e-6);
          near(px.y, oy + k * dr.y, `y of ${JSON.stringify(p)} at ${w}×${h}`, 1e-6);
        }
      }
    }
  }
});

test('zoomed right out in a low room the eye stays above the deck', () => {
  const low = stageGeometry({ width: 40, depth: 40, height: 3, truss: 11, trussHeight: 2.6 });
  const cam = cameraOf(low, { yaw: 0, pitch: -0.14, zoom: 4, pan: { x: 0, y: 0, z: 0 } });
  assert.ok(cam.pos.y >= 0.15 - 1e-9, `eye at ${cam.pos.y}`);
});

test('walls between the eye and the room are left out; the key follows the eye', () => {
  const cam = cameraOf(geo);
  const shown = roomWalls(geo).filter((w) => wallShown(w, cam.pos)).map((w) => w.name);
  assert.deepEqual(shown, ['BACKSTAGE', 'RIGHTSTAGE', 'LEFTSTAGE']);
  const side = cameraOf(geo, { ...DEFAULT_VIEW, yaw: Math.PI / 2 });
  assert.ok(!roomWalls(geo).filter((w) => wallShown(w, side.pos)).some((w) => w.name === 'LEFTSTAGE'));
  assert.notEqual(cameraKey(cam), cameraKey(side));
  assert.equal(cameraKey(cam), cameraKey(cameraOf(geo)));
});
