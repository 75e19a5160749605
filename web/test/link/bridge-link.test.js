// The bridge link on its own: no controller, only what its constructor takes.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BRIDGE_BOOT_MS, BridgeLink } from '../../js/link/bridge-link.js';
import { makeStore } from '../../js/core/store.js';
import { settle } from '../lib/port-streams.js';
import { FakePort, FakeSerial } from '../lib/serial-fakes.js';
import { VirtualClock } from '../lib/clock.js';
import { MemoryStorage } from '../lib/storage.js';
import { RecordingView } from '../lib/view.js';

const BRIDGE_IDS = { usbVendorId: 9025, usbProductId: 67 };

/**
 * A link over a fake serial interface with a rig of two fixtures whose lines
 * are given by the test (`rig.lines`), pushed the way the controller pushes.
 */
function bareLink({ stored = {} } = {}) {
  const clock = new VirtualClock();
  const storage = new MemoryStorage(stored);
  const serial = new FakeSerial();
  const view = new RecordingView();
  const state = { fixtures: [{ mode: 'small-9' }, { mode: 'small-9' }], connected: false, status: 'idle' };
  const logs = [];
  const rig = { lines: ['B1:1,2,3', 'B10:4,5,6'], frameEnd: 18, over: [] };
  const calls = [];
  const mirrored = [];
  const link = new BridgeLink({
    store: makeStore(storage), time: clock, serial, view: view.link, state,
    log: (direction, text) => {
      logs.push([direction, text]);
      if (direction === 'rx') link.countReply();
    },
    frameEnd: () => rig.frameEnd,
    pushAll: () => {
      link.refreshWhenDue();
      rig.lines.forEach((line, i) => link.pushLine(i, line));
    },
    starts: () => [1, 10],
    startOf: (i) => [1, 10][i],
    channels: () => new Array(9).fill(0),
    nameOf: (i) => 'Head ' + (i + 1),
    overMax: () => rig.over,
    redrawRig: () => calls.push('redrawRig'),
    stopScene: () => calls.push('stopScene'),
    fogRelease: () => calls.push('fogRelease'),
    flashOff: () => calls.push('flashOff'),
    patchEvery: () => calls.push('patchEvery'),
    uiMode: () => 'program',
    setTab: (tab) => calls.push('setTab ' + tab),
    mirror: (line) => mirrored.push(line),
  });
  const port = new FakePort({ clock, info: BRIDGE_IDS });
  serial.choice = port;
  return { link, clock, storage, serial, view, state, logs, rig, calls, port, mirrored };
}

test('a link built alone connects, sends the look, and reads the bridge', async () => {
  const { link, state, port, logs, storage, view } = bareLink();
  await link.onToggleConnect();
  await settle();
  assert.equal(state.connected, true);
  assert.equal(state.status, 'connected');
  assert.deepEqual(port.lines, ['?', 'Z18', 'B1:1,2,3', 'B10:4,5,6']);
  assert.deepEqual(storage.map.get('dmxSerialPort'), JSON.stringify(BRIDGE_IDS));
  assert.deepEqual(logs.filter(([d]) => d === 'sys'), [['sys', 'Requesting serial port…'], ['sys', 'Connected at 115200 baud.']]);

  port.reader.push('ID Ravelle-DMX-bridge frame=18 max=256\n');
  await settle();
  assert.equal(link.bridgeMax, 256);
  assert.equal(storage.map.get('dmxBridgeMax'), '256');
  assert.equal(view.last('link.renderLinkLine')[0].tone, 'green');
});

test('every line handed to the link is mirrored whole, with or without a bridge', async () => {
  const { link, port, mirrored } = bareLink();
  link.send('X');
  link.pushLine(0, 'B1:1,2,3');
  assert.deepEqual(mirrored, ['X', 'B1:1,2,3'], 'no bridge yet');
  await link.onToggleConnect();
  await settle();
  assert.deepEqual(mirrored.slice(2), port.lines, 'the bridge and the mirror get the same lines');
});

test('a fixture line goes out only when it differs from the last one sent for that fixture', async () => {
  const { link, port } = bareLink();
  await link.onToggleConnect();
  await settle();
  const before = port.lines.length;
  link.pushLine(0, 'B1:1,2,3');
  link.pushLine(1, 'B10:4,5,7');
  await settle();
  assert.deepEqual(port.lines.slice(before), ['B12:7'], 'the unchanged line is not sent; the changed one is cut');
});

test('the per-fixture cache is forgotten on every line that is not a bulk line, and on forgetSent', async () => {
  const cases = [
    ['a frame length', (link) => link.send('Z18'), ['Z18', 'B1:1,2,3']],
    ['a blackout', (link) => link.send('X'), ['X', 'B1:1,2,3']],
    ['a set-channel line', (link) => link.send('C5:0'), ['C5:0', 'B1:1,2,3']],
    ['forgetSent', (link) => link.forgetSent(), []],
    ['a typed line starting with B', (link) => link.send('Bogus'), ['Bogus']],
  ];
  for (const [name, act, want] of cases) {
    const { link, port } = bareLink();
    await link.onToggleConnect();
    await settle();
    const before = port.lines.length;
    act(link);
    link.pushLine(0, 'B1:1,2,3');
    await settle();
    // forgetSent alone says nothing to the bridge: the line is handed on and
    // dropped only because the wire already holds it.
    assert.deepEqual(port.lines.slice(before), want, name);
    assert.equal(link._txCache[0], 'B1:1,2,3', name);
  }
});

test('the bridge never saying it is ready gets the look again after the boot fallback', async () => {
  const { link, clock, port } = bareLink();
  await link.onToggleConnect();
  await settle();
  const before = port.lines.length;
  clock.advance(BRIDGE_BOOT_MS);
  await settle();
  assert.deepEqual(port.lines.slice(before), ['Z18', 'B1:1,2,3', 'B10:4,5,6']);
});

test('Disconnect, built alone, stops what drives the rig through its given calls and lets the port go', async () => {
  const { link, state, port, calls, logs } = bareLink();
  await link.onToggleConnect();
  await settle();
  await link.onToggleConnect();
  assert.deepEqual(calls, ['stopScene', 'fogRelease', 'flashOff']);
  assert.equal(state.connected, false);
  assert.equal(state.status, 'idle');
  assert.equal(port.events.at(-1), 'close');
  assert.deepEqual(logs.at(-1), ['sys', 'Disconnected — serial port released.']);
});

test('a ceiling below the patch names the fixtures past it through the given names', () => {
  const { link, rig, logs, calls } = bareLink();
  rig.over = [1];
  link._noteBridge('ID Ravelle-DMX-bridge frame=18 max=12');
  assert.deepEqual(logs, [['err', '! The bridge only transmits channels 1–12, but Head 2 is addressed past it — '
    + 'those channels never leave the board. Re-address them below 12, or reflash the firmware with a higher '
    + 'MAX_CHANNELS.']]);
  assert.deepEqual(calls, ['redrawRig']);
});
