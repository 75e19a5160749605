// The release end to end. tools/release.sh runs once for the file, with a
// signing key made for the run (by the real minisign) and a local server as
// the address the release is published at. Its artifacts are listed with
// their sums, its packages' signatures check with minisign itself, and the
// browser edition's zip, served as static files, opens in Chromium.
//
// The version before the release is the release's own .tar.gz with the
// previous version's program (ravelle-dmx-previous, built in the release's
// build folder from the same code): it carries the update channel the
// release baked in, so it finds the release on the local server with no
// setting from outside, installs it and comes back as the new version.
// A build made by ./build.sh carries no channel, and says so.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFile, cp, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { launchChromium } from './lib/chromium.js';

import { press } from './lib/input.js';
import { shellReady } from './lib/link-steps.js';
import { PLATFORM, makeSigningKey, unpack } from './lib/packages.js';
import { hostBinary, openSession, waitFor } from './lib/session.js';
import { serveFolder } from './lib/static-server.js';
import { openUpdates, waitForUpdateMessage } from './lib/update-steps.js';

const run = promisify(execFile);
const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const RELEASE_BUILD = path.join(REPO, 'build-release');
const READY = 'Ready (ui v5-scenes). Connect your Arduino to begin.';

let work;
let key;
let server;
let out;
let version;
let files;

before(async () => {
  work = await mkdtemp(path.join(os.tmpdir(), 'ravelle-release-'));
  key = await makeSigningKey(path.join(work, 'keys'));
  const served = path.join(work, 'served');
  await mkdir(path.join(served, 'dmx-controller'), { recursive: true });
  server = await serveFolder(served);

  out = path.join(work, 'release');
  const env = {
    ...process.env,
    RAVELLE_MINISIGN_KEY: key.secretKeyFile,
    RAVELLE_UPDATE_ENDPOINT: `${server.url}dmx-controller/latest.json`,
    RAVELLE_RELEASE_URL: server.url,
  };
  delete env.RAVELLE_MINISIGN_PASSWORD;
  delete env.RAVELLE_UPDATE_PUBKEY;
  await run(path.join(REPO, 'tools', 'release.sh'), [out], { env, maxBuffer: 64 << 20 });

  version = (await readFile(path.join(REPO, 'CMakeLists.txt'), 'utf8'))
    .match(/^project\(ravelle-dmx VERSION ([\d.]+)/m)[1];
  files = {
    deb: `ravelle-dmx_${version}_amd64.deb`,
    tarball: `ravelle-dmx-${version}-${PLATFORM}.tar.gz`,
    web: `ravelle-dmx-web-${version}.zip`,
  };
  // Published as the release publishes: the package, then the manifest.
  await copyFile(path.join(out, files.tarball), path.join(served, files.tarball));
  await copyFile(path.join(out, 'latest.json'), path.join(served, 'dmx-controller', 'latest.json'));

  await run('flock', [path.join(RELEASE_BUILD, '.release.lock'),
    'cmake', '--build', RELEASE_BUILD, '--target', 'ravelle-dmx-previous'], { maxBuffer: 64 << 20 });
});

after(async () => {
  await server?.close();
  if (work) await rm(work, { recursive: true, force: true });
});

/** The lines of SHA256SUMS as {name, sum}. */
async function listedSums() {
  const text = await readFile(path.join(out, 'SHA256SUMS'), 'utf8');
  return text.trim().split('\n').map((line) => {
    const [, sum, name] = line.match(/^([0-9a-f]{64}) [ *](.+)$/);
    return { sum, name };
  });
}

test('every artifact of the release is in SHA256SUMS with its right sum', async () => {
  const listed = (await listedSums()).map((entry) => entry.name).sort();
  const made = (await readdir(out)).filter((name) => name !== 'SHA256SUMS').sort();
  assert.deepEqual(listed, made, 'SHA256SUMS lists every file of the release');
  for (const name of [files.deb, files.tarball, files.web, 'latest.json',
    `${files.deb}.minisig`, `${files.tarball}.minisig`]) {
    assert.ok(made.includes(name), `the release holds ${name}`);
  }
  // sha256sum itself reads each file and compares; it fails on any mismatch.
  const { stdout } = await run('sha256sum', ['--check', '--strict', 'SHA256SUMS'], { cwd: out });
  for (const name of made) assert.match(stdout, new RegExp(`^${name.replaceAll('.', '\\.')}: OK$`, 'm'));
});

test('the manifest names the version, and minisign checks each package against the key the packages carry', async () => {
  const manifest = JSON.parse(await readFile(path.join(out, 'latest.json'), 'utf8'));
  assert.equal(manifest.version, version);
  assert.ok(!Number.isNaN(Date.parse(manifest.date)), 'the manifest is dated');
  const entry = manifest.platforms[PLATFORM];
  assert.equal(entry.url, server.url + files.tarball);
  assert.equal(entry.signature, await readFile(path.join(out, `${files.tarball}.minisig`), 'utf8'),
    'the manifest carries the whole .minisig text');

  const manifestSignature = path.join(work, 'from-manifest.minisig');
  await writeFile(manifestSignature, entry.signature);
  const cases = [
    { file: files.tarball, signature: manifestSignature },
    { file: files.deb, signature: path.join(out, `${files.deb}.minisig`) },
  ];
  for (const { file, signature } of cases) {
    const { stdout } = await run('minisign', ['-V', '-p', key.publicKeyFile, '-m', path.join(out, file), '-x', signature]);
    assert.match(stdout, new RegExp(`^Trusted comment: ravelle-dmx ${version} ${file.replaceAll('.', '\\.')}$`, 'm'));
  }
  // A signature is the one file's: the .tar.gz's does not pass for the .deb.
  await assert.rejects(run('minisign', ['-V', '-p', key.publicKeyFile, '-m', path.join(out, files.deb),
    '-x', manifestSignature]));
});

test('the browser edition’s zip, served as static files, opens in Chromium and reaches Ready', async () => {
  const site = path.join(work, 'site');
  await mkdir(site);
  await run('unzip', ['-q', path.join(out, files.web), '-d', site]);
  const web = await serveFolder(site);
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (err) => errors.push(err.message));
    await page.evaluateOnNewDocument(() => sessionStorage.setItem('dmxWelcomeSkipped', '1'));
    await page.goto(web.url);
    await waitFor(() => page.evaluate((ready) => window.controller?.logs?.some((entry) => entry.text === ready), READY),
      { timeoutMs: 30000, what: 'the Ready line' });
    assert.equal(await page.evaluate(() => window.RV_EDITION.version), version);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await web.close();
  }
});

