// The stage's 3D render in the real app under Xvfb's software GL: a
// 32-fixture rig (24 heads of the three sizes, bars, pars, a fogger, a
// hazer) lit, in haze, beams on, 8 heads shadowed. Times Vis3D.frame in the
// page — a forced draw (the call alone, and until the GPU has finished it),
// and a frame with nothing changed (which draws nothing) — then the host's
// 50 ms beat as the page receives it, with the render drawing every display
// frame (a strobe keeps it busy) and with the render stopped. Prints figures
// only.
//
//   bench/vis3d [--runs N] [--seconds N]

import { parseArgs } from 'node:util';

import { createSession } from '../e2e/lib/session.js';

const { values: options } = parseArgs({
  options: { runs: { type: 'string', default: '21' }, seconds: { type: 'string', default: '10' } },
});
const runs = Number(options.runs);
const seconds = Number(options.seconds);
if (!(runs > 4) || !(seconds > 1)) throw new Error('--runs takes a number above 4, --seconds one above 1');

const MODES = [
  ...Array(10).fill('small-9'), ...Array(8).fill('medium-13'), ...Array(6).fill('large-11'),
  'lcb14-60', 'lcb14-12', 'lcb14c-11', 'lcb14-8', 'slimpar64-8', 'par12x12l-11', 'geyser-p7', 'bubblehaze-4',
];

/** In the page: the rig lit in haze, the stand-in frame loop stopped. */
function setUpRig({ modes }) {
  const c = window.controller;
  c.setCount(modes.length);
  modes.forEach((m, i) => c.setFixtureMode(i, m));
  c._patchEvery({ dimmer: 255, color: 'Blue', gobo: 'Gobo 2', strobe: 255, tilt: 150 });
  c.state.fixtures.forEach((f, i) => c._setAttrs(i, { pan: 60 + ((i * 7) % 140) }));
  c._smoke.haze = 0.8;
  // The frames are driven from here alone.
  c.view.stage.vis3d.generation++;
  const render = c.vis3d;
  const canvas = render.canvas;
  return { size: `${canvas.width}×${canvas.height}` };
}

/** In the page: one frame, forced to draw or not; ms for the call and until the GPU has finished. */
function oneFrame({ forced }) {
  const render = window.controller.vis3d;
  if (forced) render.touch();
  const gl = render.renderer.getContext();
  const t0 = performance.now();
  render.frame(1 / 60, forced);
  const t1 = performance.now();
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  const t2 = performance.now();
  return {
    call: t1 - t0, finished: t2 - t0, spots: render.models.filter((m) => m.spot).length,
    shadowed: render.models.filter((m) => m.spot?.castShadow).length,
  };
}

/** Retries a page call that may time out while the page builds shaders in software. */
async function patiently(page, fn, arg, tries = 10) {
  for (let k = 1; ; k++) {
    try {
      return await page.evaluate(fn, arg);
    } catch (err) {
      if (k >= tries || !/timed out/.test(String(err.message))) throw err;
    }
  }
}

const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];

/** In the page: the host's beat for s seconds, the render drawing every display frame or not at all. */
async function measureBeat({ seconds: s, drawing }) {
  const c = window.controller;
  const render = c.vis3d;
  let loop = true;
  if (drawing) {
    c._patchEvery({ strobe: 200 });
    const step = () => {
      if (!loop) return;
      render.frame(1 / 60, false);
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }
  const gaps = [];
  let last = null;
  const unsubscribe = window.__rvClock.subscribe(() => {
    const now = performance.now();
    if (last !== null) gaps.push(Math.abs(now - last - 50));
    last = now;
  });
  await new Promise((r) => setTimeout(r, s * 1000));
  unsubscribe();
  loop = false;
  const sorted = gaps.sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { beats: sorted.length, p50: at(0.5), p99: at(0.99), max: sorted.at(-1), draws: render.draws };
}

const session = await createSession({ windowManager: false });
try {
  const app = await session.startApp();
  const { page } = app;
  await page.waitForFunction(() => 'ready' in document.documentElement.dataset, { timeout: 30000 });
  const on = await page.waitForFunction(() => window.controller.vis3dRunning
    || window.controller.logs.find((l) => l.text.startsWith('3D view off'))?.text, { timeout: 30000 });
  let state = await on.jsonValue();
  let note = '';
  if (typeof state === 'string' && /draws WebGL in software/.test(state)) {
    // The page leaves the render off on a software renderer; measured here on purpose.
    state = await page.evaluate(() => window.controller.startVis3dInSoftware());
    note = ' (started on purpose: the page leaves it off on a software renderer)';
  }
  if (state !== true) {
    console.log(`3D render benchmark: the render did not start here — ${state}`);
  } else {
    const { size } = await patiently(page, setUpRig, { modes: MODES });
    // The first frames build every shader and shadow map.
    await patiently(page, oneFrame, { forced: true });
    await patiently(page, oneFrame, { forced: true });
    const forced = [];
    for (let k = 0; k < runs; k++) forced.push(await patiently(page, oneFrame, { forced: true }));
    await page.evaluate(() => window.controller._patchEvery({ fog: 0, haze: 0, bubble: 0 }));
    await patiently(page, oneFrame, { forced: true });
    const idle = [];
    for (let k = 0; k < runs; k++) idle.push(await patiently(page, oneFrame, { forced: false }));
    const drawing = await patiently(page, measureBeat, { seconds, drawing: true });
    const off = await page.evaluate(measureBeat, { seconds, drawing: false });
    const ms = (v) => v.toFixed(2).padStart(8);
    const { spots, shadowed } = forced[0];
    console.log(`3D render benchmark: ${MODES.length} fixtures (24 heads, 4 bars, 2 pars, a fogger, a hazer), all lit, `
      + `haze 0.8, ${spots} spotlights, ${shadowed} shadowed heads, canvas ${size}; Xvfb's GL${note}`);
    console.log(`  Vis3D.frame, forced draw (median of ${runs}):            ${ms(median(forced.map((f) => f.call)))} ms`);
    console.log(`  Vis3D.frame, forced draw until the GPU has finished:   ${ms(median(forced.map((f) => f.finished)))} ms`);
    console.log(`  Vis3D.frame, nothing changed (draws nothing):          ${ms(median(idle.map((f) => f.call)))} ms`);
    console.log(`  host beat, error against 50 ms over ${seconds} s          p50       p99       max   beats`);
    const beat = (label, b) => console.log(`    ${label.padEnd(50)} ${ms(b.p50)}  ${ms(b.p99)}  ${ms(b.max)}  ${String(b.beats).padStart(6)}`);
    beat('render drawing every display frame', drawing);
    beat('render off', off);
  }
  await app.quit();
} finally {
  await session.close();
}
