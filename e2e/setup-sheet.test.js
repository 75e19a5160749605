// The setup sheet in the real desktop app, as an operator gets it: Settings,
// Rig files, "Export setup sheet (PDF)", the system's save dialog accepted
// with the name it suggests; the file on disk is then judged by real PDF
// readers (qpdf's check, poppler's text).

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { press } from './lib/input.js';
import { openSession, waitFor } from './lib/session.js';
import { dialogOf, focusWindow, pressKeys } from './lib/x11.js';

const menuMsg = (page) => page.$eval('#settings .settings-section.is-current [data-menu-msg]', (el) => el.textContent);

test('the setup sheet through Settings and the save dialog', async (t) => {
  const session = await openSession(t, { windowManager: true });
  const app = await session.startApp();
  const { page } = app;
  await app.shellReady();
  const documents = path.join(session.root, 'home', 'Documents');
  await mkdir(documents, { recursive: true });

  await page.evaluate(() => {
    const c = window.controller;
    c.setCount(5);
    ['small-9', 'lcb14c-8', 'slimpar64-8', 'geyser-p7', 'bubblehaze-4'].forEach((m, i) => c.setFixtureMode(i, m));
    c.setFixtureAddr(0, 1);
    c.setFixtureAddr(1, 21);
    c.setFixtureMount(2, 'legR');
  });
  const rows = await page.evaluate(() => window.controller.setupSheetData().fixtures.map((f) => [f.name, f.addr]));

  await press(page, '#settings-btn');
  await press(page, '[data-menu-entry="rig"]');
  const button = await page.waitForSelector('#export-sheet', { visible: true });
  assert.equal(await button.evaluate((b) => b.textContent), 'Export setup sheet (PDF)');
  assert.equal(await button.evaluate((b) => b.title),
    'A PDF to print and walk the rig with: a labelled plan of the room and a checklist of every fixture\'s address');
  await button.click();
  await button.dispose();

  // Accepting the dialog as it opens takes the name it suggests, in the Documents folder.
  await focusWindow(session, await dialogOf(session, 'Save as'));
  await pressKeys(session, 'Return');
  let said = '';
  await waitFor(async () => /saved/.test(said = await menuMsg(page)), { timeoutMs: 60000, what: 'the saved message' });
  const [, written] = said.match(/^Setup sheet \(5 fixtures\) saved to (.+)\.$/) ?? [];
  assert.ok(written, said);
  assert.match(path.basename(written), /^ravelle-setup-sheet-\d{4}-\d\d-\d\d\.pdf$/);
  assert.equal(path.dirname(written), documents);
  assert.equal(await page.evaluate(() => window.controller.logs.at(-1).text), 'Setup sheet exported (5 fixtures).');

  const check = spawnSync('qpdf', ['--check', written], { encoding: 'utf8' });
  assert.equal(check.status, 0, check.stdout + check.stderr);
  assert.doesNotMatch(check.stdout + check.stderr, /WARNING/);
  const text = execFileSync('pdftotext', ['-layout', '-f', '3', written, '-'], { encoding: 'utf8' });
  let at = 0;
  for (const [name, addr] of rows) {
    const found = text.indexOf(name + ' ', at);
    assert.ok(found >= 0, `${name} in the checklist, in stage order`);
    assert.match(text.slice(found, text.indexOf('\n', found)), new RegExp(`\\s${String(addr).padStart(3, '0')}\\s`));
    at = found;
  }

  await page.keyboard.press('Escape');
  await app.quit();
});
