#!/usr/bin/env node
// Screenshots of the shell in the real desktop app, for looking at, not for
// testing: Show, Program and Setup in the light and dark themes, with the
// lost-link banner, with the diagnostics panel, the Scenes tab playing a
// scene, in Edit mode and with a blind preview, the scene editor with a
// cue's values open, the Record dialog, and the stacked layout of a small
// window; the first page of a 20-fixture rig's setup sheet, as the app
// exports it, rendered by poppler's pdftoppm; and the visualiser alone with a
// 16-fixture mixed rig (heads on the truss and a leg, bars, pars on the
// floor, a fogger, a hazer) from the front and from above. Writes PNG files
// into screens/ (git-ignored).
//
//   node e2e/screens.js            # host from $RAVELLE_DMX_BIN or build/ravelle-dmx

import { execFileSync } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { delay, openSession, waitFor } from './lib/session.js';

const OUT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../screens');

// A rig with one of each kind, so every card and lamp shows.
function setUpRig() {
  const c = window.controller;
  c.setCount(10);
  ['small-9', 'small-9', 'medium-13', 'medium-13', 'lcb14c-8', 'lcb14c-8', 'slimpar64-8', 'par12x12l-11', 'geyser-p7',
    'bubblehaze-4'].forEach((mode, i) => c.setFixtureMode(i, mode));
  const looks = [
    { color: 'Red', dimmer: 255 }, { color: 'Blue', dimmer: 200 }, { color: 'Green', dimmer: 255 },
    { color: 'Yellow', dimmer: 90 }, { color: 'Purple', dimmer: 255 }, { color: 'Orange', dimmer: 0 },
    { color: 'Lt blue', dimmer: 255 }, { color: 'Pink', dimmer: 180 }, { color: 'White', dimmer: 60 }, { haze: 70 },
  ];
  looks.forEach((look, i) => c._setAttrs(i, look));
  c.setMaster(217);
  c.onClearLog();
  for (const [dir, text] of [
    ['sys', 'Ready (ui v5-scenes). Connect your Arduino to begin.'],
    ['tx', '→ ?'],
    ['rx', '← ravelle-bridge 1.2 max=512'],
    ['tx', '→ Z97'],
    ['tx', '→ B1:128,128,15,0,255,255,0,0,0'],
    ['rx', '← ok'],
    ['err', '! No reply within 2s. The port is open but the board is silent — check the DMX shield is not on pins 0/1 (TX/RX), and that the bridge sketch is flashed.'],
    ['sys', 'Theme: dark.'],
  ]) c._addLog(dir, text);
}

function setState({
  theme, mode, tab, lost = false, diag = false, play = null, editing = false, blind = null, edit = null, record = false,
}) {
  const c = window.controller;
  c.editor.record.close();
  if (!c.editor.close()) c.editor.close();
  c.player.stop();
  c.stopBlind();
  c.setTheme(theme);
  // The page's own operations, without the hold: a screenshot is not an operator.
  c.setUiMode(mode);
  if (tab) c.setTab(tab);
  c.view.link.renderStatus({ status: lost ? 'lost' : 'idle' });
  c.view.link.renderLostBanner(lost);
  c.view.link.setDiagVisible(diag);
  if (play) c.playScene(play);
  c.setSceneEditing(editing);
  if (blind) c.startBlind(c.sceneById(blind), 1);
  if (edit) {
    c.editor.open(edit);
    c.editor.toggleValues(0);
  }
  if (record) {
    c._setAttrs(0, { color: 'Green' });
    c.openRecord();
  }
}

// Twenty fixtures of every kind: along the truss, up both legs, on the floor
// (a par tipped toward the performer) and on top of the truss.
function setUpSheetRig() {
  const c = window.controller;
  const modes = ['small-9', 'medium-13', 'lcb14c-8', 'slimpar64-8', 'large-11', 'par12x12l-11', 'lcb14-12'];
  c.setCount(20);
  for (let i = 0; i < 20; i++) {
    c.setFixtureMode(i, modes[i % modes.length]);
    c.setFixtureAddr(i, 1 + i * 16);
  }
  c.setFixtureMode(18, 'geyser-p7');
  c.setFixtureMode(19, 'bubblehaze-4');
  c.setFixtureMount(18, 'trussTop');
  for (const i of [1, 8]) c.setFixtureMount(i, 'legR');
  for (const i of [12, 15]) c.setFixtureMount(i, 'legL');
  c.setFixtureMount(3, 'floor');
  c.setFixtureMount(10, 'floor');
  c.aimAtPerformer(3);
  c.aimAtPerformer(10);
}

/** The setup sheet as the app exports it, caught on its way to the save dialog. */
function exportedSheet() {
  const c = window.controller;
  const saveFile = c.saveFile;
  let pdf = null;
  c.saveFile = async (name, data) => {
    pdf = data;
    return null;
  };
  return c.exportSetupSheet().then(() => {
    c.saveFile = saveFile;
    return pdf;
  });
}

