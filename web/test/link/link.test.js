import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BRIDGE_BOOT_MS } from '../../js/link/bridge-link.js';
import { LED_KEEPALIVE_MS } from '../../js/link/link-keeper.js';
import { linkLine, portMatches } from '../../js/link/link-rules.js';
import { elapse, settle } from '../lib/port-streams.js';
import { FakePort, FakeSerial, networkError } from '../lib/serial-fakes.js';
import { makeRig } from '../lib/rig.js';
import { VirtualClock } from '../lib/clock.js';
import { MemoryStorage } from '../lib/storage.js';
import { MovingHeadController } from '../../js/controller.js';
import { makeStore } from '../../js/core/store.js';

const HEAD = '128,128,0,0,255,255,0,0,0'; // a fresh small-9 head
const LOOK_OF_TWO = ['?', 'Z18', `B1:${HEAD}`, `B10:${HEAD}`];
const LOST = '! LOST THE ARDUINO — the USB link dropped and the rig is no longer under control. '
  + 'Plug it back in: the app reconnects by itself and puts the look back.';
const NOT_PLUGGED = '! This page was connected before the reload, but the Arduino is not plugged in. '
  + 'Plug it in and it reconnects by itself — or press Disconnect to stop waiting.';
const SILENT = '! No reply within 2s. The port is open but the board is silent — check the DMX shield '
  + 'is not on pins 0/1 (TX/RX), and that the bridge sketch is flashed.';
const BRIDGE_IDS = { usbVendorId: 9025, usbProductId: 67 };

/** A rig of two small-9 heads (unless told otherwise) with a fake serial port interface, its events wired. */
function linkRig({ stored = {}, native = false } = {}) {
  const rig = makeRig({ stored: { dmxFixtureCount: '2', ...stored } });
  const serial = new FakeSerial();
  rig.c.link.serial = serial;
  rig.c._wirePorts();
  const newPort = (info = BRIDGE_IDS, opts = {}) => new FakePort({ clock: rig.clock, info, native, ...opts });
  return { ...rig, serial, newPort };
}

/** A linkRig already connected through Connect and its chooser. */
async function connected(opts) {
  const rig = linkRig(opts);
  const port = rig.newPort();
  rig.serial.choice = port;
  await rig.c.onToggleConnect();
  await settle();
  rig.sent.length = 0;
  return { ...rig, port };
}

const texts = (c) => c.logs.map((e) => e.text);
const logOf = (c) => c.logs.map((e) => [e.direction, e.text]);
const notTx = (c) => c.logs.filter((e) => e.direction !== 'tx').map((e) => e.text);
/** The statuses drawn, repeats of the same one left out. */
const statuses = (view) => view.argsOf('link.renderStatus').map(([s]) => s.status).filter((s, k, all) => s !== all[k - 1]);
const lastLine = (view) => view.last('link.renderLinkLine')[0];

test('the link line in each of its forms, always with the page version', () => {
  const cases = [
    [{ connected: false, sent: 3, replies: 1 }, 'muted', 'Serial link: not connected — click Connect above.'],
    [{ connected: true, sent: 4, replies: 2 }, 'green',
      'Serial link: PORT OPEN ✓ · Arduino replying ✓ (sent 4, replies 2)'],
    [{ connected: true, sent: 4, replies: 0 }, 'red',
      'Serial link: PORT OPEN ✓ but NO reply from the Arduino (sent 4, replies 0). The port opened, so the board is '
      + 'plugged in — but nothing is talking back. Most likely the DMX shield is sitting on the TX/RX pins (0/1), '
      + 'or the sketch isn\'t flashed.'],
    [{ connected: true, sent: 0, replies: 0 }, 'amber', 'Serial link: PORT OPEN ✓ — waiting for first reply…'],
    [{ connected: false, sent: 0, replies: 0, failure: 'could not open /dev/ttyACM0: Device or resource busy' }, 'red',
      'Serial link: FAILED to open the port — could not open /dev/ttyACM0: Device or resource busy. '
      + 'If it says "in use", close the Arduino IDE / serial monitor (or a second tab) and retry.'],
  ];
  for (const [facts, tone, text] of cases) {
    assert.deepEqual(linkLine(facts), { text: text + ' · ui v5-scenes', tone }, text);
  }
});

