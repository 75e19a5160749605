// The Updates section's logic: the quiet check at start, Check, the install
// rules (never in Show mode, a second press while the rig is live), the
// download's progress and failures, on a controller with a scripted updater.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deferred } from '../lib/deferred.js';
import { rigOf, sceneOf } from '../lib/scenes.js';
import { UPDATE_AUTO_DELAY_MS } from '../../js/desktop/update-texts.js';

/** An updater whose every check and download waits for the test to answer it. */
class ScriptedUpdater {
  constructor() {
    this.checks = [];
    this.downloads = [];
  }

  check() {
    const call = deferred();
    this.checks.push(call);
    return call.promise;
  }

  /** An update as __rvUpdater.check gives it. */
  update(version = '0.3.7') {
    return {
      version,
      notes: 'Faster fades.',
      install: (onProgress) => {
        const call = deferred();
        this.downloads.push({ ...call, onProgress });
        return call.promise;
      },
    };
  }
}

/** A mounted controller with the updater; the quiet check off unless asked for. */
function updatesRig({ auto = '0', mode = 'program', connected = false, systemPackage = false } = {}) {
  const updater = new ScriptedUpdater();
  updater.systemPackage = systemPackage;
  const warnings = [];
  const rig = rigOf(['small-9'], { updater, stored: { rvAutoUpdate: auto, dmxUiMode: mode, dmxFixtureCount: '1' } });
  rig.c._hasSerialApi = () => true;
  rig.c.mount();
  rig.c.updates.log = { warn: (...args) => warnings.push(args.join(' ')) };
  rig.c.state.connected = connected;
  return { ...rig, updater, panel: rig.c.updates, warnings };
}

/** What the section shows now, from the view's latest calls. */
function shown(view) {
  const last = (name) => view.last(name)?.[0];
  return {
    message: last('updates.renderUpdateMessage') ?? null,
    install: last('updates.renderUpdateInstall') ?? null,
    chip: last('top.renderUpdateChip') ?? null,
    progress: last('updates.renderUpdateProgress') ?? null,
    check: last('updates.renderUpdateCheck') ?? null,
  };
}

async function findUpdate(rig, version = '0.3.7') {
  const checking = rig.panel.check({ manual: true });
  rig.updater.checks.at(-1).resolve(rig.updater.update(version));
  await checking;
}

test('without an updater there is no Updates section and nothing is checked', () => {
  const { c, view, clock } = rigOf(['small-9']);
  c.mount();
  clock.advance(60_000);
  assert.equal(c.updates, null);
  assert.deepEqual(view.argsOf('updates.showUpdates'), []);
});

test('the quiet check runs 8 s after mount unless the store holds "0"', async () => {
  for (const { stored, auto } of [
    { stored: undefined, auto: true },
    { stored: '1', auto: true },
    { stored: 'yes', auto: true },
    { stored: '0', auto: false },
  ]) {
    const updater = new ScriptedUpdater();
    const { c, view, clock } = rigOf(['small-9'], { updater, stored: stored === undefined ? {} : { rvAutoUpdate: stored } });
    c._hasSerialApi = () => true;
    c.mount();
    assert.deepEqual(view.last('updates.showUpdates'), [{ version: '0.3.6', auto }], `stored ${stored}`);
    clock.advance(UPDATE_AUTO_DELAY_MS - 1);
    assert.equal(updater.checks.length, 0, `stored ${stored}: not before the delay`);
    clock.advance(1);
    clock.advance(10 * UPDATE_AUTO_DELAY_MS);
    assert.equal(updater.checks.length, auto ? 1 : 0, `stored ${stored}`);
  }
});

test('the switch stores "1" or "0"', () => {
  const { panel, storage } = updatesRig({ auto: '1' });
  panel.setAutoCheck(false);
  assert.equal(storage.getItem('rvAutoUpdate'), '0');
  panel.setAutoCheck(true);
  assert.equal(storage.getItem('rvAutoUpdate'), '1');
});