const SHOTS = [
  ['show', { mode: 'show', play: 'red-wins' }],
  ['scenes', { mode: 'program', tab: 'scenes', play: 'opening', blind: 'opening' }],
  ['scenes-edit', { mode: 'program', tab: 'scenes', editing: true }],
  ['editor', { mode: 'program', tab: 'scenes', editing: true, edit: 'opening' }],
  ['record', { mode: 'program', tab: 'scenes', record: true }],
  ['program', { mode: 'program', tab: 'console' }],
  ['setup', { mode: 'setup', tab: 'setup' }],
  ['lost', { mode: 'show', lost: true }],
  ['diagnostics', { mode: 'setup', tab: 'console', diag: true }],
];

// The visualiser's rig: 16 fixtures of every kind, placed round the room and lit.
function setUpStage() {
  const c = window.controller;
  const modes = ['small-9', 'small-9', 'medium-13', 'medium-13', 'large-11', 'large-11', 'lcb14-60', 'lcb14-12',
    'lcb14c-11', 'slimpar64-8', 'slimpar64-8', 'par12x12l-11', 'small-9', 'small-9', 'geyser-p7', 'bubblehaze-4'];
  c.setCount(modes.length);
  modes.forEach((mode, i) => c.setFixtureMode(i, mode));
  c.setFixtureMount(12, 'legR');
  c.setFixtureMount(13, 'legL');
  c.setFixtureMount(10, 'floor');
  c.setFixtureMount(11, 'floor');
  c.setFixtureMount(14, 'trussTop');
  const colours = ['Red', 'Blue', 'Green', 'Yellow', 'Purple', 'Orange', 'Red', 'Blue', 'Green', 'Pink', 'Lt blue',
    'Amber', 'White', 'Red'];
  colours.forEach((color, i) => c._setAttrs(i, { color, dimmer: 255 }));
  const spots = [[-3, 0, 2], [-1, 0, 3], [1, 0, 3], [3, 0, 2], [-2, 2, 8], [2, 2, 8], null, null, null, null, null, null,
    [0, 0, 4], [0, 1.5, 4]];
  spots.forEach((p, i) => p && c.aimAt(i, { x: p[0], y: p[1], z: p[2] }));
  c._setAttrs(15, { haze: 90, blower: 200, bubble: 255 });
  c.setMaster(255);
}

async function main() {
  await mkdir(OUT, { recursive: true });
  const cleanups = [];
  const context = { name: 'screens', after: (fn) => cleanups.push(fn), diagnostic: () => {} };
  try {
    const session = await openSession(context);
    const app = await session.startApp();
    const { page } = app;
    await waitFor(() => page.evaluate(() => 'ready' in document.documentElement.dataset), { what: 'the shell' });
    await page.evaluate(setUpRig);
    const written = [];
    const shoot = async (name) => {
      await delay(300);
      const file = path.join(OUT, `${name}.png`);
      await page.screenshot({ path: file });
      written.push(file);
    };
    for (const theme of ['light', 'dark']) {
      for (const [name, state] of SHOTS) {
        await page.evaluate(setState, { theme, ...state });
        await shoot(`${name}-${theme}`);
      }
    }
    await page.setViewport({ width: 1000, height: 660 });
    for (const theme of ['light', 'dark']) {
      await page.evaluate(setState, { theme, mode: 'setup', tab: 'setup' });
      await shoot(`stacked-${theme}`);
    }

    await page.evaluate(setUpSheetRig);
    const sheet = path.join(OUT, 'setup-sheet-20.pdf');
    await writeFile(sheet, await page.evaluate(exportedSheet), 'latin1');
    execFileSync('pdftoppm', ['-r', '110', '-png', '-f', '1', '-l', '1', '-singlefile', sheet,
      path.join(OUT, 'setup-sheet-20-plan')]);
    written.push(path.join(OUT, 'setup-sheet-20-plan.png'));

    await page.setViewport({ width: 1600, height: 1000 });
    await page.evaluate(setUpStage);
    for (const theme of ['light', 'dark']) {
      await page.evaluate(setState, { theme, mode: 'program', tab: 'scenes' });
      await page.evaluate(() => window.controller.resetView());
      await delay(3000);
      const panel = await page.$('#vis');
      const front = path.join(OUT, `stage-${theme}.png`);
      await panel.screenshot({ path: front });
      await page.evaluate(() => window.controller.orbitView(-0.6, 0.9));
      await delay(500);
      const above = path.join(OUT, `stage-above-${theme}.png`);
      await panel.screenshot({ path: above });
      written.push(front, above);
      await panel.dispose();
    }
    await app.quit();
    console.log(written.join('\n'));
  } finally {
    for (const fn of cleanups.reverse()) await fn();
  }
}

main().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
