// The visualiser's cost in the real app's page, with a 32-fixture rig (20
// moving heads on the truss, its legs and the floor, bars, pars, a fogger and
// a hazer), every light up, heads aimed all over the room and the room full
// of haze:
//   - one display frame in which every head has a new pan and tilt to swing
//     to (`_visFrame`: the easing step and the redraw of every fixture, the
//     smoke and the veil), the call alone and with the style and layout it
//     causes (forced by reading a size back);
//   - one frame in which one head changes colour and the rest stand still;
//   - one camera move (`orbitView`: the stage shell and every fixture redrawn);
//   - the frames drawn and the display frames asked for in 2 s of a still
//     rig (the loop sleeps: both should be 0).
// Each figure is the median of many runs. Prints figures only.
//
//   node bench/stage.js [--runs N]

import { parseArgs } from 'node:util';

import { createSession, delay } from '../e2e/lib/session.js';

const { values: options } = parseArgs({ options: { runs: { type: 'string', default: '301' } } });
const runs = Number(options.runs);
if (!(runs > 10)) throw new Error('--runs takes a number above 10');

const MODES = [
  ...Array(8).fill('small-9'), ...Array(6).fill('medium-13'), ...Array(6).fill('large-11'),
  ...Array(2).fill('lcb14-60'), ...Array(2).fill('lcb14-12'), 'lcb14c-11',
  ...Array(3).fill('slimpar64-8'), ...Array(2).fill('par12x12l-11'),
  'geyser-p7', 'bubblehaze-4',
];

function setUp(modes) {
  const c = window.controller;
  c.setCount(modes.length);
  modes.forEach((m, i) => c.setFixtureMode(i, m));
  c.setFixtureMount(0, 'legR');
  c.setFixtureMount(1, 'legL');
  c.setFixtureMount(2, 'floor');
  c.setFixtureMount(3, 'floor');
  c.state.fixtures.forEach((_, i) => c._setAttrs(i, { dimmer: 255, color: 'Red' }));
  c._setAttrs(modes.length - 1, { haze: 126, blower: 255 });
  c._smoke.haze = 0.8;
}

/** Runs in the page: times one swing frame and one orbit step `runs` times each; medians in ms. */
function measureInPage({ runs: n }) {
  const c = window.controller;
  const heads = c.state.fixtures.map((f, i) => i).filter((i) => c.isHead(c.state.fixtures[i]));
  const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];
  const svg = document.getElementById('stage-svg');
  const frame = { alone: [], laidOut: [] };
  const orbit = { alone: [], laidOut: [] };
  const one = { alone: [], laidOut: [] };
  for (let k = 0; k < n; k++) {
    // A new aim for every head: each swings, so every beam and pool moves.
    for (const i of heads) {
      const f = c.state.fixtures[i];
      c.state.fixtures[i] = { ...f, pan: (40 + k * 7 + i * 11) % 256, tilt: 60 + ((k * 5 + i * 13) % 120) };
    }
    svg.getBoundingClientRect();
    let t0 = performance.now();
    c._visFrame(1 / 60, true);
    let t1 = performance.now();
    svg.getBBox();
    document.body.getBoundingClientRect();
    let t2 = performance.now();
    frame.alone.push(t1 - t0);
    frame.laidOut.push(t2 - t0);

    t0 = performance.now();
    c.orbitView(k % 2 ? 0.004 : -0.004, 0);
    t1 = performance.now();
    svg.getBBox();
    document.body.getBoundingClientRect();
    t2 = performance.now();
    orbit.alone.push(t1 - t0);
    orbit.laidOut.push(t2 - t0);

    // Let the heads land, then change one head's colour.
    for (let settle = 0; settle < 400 && c._visFrame(0.05, false); settle++);
    c.state.fixtures[5] = { ...c.state.fixtures[5], color: k % 2 ? 'Blue' : 'Green' };
    t0 = performance.now();
    c._visFrame(1 / 60, true);
    t1 = performance.now();
    svg.getBBox();
    document.body.getBoundingClientRect();
    t2 = performance.now();
    one.alone.push(t1 - t0);
    one.laidOut.push(t2 - t0);
  }
  return {
    frame: { alone: median(frame.alone), laidOut: median(frame.laidOut) },
    orbit: { alone: median(orbit.alone), laidOut: median(orbit.laidOut) },
    one: { alone: median(one.alone), laidOut: median(one.laidOut) },
  };
}

/** Counts the fixture redraws and display frames asked for while the rig stands still. */
function countIdle() {
  const c = window.controller;
  const stage = c.view.stage;
  const win = window;
  const counts = { draws: 0, frames: 0 };
  const draw = stage.drawFixtures;
  stage.drawFixtures = function counted(...args) {
    counts.draws++;
    return draw.apply(this, args);
  };
  const raf = win.requestAnimationFrame;
  win.requestAnimationFrame = (fn) => {
    counts.frames++;
    return raf.call(win, fn);
  };
  window.__idleCounts = counts;
}

const session = await createSession();
try {
  const app = await session.startApp();
  const { page } = app;
  await page.waitForFunction(() => 'ready' in document.documentElement.dataset, { timeout: 30000 });
  await page.evaluate(setUp, MODES);
  const result = await page.evaluate(measureInPage, { runs });
  // The rig settles (no haze machine running, haze cleared, heads landed), then stands still.
  await page.evaluate(() => {
    const c = window.controller;
    c._setAttrs(c.state.fixtures.length - 1, { haze: 0, blower: 0 });
    c._smoke.haze = 0;
    c._smoke.machines.clear();
  });
  await delay(2000);
  await page.evaluate(countIdle);
  await delay(2000);
  const idle = await page.evaluate(() => window.__idleCounts);

  const row = (label, r) => console.log(`  ${label.padEnd(58)} ${r.alone.toFixed(3).padStart(8)} ${r.laidOut.toFixed(3).padStart(10)}`);
  console.log(`Visualiser benchmark: ${MODES.length} fixtures (20 heads, 5 bars, 5 pars, a fogger, a hazer), all lit,`);
  console.log(`haze at 0.8; median of ${runs} runs, in the real app's page`);
  console.log(`  ${''.padEnd(58)} ${'call ms'.padStart(8)} ${'+layout ms'.padStart(10)}`);
  row('one frame: every head swinging (ease + redraw of the rig)', result.frame);
  row('one frame: one head changes colour (the rest as drawn)', result.one);
  row('one camera move (stage shell + every fixture redrawn)', result.orbit);
  console.log(`  still rig, 2 s: ${idle.draws} fixture redraws, ${idle.frames} display frames asked for`);
  await app.quit();
} finally {
  await session.close();
}
