// The browser edition's start in Debian's Chromium, from a static server on
// localhost: ms from navigation to the page's "ready" mark on a first visit
// (a fresh profile: nothing cached, the service worker not yet there), on a
// second visit served by the service worker, and on an offline start (the
// server gone and the network off); beside the unbundled page (web/ as
// developers serve it) on a first visit. Each run is a fresh browser
// profile. Prints figures; passes or fails nothing. See README.md.
//
//   node bench/browser-start.js [--runs N]

import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { launchChromium } from '../e2e/lib/chromium.js';

import { serveFolder } from '../e2e/lib/static-server.js';
import { waitFor } from '../e2e/lib/session.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { values: options } = parseArgs({ options: { runs: { type: 'string', default: '7' } } });
const runs = Number(options.runs);
if (!(Number.isInteger(runs) && runs > 0)) throw new Error('--runs takes a positive whole number');

const tmp = mkdtempSync(path.join(os.tmpdir(), 'rv-browser-start-'));
const site = path.join(tmp, 'site');
const built = spawnSync(path.join(REPO, 'tools', 'build-web.sh'), [site], { encoding: 'utf8' });
if (built.status !== 0) throw new Error(`tools/build-web.sh failed:\n${built.stdout}${built.stderr}`);

const browser = await launchChromium();

const localhost = (url) => url.replace('127.0.0.1', 'localhost');
const OFFLINE = { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 };
const ONLINE = { ...OFFLINE, offline: false };

/** ms from the navigation's start to the page's ready mark. */
async function readyMs(page) {
  return waitFor(() => page.evaluate(() => performance.getEntriesByName('ready', 'mark')[0]?.startTime ?? null),
    { what: 'the page to be ready', timeoutMs: 30000 });
}

async function freshPage() {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1440, height: 900 });
  await page.evaluateOnNewDocument(() => sessionStorage.setItem('dmxWelcomeSkipped', '1'));
  return { context, page };
}

/** The unbundled page's first visit. */
async function unbundledRun() {
  const server = await serveFolder(path.join(REPO, 'web'));
  const { context, page } = await freshPage();
  try {
    await page.goto(localhost(server.url));
    return { first: await readyMs(page) };
  } finally {
    await context.close();
    await server.close();
  }
}

/** The browser edition: first visit, second visit through the worker, offline start. */
async function editionRun() {
  let server = await serveFolder(site);
  const { context, page } = await freshPage();
  const cdp = await page.createCDPSession();
  try {
    await page.goto(localhost(server.url));
    const first = await readyMs(page);
    await waitFor(() => page.evaluate(() => navigator.serviceWorker.controller !== null), { what: 'the worker' });
    await page.reload();
    const second = await readyMs(page);
    await server.close();
    server = null;
    await cdp.send('Network.emulateNetworkConditions', OFFLINE);
    await page.reload();
    const offline = await readyMs(page);
    await cdp.send('Network.emulateNetworkConditions', ONLINE);
    return { first, second, offline };
  } finally {
    await context.close();
    await server?.close();
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

try {
  const unbundled = [];
  const edition = [];
  for (let n = 0; n < runs; n++) {
    process.stderr.write(`  run ${n + 1} of ${runs}\n`);
    unbundled.push(await unbundledRun());
    edition.push(await editionRun());
  }
  const row = (label, values) => console.log(`  ${label.padEnd(58)}${median(values).toFixed(0).padStart(8)}`
    + `${Math.min(...values).toFixed(0).padStart(8)}${Math.max(...values).toFixed(0).padStart(8)}`);
  console.log(`browser start: ms from navigation to ready in Chromium on localhost, ${runs} runs, each a fresh profile`);
  console.log(`  ${''.padEnd(58)}${'median'.padStart(8)}${'min'.padStart(8)}${'max'.padStart(8)}`);
  row('unbundled page (web/), first visit', unbundled.map((r) => r.first));
  row('browser edition, first visit (network, worker installing)', edition.map((r) => r.first));
  row('browser edition, second visit (from the worker\'s cache)', edition.map((r) => r.second));
  row('browser edition, offline start (server gone, network off)', edition.map((r) => r.offline));
} finally {
  await browser.close();
  rmSync(tmp, { recursive: true, force: true });
}
