import { test } from 'node:test';
import assert from 'node:assert/strict';

import { GRANTED_KEY, HostSerial, grantKey } from '../../js/link/host-serial.js';
import { openFailureNote, portLabel } from '../../js/link/port-chooser.js';
import { makeStore } from '../../js/core/store.js';
import { FakeHost } from '../lib/fake-host.js';
import { MemoryStorage } from '../lib/storage.js';

const BRIDGE = { path: '/dev/pts/7', usbVendorId: 9025, usbProductId: 67, name: 'Virtual bridge' };
const UNO = { path: 'COM3', usbVendorId: 9025, usbProductId: 67, name: 'Arduino Uno' };
const FTDI = { path: 'COM4', usbVendorId: 1027, usbProductId: 24577, name: 'USB serial device' };
const PLAIN = { path: 'COM1', usbVendorId: null, usbProductId: null, name: 'Serial port' };

/** Lets pending promise work (host answers, microtask flushes) run. */
const settle = () => new Promise((resolve) => setImmediate(resolve));

/** A page's serial interface over a fake host; `pick` chooses in the chooser (null cancels). */
async function setUp({ ports = [BRIDGE, PLAIN], stored = {}, pick = (list) => list[0] ?? null } = {}) {
  const host = new FakeHost(ports);
  const storage = new MemoryStorage(stored);
  const shown = [];
  const serial = new HostSerial({
    invoke: host.invoke,
    listen: host.listen,
    store: makeStore(storage),
    choosePort: async (list) => {
      shown.push(list);
      return pick(list);
    },
    reportError: (err) => {
      throw err;
    },
  });
  await settle(); // the baseline list
  return { host, storage, serial, shown };
}

/** Records connect and disconnect events as [type, port]. */
function recordEvents(serial) {
  const seen = [];
  serial.addEventListener('connect', (ev) => seen.push(['connect', ev.target]));
  serial.addEventListener('disconnect', (ev) => seen.push(['disconnect', ev.target]));
  return seen;
}

async function openPort(setup, port = null) {
  const p = port ?? (await setup.serial.requestPort());
  await p.open({ baudRate: 115200 });
  return p;
}

test('a port is granted under its USB ids, else its path', () => {
  const rows = [
    [UNO, '9025:67'],
    [FTDI, '1027:24577'],
    [PLAIN, 'COM1'],
    [{ path: '/dev/ttyS0', usbVendorId: 9025, usbProductId: null, name: 'Serial port' }, '/dev/ttyS0'],
  ];
  for (const [info, key] of rows) assert.equal(grantKey(info), key, info.path);
});

test('requestPort shows the host’s list, grants the pick and hands out one object per path', async () => {
  const setup = await setUp({ ports: [BRIDGE, PLAIN] });
  const port = await setup.serial.requestPort();
  assert.deepEqual(setup.shown, [[BRIDGE, PLAIN]]);
  assert.equal(port.info.path, BRIDGE.path);
  assert.deepEqual(Object.keys(port.info), ['path', 'usbVendorId', 'usbProductId', 'name']);
  assert.deepEqual(port.getInfo(), { usbVendorId: 9025, usbProductId: 67 });
  assert.deepEqual(setup.storage.json(GRANTED_KEY), ['9025:67']);

  assert.equal(await setup.serial.requestPort(), port, 'the same object for the same path');
  assert.deepEqual(setup.storage.json(GRANTED_KEY), ['9025:67'], 'a key is stored once');
  assert.deepEqual(await setup.serial.getPorts(), [port]);
});

