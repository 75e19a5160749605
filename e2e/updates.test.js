// Packages and updates end to end. The package target is built once for the
// file; the app is installed from its .tar.gz into a throw-away folder,
// finds an update signed with a key made for the run (by the real minisign)
// on a local update server, installs it when asked and comes back as the new
// version. The install rules are pressed with real input in the app built
// here.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import { startBridge } from './lib/bridge.js';
import { connectThroughChooser, shellReady, waitForStatus } from './lib/link-steps.js';
import {
  buildPackages, makeSigningKey, packNextVersion, publishManifest, tarEntries, unpack,
} from './lib/packages.js';
import { delay, openSession, waitFor } from './lib/session.js';
import { serveFolder } from './lib/static-server.js';

const run = promisify(execFile);

let work;
let packages;
let key;
let server;
let published;

before(async () => {
  work = await mkdtemp(path.join(os.tmpdir(), 'ravelle-updates-'));
  packages = await buildPackages();
  key = await makeSigningKey(path.join(work, 'keys'));
  const served = path.join(work, 'served');
  const installedForPacking = await unpack(packages.tarball, path.join(work, 'pristine'));
  const update = await packNextVersion(installedForPacking, packages.next, packages.nextVersion, served);
  server = await serveFolder(served);
  published = {
    version: packages.nextVersion,
    notes: 'Faster fades.',
    url: server.url + path.basename(update),
    signature: await key.sign(update, `ravelle-dmx ${packages.nextVersion} ${path.basename(update)}`),
  };
  await publishManifest(served, published);
});

after(async () => {
  await server?.close();
  if (work) await rm(work, { recursive: true, force: true });
});

/** What the app needs to look for updates on the local server. */
const updateEnv = () => ({
  RAVELLE_UPDATE_ENDPOINT: server.url + 'dmx-controller/latest.json',
  RAVELLE_UPDATE_PUBKEY: key.publicKey,
});

const message = (page) => page.$eval('#update-msg', (el) => el.textContent);

async function waitForMessage(page, text, timeoutMs = 20000) {
  await waitFor(async () => (await message(page)) === text, { timeoutMs, what: `the message "${text}"` });
}

async function press(page, selector) {
  const handle = await page.waitForSelector(selector, { visible: true });
  await handle.click();
  await handle.dispose();
}

const settingsOpen = (page) => page.$eval('#settings', (el) => el.open);

/** Settings opened by its top-bar button, then its Updates entry chosen. */
async function openUpdates(page) {
  if (!(await settingsOpen(page))) await press(page, '#settings-btn');
  await press(page, '[data-menu-entry="updates"]');
  await page.waitForSelector('#settings-updates', { visible: true });
}

async function closeSettings(page) {
  await page.keyboard.press('Escape');
  await waitFor(async () => !(await settingsOpen(page)), { what: 'Settings to close' });
}

test('the packages hold the app, its launcher, menu entry and icon, and the .deb names what it needs', async () => {
  const entries = await tarEntries(packages.tarball);
  const top = `ravelle-dmx-${packages.version}-linux-x86_64/`;
  for (const file of ['ravelle-dmx', 'bin/ravelle-dmx', 'add-to-menu.sh', 'README.txt',
    'share/applications/ravelle-dmx.desktop', 'share/icons/hicolor/scalable/apps/ravelle-dmx.svg']) {
    assert.ok(entries.includes(top + file), `the .tar.gz holds ${file}`);
  }

  const { stdout: control } = await run('dpkg-deb', ['--field', packages.deb, 'Package', 'Version', 'Depends']);
  assert.match(control, /^Package: ravelle-dmx$/m);
  assert.match(control, new RegExp(`^Version: ${packages.version.replaceAll('.', '\\.')}$`, 'm'));
  for (const need of ['libqt6webenginewidgets6', 'libqt6webenginecore6-bin', 'libqt6serialport6', 'libsodium23']) {
    assert.match(control, new RegExp(`\\b${need}\\b`), `the .deb depends on ${need}`);
  }
  const { stdout: contents } = await run('dpkg-deb', ['--contents', packages.deb]);
  for (const file of ['./usr/bin/ravelle-dmx', './usr/share/applications/ravelle-dmx.desktop',
    './usr/share/icons/hicolor/scalable/apps/ravelle-dmx.svg']) {
    assert.ok(contents.includes(file), `the .deb installs ${file}`);
  }
  assert.ok(!contents.includes('add-to-menu') && !/\.\/usr\/ravelle-dmx\b/.test(contents),
    'the .deb leaves out the .tar.gz launcher');
});