test('Connect asks for a port, opens it at 115200 and sends "?", the frame length and the whole look', async () => {
  const { c, serial, view, storage, sent, newPort } = linkRig();
  const port = newPort();
  serial.choice = port;
  c.link._txCount = 40;
  c.link._rxCount = 7;
  await c.onToggleConnect();
  await settle();
  assert.deepEqual(statuses(view), ['connecting', 'connected']);
  assert.deepEqual(port.openedWith, [{ baudRate: 115200 }]);
  assert.equal(c.state.connected, true);
  assert.deepEqual(notTx(c), ['Requesting serial port…', 'Connected at 115200 baud.']);
  assert.deepEqual(sent, LOOK_OF_TWO);
  assert.deepEqual(port.lines, LOOK_OF_TWO, 'on the wire');
  assert.equal(c.link._txCount, 4, 'the counters start again at the open');
  assert.equal(c.link._rxCount, 0);
  assert.equal(lastLine(view).tone, 'red', 'lines sent, no reply yet');
  assert.deepEqual(storage.json('dmxSerialPort'), BRIDGE_IDS);
  assert.deepEqual(view.argsOf('link.renderLostBanner').at(-1), [false]);

  port.reader.push('ID Ravelle-DMX-bridge frame=18 max=512\n');
  await settle();
  assert.equal(lastLine(view).tone, 'green');
  assert.match(lastLine(view).text, /replying ✓ \(sent 4, replies 1\)/);
});

test('a port without USB ids is remembered without keys', async () => {
  const { c, serial, storage, newPort } = linkRig();
  serial.choice = newPort({});
  await c.onToggleConnect();
  assert.equal(storage.map.get('dmxSerialPort'), '{}');
});

test('a chooser cancelled or failing, and an open that fails', async () => {
  const busy = 'could not open /dev/pts/4: Device or resource busy';
  const failed = (reason) => 'Serial link: FAILED to open the port — ' + reason
    + '. If it says "in use", close the Arduino IDE / serial monitor (or a second tab) and retry. · ui v5-scenes';
  const cases = [
    { name: 'chooser cancelled', choose: null, status: 'idle', log: '! No port selected by the user.',
      line: 'Serial link: not connected — click Connect above. · ui v5-scenes' },
    { name: 'chooser failed without a text', choose: new Error(''), status: 'idle', log: '! connection cancelled',
      line: 'Serial link: not connected — click Connect above. · ui v5-scenes' },
    { name: 'open failed', openError: new Error(busy), status: 'error', log: '! ' + busy, line: failed(busy) },
    { name: 'open failed without a text', openError: new Error(''), status: 'error', log: '! connection cancelled',
      line: failed('cancelled') },
  ];
  for (const { name, choose, openError, status, log, line } of cases) {
    const { c, serial, view, storage, newPort } = linkRig();
    const port = newPort();
    port.openError = openError ?? null;
    serial.choice = choose === undefined ? port : choose;
    await c.onToggleConnect();
    assert.deepEqual(statuses(view), ['connecting', status], name);
    assert.equal(c.state.connected, false, name);
    assert.deepEqual(logOf(c), [['sys', 'Requesting serial port…'], ['err', log]], name);
    assert.deepEqual(lastLine(view), { text: line, tone: line.includes('FAILED') ? 'red' : 'muted' }, name);
    assert.equal(storage.map.has('dmxSerialPort'), false, name + ': nothing remembered');
  }
});

test('an open that fails after the port opened gives the port back', async () => {
  const { c, serial, view, newPort } = linkRig();
  const port = newPort();
  serial.choice = port;
  Object.defineProperty(port, 'readable', { get: () => ({ getReader: () => { throw new TypeError('The stream is locked.'); } }) });
  await c.onToggleConnect();
  assert.deepEqual(statuses(view), ['connecting', 'error']);
  assert.deepEqual(port.events, ['open', 'writer released', 'close']);
  assert.equal(port.isOpen, false);
  assert.equal(texts(c).at(-1), '! The stream is locked.');

  // The next attempt starts clean: the failure leaves the link line.
  serial.choice = newPort();
  await c.onToggleConnect();
  assert.equal(c.state.status, 'connected');
  assert.equal(lastLine(view).tone, 'red');
  assert.doesNotMatch(lastLine(view).text, /FAILED/);
});

