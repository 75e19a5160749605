#!/usr/bin/env node
// Screenshots of the stage's 3D render in the real desktop app, for looking
// at, not for testing: a 16-fixture rig (heads of the three sizes, bars,
// pars, a fogger, a hazer) in haze with fog, beams, gobos and colours, in the
// light and the dark theme. Under Xvfb's software GL the page leaves the
// render off; this starts it on purpose (each frame then takes seconds).
// Writes PNG files into screens/ (git-ignored).
//
//   node e2e/vis3d-screens.js      # host from $RAVELLE_DMX_BIN or build/ravelle-dmx

import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { createSession } from './lib/session.js';
import { vis3dDrew } from './lib/vis3d-frames.js';

const OUT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../screens');
const MODES = [
  'small-9', 'small-9', 'small-9', 'small-9', 'medium-13', 'medium-13', 'large-11', 'large-11',
  'lcb14-12', 'lcb14-60', 'lcb14c-8', 'slimpar64-8', 'slimpar64-8', 'par12x12l-11', 'geyser-p7', 'bubblehaze-4',
];
const COLOURS = ['Red', 'Blue', 'Green', 'Yellow', 'Orange', 'Purple', 'White', 'Light blue'];

function setUp(modes, colours) {
  const c = window.controller;
  c.setCount(modes.length);
  modes.forEach((m, i) => c.setFixtureMode(i, m));
  c.state.fixtures.forEach((f, i) => c._setAttrs(i, {
    dimmer: 255, color: colours[i % colours.length], gobo: `Gobo ${1 + (i % 7)}`, pan: 40 + ((i * 23) % 170),
    tilt: 150 + ((i * 11) % 40), beam: 200, beam2: 120, strobe: 255,
  }));
  c._setAttrs(modes.length - 2, { fog: 255 });
  c._setAttrs(modes.length - 1, { haze: 100, blower: 200, bubble: 200 });
  c._smoke.haze = 0.7;
}

await mkdir(OUT, { recursive: true });
const session = await createSession({ windowManager: false });
try {
  const app = await session.startApp();
  const { page } = app;
  await page.waitForFunction(() => 'ready' in document.documentElement.dataset, { timeout: 30000 });
  await page.evaluate(setUp, MODES, COLOURS);
  const started = await page.evaluate(() => window.controller.vis3dRunning || window.controller.startVis3dInSoftware());
  if (!started) throw new Error('the render did not start: ' + (await page.evaluate(() => window.controller.logs.at(-1).text)));
  for (const theme of ['light', 'dark']) {
    await page.evaluate((t) => window.controller.setTheme(t), theme);
    if (!(await vis3dDrew(page, 3))) throw new Error('the render drew no frames');
    const file = path.join(OUT, `vis3d-16-haze-${theme}.png`);
    const png = await page.evaluate(() => window.controller.vis3d.canvas.toDataURL('image/png'));
    await writeFile(file, Buffer.from(png.split(',')[1], 'base64'));
    await page.screenshot({ path: path.join(OUT, `vis3d-16-haze-${theme}-window.png`) });
    console.log('wrote', file);
  }
  await app.quit();
} finally {
  await session.close();
}