test('the app installed from its .tar.gz updates itself on request and comes back as the new version', async (t) => {
  const session = await openSession(t);
  const installed = await unpack(packages.tarball, path.join(session.root, 'apps'));
  const launcher = path.join(installed, 'ravelle-dmx');
  const app = await session.startApp({ binary: launcher, env: updateEnv() });
  const { page } = app;
  await shellReady(page);
  assert.equal(await page.evaluate(() => window.RV_EDITION.version), packages.version);

  await openUpdates(page);
  assert.equal(await page.$eval('#update-version', (el) => el.textContent), packages.version);
  // The start-up check goes off by the switch; the next start must keep that.
  await press(page, '#update-auto');
  assert.equal(await page.$eval('#update-auto', (el) => el.checked), false);

  await press(page, '#update-check');
  await waitForMessage(page, `Version ${packages.nextVersion} is available.`);
  assert.equal(await page.$eval('#update-chip', (el) => !el.hidden), true, 'the chip shows');
  assert.equal(await page.$eval('#update-install', (el) => el.textContent), `Install ${packages.nextVersion} and restart`);

  const pid = app.pid;
  await press(page, '#update-install');
  await waitForMessage(page, 'Installing — the app will restart in a moment…');

  await app.reattach({ timeoutMs: 60000 });
  await shellReady(app.page);
  assert.equal(app.pid, pid, 'the new version runs in the same process');
  assert.equal(await app.page.evaluate(() => window.RV_EDITION.version), packages.nextVersion);
  const program = await stat(path.join(installed, 'bin', 'ravelle-dmx'));
  assert.ok(program.size > 0);
  assert.deepEqual(
    await readFile(path.join(installed, 'bin', 'ravelle-dmx')),
    await readFile(path.join(work, 'served', 'staging', `ravelle-dmx-${packages.nextVersion}-linux-x86_64`, 'bin', 'ravelle-dmx')),
    'the installed folder holds the new program',
  );

  // The replaced copy is kept until the new one has shown its page, and goes
  // once the launcher has seen that.
  const beside = path.join(path.dirname(installed), `.${path.basename(installed)}`);
  const reached = () => readFile(`${beside}.reached`, 'utf8').then((text) => text.trim(), () => '');
  await waitFor(async () => (await reached()) === packages.nextVersion, { what: 'the new version to mark its page reached' });
  assert.ok((await stat(`${beside}.previous`)).isDirectory(), 'the replaced copy is kept');

  await openUpdates(app.page);
  assert.equal(await app.page.$eval('#update-auto', (el) => el.checked), false, 'the page’s store came through');
  await press(app.page, '#update-check');
  await waitForMessage(app.page, `You’re up to date (version ${packages.nextVersion}).`);
  await app.quit();
  await assert.rejects(stat(`${beside}.previous`), { code: 'ENOENT' }, 'the replaced copy goes after the new one ran');
});

test('Install is refused in Show mode and needs a second press while the rig is connected', async (t) => {
  const session = await openSession(t);
  const bridge = await startBridge(session);
  assert.ok(bridge);
  const app = await session.startApp({ env: updateEnv() });
  const { page } = app;
  await shellReady(page);
  await openUpdates(page);
  await press(page, '#update-check');
  await waitForMessage(page, `Version ${packages.nextVersion} is available.`);
  await closeSettings(page);

  await press(page, '[data-mode-button="show"]');
  await waitFor(() => page.evaluate(() => document.documentElement.dataset.mode === 'show'), { what: 'Show mode' });
  // The top bar's chip opens Settings at Updates.
  await press(page, '#update-chip');
  await page.waitForSelector('#settings-updates', { visible: true });
  await press(page, '#update-install');
  await waitForMessage(page, 'Leave Show mode to install an update.');
  assert.equal(await page.$eval('#update-progress', (el) => el.hidden), true, 'nothing downloads');
  await closeSettings(page);

  // Out of Show by the hold, then connect to the rig.
  const button = await page.waitForSelector('[data-mode-button="program"]', { visible: true });
  const box = await button.boundingBox();
  await button.dispose();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await delay(1000);
  await page.mouse.up();
  await waitFor(() => page.evaluate(() => document.documentElement.dataset.mode === 'program'), { what: 'Program mode' });
  await connectThroughChooser(page);
  await waitForStatus(page, 'Connected');

  await openUpdates(page);
  await press(page, '#update-install');
  await waitForMessage(page,
    'The app will close and restart, and the lights hold their current look until it is back. Press again to install.');
  assert.equal(await page.$eval('#update-install', (el) => el.textContent), 'Install anyway');

  // The second press goes ahead; this copy, run from the build folder, is
  // not one that can replace itself, and says so before anything downloads.
  await press(page, '#update-install');
  await waitForMessage(page,
    "The update did not install — this copy was not installed from the app's .tar.gz package, so it cannot replace itself");
  assert.equal(await page.$eval('#update-install', (el) => el.textContent), `Install ${packages.nextVersion} and restart`);
  await app.quit();
});