test('the version before the release finds it, installs it and comes back as the new version', async (t) => {
  const session = await openSession(t);
  const installed = await unpack(path.join(out, files.tarball), path.join(session.root, 'apps'));
  const releasedProgram = await readFile(path.join(installed, 'bin', 'ravelle-dmx'));
  await cp(path.join(RELEASE_BUILD, 'ravelle-dmx-previous'), path.join(installed, 'bin', 'ravelle-dmx'));
  // No address from outside: the copy looks where its build told it to.
  const app = await session.startApp({ binary: path.join(installed, 'ravelle-dmx'), env: { RAVELLE_UPDATE_ENDPOINT: undefined } });
  await shellReady(app.page);
  const previous = await app.page.evaluate(() => window.RV_EDITION.version);
  assert.notEqual(previous, version);

  await openUpdates(app.page);
  await press(app.page, '#update-check');
  await waitForUpdateMessage(app.page, `Version ${version} is available.`);
  const pid = app.pid;
  await press(app.page, '#update-install');
  await waitForUpdateMessage(app.page, 'Installing — the app will restart in a moment…');

  await app.reattach({ timeoutMs: 60000 });
  await shellReady(app.page);
  assert.equal(app.pid, pid, 'the new version runs in the same process');
  assert.equal(await app.page.evaluate(() => window.RV_EDITION.version), version);
  assert.deepEqual(await readFile(path.join(installed, 'bin', 'ravelle-dmx')), releasedProgram,
    'the installed folder holds the released program');
  await openUpdates(app.page);
  await press(app.page, '#update-check');
  await waitForUpdateMessage(app.page, `You’re up to date (version ${version}).`);
  await app.quit();
});

test('a build made by ./build.sh carries no update channel: no updater, and its Updates section says why', async (t) => {
  const cache = await readFile(path.join(path.dirname(hostBinary()), 'CMakeCache.txt'), 'utf8');
  assert.match(cache, /^RAVELLE_UPDATE_ENDPOINT:STRING=$/m);
  const session = await openSession(t);
  // No address from outside: the build alone decides.
  const app = await session.startApp({ env: { RAVELLE_UPDATE_ENDPOINT: undefined } });
  const { page } = app;
  await shellReady(page);
  assert.equal(await page.evaluate(() => typeof window.__rvUpdater), 'undefined');
  await openUpdates(page);
  assert.equal(await page.$eval('#settings-updates [data-edition-note]', (el) => el.textContent),
    'This copy was built without an update address, so it never looks for updates: updates come with released builds.');
  assert.equal(await page.$eval('#update-check', (el) => el.getClientRects().length), 0, 'nothing to check with');
  assert.equal(await page.$eval('#update-chip', (el) => el.hidden), true);
  await app.quit();
});
