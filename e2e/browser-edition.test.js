// The static browser edition (tools/build-web.sh) in Debian's Chromium, served
// from a sub-path of http://localhost by a plain static server, as GitHub
// Pages serves it: Chrome finds it installable; its service worker takes
// control on the first visit; with the server gone and the network off, a
// reload still starts the app, plays a scene pressed by mouse and writes
// the look to the port; and a newer version published beside it is offered
// on the update line, taken only by Reload and never under a playing scene
// or a connected bridge.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './lib/chromium.js';

import { press } from './lib/input.js';
import { serveFolder } from './lib/static-server.js';
import { delay, waitFor } from './lib/session.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const SUB_PATH = 'ravelle-dmx';
const NEXT_VERSION = '99.0.1';
const UPDATE_LINE = 'A new version is ready — Reload';
const SCENE = '#scene-list [data-scene-id="house"]';
const VERSION = JSON.parse(readFileSync(path.join(REPO, 'package.json'), 'utf8')).version;

let tmp;
let site;
let server;
let port;
let browser;
let page;
let cdp;

/** Builds the browser edition into the served folder, at a version of its own when given. */
function buildSite(version) {
  const args = [path.join(REPO, 'tools', 'build-web.sh'), site, ...(version ? ['--version', version] : [])];
  const run = spawnSync(args[0], args.slice(1), { encoding: 'utf8' });
  assert.equal(run.status, 0, `tools/build-web.sh failed:\n${run.stdout}${run.stderr}`);
}

const appUrl = () => `http://localhost:${port}/${SUB_PATH}/`;
const isReady = () => page.evaluate(() => 'ready' in document.documentElement.dataset);
const waitReady = () => waitFor(isReady, { what: 'the page to be ready' });
const logTexts = () => page.evaluate(() => window.controller.logs.map((l) => l.text));

/**
 * Before any page script: a serial port interface with one port whose
 * writes the page's output queue puts on `window.__wire` (headless Chromium
 * has no Web Serial of its own).
 */
function standInPort() {
  window.__wire = [];
  const port = {
    open: async () => {},
    close: async () => {},
    getInfo: () => ({ usbVendorId: 0x2341, usbProductId: 0x43 }),
    writable: new WritableStream({ write(chunk) { window.__wire.push(new TextDecoder().decode(chunk)); } }),
    readable: new ReadableStream({}),
  };
  const serial = {
    requestPort: async () => port,
    getPorts: async () => [],
    addEventListener() {},
    removeEventListener() {},
  };
  Object.defineProperty(Navigator.prototype, 'serial', { get: () => serial, configurable: true });
  sessionStorage.setItem('dmxWelcomeSkipped', '1');
}

async function connect() {
  await press(page, '#connect-btn');
  await waitFor(() => page.evaluate(() => window.controller.state.connected), { what: 'the stand-in port to connect' });
}

/** Show mode, where the scene buttons play. */
async function showMode() {
  await press(page, '[data-mode-button="show"]');
  await page.waitForSelector(SCENE, { visible: true });
}

async function disconnect() {
  await press(page, '#connect-btn');
  await waitFor(() => page.evaluate(() => window.controller.state.status === 'idle'), { what: 'the link to be let go' });
}

before(async () => {
  tmp = await mkdtemp(path.join(os.tmpdir(), 'rv-browser-edition-'));
  site = path.join(tmp, SUB_PATH);
  buildSite();
  server = await serveFolder(tmp);
  port = Number(new URL(server.url).port);
  browser = await launchChromium();
  page = await browser.newPage();
  await page.setViewport({ width: 1440, height: 900 });
  await page.evaluateOnNewDocument(standInPort);
  cdp = await page.createCDPSession();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (tmp) await rm(tmp, { recursive: true, force: true });
});

