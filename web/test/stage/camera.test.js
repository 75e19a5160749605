import { test } from 'node:test';
import assert from 'node:assert/strict';

import {
  VIS_NEAR, VIS_PITCH_MAX, VIS_PITCH_MIN, VIS_ZOOM_MAX, beamRim, cameraOf, defaultView, depthOf, flyStep, hull,
  lineXAt, lineYAt, orbitAfter, planeAt, project, projectPoly, projectSeg, roomHit, screenToRoom, wrapYaw, zoomAfter,
} from '../../js/stage/stage-camera.js';
import { DEFAULT_ROOM, normaliseRoom, stageGeometry } from '../../js/rig/room.js';

const GEO = stageGeometry(DEFAULT_ROOM);
const DEG = Math.PI / 180;
const near = (a, b, eps, what) => assert.ok(Math.abs(a - b) <= eps, `${what}: ${a} vs ${b}`);
const viewOf = (yaw, pitch, zoom = 1, pan = { x: 0, y: 0, z: 0 }) => ({ yaw, pitch, zoom, pan });
const inBox = (p, geo) => p.x >= -geo.stageW / 2 && p.x <= geo.stageW / 2 && p.y >= 0 && p.y <= geo.wallH
  && p.z >= 0 && p.z <= geo.stageD;

test('the default view: eye at (0, 2.3, -7.7) looking upstage, stage left to the right', () => {
  const cam = cameraOf(GEO, defaultView());
  near(cam.pos.x, 0, 1e-9, 'x');
  near(cam.pos.y, 2.3, 1e-9, 'y');
  near(cam.pos.z, -7.7, 0.005, 'z');
  assert.deepEqual([cam.right.x, cam.up.y, cam.fwd.z].map((v) => Math.round(v * 1e9) / 1e9), [1, 1, 1]);
  const pivot = project(cam, { x: 0, y: 2.3, z: 3 });
  near(pivot.x, 500, 1e-9, 'pivot x');
  near(pivot.y, 232, 1e-9, 'pivot y');
  const left = project(cam, { x: 1, y: 2.3, z: 3 });
  near(left.x - 500, 473.6 / 10.7, 0.05, 'one metre stage left at the pivot depth');
});

test('pitch: held to -8°…85°, and raised so a far eye never drops under 0.15 m', () => {
  const cam = cameraOf(GEO, viewOf(0, -30 * DEG));
  near(cam.pitch, VIS_PITCH_MIN, 1e-12, 'default room');
  near(cameraOf(GEO, viewOf(0, 2)).pitch, VIS_PITCH_MAX, 1e-12, 'over the top');
  const big = stageGeometry(normaliseRoom({ width: 80, depth: 80, height: 4 }));
  const far = cameraOf(big, viewOf(0, VIS_PITCH_MIN, VIS_ZOOM_MAX));
  assert.ok(far.pitch > VIS_PITCH_MIN, 'the pitch floor rises above -8°');
  near(far.pos.y, 0.15, 1e-9, 'the eye stays at the lowest height');
});

test('orbiting wraps yaw into [-180°, 180°) and holds pitch; the wheel zooms by e^(0.0012 × delta)', () => {
  let view = defaultView();
  for (let k = 0; k < 700; k++) view = { ...view, ...orbitAfter(view, 0.06, 0) };
  assert.ok(view.yaw >= -Math.PI && view.yaw < Math.PI, `yaw ${view.yaw}`);
  near(wrapYaw(Math.PI), -Math.PI, 1e-12, 'π wraps to -π');
  assert.equal(orbitAfter(defaultView(), 0, 100).pitch, VIS_PITCH_MAX);

  const d1 = cameraOf(GEO, viewOf(0, 0, zoomAfter(1, 100))).dist / cameraOf(GEO, defaultView()).dist;
  near(d1, Math.exp(0.12), 1e-12, 'a 100-pixel tick');
  near(zoomAfter(zoomAfter(1.3, 100), -100), 1.3, 1e-12, 'a tick in and a tick out cancel');
  assert.equal(zoomAfter(VIS_ZOOM_MAX, 100), VIS_ZOOM_MAX, 'at the stop nothing changes');
});

