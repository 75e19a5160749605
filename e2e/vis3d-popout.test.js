// The stage's 3D render and the visualiser's pop-out in the real desktop app
// under a window manager, driven by real input against the virtual bridge.
// The render: on a software WebGL renderer (Xvfb's) the page leaves it off by
// itself, says so on the Console and the flat stage carries on; the test then
// starts it on purpose (startVis3dInSoftware) so the render's own cases run
// everywhere: a drawn frame read back from the canvas, a head swinging on its
// pan, drawing stopping when nothing changes, and the render following the
// panel into the pop-out and back. Then with WebGL refused outright: the flat
// stage and nothing else broken.
// The pop-out: the panel moves into a window of its own (labelled
// visualiser-…), a scene key pressed there plays on the bridge, fog held
// from there lets go when the focus goes back to the main window, closing it
// with its close box (or Put back) brings the panel home, still live.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { readScene } from '../web/js/show/scene-file.js';
import { startBridge } from './lib/bridge.js';
import { connectThroughChooser, patchRig, shellReady, waitForLog, waitForStatus } from './lib/link-steps.js';
import { delay, openSession, waitFor } from './lib/session.js';
import { closeWindow, findWindows, focusWindow } from './lib/x11.js';

/** A list of windows once it holds one, else null (so waitFor keeps waiting). */
const nonEmpty = (list) => (list.length > 0 ? list : null);

const run = promisify(execFile);
/** Long enough for several frames even where WebGL draws in software. */
const IDLE_MS = 2500;
const MAIN_TITLE = 'Ravelle DMX Controller';
const POPOUT_TITLE = 'Visualiser · Ravelle DMX';
// Heads 1-9 and 10-18, a medium head 19-31, a two-half bar 32-43, a round par 44-51, a fogger 52-66, a hazer 67-70.
const RIG = ['small-9', 'small-9', 'medium-13', 'lcb14-12', 'slimpar64-8', 'geyser-p7', 'bubblehaze-4'];
const CH = { head1Dimmer: 6, head2Dimmer: 15, fog: 52 };
const KEYED = readScene({
  id: 'keyed', name: 'Keyed', key: 'q', cues: [{ set: [{ target: 'all', dimmer: 77, color: 'White' }] }],
}, []);

/** Where the panel is and what its button says, as the main page sees it. */
const panelState = (page) => page.evaluate(() => {
  const c = window.controller;
  const popped = c._visWin && !c._visWin.closed ? c._visWin.document : null;
  const vis = document.getElementById('vis') ?? popped?.getElementById('vis') ?? null;
  return {
    out: c.visOut,
    home: Boolean(document.getElementById('vis')),
    inPopout: Boolean(popped?.getElementById('vis')),
    button: vis?.querySelector('#vis-pop')?.textContent ?? null,
  };
});

/** The render's frame read back small: luminance of a 64 × 30 grid, and how many cells are lit. */
const readBack = (page) => page.evaluate(() => {
  const render = window.controller.vis3d;
  const src = render.canvas;
  const small = document.createElement('canvas');
  small.width = 64;
  small.height = 30;
  const g = small.getContext('2d');
  g.drawImage(src, 0, 0, 64, 30);
  const data = g.getImageData(0, 0, 64, 30).data;
  const lum = [];
  for (let k = 0; k < data.length; k += 4) lum.push(Math.round(0.2126 * data[k] + 0.7152 * data[k + 1] + 0.0722 * data[k + 2]));
  return { lum, lit: lum.filter((v) => v > 24).length, draws: render.draws };
});

/** Waits until the render has drawn n more frames. */
async function framesDrawn(page, n = 2) {
  const from = await page.evaluate(() => window.controller.vis3d.draws);
  // Software GL takes about a second a frame, and seconds to build a new surface's shaders.
  await waitFor(() => page.evaluate((f) => window.controller.vis3d.draws >= f, from + n), {
    timeoutMs: 90000, intervalMs: 250, what: `${n} more frames drawn`,
  });
}

/**
 * Waits until every fixture's drawn pan and tilt (eased toward its own over
 * a few frames) have landed, then until the render has drawn n more frames.
 */
async function landed(page, n = 2) {
  await waitFor(() => page.evaluate(() => {
    const c = window.controller;
    return c.state.fixtures.every((_, i) => {
      const f = c.visOf(i);
      const a = c._visAnim[i];
      return a.pan === (Number(f.pan) || 0) && a.tilt === (Number(f.tilt) || 0);
    });
  }), { timeoutMs: 30000, intervalMs: 100, what: 'the drawn pan and tilt to land' });
  await framesDrawn(page, n);
}

/** WebGL renderer names that draw on the CPU. */
const SOFTWARE_GL = /llvmpipe|softpipe|swiftshader|software|swrast/i;