test('the browser edition starts from its sub-path and Chrome finds it installable', async () => {
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  await page.goto(appUrl());
  await waitReady();
  assert.deepEqual(await page.evaluate(() => window.RV_EDITION),
    { edition: 'browser', version: VERSION });
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, [], 'the manifest parses');
  assert.equal(manifest.url, `${appUrl()}manifest.webmanifest`);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  // One module and one stylesheet, from below the sub-path.
  const loaded = await page.evaluate(() => performance.getEntriesByType('resource').map((r) => r.name));
  assert.ok(loaded.includes(`${appUrl()}bundle/app.js`), loaded.join('\n'));
  assert.ok(loaded.includes(`${appUrl()}bundle/app.css`), loaded.join('\n'));
  assert.deepEqual(loaded.filter((u) => /\/js\/|\/css\//.test(u)), [], 'no unbundled module or stylesheet');
  assert.deepEqual(errors, []);
});

test('the service worker takes control on the first visit and keeps the whole shell', async () => {
  const controlled = await waitFor(() => page.evaluate(() => navigator.serviceWorker.controller?.scriptURL ?? null),
    { what: 'the service worker to take control' });
  assert.equal(controlled, `${appUrl()}sw.js`);
  const cached = await page.evaluate(async () => {
    const names = await caches.keys();
    const urls = [];
    for (const name of names) urls.push(...(await (await caches.open(name)).keys()).map((r) => r.url));
    return { names, urls };
  });
  assert.deepEqual(cached.names.filter((n) => !n.includes(VERSION)), [], 'one cache, of this version');
  for (const file of ['index.html', 'bundle/app.js', 'bundle/app.css', 'manifest.webmanifest', 'icons/icon-512.png']) {
    assert.ok(cached.urls.includes(appUrl() + file), `${file} is kept offline`);
  }
});

test('offline, a reload reaches Ready, a pressed scene plays and the output queue writes it to the port', async () => {
  await server.close();
  server = null;
  await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  try {
    await page.reload();
    await waitReady();
    const [first] = await logTexts();
    assert.match(first, /^Ready \(ui [^)]+\)\. Connect your Arduino to begin\.$/);
    assert.equal(await page.evaluate(() => window.RV_EDITION.edition), 'browser');

    await connect();
    await showMode();
    await page.evaluate(() => { window.__wire.length = 0; });
    await press(page, SCENE);
    await waitFor(() => page.evaluate(() => window.controller.player.active), { what: 'the scene to play' });
    // House lights: the heads' dimmers at full, in bulk lines through the queue to the port.
    await waitFor(async () => {
      const wire = (await page.evaluate(() => window.__wire.join(''))).split('\n');
      return wire.some((line) => /^B\d+:(\d+,)*255(,|$)/.test(line));
    }, { what: 'the scene\'s look on the port' });
    await press(page, '#scene-stop-btn');
    await waitFor(() => page.evaluate(() => !window.controller.player.active), { what: 'the scene to stop' });
    await disconnect();
  } finally {
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  }
});

test('a newer version is offered on the update line and taken only by Reload, never under a show', async () => {
  buildSite(NEXT_VERSION);
  server = await serveFolder(tmp, { port });
  await connect();
  await showMode();
  await press(page, SCENE);
  await waitFor(() => page.evaluate(() => window.controller.player.active), { what: 'the scene to play' });
  await page.evaluate(() => { window.__samePage = true; });

  // What the page's own periodic check does, now rather than in half an hour.
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
  const line = await waitFor(() => page.$eval('#update-line', (el) => (el.hidden ? null : el.querySelector('p').textContent)),
    { what: 'the update line' });
  assert.equal(line, UPDATE_LINE);

  const holds = [
    ['a scene plays', 'A scene is playing — stop it, then press Reload.', () => press(page, '#scene-stop-btn')],
    ['the bridge is connected', 'The Arduino is connected — press Disconnect, then press Reload.', disconnect],
  ];
  for (const [what, reason, end] of holds) {
    await press(page, '#update-reload');
    await waitFor(() => page.$eval('#update-hold', (el, want) => el.textContent === want, reason),
      { what: `the reason not to reload while ${what}` });
    // Time for a reload that should not come.
    await delay(1500);
    assert.equal(await page.evaluate(() => window.__samePage === true && window.RV_EDITION.version),
      VERSION, `no reload while ${what}`);
    await end();
  }

  await waitFor(() => page.evaluate(() => !window.controller.player.active && !window.controller.state.connected),
    { what: 'the show to be stopped' });
  await Promise.all([page.waitForNavigation(), press(page, '#update-reload')]);
  await waitReady();
  assert.equal(await page.evaluate(() => window.RV_EDITION.version), NEXT_VERSION);
  assert.equal(await page.evaluate(() => window.__samePage), undefined);
  assert.equal(await page.$eval('#update-line', (el) => el.hidden), true);
  const names = await page.evaluate(() => caches.keys());
  assert.ok(names.some((n) => n.includes(`-${NEXT_VERSION}-`)), names.join(', '));
  assert.deepEqual(names.filter((n) => !n.includes(`-${NEXT_VERSION}-`)), [], 'the older version\'s cache is cleared');
});