test('getPorts lists only granted ports there now, and grants are kept', async () => {
  const setup = await setUp({
    ports: [BRIDGE, PLAIN, FTDI],
    stored: { [GRANTED_KEY]: JSON.stringify(['COM1', 42, '5:5']) },
    pick: (list) => list.find((p) => p.path === 'COM4'),
  });
  assert.deepEqual((await setup.serial.getPorts()).map((p) => p.info.path), ['COM1']);
  assert.deepEqual(setup.serial._ports.get('COM1').getInfo(), {}, 'no USB ids: an empty object');
  await setup.serial.requestPort();
  assert.deepEqual(setup.storage.json(GRANTED_KEY), ['COM1', '5:5', '1027:24577']);
  assert.deepEqual((await setup.serial.getPorts()).map((p) => p.info.path), ['COM1', 'COM4']);

  for (const bad of ['not json', '{"a":1}', 'null']) {
    const other = await setUp({ ports: [PLAIN], stored: { [GRANTED_KEY]: bad } });
    assert.deepEqual(await other.serial.getPorts(), [], bad);
  }
});

test('cancelling the chooser fails as NotFoundError and grants nothing', async () => {
  for (const ports of [[BRIDGE], []]) {
    const setup = await setUp({ ports, pick: () => null });
    await assert.rejects(setup.serial.requestPort(), (err) => {
      assert.equal(err.name, 'NotFoundError');
      assert.equal(err.message, 'No port selected by the user.');
      return true;
    });
    assert.equal(setup.storage.map.has(GRANTED_KEY), false);
  }
});

test('the chooser labels a port by its name, two spaces and its path in brackets', () => {
  assert.equal(portLabel(BRIDGE), 'Virtual bridge  (/dev/pts/7)');
});

test('a port that would not open shows why in the chooser the next time, until it opens', async () => {
  const refused = 'Permission denied: this user may not open /dev/pts/7. To allow it, run '
    + '"sudo usermod -aG dialout $USER" in a terminal, then log out and back in';
  const setup = await setUp({ ports: [BRIDGE, PLAIN] });
  const port = await setup.serial.requestPort();
  setup.host.openError = refused;
  await assert.rejects(port.open({ baudRate: 115200 }), { message: refused });

  assert.equal(await setup.serial.requestPort(), port, 'the same port is picked again');
  assert.deepEqual(setup.shown.at(-1), [{ ...BRIDGE, openFailure: refused }, PLAIN], 'only the refused port has a note');
  assert.deepEqual(Object.keys(port.info), ['path', 'usbVendorId', 'usbProductId', 'name'], 'the note stays in the chooser');
  assert.equal(openFailureNote(refused), 'It would not open last time — ' + refused + '.');
  assert.equal(openFailureNote('The device has been lost.'), 'It would not open last time — The device has been lost.');

  setup.host.openError = null;
  await port.open({ baudRate: 115200 });
  await setup.serial.requestPort();
  assert.deepEqual(setup.shown.at(-1), [BRIDGE, PLAIN], 'an open that worked clears the note');
});

test('ports coming and going raise connect for granted ports and disconnect for known ones', async () => {
  const setup = await setUp({ ports: [BRIDGE, PLAIN] });
  const port = await setup.serial.requestPort();
  const seen = recordEvents(setup.serial);
  let viaProperty = 0;
  setup.serial.onconnect = (ev) => {
    assert.equal(ev.type, 'connect');
    viaProperty++;
  };

  setup.host.unplug(BRIDGE.path);
  setup.host.unplug(PLAIN.path); // never handed out: no event
  setup.host.plug({ ...BRIDGE, path: '/dev/pts/9' }); // granted by its ids, at a new path
  setup.host.plug(PLAIN); // never granted
  setup.host.plug(BRIDGE);

  const replugged = setup.serial._ports.get('/dev/pts/9');
  assert.deepEqual(seen, [
    ['disconnect', port],
    ['connect', replugged],
    ['connect', port],
  ]);
  assert.equal(viaProperty, 2);
  assert.ok(seen[0][1] === port && seen[2][1] === port, 'the same BridgePort object every time');

  const removed = [];
  const listener = (ev) => removed.push(ev.target);
  setup.serial.addEventListener('disconnect', listener);
  setup.serial.removeEventListener('disconnect', listener);
  setup.host.unplug(BRIDGE.path);
  assert.deepEqual(removed, []);
});