test('a second Connect press while the chooser is up does nothing', async () => {
  const { c, serial, newPort } = linkRig();
  serial.choice = newPort();
  const first = c.onToggleConnect();
  await c.onToggleConnect();
  await first;
  assert.equal(serial.requests, 1);
  assert.equal(c.state.status, 'connected');
});

test('without a serial port interface Connect shows the notice and does nothing else', async () => {
  const { c, view } = makeRig();
  assert.equal(c.serial, null, 'node has no navigator.serial');
  await c.onToggleConnect();
  assert.deepEqual(view.argsOf('link.showSerialNotice'), [[true]]);
  assert.equal(c.state.status, 'idle');
  assert.deepEqual(c.logs, []);
});

test('Disconnect lets go in order, forgets the port and sends no blackout', async () => {
  const { c, port, view, storage, sent } = await connected();
  await c.onToggleConnect();
  assert.deepEqual(port.events, ['open', 'reader released', 'writer released', 'close']);
  assert.equal(port.isOpen, false);
  assert.equal(c.state.connected, false);
  assert.equal(c.state.status, 'idle');
  assert.equal(storage.map.has('dmxSerialPort'), false);
  assert.equal(texts(c).at(-1), 'Disconnected — serial port released.');
  assert.deepEqual(sent, [], 'nothing sent: the bridge keeps its look');
  assert.equal(lastLine(view).tone, 'muted');
});

test('Disconnect stops the scene, the sweep, the fog and the flash, and lets their lines out first', async () => {
  const { c, clock, newPort, serial } = linkRig();
  const port = newPort(BRIDGE_IDS, { latency: 30 });
  serial.choice = port;
  await c.onToggleConnect();
  c._sweepStart();
  const calls = [];
  c.onStopScene = () => {
    calls.push('scene');
    c._setAttr(0, 'dimmer', 0);
  };
  c._fogRelease = () => calls.push('fog');
  c._flashOff = () => calls.push('flash');
  const off = c.onToggleConnect();
  await elapse(clock, 200);
  await off;
  assert.deepEqual(calls, ['scene', 'fog', 'flash']);
  assert.equal(c.sweeping, false);
  assert.equal(port.lines.filter((l) => l.startsWith('B1:')).at(-1), 'B1:128,128,0,0,255,0,0,0,0',
    'the stopped scene reached the bridge before the port closed');
  assert.equal(port.events.at(-1), 'close');
  clock.advance(1000);
  assert.equal(c.state.fixtures[0].dimmer, 0, 'no sweep step after the Disconnect');
});

test('a close that fails on Disconnect is reported', async () => {
  const { c, port } = await connected();
  port.closeError = new Error('Device or resource busy');
  await c.onToggleConnect();
  assert.equal(c.state.status, 'idle');
  assert.deepEqual(logOf(c).at(-1), ['err', '! Disconnected, but the serial port would not close (Device or resource busy). '
    + 'Reload this page before reflashing the board.']);
});

test('an unplug is handled once, whichever report comes first and however many come', async () => {
  const cases = [
    { name: 'read error, then the event', reports: (serial, port) => serial.unplug(port) },
    { name: 'event, then the read error', reports: (serial, port) => {
      serial.unplug(port, { readFails: false });
      port.reader.fail(networkError());
    } },
    { name: 'the event alone', reports: (serial, port) => serial.unplug(port, { readFails: false }) },
    { name: 'the read error alone', reports: (serial, port) => serial.unplug(port, { event: false }) },
    { name: 'a read error while the port stays', reports: (serial, port) => port.reader.fail(new DOMException('x', 'FramingError')) },
  ];
  for (const { name, reports } of cases) {
    const { c, serial, port, view, storage } = await connected();
    reports(serial, port);
    for (let k = 0; k < 5; k++) await settle();
    assert.equal(c.state.status, 'lost', name);
    assert.equal(c.state.connected, false, name);
    assert.deepEqual(texts(c).filter((t) => t === LOST), [LOST], name + ': one LOST line');
    assert.equal(port.events.filter((e) => e === 'close').length, 1, name + ': closed once');
    assert.deepEqual(view.argsOf('link.renderLostBanner').at(-1), [true], name + ': banner');
    assert.deepEqual(storage.json('dmxSerialPort'), BRIDGE_IDS, name + ': still remembered');
    assert.equal(c.link.out._writer, null, name);
  }
});