/** The WebGL renderer this page is given, asked for here rather than through the render's own code. */
const glRenderer = (page) => page.evaluate(() => {
  const canvas = document.createElement('canvas');
  const gl = canvas.getContext('webgl2') ?? canvas.getContext('webgl');
  if (!gl) return null;
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return name;
});

/** What the page reports about its render: 'on', or the Console's line saying why it is off. */
async function renderState(page) {
  return waitFor(() => page.evaluate(() => {
    if (document.getElementById('vis')?.dataset.vis3d === 'on' && window.controller.vis3dRunning) return 'on';
    return window.controller.logs.find((l) => l.text.startsWith('3D view off'))?.text ?? null;
  }), { timeoutMs: 30000, what: 'the 3D render to start or say why not' });
}

async function xdotool(session, ...args) {
  await run('xdotool', args, { env: session.env(), timeout: 10000 });
}

test('the 3D render and the pop-out in the real app', async (t) => {
  const session = await openSession(t, { windowManager: true });
  const bridge = await startBridge(session);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  await patchRig(page, RIG);
  await connectThroughChooser(page);
  await waitForStatus(page, 'Connected');
  await page.click('[data-mode-button="program"]');
  const universe = async () => (await bridge.state()).universe;
  const [mainWindow] = await waitFor(async () => nonEmpty(await findWindows(session, MAIN_TITLE, { visibleOnly: true })), { what: 'the main window' });

  const state = await renderState(page);
  const renderer = await glRenderer(page);
  t.diagnostic(`3D render in this run: ${state} (WebGL renderer: ${renderer})`);

  await t.test('the render starts by itself only on a GPU: on software GL it stays off, says why, the flat stage carries on', async () => {
    assert.ok(renderer, 'this run offers WebGL');
    if (!SOFTWARE_GL.test(renderer)) {
      assert.equal(state, 'on', `a GPU renderer (${renderer}) starts the render by itself`);
      return;
    }
    assert.equal(state, `3D view off — this computer draws WebGL in software (${renderer}), `
      + 'too slow to run beside the show. The flat stage view carries on.');
    assert.deepEqual(await page.evaluate(() => ({
      running: window.controller.vis3dRunning,
      marked: document.getElementById('vis').dataset.vis3d ?? null,
      canvas: document.querySelectorAll('#vis canvas.vis3d-canvas').length,
      tiles: document.querySelectorAll('#stage .fx').length,
    })), { running: false, marked: null, canvas: 0, tiles: RIG.length });
  });

  // The render's own cases run on every renderer: where the page left it off,
  // it is started on purpose, once, for all of them.
  if (state !== 'on') {
    assert.equal(await page.evaluate(() => window.controller.startVis3dInSoftware()), true, 'the render starts on purpose');
  }
  assert.equal(await page.evaluate(() => document.getElementById('vis').dataset.vis3d), 'on');

  await t.test('the render draws the rig, swings a head as its pan changes, and stops drawing when nothing changes', async () => {
    await page.evaluate(() => {
      const c = window.controller;
      c._patchEvery({ dimmer: 255, color: 'White', gobo: 'Open', strobe: 255 });
      c._setAttrs(0, { pan: 128, tilt: 170 });
    });
    await landed(page);
    const before = await readBack(page);
    assert.ok(before.lit > 40, `a lit rig draws more than a dark frame (${before.lit} of 1920 cells lit)`);
    const panBefore = await page.evaluate(() => window.controller.vis3d.models[0].pan.rotation.y);

    await page.evaluate(() => window.controller._setAttrs(0, { pan: 168 }));
    await landed(page);
    const after = await readBack(page);
    const panAfter = await page.evaluate(() => window.controller.vis3d.models[0].pan.rotation.y);
    // 40 pan values of a 540° head: 84.375° of swing.
    assert.ok(Math.abs(Math.abs(panAfter - panBefore) - (84.375 * Math.PI) / 180) < 1e-6, `yoke swung ${panAfter - panBefore}`);
    const moved = after.lum.filter((v, k) => Math.abs(v - before.lum[k]) > 12).length;
    assert.ok(moved >= 6, `the swung beam shows in the frame (${moved} cells changed)`);

    // Nothing changing: the render stops drawing. The rig goes dark first,
    // since dust drifting in a lit beam is motion of its own.
    const lastLit = await page.evaluate(() => {
      const c = window.controller;
      const drawn = c.vis3d.draws;
      c._patchEvery({ dimmer: 0 });
      return drawn;
    });
    await waitFor(() => page.evaluate((f) => window.controller.vis3d.draws > f, lastLit), {
      timeoutMs: 90000, intervalMs: 250, what: 'the dark rig drawn',
    });
    await delay(IDLE_MS);
    const idle = await page.evaluate(() => window.controller.vis3d.draws);
    await delay(IDLE_MS);
    assert.equal(await page.evaluate(() => window.controller.vis3d.draws), idle, 'no frames drawn while nothing moves');
  });

  await t.test('pop out: the panel in a visualiser window, a scene key played there, fog let go on blur, closed home', async () => {
    await page.evaluate((scene) => window.controller.saveScene(scene), KEYED);
    await page.click('#vis-pop');
    const [popWindow] = await waitFor(async () => nonEmpty(await findWindows(session, POPOUT_TITLE, { visibleOnly: true })), {
      what: 'the pop-out window',
    });
    await waitFor(async () => (await panelState(page)).inPopout, { what: 'the panel in the pop-out' });
    assert.deepEqual(await panelState(page), { out: true, home: false, inPopout: true, button: 'Put back' });
    const label = await waitFor(() => page.evaluate(() => window.controller._visWin.__rvHost?.windowLabel), {
      what: 'the pop-out’s page interface',
    });
    assert.match(label, /^visualiser-\d+$/);
    await waitForLog(page, 'Visualiser popped out into its own window — close it, or press Put back, to bring it home.');
    await waitFor(() => page.evaluate(() => window.controller.vis3d.canvas?.ownerDocument === window.controller._visWin.document),
      { timeoutMs: 90000, intervalMs: 250, what: 'the render’s canvas in the pop-out' });
    await page.evaluate(() => {
      window.controller._patchEvery({ dimmer: 255 });
      window.controller._setAttrs(1, { pan: 60 });
    });
    await framesDrawn(page);
    const popped = await readBack(page);
    assert.ok(popped.lit > 40, `the render draws the rig in the pop-out (${popped.lit} of 1920 cells lit)`);

    await focusWindow(session, popWindow);
    await xdotool(session, 'key', 'q');
    await waitFor(async () => (await universe())[CH.head2Dimmer - 1] === 77, { what: 'the scene on the bridge' });
    assert.equal(await page.evaluate(() => window.controller.player.active), true);

    await focusWindow(session, popWindow);
    await xdotool(session, 'keydown', 'f');
    try {
      await waitFor(async () => (await universe())[CH.fog - 1] === 255, { what: 'fog on the bridge' });
      await focusWindow(session, mainWindow);
      await waitFor(() => page.evaluate(() => !window.controller.fogging), { what: 'the fog hold to end on blur' });
      await waitFor(async () => (await universe())[CH.fog - 1] === 0, { what: 'fog off on the bridge' });
    } finally {
      await xdotool(session, 'keyup', 'f');
    }

    await closeWindow(session, popWindow);
    await waitFor(async () => (await panelState(page)).home, { timeoutMs: 5000, what: 'the panel home' });
    assert.deepEqual(await panelState(page), { out: false, home: true, inPopout: false, button: 'Pop out' });
    await waitForLog(page, 'Visualiser back in the main window.');
    await page.evaluate(() => window.controller._setAttrs(1, { pan: 90 }));
    await framesDrawn(page);
    assert.equal(await page.evaluate(() => window.controller.vis3d.canvas.ownerDocument === document), true);
    const back = await readBack(page);
    assert.ok(back.lit > 40, `the render draws the rig home again (${back.lit} of 1920 cells lit)`);
  });

  await t.test('Put back, pressed in the pop-out, brings the panel home and closes the window', async () => {
    await page.click('#vis-pop');
    const [popWindow] = await waitFor(async () => nonEmpty(await findWindows(session, POPOUT_TITLE, { visibleOnly: true })), {
      what: 'the pop-out window again',
    });
    await waitFor(async () => (await panelState(page)).inPopout, { what: 'the panel in the pop-out' });
    // The button takes the focus in the pop-out and a real Enter presses it.
    await focusWindow(session, popWindow);
    await page.evaluate(() => window.controller._visWin.document.getElementById('vis-pop').focus());
    await xdotool(session, 'key', 'Return');
    await waitFor(async () => (await panelState(page)).home, { timeoutMs: 5000, what: 'the panel home' });
    await waitFor(async () => (await findWindows(session, POPOUT_TITLE, { visibleOnly: true })).length === 0, {
      what: 'the pop-out window to close',
    });
  });

  await app.quit();
});

test('with WebGL refused the flat stage stays and the page carries on', async (t) => {
  const session = await openSession(t);
  const app = await session.startApp({ env: { QTWEBENGINE_CHROMIUM_FLAGS: '--disable-webgl --disable-3d-apis' } });
  const { page } = app;
  await shellReady(page);
  const state = await renderState(page);
  assert.equal(state, '3D view off — this computer would not give the page a WebGL context. The flat stage view carries on.');
  const stage = await page.evaluate(() => ({
    canvas: document.querySelectorAll('#vis canvas').length,
    marked: document.getElementById('vis').dataset.vis3d ?? null,
    tiles: document.querySelectorAll('#stage .fx').length,
    running: window.controller.vis3dRunning,
  }));
  assert.deepEqual(stage, { canvas: 0, marked: null, tiles: 4, running: false });
  // The rest of the page answers as ever.
  await page.click('[data-mode-button="program"]');
  await page.waitForSelector('#panel-scenes:not([hidden])');
  await app.quit();
});
