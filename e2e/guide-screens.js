#!/usr/bin/env node
// The operator's guide's pictures, made by the real desktop app under Xvfb
// with the virtual bridge connected: the port chooser, the window with a
// scene playing, the wizard, the Programmer, the scene editor, Show mode,
// the Remote control and FTC Live settings, the 3D view (started in software
// GL, so it is slow), and the "Link lost" banner after the bridge is
// unplugged. Light theme, a 1280×800 window, cropped to a dialog where that
// reads better; each PNG is squeezed with optipng and written into
// docs/images/, which the guide links.
//
//   node e2e/guide-screens.js      # host from $RAVELLE_DMX_BIN or build/ravelle-dmx

import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, rename, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startBridge } from './lib/bridge.js';
import { bannerShown, connectThroughChooser, waitForStatus } from './lib/link-steps.js';
import { createSession, delay, waitFor } from './lib/session.js';
import { vis3dDrew } from './lib/vis3d-frames.js';
import { addFixtures, forward, waitForTitle } from './lib/wizard-steps.js';

const OUT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../docs/images');
const WINDOW = { width: 1280, height: 800 };
/** Room left around a cropped dialog. */
const MARGIN = 12;

// A small rig of every kind, each light in its own colour.
function setUpRig() {
  const c = window.controller;
  const modes = ['small-9', 'small-9', 'medium-13', 'medium-13', 'lcb14c-8', 'lcb14c-8', 'slimpar64-8', 'slimpar64-8',
    'geyser-p7', 'bubblehaze-4'];
  c.setCount(modes.length);
  modes.forEach((mode, i) => c.setFixtureMode(i, mode));
  c.setFixtureMount(6, 'floor');
  c.setFixtureMount(7, 'floor');
  c.setName('rig', 'Main hall');
  c.setMaster(255);
  c.onClearLog();
}

/** Puts everything away and sets the page up: theme, mode, tab, a scene playing. */
function setState({ mode, tab = null, play = null }) {
  const c = window.controller;
  c.closeHelp();
  c.closeMenu();
  c.editor.record.close();
  if (!c.editor.close()) c.editor.close();
  c.setSceneEditing(false);
  c.setSelection([]);
  c.clearProgrammer();
  c.setTheme('light');
  // The page's own operations, without the hold: a picture is not an operator.
  c.setUiMode(mode);
  if (tab) c.setTab(tab);
  if (play && c.player.scene?.id !== play) c.playScene(play);
}

/** Waits for the page to have drawn what it was told, then shoots; clip is a selector to crop to. */
async function shoot(page, name, dir, clipTo = null) {
  await delay(600);
  const file = path.join(dir, `${name}.png`);
  let clip;
  if (clipTo) {
    const box = await page.$eval(clipTo, (el) => {
      const r = el.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    });
    const x = Math.max(0, box.x - MARGIN);
    const y = Math.max(0, box.y - MARGIN);
    clip = {
      x, y, width: Math.min(WINDOW.width - x, box.width + 2 * MARGIN), height: Math.min(WINDOW.height - y, box.height + 2 * MARGIN),
    };
  }
  await page.screenshot({ path: file, clip });
  await squeeze(file);
}

/** Squeezes a picture with optipng and moves it into docs/images. */
async function squeeze(file) {
  execFileSync('optipng', ['-quiet', '-o2', '-strip', 'all', file]);
  await rename(file, path.join(OUT, path.basename(file)));
  console.log(path.join('docs/images', path.basename(file)));
}

// Every light on in its own colour, beams and gobos, in haze: what the 3D view is for.
function lightUp() {
  const c = window.controller;
  c.onStopScene();
  const colours = ['Red', 'Blue', 'Green', 'Yellow', 'Orange', 'Purple', 'White', 'Light blue'];
  c.state.fixtures.forEach((f, i) => c._setAttrs(i, {
    dimmer: 255, color: colours[i % colours.length], gobo: `Gobo ${1 + (i % 7)}`, pan: 40 + ((i * 23) % 170),
    tilt: 150 + ((i * 11) % 40), beam: 200, strobe: 255,
  }));
  c._smoke.haze = 0.7;
}