test('losing the port stops the boot fallback, the ping timeout and the keepalive', async () => {
  const { c, serial, port, clock, sent } = await connected({ stored: { dmxFixtureModes: ['geyser-p7', 'small-9'] } });
  serial.unplug(port);
  for (let k = 0; k < 5; k++) await settle();
  clock.advance(LED_KEEPALIVE_MS * 2);
  assert.deepEqual(sent, []);
  assert.equal(texts(c).at(-1), LOST);
});

test('plugged in again while lost, the bridge is opened and gets the look back; another device is ignored', async () => {
  const { c, serial, port, view, sent, newPort } = await connected();
  serial.unplug(port);
  for (let k = 0; k < 5; k++) await settle();

  const other = newPort({ usbVendorId: 1027, usbProductId: 24577 });
  serial.plug(other);
  await settle();
  assert.equal(other.opens, 0);
  assert.equal(c.state.status, 'lost');

  serial.plug(port);
  await settle();
  assert.equal(port.opens, 2);
  assert.equal(c.state.status, 'connected');
  assert.equal(texts(c).filter((t) => !t.startsWith('→')).at(-1), 'Found the Arduino again — reconnected at 115200 baud.');
  assert.deepEqual(sent, LOOK_OF_TWO);
  assert.deepEqual(statuses(view).slice(-4), ['connected', 'lost', 'connecting', 'connected']);
  assert.deepEqual(view.argsOf('link.renderLostBanner').at(-1), [false]);
});

test('put back at once, while its loss is still being handled, the bridge is opened again', async () => {
  const { c, serial, port, sent } = await connected();
  serial.unplug(port);
  serial.plug(port);
  for (let k = 0; k < 10; k++) await settle();
  assert.equal(c.state.status, 'connected');
  assert.equal(port.opens, 2);
  assert.deepEqual(texts(c).filter((t) => !t.startsWith('→')).slice(-2),
    [LOST, 'Found the Arduino again — reconnected at 115200 baud.']);
  assert.deepEqual(sent, LOOK_OF_TWO);
});

test('Disconnect while lost stops waiting: a later plug-in does not reconnect', async () => {
  const { c, serial, port, storage } = await connected();
  serial.unplug(port);
  for (let k = 0; k < 5; k++) await settle();
  await c.onToggleConnect();
  assert.equal(c.state.status, 'idle');
  assert.deepEqual(logOf(c).at(-1), ['sys', 'Stopped waiting for the Arduino.']);
  assert.equal(storage.map.has('dmxSerialPort'), false);
  serial.plug(port);
  await settle();
  assert.equal(port.opens, 1);
  assert.equal(c.state.status, 'idle');
});

test('Disconnect pressed while a loss is being handled waits for it and then stops waiting', async () => {
  const { c, serial, port } = await connected();
  serial.unplug(port);
  await c.onToggleConnect();
  assert.equal(c.state.status, 'idle');
  assert.deepEqual(texts(c).slice(-2), [LOST, 'Stopped waiting for the Arduino.']);
  assert.equal(port.events.filter((e) => e === 'close').length, 1);
});

test('whether a port is the remembered bridge', () => {
  const { c, newPort } = linkRig();
  const ids = newPort(BRIDGE_IDS);
  const none = newPort({});
  const cases = [
    [ids, null, true, false],
    [ids, BRIDGE_IDS, false, true],
    [newPort({ usbVendorId: 9025, usbProductId: 66 }), BRIDGE_IDS, true, false],
    [newPort({ usbVendorId: 9024, usbProductId: 67 }), BRIDGE_IDS, true, false],
    [none, BRIDGE_IDS, true, false],
    [none, {}, true, true],
    [none, {}, false, false],
    [ids, {}, true, true],
    [ids, {}, false, false],
    [ids, { usbVendorId: '9025', usbProductId: '67' }, false, false],
    [ids, { usbVendorId: 9025 }, false, false],
  ];
  for (const [port, remembered, only, want] of cases) {
    assert.equal(portMatches(port, remembered, only), want, JSON.stringify([port.info, remembered, only]));
  }
});