test('a check ends in its state and text, quiet or asked for', async () => {
  const update = { version: '0.3.7', notes: '', install: () => Promise.resolve() };
  const cases = [
    {
      name: 'asked, nothing newer', manual: true, answer: () => null, state: 'idle',
      message: { text: 'You’re up to date (version 0.3.6).', kind: 'success' }, chip: false, installShown: false,
    },
    {
      name: 'quiet, nothing newer', manual: false, answer: () => null, state: 'idle',
      message: { text: '', kind: '' }, chip: false, installShown: false,
    },
    {
      name: 'asked, an update', manual: true, answer: () => update, state: 'available',
      message: { text: 'Version 0.3.7 is available.', kind: 'success' }, chip: true, installShown: true,
    },
    {
      name: 'quiet, an update', manual: false, answer: () => update, state: 'available',
      message: { text: 'Version 0.3.7 is available.', kind: 'success' }, chip: true, installShown: true,
    },
    {
      name: 'asked, a failure', manual: true, answer: () => { throw 'could not reach the update server: Connection refused'; },
      state: 'idle', chip: false, installShown: false,
      message: { text: 'Couldn’t check for updates — could not reach the update server: Connection refused', kind: 'error' },
    },
    {
      name: 'quiet, a failure', manual: false, answer: () => { throw new Error('the update server stopped answering'); },
      state: 'idle', message: null, chip: false, installShown: false,
      warning: 'Update check failed: the update server stopped answering',
    },
  ];
  for (const c of cases) {
    const rig = updatesRig();
    const checking = rig.panel.check({ manual: c.manual });
    assert.equal(rig.panel.state, 'checking', c.name);
    assert.equal(shown(rig.view).check, c.manual ? false : null, `${c.name}: Check is disabled only when asked for`);
    try {
      rig.updater.checks[0].resolve(c.answer());
    } catch (err) {
      rig.updater.checks[0].reject(err);
    }
    await checking;
    const now = shown(rig.view);
    assert.equal(rig.panel.state, c.state, c.name);
    assert.deepEqual(now.message, c.message, c.name);
    assert.equal(now.chip, c.chip, c.name);
    assert.equal(now.install.shown, c.installShown, c.name);
    if (c.installShown) assert.equal(now.install.text, 'Install 0.3.7 and restart', c.name);
    assert.equal(now.check, true, `${c.name}: Check is enabled afterwards`);
    assert.deepEqual(rig.warnings, c.warning ? [c.warning] : [], c.name);
  }
});

test('a second check while one runs, and any check during a download, are ignored', async () => {
  const rig = updatesRig();
  const first = rig.panel.check({ manual: true });
  rig.panel.check({ manual: true });
  rig.panel.check({ manual: false });
  assert.equal(rig.updater.checks.length, 1);
  rig.updater.checks[0].resolve(rig.updater.update());
  await first;

  rig.panel.install();
  assert.equal(rig.panel.state, 'downloading');
  await rig.panel.check({ manual: true });
  assert.equal(rig.updater.checks.length, 1);
});

test('Install follows the rules: refused in Show mode, a second press while the rig is live', async () => {
  const cases = [
    { name: 'Show mode', mode: 'show', presses: 2, downloads: 0, message: 'Leave Show mode to install an update.' },
    { name: 'Program mode, nothing live', mode: 'program', presses: 1, downloads: 1 },
    { name: 'Setup mode, nothing live', mode: 'setup', presses: 1, downloads: 1 },
    {
      name: 'connected to the bridge', mode: 'program', connected: true, presses: 1, downloads: 0, label: 'Install anyway',
      message: 'The app will close and restart, and the lights hold their current look until it is back. Press again to install.',
    },
    { name: 'connected, pressed twice', mode: 'program', connected: true, presses: 2, downloads: 1 },
    {
      name: 'a scene playing', mode: 'program', playing: true, presses: 1, downloads: 0, label: 'Install anyway',
      message: 'The app will close and restart, and the lights hold their current look until it is back. Press again to install.',
    },
    { name: 'a scene playing, pressed twice', mode: 'program', playing: true, presses: 2, downloads: 1 },
  ];
  for (const c of cases) {
    const rig = updatesRig({ mode: c.mode, connected: c.connected });
    await findUpdate(rig);
    if (c.playing) {
      rig.c.saveScene(sceneOf([{ set: [{ target: 'all', dimmer: 255 }] }], { id: 'walk', name: 'Walk' }));
      rig.c.playScene('walk');
      assert.equal(rig.c.player.active, true);
    }
    for (let i = 0; i < c.presses; i++) rig.panel.install();
    assert.equal(rig.updater.downloads.length, c.downloads, c.name);
    const now = shown(rig.view);
    if (c.downloads) {
      assert.equal(rig.panel.state, 'downloading', c.name);
      assert.deepEqual(now.message, { text: 'Downloading the update…', kind: '' }, c.name);
      assert.deepEqual(now.progress, { shown: true, value: null, max: null }, `${c.name}: the bar starts without a value`);
      assert.equal(now.install.enabled, false, c.name);
      assert.equal(now.check, false, c.name);
    } else {
      assert.equal(rig.panel.state, 'available', c.name);
      assert.deepEqual(now.message, { text: c.message, kind: 'error' }, c.name);
      if (c.label) assert.deepEqual(now.install, { shown: true, text: c.label, enabled: true }, c.name);
    }
  }
});

test('Install does nothing until an update is found', async () => {
  const rig = updatesRig();
  rig.panel.install();
  const checking = rig.panel.check({ manual: true });
  rig.panel.install();
  rig.updater.checks[0].resolve(null);
  await checking;
  rig.panel.install();
  assert.equal(rig.updater.downloads.length, 0);
  assert.equal(rig.panel.state, 'idle');
});