test('near-plane clipping: segments and polygons cut where they pass behind the eye', () => {
  const cam = cameraOf(GEO, defaultView());
  const eyeZ = cam.pos.z;
  assert.equal(projectSeg(cam, { x: 0, y: 0, z: eyeZ - 1 }, { x: 1, y: 0, z: eyeZ + 0.2 }), null, 'both ends behind');
  const cut = projectSeg(cam, { x: -1, y: 1, z: eyeZ - 5 }, { x: -1, y: 1, z: eyeZ + 5 });
  const crossing = project(cam, { x: -1, y: 1, z: eyeZ + VIS_NEAR });
  near(cut[0].x, crossing.x, 1e-9, 'the behind end moves to the crossing');
  near(cut[0].y, crossing.y, 1e-9, 'the behind end moves to the crossing');
  assert.ok(Number.isFinite(cut[1].x));

  // A floor quad reaching from behind the eye into the room: clipped, not flung across the drawing.
  const quad = [{ x: -2, y: 0, z: eyeZ - 3 }, { x: 2, y: 0, z: eyeZ - 3 }, { x: 2, y: 0, z: 5 }, { x: -2, y: 0, z: 5 }];
  const poly = projectPoly(cam, quad);
  assert.equal(poly.length, 4);
  for (const p of poly) assert.ok(p.s <= cam.fs / VIS_NEAR + 1e-9 && p.y >= cam.cy, JSON.stringify(p));
  const behind = quad.map((p) => ({ ...p, z: eyeZ - 1 - Math.abs(p.z) }));
  assert.equal(projectPoly(cam, behind), null, 'wholly behind: nothing to draw');
  // One corner in front: a triangle.
  const corner = [{ x: 0, y: 0, z: eyeZ + 3 }, { x: 1, y: 0, z: eyeZ - 3 }, { x: -1, y: 0, z: eyeZ - 3 }];
  assert.equal(projectPoly(cam, corner).length, 3);
});

test('hull: the monotone chain keeps the outside and drops inner and collinear points', () => {
  const pts = [{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 1, y: 0 }, { x: 2, y: 2 }, { x: 0, y: 2 }, { x: 1, y: 1 }];
  const h = hull(pts);
  assert.deepEqual(new Set(h.map((p) => `${p.x},${p.y}`)), new Set(['0,0', '2,0', '2,2', '0,2']));
  assert.equal(hull(pts.slice(0, 2)).length, 2);
});

test('roomHit: where a ray leaves the box, and on which face', () => {
  const rows = [
    [{ x: 0, y: 5, z: 5 }, { x: 0, y: -1, z: 0 }, 'y-', { x: 0, y: 0, z: 5 }],
    [{ x: 0, y: 5, z: 5 }, { x: 0, y: 0, z: 1 }, 'z+', { x: 0, y: 5, z: 8 }],
    [{ x: 0, y: 1, z: 5 }, { x: 1, y: -0.1, z: 0 }, 'x+', { x: 5.5, y: 0.45, z: 5 }],
    [{ x: 0, y: 1, z: 5 }, { x: -1, y: 1, z: 0 }, 'x-', { x: -5.5, y: 6.5, z: 5 }],
  ];
  for (const [o, d, face, at] of rows) {
    const hit = roomHit(GEO, o, d);
    const expect = at.y > GEO.wallH ? 'y+' : face;
    assert.equal(hit.face, expect, JSON.stringify(d));
    if (expect === face) for (const k of ['x', 'y', 'z']) near(hit.point[k], at[k], 1e-9, `${face} ${k}`);
  }
  assert.equal(roomHit(GEO, { x: 0, y: 1, z: 1 }, { x: 0, y: 0, z: 0 }), null);
});

test('beamRim: a beam aimed into the floor–back-wall corner folds one pool over both', () => {
  const cam = cameraOf(GEO, defaultView());
  const o = { x: 0, y: 5, z: 5 };
  const len = Math.hypot(0, -5, 3);
  const d = { x: 0, y: -5 / len, z: 3 / len };
  const half = 20 * DEG;
  const rim = beamRim(cam, GEO, o, d, half);
  assert.equal(rim.length, 32);
  const faces = new Set();
  for (let k = 0; k < 32; k++) {
    const th = (2 * Math.PI * k) / 32;
    // Recast each sample to see which surface it found.
    const e1 = { x: 1, y: 0, z: 0 };
    const e2 = { x: d.y * e1.z - d.z * e1.y, y: d.z * e1.x - d.x * e1.z, z: d.x * e1.y - d.y * e1.x };
    const dir = ['x', 'y', 'z'].reduce((acc, a) => ({
      ...acc,
      [a]: d[a] * Math.cos(half) + (e1[a] * Math.cos(th) + e2[a] * Math.sin(th)) * Math.sin(half),
    }), {});
    faces.add(roomHit(GEO, o, dir).face);
  }
  assert.ok(faces.has('y-') && faces.has('z+'), [...faces].join());
  // Every rim point lies on the drawing, none flung out.
  for (const p of rim) assert.ok(p.x > 0 && p.x < 1000 && p.y > 0 && p.y < 470, JSON.stringify(p));
});