test('after a reload the remembered bridge is opened again with the restored look', async () => {
  const look = { at: 1, master: 255, fixtures: [{ pan: 10, dimmer: 100 }, { tilt: 20 }] };
  const { c, serial, view, sent, newPort } = linkRig({ stored: { dmxSerialPort: BRIDGE_IDS, dmxLiveLook: look } });
  const port = newPort();
  serial.granted = [newPort({ usbVendorId: 1027, usbProductId: 24577 }), port];
  await c._autoConnect();
  assert.equal(port.opens, 1);
  assert.equal(c.state.status, 'connected');
  assert.equal(notTx(c).at(-1), 'Reconnected after the reload at 115200 baud.');
  assert.deepEqual(sent, ['?', 'Z18', 'B1:10,128,0,0,255,100,0,0,0', 'B10:128,20,0,0,255,255,0,0,0']);
  assert.deepEqual(statuses(view), ['connecting', 'connected']);
});

test('after a reload with the bridge not plugged in the page waits for it', async () => {
  const { c, serial, view, newPort } = linkRig({ stored: { dmxSerialPort: BRIDGE_IDS } });
  serial.granted = [newPort({ usbVendorId: 1027, usbProductId: 24577 })];
  await c._autoConnect();
  assert.equal(c.state.status, 'lost');
  assert.deepEqual(logOf(c), [['err', NOT_PLUGGED]]);
  assert.deepEqual(view.argsOf('link.renderLostBanner').at(-1), [true]);

  const port = newPort();
  serial.plug(port);
  await settle();
  assert.equal(c.state.status, 'connected');
  assert.equal(notTx(c).at(-1), 'Found the Arduino again — reconnected at 115200 baud.');
});

test('after a reload: nothing remembered, or the ports cannot be listed, leaves the page idle and quiet', async () => {
  const quiet = linkRig();
  quiet.serial.granted = [quiet.newPort()];
  await quiet.c._autoConnect();
  const failing = linkRig({ stored: { dmxSerialPort: BRIDGE_IDS } });
  failing.serial.listError = new Error('no access');
  await failing.c._autoConnect();
  for (const { c } of [quiet, failing]) {
    assert.equal(c.state.status, 'idle');
    assert.deepEqual(c.logs, []);
  }
});

test('a port without USB ids is found after a reload only as the only port, and never by a plug-in', async () => {
  const alone = linkRig({ stored: { dmxSerialPort: {} } });
  const port = alone.newPort({});
  alone.serial.granted = [port];
  await alone.c._autoConnect();
  assert.equal(alone.c.state.status, 'connected');

  const two = linkRig({ stored: { dmxSerialPort: {} } });
  const first = two.newPort({});
  two.serial.granted = [first, two.newPort({})];
  await two.c._autoConnect();
  assert.equal(two.c.state.status, 'lost');
  two.serial.granted = [];
  two.serial.plug(first);
  await settle();
  assert.equal(first.opens, 0, 'a plug-in never takes a port it cannot tell apart');
  assert.equal(two.c.state.status, 'lost');
});

test('the serial port interface given to the constructor is the one mount wires and reconnects through', async () => {
  const clock = new VirtualClock();
  const serial = new FakeSerial();
  const port = new FakePort({ clock });
  serial.granted = [port];
  const c = new MovingHeadController({
    store: makeStore(new MemoryStorage({ dmxSerialPort: JSON.stringify(BRIDGE_IDS) })),
    session: makeStore(new MemoryStorage()),
    time: clock,
    serial,
  });
  assert.equal(c._hasSerialApi(), true);
  c.mount();
  for (let k = 0; k < 3; k++) await settle();
  assert.equal(c.state.status, 'connected');
  assert.equal(port.opens, 1);
  assert.equal(serial.listeners.connect.length, 1);
  assert.equal(serial.listeners.disconnect.length, 1);
  const ready = texts(c).indexOf('Ready (ui v5-scenes). Connect your Arduino to begin.');
  assert.ok(ready >= 0 && ready < texts(c).indexOf('Reconnected after the reload at 115200 baud.'));
});

test('a bridge that never says it is ready gets the whole look 2200 ms after the open; an early ready line replaces that', async () => {
  const resend = ['Z18', `B1:${HEAD}`, `B10:${HEAD}`];
  const silent = await connected();
  silent.clock.advance(BRIDGE_BOOT_MS - 1);
  assert.deepEqual(silent.sent, []);
  silent.clock.advance(1);
  assert.deepEqual(silent.sent, resend);

  const early = await connected();
  early.clock.advance(1000);
  early.port.reader.push('Ravelle DMX bridge ready\n');
  await settle();
  assert.deepEqual(early.sent, resend);
  early.clock.advance(BRIDGE_BOOT_MS);
  assert.deepEqual(early.sent, resend, 'not again at 2200 ms');
});

