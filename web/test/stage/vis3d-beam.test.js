import assert from 'node:assert/strict';
import { test } from 'node:test';

import { DEFAULT_ROOM, stageGeometry } from '../../js/rig/room.js';
import { BEAM_STEPS, beamCone, beamLight, landingFade, nearness, roomHit } from '../../js/stage/vis3d-beam.js';

const geo = stageGeometry(DEFAULT_ROOM);

test('a ray leaves the room on the face it reaches first, never outside the box', () => {
  const table = [
    [{ x: 0, y: 5.22, z: 5.5 }, { x: 0, y: -1, z: 0 }, 'floor', { x: 0, y: 0, z: 5.5 }],
    [{ x: 0, y: 5.22, z: 5.5 }, { x: 0, y: 0, z: 1 }, 'back', { x: 0, y: 5.22, z: 8 }],
    [{ x: 0, y: 1, z: 4 }, { x: 1, y: 0, z: 0 }, 'left', { x: 5.5, y: 1, z: 4 }],
    [{ x: 0, y: 5, z: 7 }, { x: 0, y: -Math.SQRT1_2, z: Math.SQRT1_2 }, 'back', { x: 0, y: 4, z: 8 }],
  ];
  for (const [o, d, face, point] of table) {
    const hit = roomHit(geo, o, d);
    assert.equal(hit.face, face);
    for (const k of ['x', 'y', 'z']) assert.ok(Math.abs(hit.point[k] - point[k]) < 1e-9, `${face} ${k}`);
  }
  assert.equal(roomHit(geo, { x: 0, y: 1, z: 1 }, { x: 0, y: 0, z: 0 }), null);
});

test('the cone starts at 0.85 × the lens and opens at the half-angle to where it lands', () => {
  const cone = beamCone({ x: 0, y: 5, z: 5 }, { x: 0, y: 0, z: 5 }, 0.05, Math.atan(0.1));
  assert.deepEqual(cone.dir, { x: 0, y: -1, z: 0 });
  assert.equal(cone.length, 5);
  assert.ok(Math.abs(cone.r0 - 0.0425) < 1e-12);
  assert.ok(Math.abs(cone.r1 - (0.0425 + 0.5)) < 1e-12);
  assert.equal(beamCone({ x: 1, y: 1, z: 1 }, { x: 1, y: 1, z: 1 }, 0.05, 0.1), null, 'no length, no beam');
});

test('the scattered light: haze turns a hint into a shaft; dark or outside the cone it is nothing', () => {
  const cone = beamCone({ x: 0, y: 5, z: 5 }, { x: 0, y: 0, z: 5 }, 0.05, (5.5 * Math.PI) / 180);
  const clean = beamLight(cone, 0, 5, 0, 0, 1);
  const hazy = beamLight(cone, 0, 5, 0, 1, 1);
  assert.ok(clean > 0);
  assert.ok(Math.abs(hazy / clean - 2.2 / 0.3) < 1e-9, `haze gain ${hazy / clean}`);
  assert.equal(beamLight(cone, 0, 5, 0, 1, 0), 0, 'a dark head throws no beam');
  assert.equal(beamLight(cone, 0, 5, 1, 1, 1), 0, 'a ray a metre off the axis of a narrow beam sees none of it');
  // Nearer the lens, where the beam is narrow, it is brighter: the same length near and far.
  assert.ok(beamLight(cone, 0, 1, 0, 1, 1) > beamLight(cone, 3.5, 4.5, 0, 1, 1));
  assert.equal(BEAM_STEPS, 24);
});

test('nearness is held to 5; the landing fades to 40% over its last 0.35 m', () => {
  assert.equal(nearness(0.001), 5);
  assert.equal(nearness(0.16), 1);
  assert.deepEqual([0, 4.65, 4.825, 5].map((a) => Math.round(landingFade(a, 5) * 1000) / 1000), [1, 1, 0.7, 0.4]);
});
