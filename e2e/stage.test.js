// The visualiser in the real desktop app against the virtual bridge, worked
// with the mouse as an operator works it: a click on a drawn head selects it
// for the Programmer, a drag slides it along the truss, a drag on the ring
// round its pool aims it (the bridge gets the solved pan and tilt at once),
// a right-drag orbits the view and W walks it. The cases share one app and
// one rig; each starts where the one before left off.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { startBridge } from './lib/bridge.js';
import {
  connectThroughChooser, patchRig, shellReady, waitForLog, waitForLookOnBridge, waitForStatus,
} from './lib/link-steps.js';
import { press } from './lib/input.js';
import { openSession, waitFor } from './lib/session.js';

const text = (page, selector) => page.$eval(selector, (el) => el.textContent);

/** Where a room point is drawn, in the page's CSS pixels. */
function screenOf(page, p) {
  return page.evaluate((pt) => {
    const c = window.controller;
    const q = c._p3(pt);
    const r = document.getElementById('stage-svg').getBoundingClientRect();
    const k = Math.min(r.width / 1000, r.height / 470);
    return { x: r.left + (r.width - 1000 * k) / 2 + q.x * k, y: r.top + (r.height - 470 * k) / 2 + q.y * k };
  }, p);
}

/** The centre of a drawn element, once the drawing has settled. */
async function centreOf(page, selector) {
  await waitFor(() => page.evaluate(() => !window.controller._visFrame(0)), { what: 'the drawing to settle' });
  const handle = await page.waitForSelector(selector);
  const box = await handle.boundingBox();
  await handle.dispose();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, w: box.width, h: box.height };
}

/** A left-button drag in steps, as a hand moves. */
async function drag(page, from, to, { button = 'left', steps = 12 } = {}) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down({ button });
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up({ button });
}

test('the visualiser in the real app: pick, place and aim with the mouse; the bridge follows', async (t) => {
  const session = await openSession(t);
  const bridge = await startBridge(session);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  await patchRig(page, ['small-9', 'small-9', 'small-9', 'small-9']);
  await press(page, '[data-mode-button="program"]');
  await connectThroughChooser(page);
  await waitForStatus(page, 'Connected');
  const universe = async () => (await bridge.state()).universe;
  await waitForLookOnBridge(page, universe);

  await t.test('a click on a drawn head selects it for the Programmer; a second click lets it go', async () => {
    const head = await centreOf(page, '#stage [data-hit="2"]');
    await page.mouse.click(head.x, head.y);
    await waitFor(async () => (await text(page, '#sel-line')) === '1 selected: Head 3 — scenes still play the whole rig',
      { what: 'the selection line' });
    assert.equal(await text(page, '#prog-blocks [data-block="select"] .prog-tags'), 'H3');
    assert.equal(await page.$eval('#stage .fx[data-index="2"]', (g) => g.classList.contains('is-selected')), true);
    await page.mouse.click(head.x, head.y);
    await waitFor(async () => (await text(page, '#sel-line')) === 'nothing selected — click fixtures to set them by hand',
      { what: 'the selection to clear' });
  });

  await t.test('dragging a head along the truss places it where it was dropped, on the 5 cm grid', async () => {
    const head = await centreOf(page, '#stage [data-hit="0"]');
    const to = await screenOf(page, { x: -1, y: 5.5, z: 5.5 });
    await drag(page, head, { x: to.x, y: head.y });
    const line = await waitForLog(page, (l) => l.startsWith('Head 1: x = '));
    const x = await page.evaluate(() => window.controller.state.fixtures[0].pos.x);
    assert.equal(line, `Head 1: x = ${x.toFixed(2)} m.`);
    assert.ok(Math.abs(x - -1) <= 0.05 + 1e-9, `dropped at ${x}`);
    assert.equal(Math.round(x * 20) / 20, x, 'on the 5 cm grid');
    await waitForLog(page, '3 other fixtures fixed where they were so nothing moved. Spread evenly puts the rig back on auto.');
    // The drawing slides the head home: its hit box ends under the dropped place.
    const drawn = await centreOf(page, '#stage [data-hit="0"]');
    const place = await screenOf(page, { x, y: 5.5, z: 5.5 });
    assert.ok(Math.abs(drawn.x - place.x) < 2, `drawn at ${drawn.x}, placed at ${place.x}`);
  });

  await t.test('dragging the ring of a pool aims the head there; the bridge gets the solved pan and tilt', async () => {
    const ring = await centreOf(page, '#stage .fx-grip:nth-child(2) .grip-hit');
    const target = { x: 2, y: 0, z: 2.5 };
    const to = await screenOf(page, target);
    // Press on the ring itself, at its right-hand edge.
    await drag(page, { x: ring.x + ring.w / 2 - 2, y: ring.y }, to, { steps: 16 });
    const head = await page.evaluate(() => {
      const c = window.controller;
      const f = c.state.fixtures[1];
      const hit = c._roomHit(c._lensOf(c._placeOf(1), c._frameOf(f)), c._beamDirOf(f));
      return { pan: f.pan, tilt: f.tilt, hit: hit.point };
    });
    assert.notDeepEqual([head.pan, head.tilt], [128, 128]);
    assert.ok(Math.hypot(head.hit.x - target.x, head.hit.z - target.z) < 0.2, JSON.stringify(head.hit));
    await waitForLog(page, `Head 2 aimed: pan ${head.pan}, tilt ${head.tilt}`);
    // Head 2's first two channels are its pan and tilt.
    const start = await page.evaluate(() => window.controller.starts[1]);
    await waitFor(async () => {
      const [pan, tilt] = (await universe()).slice(start - 1, start + 1);
      return pan === head.pan && tilt === head.tilt;
    }, { what: `the bridge to hold pan ${head.pan}, tilt ${head.tilt} at channel ${start}` });
  });

  await t.test('a right-drag orbits the view and says where it left it; W walks it over the stage', async () => {
    const stage = await centreOf(page, '#stage');
    await drag(page, { x: stage.x - 100, y: stage.y }, { x: stage.x, y: stage.y + 50 }, { button: 'right' });
    const line = await waitForLog(page, (l) => l.startsWith('View: yaw '));
    const view = await page.evaluate(() => window.controller.visView);
    assert.equal(line, `View: yaw ${Math.round(view.yaw * 180 / Math.PI)}° · pitch ${Math.round(view.pitch * 180 / Math.PI)}°`);
    assert.ok(view.yaw < 0 && view.pitch > 0, JSON.stringify(view));

    await page.mouse.move(stage.x, stage.y);
    await page.keyboard.down('w');
    await waitFor(() => page.evaluate(() => {
      const pan = window.controller.visView.pan;
      return Math.hypot(pan.x, pan.z) > 0.5;
    }), { what: 'the view to walk' });
    await page.keyboard.up('w');
    await page.keyboard.press('Home');
    await waitForLog(page, 'View reset to front of house.');
  });

  await t.test('in Show mode a click on a head selects nothing', async () => {
    await press(page, '[data-mode-button="show"]');
    const head = await centreOf(page, '#stage [data-hit="3"]');
    await page.mouse.click(head.x, head.y);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    assert.deepEqual(await page.evaluate(() => [...window.controller.selected]), []);
  });
});
