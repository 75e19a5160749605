// The System section's logic on a controller with a scripted host hook: the
// switch follows the host's settings, a change is shown only once saved, and
// a failed change puts the switch back to what is actually in force.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deferred } from '../lib/deferred.js';
import { FakeFolders } from '../lib/fake-files.js';
import { rigOf } from '../lib/scenes.js';

class ScriptedSystem {
  constructor() {
    this.reads = [];
    this.sets = [];
  }

  settings() {
    const call = deferred();
    this.reads.push(call);
    return call.promise;
  }

  setMinimizeToTray(on) {
    const call = deferred();
    this.sets.push({ ...call, on });
    return call.promise;
  }
}

async function systemRig() {
  const system = new ScriptedSystem();
  const rig = rigOf(['small-9'], { system });
  rig.c._hasSerialApi = () => true;
  rig.c.mount();
  return { ...rig, system, panel: rig.c.system };
}

const switchOf = (rig) => rig.view.last('system.renderSystem')[0];
const msgOf = (rig) => rig.view.last('system.renderSystemMsg')?.[0];

test('mount reveals the section and sets the switch from the host', async () => {
  const rig = await systemRig();
  assert.equal(rig.view.argsOf('system.showSystem').length, 1);
  assert.deepEqual(switchOf(rig), { on: false, enabled: true });
  rig.system.reads[0].resolve({ minimizeToTray: true });
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(switchOf(rig), { on: true, enabled: true });
  assert.equal(msgOf(rig), undefined);
});

test('a failed read says why and leaves the switch off', async () => {
  const rig = await systemRig();
  rig.system.reads[0].reject('no settings folder');
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(msgOf(rig), { text: 'Couldn’t read the app’s settings — no settings folder', kind: 'error' });
  assert.deepEqual(switchOf(rig), { on: false, enabled: true });
});

test('changing the tray setting', async (t) => {
  const cases = [
    { what: 'on, saved', on: true, answer: { minimizeToTray: true },
      shown: true, msg: { text: 'Minimising now sends the app to the system tray.', kind: 'success' } },
    { what: 'off, saved', on: false, answer: { minimizeToTray: false },
      shown: false, msg: { text: 'Minimising works as normal again.', kind: 'success' } },
    { what: 'on, refused', on: true, error: 'could not create /cfg/com.ravelle.dmx: Permission denied',
      shown: false, msg: { text: 'Couldn’t save that — could not create /cfg/com.ravelle.dmx: Permission denied', kind: 'error' } },
    { what: 'off, refused', on: false, error: 'no settings folder',
      shown: true, msg: { text: 'Couldn’t save that — no settings folder', kind: 'error' } },
  ];
  for (const k of cases) {
    await t.test(k.what, async () => {
      const rig = await systemRig();
      rig.system.reads[0].resolve({ minimizeToTray: !k.on });
      await new Promise((resolve) => setImmediate(resolve));
      const done = rig.panel.setTray(k.on);
      assert.equal(rig.system.sets[0].on, k.on);
      assert.equal(switchOf(rig).enabled, false, 'the switch waits for the host');
      if (k.error) rig.system.sets[0].reject(k.error);
      else rig.system.sets[0].resolve(k.answer);
      await done;
      assert.deepEqual(switchOf(rig), { on: k.shown, enabled: true });
      assert.deepEqual(msgOf(rig), k.msg);
    });
  }
});

test('without the host hook there is no System section', () => {
  const rig = rigOf(['small-9']);
  rig.c._hasSerialApi = () => true;
  rig.c.mount();
  assert.equal(rig.c.system, null);
  assert.equal(rig.c.autosave, null);
  assert.deepEqual(rig.view.argsOf('system.showSystem'), []);
  assert.deepEqual(rig.view.argsOf('autosave.showAutosave'), []);
});

test('with the host hooks, Autosave and System join the Settings list as they mount', () => {
  const rig = rigOf(['small-9'], { system: new ScriptedSystem(), files: new FakeFolders().files });
  rig.c._hasSerialApi = () => true;
  rig.c.mount();
  // Updates too, with its line on why this build has no updater.
  assert.deepEqual(rig.c.menuSections, ['rig', 'scenes', 'autosave', 'updates', 'system', 'reset']);
});