test('the first list only sets the baseline, whether it is an event or the host’s answer', async () => {
  const host = new FakeHost([BRIDGE]);
  const storage = new MemoryStorage({ [GRANTED_KEY]: JSON.stringify(['9025:67']) });
  const serial = new HostSerial({ invoke: host.invoke, listen: host.listen, store: makeStore(storage), choosePort: async () => null });
  const seen = recordEvents(serial);
  // An event comes before the host's answer to serial_list (which has the
  // bridge): the event is the baseline, and the older answer is dropped.
  host.emit('serial-ports', [FTDI]);
  await settle();
  assert.deepEqual(seen, []);
  host.emit('serial-ports', [BRIDGE, FTDI]);
  assert.deepEqual(seen.map(([type, port]) => [type, port.info.path]), [['connect', BRIDGE.path]]);
});

test('open asks the host at the baud rate; its refusals come back with the host’s text', async () => {
  const setup = await setUp();
  const port = await setup.serial.requestPort();
  setup.host.openError = 'Permission denied';
  await assert.rejects(port.open({ baudRate: 115200 }), { message: 'Permission denied' });
  assert.equal(port.readable, null);
  setup.host.openError = null;
  await assert.rejects(port.open({}), TypeError);

  await port.open({ baudRate: 115200 });
  assert.deepEqual(setup.host.called('serial_open').at(-1).args, { path: BRIDGE.path, baud: 115200 });
  await assert.rejects(port.open({ baudRate: 115200 }), { name: 'InvalidStateError' });

  // Another page of the same host still holds it.
  const other = await setUp();
  other.host.open.add(BRIDGE.path);
  const theirs = await other.serial.requestPort();
  await assert.rejects(theirs.open({ baudRate: 115200 }), { message: '/dev/pts/7 is already open' });
});

test('reading gives chunks in order, waits for the next, and ends on cancel and close', async () => {
  const setup = await setUp();
  const port = await openPort(setup);
  const reader = port.readable.getReader();
  assert.throws(() => port.readable.getReader(), { name: 'TypeError', message: 'The stream is locked.' });

  setup.host.emit('serial-rx', { path: BRIDGE.path, data: [79, 75, 10] });
  setup.host.emit('serial-rx', { path: 'COM1', data: [1] }); // another port's bytes
  setup.host.emit('serial-rx', { path: BRIDGE.path, data: [255] });
  const first = await reader.read();
  assert.ok(first.value instanceof Uint8Array);
  assert.deepEqual([...first.value], [79, 75, 10]);
  assert.deepEqual([...(await reader.read()).value], [255]);

  const waiting = reader.read();
  setup.host.emit('serial-rx', { path: BRIDGE.path, data: [63] });
  assert.deepEqual(await waiting, { value: Uint8Array.from([63]), done: false });

  const pending = reader.read();
  await reader.cancel();
  assert.deepEqual(await pending, { value: undefined, done: true });
  assert.deepEqual(await reader.read(), { value: undefined, done: true });
  reader.releaseLock();
  const again = port.readable.getReader();

  const closing = again.read();
  await port.close();
  assert.deepEqual(await closing, { value: undefined, done: true });
  assert.equal(port.readable, null);
  assert.equal(port.writable, null);
  assert.deepEqual(setup.host.called('serial_close').at(-1).args, { path: BRIDGE.path });

  // A reader of the last open is dead once the port opens again; letting it
  // go late does not unlock the new one.
  await port.open({ baudRate: 115200 });
  const current = port.readable.getReader();
  again.releaseLock();
  assert.throws(() => port.readable.getReader(), { message: 'The stream is locked.' });
  await assert.rejects(again.read(), TypeError);
  setup.host.emit('serial-rx', { path: BRIDGE.path, data: [5] });
  assert.deepEqual([...(await current.read()).value], [5]);
});