test('the download shows its share when the total is known, then says the app restarts', async () => {
  const rig = updatesRig();
  await findUpdate(rig);
  const installing = rig.panel.install();
  const { onProgress, resolve } = rig.updater.downloads[0];
  const steps = [
    { progress: { done: 0, total: 0 }, message: 'Downloading the update…', bar: { shown: true, value: null, max: null } },
    { progress: { done: 0, total: 2000 }, message: 'Downloading the update… 0%', bar: { shown: true, value: 0, max: 2000 } },
    { progress: { done: 999, total: 2000 }, message: 'Downloading the update… 50%', bar: { shown: true, value: 999, max: 2000 } },
    { progress: { done: 1989, total: 2000 }, message: 'Downloading the update… 99%', bar: { shown: true, value: 1989, max: 2000 } },
    { progress: { done: 2600, total: 2000 }, message: 'Downloading the update… 100%', bar: { shown: true, value: 2000, max: 2000 } },
  ];
  for (const step of steps) {
    onProgress(step.progress);
    const now = shown(rig.view);
    assert.deepEqual(now.message, { text: step.message, kind: '' }, JSON.stringify(step.progress));
    assert.deepEqual(now.progress, step.bar, JSON.stringify(step.progress));
  }
  resolve();
  await installing;
  assert.deepEqual(shown(rig.view).message, { text: 'Installing — the app will restart in a moment…', kind: 'success' });
});

test('a download that fails half-way offers the update again, and warns again while live', async () => {
  const rig = updatesRig({ connected: true });
  await findUpdate(rig);
  rig.panel.install();
  const installing = rig.panel.install();
  rig.updater.downloads[0].onProgress({ done: 500, total: 1000 });
  rig.updater.downloads[0].reject('the download was cut off');
  await installing;

  const now = shown(rig.view);
  assert.equal(rig.panel.state, 'available');
  assert.deepEqual(now.message, { text: 'The update did not install — the download was cut off', kind: 'error' });
  assert.deepEqual(now.install, { shown: true, text: 'Install 0.3.7 and restart', enabled: true });
  assert.deepEqual(now.progress, { shown: false, value: null, max: null });
  assert.equal(now.check, true);

  rig.panel.install();
  assert.equal(rig.updater.downloads.length, 1, 'the next press warns first');
  assert.equal(shown(rig.view).install.text, 'Install anyway');
});

test('a new check resets the warning', async () => {
  const rig = updatesRig({ connected: true });
  await findUpdate(rig);
  rig.panel.install();
  assert.equal(shown(rig.view).install.text, 'Install anyway');
  await findUpdate(rig, '0.3.8');
  assert.deepEqual(shown(rig.view).install, { shown: true, text: 'Install 0.3.8 and restart', enabled: true });
  rig.panel.install();
  assert.equal(rig.updater.downloads.length, 0, 'warned again for the new check');
});

test('the chip opens Settings at Updates where there is a Settings dialog', async () => {
  const rig = updatesRig();
  assert.doesNotThrow(() => rig.panel.openSettings());
  const opened = [];
  rig.c.openMenu = (section) => opened.push(section);
  rig.panel.openSettings();
  assert.deepEqual(opened, ['updates']);
});

test('a copy from the Debian package says so, and tells of a newer version without offering Install', async () => {
  for (const systemPackage of [false, true]) {
    const rig = updatesRig({ systemPackage, connected: false });
    const note = rig.view.last('updates.renderUpdateSystemNote')?.[0] ?? null;
    assert.equal(note, systemPackage ? 'This copy was installed from the Debian package, so it is updated through the '
      + 'system’s package manager (install the newer .deb), not from here.' : null, `system package ${systemPackage}`);

    await findUpdate(rig);
    const now = shown(rig.view);
    assert.equal(now.chip, true, `system package ${systemPackage}: the chip shows`);
    assert.equal(now.install.shown, !systemPackage, `system package ${systemPackage}: Install`);
    assert.deepEqual(now.message, systemPackage
      ? { text: 'Version 0.3.7 is available — the system’s package manager installs it.', kind: 'success' }
      : { text: 'Version 0.3.7 is available.', kind: 'success' });

    const installing = rig.panel.install();
    assert.equal(rig.updater.downloads.length, systemPackage ? 0 : 1, `system package ${systemPackage}: downloads`);
    rig.updater.downloads[0]?.resolve();
    await installing;
  }
});

test('a desktop build without an update address shows only why in its Updates section', async () => {
  const noChannel = 'This copy was built without an update address, so it never looks for updates: updates come with '
    + 'released builds.';
  const host = { settings: async () => ({ minimizeToTray: false }), setMinimizeToTray: async () => null };
  const cases = [
    { name: 'desktop, no updater', updater: null, line: true },
    { name: 'desktop, an updater', updater: new ScriptedUpdater(), line: false },
  ];
  for (const { name, updater, line } of cases) {
    const rig = rigOf(['small-9'], { updater, system: host, stored: { rvAutoUpdate: '0' } });
    rig.c._hasSerialApi = () => true;
    rig.c.mount();
    const shown = rig.view.argsOf('edition.showSection').filter(([section]) => section === 'updates');
    assert.deepEqual(shown, line ? [['updates', { note: noChannel, only: true }]] : [], name);
    assert.ok(rig.c.menuSections.includes('updates'), `${name}: Updates is listed`);
    assert.equal(rig.view.argsOf('updates.showUpdates').length, line ? 0 : 1, `${name}: the controls`);
  }
});