test('screenToRoom: a round trip with the projection for orbits all round, never outside the box', () => {
  const targets = [
    { x: 1.5, y: 0, z: 2 }, { x: -3, y: 0, z: 6.5 }, { x: 2, y: 3, z: 8 }, { x: 5.5, y: 2, z: 4 }, { x: -5.5, y: 1, z: 7 },
  ];
  for (let yawDeg = -180; yawDeg < 180; yawDeg += 45) {
    for (const pitchDeg of [-8, 20, 60, 85]) {
      for (const zoom of [0.5, 1, 2]) {
        const cam = cameraOf(GEO, viewOf(yawDeg * DEG, pitchDeg * DEG, zoom));
        for (const t of targets) {
          if (depthOf(cam, t) < VIS_NEAR) continue;
          const p = project(cam, t);
          const back = screenToRoom(cam, GEO, p.x, p.y);
          if (!back) continue;
          assert.ok(inBox(back, GEO), `${yawDeg}/${pitchDeg}: ${JSON.stringify(back)}`);
          const again = project(cam, back);
          // The far surface under the pointer projects back to the same drawing point.
          assert.ok(Math.hypot(again.x - p.x, again.y - p.y) < 1, `${yawDeg}/${pitchDeg}/${zoom} ${JSON.stringify(t)}`);
        }
      }
    }
  }
  // From the default view the visible floor point is found where the floor is the far surface.
  const cam = cameraOf(GEO, defaultView());
  const floor = { x: 1, y: 0, z: 4 };
  const p = project(cam, floor);
  const got = screenToRoom(cam, GEO, p.x, p.y);
  for (const k of ['x', 'y', 'z']) near(got[k], floor[k], 1e-9, k);
  // The corner between floor and back wall: whichever the ray reaches, inside the box.
  const corner = project(cam, { x: 0, y: 0, z: 8 });
  for (const dy of [-0.3, 0.3]) assert.ok(inBox(screenToRoom(cam, GEO, corner.x, corner.y + dy), GEO));
  // From outside the room, a ray passing over the top of the box misses it.
  assert.equal(screenToRoom(cam, GEO, 500, -1e5), null);
});

test('lineXAt, lineYAt and planeAt invert the projection exactly, and refuse a line seen end-on', () => {
  for (let yawDeg = -150; yawDeg <= 150; yawDeg += 50) {
    for (const pitchDeg of [0, 35, 70]) {
      const cam = cameraOf(GEO, viewOf(yawDeg * DEG, pitchDeg * DEG));
      const truss = { x: 2.25, y: 5.5, z: 5.5 };
      const pt = project(cam, truss);
      if (Math.abs(Math.sin(yawDeg * DEG)) < 0.95) near(lineXAt(cam, pt.x, truss.y, truss.z, 5.5), 2.25, 1e-6, 'x');
      const leg = { x: 5.18, y: 2.45, z: 5.5 };
      const pl = project(cam, leg);
      if (pitchDeg < 70) near(lineYAt(cam, pl.y, leg.x, leg.z, 5.5), 2.45, 1e-6, 'y');
      const floor = { x: -2, y: 0, z: 3.4 };
      const pf = project(cam, floor);
      const hit = planeAt(cam, pf.x, pf.y, 0);
      near(hit.x, -2, 1e-6, 'plane x');
      near(hit.z, 3.4, 1e-6, 'plane z');
    }
  }
  const cam = cameraOf(GEO, defaultView());
  assert.equal(lineXAt(cam, 900, 5.5, 5.5, 5.5), 5.5, 'held to the truss end');
  const side = cameraOf(GEO, viewOf(90 * DEG, 0));
  assert.equal(lineXAt(side, 500, 5.5, 5.5, 5.5), null, 'the truss seen end-on');
  assert.equal(planeAt(cam, 500, 100, 0), null, 'a ray above the horizon never meets the floor');
});

test('flyStep: W walks along the flattened heading; keys that cancel do nothing', () => {
  const cam = cameraOf(GEO, viewOf(90 * DEG, 40 * DEG));
  const step = flyStep({ yaw: 90 * DEG }, cam.dist, { forward: 1, right: 0, up: 0 }, 0.1);
  near(step.x, -0.35 * cam.dist * 0.1, 1e-9, 'walks toward -x when looking from stage left');
  near(step.y, 0, 1e-12, 'no dive');
  near(step.z, 0, 1e-9, 'no drift');
  const diag = flyStep({ yaw: 0 }, 10, { forward: 1, right: 1, up: 0 }, 0.1);
  near(Math.hypot(diag.x, diag.z), 0.35, 1e-9, 'two keys are no faster than one');
  assert.equal(flyStep({ yaw: 0 }, 10, { forward: 1, right: 0, up: 0 }, 0.1).z > 0, true);
  assert.equal(flyStep({ yaw: 0 }, 10, { forward: 0, right: 0, up: 0 }, 0.1), null);
});
