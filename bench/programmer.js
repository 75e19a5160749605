// The Programmer's cost in the real app's page: one read-back (`sync`) of
// the panel with every fixture of a 32-fixture mixed rig selected (every
// block built, live effects running on heads, pars and bars), and one
// `_renderAll` as a scene's beat calls it, in Program mode: each fixture's
// place on the stage, and in the Each fixture view its control card too
// (the setup cards are drawn only while the Rig tab is on screen).
// Between runs the rig's look moves (levels, colours, pan and tilt), so
// every run has something to draw. Each figure is the median of many runs,
// timed in the page: the call alone, and the call with the style and layout
// it causes (forced by reading a size back). Prints figures only.
//
//   node bench/programmer.js [--runs N]

import { parseArgs } from 'node:util';

import { createSession } from '../e2e/lib/session.js';

const { values: options } = parseArgs({ options: { runs: { type: 'string', default: '301' } } });
const runs = Number(options.runs);
if (!(runs > 10)) throw new Error('--runs takes a number above 10');

const MODES = [
  ...Array(4).fill('small-9'), ...Array(3).fill('medium-13'), ...Array(3).fill('large-11'),
  ...Array(4).fill('lcb14-60'), ...Array(4).fill('lcb14c-11'), ...Array(2).fill('lcb14-12'),
  ...Array(5).fill('slimpar64-8'), ...Array(5).fill('par12x12l-11'),
  'geyser-p7', 'bubblehaze-4',
];

/** Runs in the page: sets the rig up, then times fn `runs` times; returns the medians in ms. */
function measureInPage({ modes, runs: n, what, view }) {
  const c = window.controller;
  if (c.state.fixtures.length !== modes.length) {
    c.setCount(modes.length);
    modes.forEach((m, i) => c.setFixtureMode(i, m));
    c.setSelection(c.state.fixtures.map((_, i) => i));
    const all = c.state.fixtures.map((_, i) => i);
    c.setLive('move', all, { shape: 'figure8', size: 40, period: 6, spread: 'index' });
    c.setLive('pulse', all, { shape: 'swell', period: 2, spread: 'position' });
    c.setLive('bulbs', all, { pattern: 'bounce', period: 3, size: 3 });
  }
  c.programmerPanel.setView(view);
  const looks = [
    { dimmer: 200, color: 'Red', pan: 60, tilt: 90, strobe: 255, beam: 120 },
    { dimmer: 90, color: 'Blue', pan: 190, tilt: 150, strobe: 130, beam: 220 },
  ];
  const median = (list) => {
    const s = [...list].sort((a, b) => a - b);
    return s[s.length >> 1];
  };
  const call = what === 'sync' ? () => c.programmerPanel.sync() : () => c._renderAll();
  const alone = [];
  const laidOut = [];
  for (let k = 0; k < n; k++) {
    const look = looks[k % 2];
    c._applyPatch(new Map(c.state.fixtures.map((_, i) => [i, { ...look, dimmer: (look.dimmer + i * 3) % 256 }])));
    document.body.getBoundingClientRect();
    const t0 = performance.now();
    call();
    const t1 = performance.now();
    document.getElementById('prog').getBoundingClientRect();
    const t2 = performance.now();
    alone.push(t1 - t0);
    laidOut.push(t2 - t0);
  }
  return { alone: median(alone), laidOut: median(laidOut) };
}

const session = await createSession();
try {
  const app = await session.startApp();
  const { page } = app;
  await page.waitForFunction(() => 'ready' in document.documentElement.dataset, { timeout: 30000 });
  // The page's clock is coarse; the figures are medians of many runs.
  await page.click('[data-mode-button="program"]');
  const sync = await page.evaluate(measureInPage, { modes: MODES, runs, what: 'sync', view: 'selection' });
  const renderSel = await page.evaluate(measureInPage, { modes: MODES, runs, what: 'render', view: 'selection' });
  const renderEach = await page.evaluate(measureInPage, { modes: MODES, runs, what: 'render', view: 'each' });
  const row = (label, r) => console.log(`  ${label.padEnd(52)} ${r.alone.toFixed(3).padStart(8)} ${r.laidOut.toFixed(3).padStart(10)}`);
  console.log(`Programmer benchmark: ${MODES.length} fixtures (heads, pixel, dot and two-half bars, pars, a fogger, a hazer),`);
  console.log(`all selected, live move, pulse and bulbs running; median of ${runs} runs, in the real app's page`);
  console.log(`  ${''.padEnd(52)} ${'call ms'.padStart(8)} ${'+layout ms'.padStart(10)}`);
  row('Programmer sync (every block built)', sync);
  row('_renderAll, Selection view (the stage)', renderSel);
  row('_renderAll, Each fixture view (+ the 32 control cards)', renderEach);
  await app.quit();
} finally {
  await session.close();
}