test('a board silent for 2 s after the open is reported; a reply or a Disconnect first prevents it', async () => {
  const cases = [
    { name: 'silent', act: null, want: true },
    { name: 'a reply', act: (rig) => rig.port.reader.push('OK\n'), want: false },
    { name: 'disconnected', act: (rig) => rig.c.onToggleConnect(), want: false },
  ];
  for (const { name, act, want } of cases) {
    const rig = await connected();
    rig.clock.advance(1999);
    await act?.(rig);
    await settle();
    const lines = rig.view.argsOf('link.renderLinkLine').length;
    rig.clock.advance(1);
    assert.equal(texts(rig.c).includes(SILENT), want, name);
    if (want) {
      assert.equal(logOf(rig.c).at(-1)[0], 'err');
      assert.ok(rig.view.argsOf('link.renderLinkLine').length > lines, 'the link line is refreshed');
      assert.equal(lastLine(rig.view).tone, 'red');
    }
  }
});

test('the LED keepalive dips each lit fogger dimmer for 60 ms every 45 s, logging the first time only', async () => {
  // Geyser 1 at 1 (dimmer ch 15), Geyser 2 at 16 (dimmer ch 30, set to 0), Head 3 at 31.
  const { c, clock, sent } = await connected({
    stored: { dmxFixtureCount: '3', dmxFixtureModes: ['geyser-p7', 'geyser-p7', 'small-9'] },
  });
  c._setAttr(0, 'dimmer', 200);
  c._setAttr(1, 'dimmer', 0);
  // Flash and effects are layered on at the output; the keepalive restores the stored level.
  c._applyOutputLayers = (i, f) => ({ ...f, dimmer: 255 });
  sent.length = 0;
  clock.advance(BRIDGE_BOOT_MS);
  sent.length = 0;
  const note = 'LED keepalive running: the fogger dimmer is re-cycled every 45s, because that fixture switches its '
    + 'own LEDs off after 60s otherwise.';

  clock.advance(LED_KEEPALIVE_MS - BRIDGE_BOOT_MS - 1);
  assert.deepEqual(sent, []);
  clock.advance(1);
  assert.deepEqual(sent, ['C15:0']);
  clock.advance(59);
  assert.deepEqual(sent, ['C15:0']);
  clock.advance(1);
  assert.deepEqual(sent, ['C15:0', 'C15:200']);
  assert.deepEqual(texts(c).filter((t) => t === note), [note]);

  clock.advance(LED_KEEPALIVE_MS);
  assert.deepEqual(sent.slice(2), ['C15:0', 'C15:200']);
  assert.deepEqual(texts(c).filter((t) => t === note), [note], 'logged once in the life of the page');
});

test('the LED keepalive does nothing without a lit fixture that needs it', async () => {
  const cases = [
    { name: 'heads only', modes: ['small-9', 'small-9'], dimmers: [] },
    { name: 'a fogger at 0', modes: ['geyser-p7', 'small-9'], dimmers: [0] },
  ];
  for (const { name, modes, dimmers } of cases) {
    const { c, clock, sent } = await connected({ stored: { dmxFixtureModes: modes } });
    dimmers.forEach((d, i) => c._setAttr(i, 'dimmer', d));
    clock.advance(BRIDGE_BOOT_MS);
    sent.length = 0;
    clock.advance(LED_KEEPALIVE_MS * 2);
    assert.deepEqual(sent, [], name);
    assert.equal(texts(c).some((t) => t.startsWith('LED keepalive')), false, name);
  }
});

test('on the desktop road the same open, loss and reconnect work through a native writer', async () => {
  const { c, serial, port } = await connected({ native: true });
  assert.deepEqual(port.lines, LOOK_OF_TWO);
  serial.unplug(port);
  for (let k = 0; k < 5; k++) await settle();
  assert.equal(c.state.status, 'lost');
  serial.plug(port);
  await settle();
  assert.equal(c.state.status, 'connected');
  assert.deepEqual(port.lines.slice(-4), LOOK_OF_TWO);
});