test('a port that dies fails its waiting read as NetworkError with the host’s reason', async () => {
  const rows = [
    ['Input/output error', 'Input/output error'],
    ['', 'The device has been lost.'],
  ];
  for (const [reason, text] of rows) {
    const setup = await setUp();
    const port = await openPort(setup);
    const reader = port.readable.getReader();
    const waiting = reader.read();
    setup.host.emit('serial-closed', { path: BRIDGE.path, reason });
    await assert.rejects(waiting, (err) => {
      assert.equal(err.name, 'NetworkError');
      assert.equal(err.message, text);
      return true;
    });
    await assert.rejects(reader.read(), { name: 'NetworkError' });
  }

  // Bytes that came before the death are read first.
  const setup = await setUp();
  const port = await openPort(setup);
  const reader = port.readable.getReader();
  setup.host.emit('serial-rx', { path: BRIDGE.path, data: [88] });
  setup.host.emit('serial-closed', { path: BRIDGE.path, reason: 'Input/output error' });
  assert.deepEqual([...(await reader.read()).value], [88]);
  await assert.rejects(reader.read(), { name: 'NetworkError' });

  // Closed, bytes still on their way are dropped; opened again, it reads afresh.
  reader.releaseLock();
  await port.close();
  setup.host.emit('serial-rx', { path: BRIDGE.path, data: [77] });
  await port.open({ baudRate: 115200 });
  const fresh = port.readable.getReader();
  setup.host.emit('serial-rx', { path: BRIDGE.path, data: [1, 2] });
  assert.deepEqual([...(await fresh.read()).value], [1, 2]);
});

test('bytes and a failure that arrive before the host answers the open are kept', async () => {
  const setup = await setUp();
  const port = await setup.serial.requestPort();
  const opening = port.open({ baudRate: 115200 });
  setup.host.emit('serial-rx', { path: BRIDGE.path, data: [82] });
  setup.host.emit('serial-closed', { path: BRIDGE.path, reason: 'Input/output error' });
  await opening;
  const reader = port.readable.getReader();
  assert.deepEqual([...(await reader.read()).value], [82]);
  await assert.rejects(reader.read(), { name: 'NetworkError', message: 'Input/output error' });
});

test('writes of one turn reach the host as one body, in order, and settle together', async () => {
  const setup = await setUp();
  const port = await openPort(setup);
  const writer = port.writable.getWriter();
  assert.equal(writer.native, true);
  assert.throws(() => port.writable.getWriter(), { name: 'TypeError', message: 'The stream is locked.' });

  const enc = new TextEncoder();
  const writes = [writer.write(enc.encode('?\n')), writer.write(enc.encode('Z36\n')), writer.write(enc.encode('B1:255,0\n'))];
  assert.equal(setup.host.called('serial_lines').length, 0, 'nothing goes before the turn ends');
  await Promise.all(writes);
  await writer.write(enc.encode('X\n'));

  assert.deepEqual(setup.host.lines, [
    { port: BRIDGE.path, text: '?\nZ36\nB1:255,0\n' },
    { port: BRIDGE.path, text: 'X\n' },
  ]);
  const call = setup.host.called('serial_lines')[0];
  assert.ok(call.args instanceof Uint8Array);
  assert.deepEqual(call.options, { headers: { 'x-port': BRIDGE.path } });

  writer.releaseLock();
  await assert.rejects(writer.write(enc.encode('X\n')), TypeError);
  assert.equal(port.writable.getWriter().native, true, 'released, it can be taken again');
});

test('every write of a batch the host refuses fails with the host’s text', async () => {
  const setup = await setUp();
  const port = await openPort(setup);
  const writer = port.writable.getWriter();
  setup.host.unplug(BRIDGE.path);
  const enc = new TextEncoder();
  const results = await Promise.allSettled([writer.write(enc.encode('B1:1\n')), writer.write(enc.encode('B2:2\n'))]);
  assert.equal(setup.host.called('serial_lines').length, 1);
  assert.deepEqual(
    results.map((r) => [r.status, r.reason?.message]),
    [
      ['rejected', '/dev/pts/7 is not open'],
      ['rejected', '/dev/pts/7 is not open'],
    ],
  );
});
