// The smoke the stage picture draws: puffs emitted while a machine puts out
// and left to drift after, held inside the room; the room's haze density
// building and falling away; how a puff and a hazer's bubbles look.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { MAX_PUFFS, SmokeField, bubblesAt, puffLook } from '../../js/show/smoke.js';
import { rigOf } from '../lib/scenes.js';

const ROOM = { x0: -5, x1: 5, y0: 0, y1: 4, z0: 0, z1: 8 };
const FRAME = 1 / 60;

/** Runs frames for seconds; returns what the last step said. */
function run(field, seconds, sources) {
  let moving = true;
  for (let t = 0; t < seconds - 1e-9; t += FRAME) moving = field.step(FRAME, sources, ROOM);
  return moving;
}

test('with haze off the room’s density falls from full to nothing in about 83 s; a hazer at full builds it', () => {
  const field = new SmokeField();
  field.haze = 1;
  let seconds = 0;
  while (field.haze > 0 && seconds < 200) {
    field.step(0.1, [], ROOM);
    seconds += 0.1;
  }
  assert.ok(seconds > 83 && seconds < 83.6, `${seconds.toFixed(1)} s`);

  const hazer = [{ key: 0, kind: 'hazer', level: 1, fan: 0, pos: { x: 0, y: 0, z: 2 } }];
  run(field, 10, hazer);
  assert.ok(Math.abs(field.haze - 0.73) < 0.01, `${field.haze} after 10 s at full`);
});

test('a fogger at full puts out nine puffs a second, keeps at most fourteen, and its fog stays after it stops', () => {
  const field = new SmokeField();
  const on = [{ key: 3, kind: 'fogger', level: 1, pos: { x: 4.9, y: 0, z: 1 } }];
  run(field, 1.01, on);
  assert.equal(field.puffs.length, 9);
  const first = field.puffs[0];
  assert.ok(first.y > 0.45 && first.vy < 2.6 * 1.25, 'rising and slowing');
  run(field, 3, on);
  assert.equal(field.puffs.length, MAX_PUFFS);
  assert.ok(!field.puffs.includes(first), 'the oldest went first');
  for (const p of field.puffs) {
    assert.ok(p.x <= ROOM.x1 && p.y <= ROOM.y1 && p.z >= ROOM.z0, 'held inside the room');
    assert.ok(p.r <= 2.6);
  }

  const off = [{ ...on[0], level: 0 }];
  assert.equal(run(field, 2, off), true);
  assert.ok(field.puffs.length > 0, 'fog stays in the room after the button comes up');
  assert.ok(field.puffs.some((p) => p.y === ROOM.y1), 'it piles up under the ceiling');
  assert.ok(field.puffs.some((p) => p.x === ROOM.x1), 'and banks against the wall');
  assert.equal(run(field, 6, off), false, 'then it is gone and nothing moves');
  assert.equal(field.puffs.length, 0);
});

test('a puff fades in over the first fifth of its life and out after; a fogger lights its own smoke', () => {
  const puff = (kind, age) => ({ kind, age, life: 10 });
  const cases = [
    // [puff, fogger light, colour, opacity]
    [puff('hazer', 0), {}, '#D8E0EA', 0],
    [puff('hazer', 2), {}, '#D8E0EA', 0.64 * 0.11],
    [puff('fogger', 2), { lit: 0.5, css: 'rgb(255,0,0)' }, 'rgb(255,0,0)', 0.64 * 0.28],
    [puff('fogger', 1), { lit: 0.03, css: 'rgb(255,0,0)' }, '#C2CBD6', 0.5 * 0.81 * 0.28],
    [puff('fogger', 10), { lit: 1, css: 'rgb(255,0,0)' }, 'rgb(255,0,0)', 0],
  ];
  for (const [p, fogger, color, opacity] of cases) {
    const look = puffLook(p, fogger);
    assert.equal(look.color, color);
    assert.ok(Math.abs(look.opacity - opacity) < 1e-9, `${p.kind} at ${p.age}: ${look.opacity}`);
  }
});

test('bubbles rise through the plume on their own clock and pop near the top', () => {
  const plume = { height: 2, topRadius: 1 };
  const at0 = bubblesAt(0, plume);
  assert.equal(at0.length, 7);
  assert.deepEqual(at0[0], { up: 0, side: 0, scale: 0.6, opacity: 0.55 });
  const later = bubblesAt(3.2 * 0.9, plume)[0];
  assert.ok(Math.abs(later.up - 0.9 * 2.5) < 1e-9 && Math.abs(later.opacity - 0.055) < 1e-9);
});

test('the controller’s smoke step: every fogger and hazer as the stage sees it, from where it stands', () => {
  const { c } = rigOf(['geyser-p7', 'bubblehaze-4', 'small-9']);
  assert.equal(c._stepSmoke(0.5), false, 'nothing on: nothing moves');
  c.fogAll(true);
  c._setAttrs(1, { haze: 126, blower: 230 });
  assert.equal(c._stepSmoke(0.5), true);
  const puffs = c._smoke.puffs;
  const fog = puffs.find((p) => p.kind === 'fogger');
  const place = c._placeOf(0);
  assert.deepEqual([fog.x, fog.y, fog.z], [place.x, place.y + 0.45, place.z]);
  assert.ok(puffs.some((p) => p.kind === 'hazer'));
  assert.ok(c.roomHaze > 0);
});