async function main() {
  await mkdir(OUT, { recursive: true });
  const dir = await mkdtemp(path.join(os.tmpdir(), 'ravelle-guide-'));
  const session = await createSession({ windowManager: false });
  try {
    const bridge = await startBridge(session);
    const app = await session.startApp();
    const { page } = app;
    await page.setViewport(WINDOW);
    await page.evaluate(setUpRig);
    await page.evaluate(setState, { mode: 'program', tab: 'scenes' });

    // Connect, and the chooser it opens.
    await page.click('#connect-btn');
    await page.waitForSelector('[data-port-chooser] ::-p-text(Virtual bridge)', { timeout: 5000 });
    await shoot(page, 'port-chooser', dir, '[data-port-chooser] [role="dialog"]');
    await page.keyboard.press('Escape');
    await connectThroughChooser(page);
    await waitForStatus(page, 'Connected', { timeoutMs: 15000 });

    await page.evaluate(setState, { mode: 'program', tab: 'scenes', play: 'opening' });
    await shoot(page, 'main-window', dir);

    await page.evaluate(setState, { mode: 'show', play: 'opening' });
    await shoot(page, 'show-mode', dir);

    await page.evaluate(setState, { mode: 'program', tab: 'scenes', play: 'opening' });
    await page.evaluate(() => {
      const c = window.controller;
      c.onStopScene();
      c.setSelection([0, 1, 2, 3]);
      [0, 1, 2, 3].forEach((i) => c._setAttrs(i, { color: 'Blue', dimmer: 230 }));
    });
    await shoot(page, 'programmer', dir);

    await page.evaluate(setState, { mode: 'program', tab: 'scenes' });
    await page.evaluate(() => {
      const c = window.controller;
      c.setSceneEditing(true);
      c.editor.open('opening');
    });
    await shoot(page, 'scene-editor', dir);

    await page.evaluate(setState, { mode: 'setup', tab: 'setup' });
    await page.evaluate(() => window.controller.openWizard('fresh'));
    await waitForTitle(page, '1. The room');
    await forward(page);
    await waitForTitle(page, '2. Fixtures');
    await addFixtures(page, [['small-9', 4], ['lcb14c-8', 2], ['slimpar64-8', 2]]);
    await page.$eval('#wizard-body', (el) => {
      el.scrollTop = 0;
    });
    await shoot(page, 'wizard', dir, '#wizard .dialog-box');
    await page.keyboard.press('Escape');
    await waitFor(() => page.$eval('#wizard', (el) => !el.open), { what: 'the wizard to close' });

    await page.evaluate(setState, { mode: 'program', tab: 'scenes' });
    await page.evaluate(() => window.controller.openMenu('remote'));
    await page.click('#remote-on');
    await page.waitForSelector('#remote-qr svg', { visible: true, timeout: 10000 });
    await shoot(page, 'remote-control', dir, '#settings .dialog-box');

    await page.evaluate(() => window.controller.showMenuSection('ftclive'));
    await shoot(page, 'ftc-live', dir, '#settings .dialog-box');
    await page.evaluate(() => window.controller.closeMenu());

    // Something wrong: the bridge's cable pulled out.
    await page.evaluate(setState, { mode: 'show', play: 'opening' });
    await bridge.command('unplug');
    await waitFor(() => bannerShown(page), { timeoutMs: 15000, what: 'the Link lost banner' });
    await shoot(page, 'link-lost', dir);

    // The 3D view: software GL under Xvfb, started on purpose, read from its canvas.
    await page.evaluate(setState, { mode: 'program', tab: 'scenes' });
    await page.evaluate(lightUp);
    const started = await page.evaluate(() => window.controller.vis3dRunning || window.controller.startVis3dInSoftware());
    if (started && await vis3dDrew(page, 3)) {
      const png = await page.evaluate(() => window.controller.vis3d.canvas.toDataURL('image/png'));
      const file = path.join(dir, 'view-3d.png');
      await writeFile(file, Buffer.from(png.split(',')[1], 'base64'));
      await squeeze(file);
    } else {
      console.error('the 3D view did not start under this display: view-3d.png not remade');
    }

    await app.quit();
  } finally {
    await session.close();
    await rm(dir, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
