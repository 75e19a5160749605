import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BRIDGE_BOOT_MS } from '../../js/link/bridge-link.js';
import { FakeReader, FakeWriter, settle } from '../lib/port-streams.js';
import { makeRig } from '../lib/rig.js';

const rxLog = (c) => c.logs.filter((e) => e.direction === 'rx').map((e) => e.text);
const logOf = (c) => c.logs.map((e) => [e.direction, e.text]);

/** A rig whose read loop is running on a fake reader. */
function reading(opts = {}) {
  const rig = makeRig(opts);
  const reader = new FakeReader();
  const loop = rig.c.link._readLoop(reader);
  return { ...rig, reader, loop };
}

test('replies are cut into lines as their line feeds arrive', async () => {
  const utf8 = (s) => [...new TextEncoder().encode(s)];
  const cases = [
    { name: 'one line', chunks: ['OK\n'], want: ['← OK'] },
    { name: 'split across chunks', chunks: ['ID Ravelle-DMX-bri', 'dge frame=64 ', 'max=512\n'],
      want: ['← ID Ravelle-DMX-bridge frame=64 max=512'] },
    { name: 'several in one chunk, the partial one waits', chunks: ['OK\nOK 2\nOK', ' 3'], want: ['← OK', '← OK 2'] },
    { name: 'carriage returns and spaces trimmed', chunks: ['  OK \r\n', '\rhi\r', '\n'], want: ['← OK', '← hi'] },
    { name: 'empty lines left out', chunks: ['\n', ' \r\n\n', 'OK\n\r\n'], want: ['← OK'] },
    { name: 'a character split between chunks', chunks: [utf8('temp 21°').slice(0, -1), [...utf8('°\n').slice(1)]],
      want: ['← temp 21°'] },
    { name: 'a four-byte character in three chunks', chunks: [[0x61, 0xf0, 0x9f], [0x92], [0xa1, 0x0a]],
      want: ['← a💡'] },
  ];
  for (const { name, chunks, want } of cases) {
    const { c, reader, view } = reading();
    for (const chunk of chunks) {
      reader.push(chunk);
      await settle();
    }
    assert.deepEqual(rxLog(c), want, name);
    assert.equal(c.link._rxCount, want.length, name + ': replies counted');
    assert.equal(view.argsOf('link.renderLink').length, want.length, name + ': link line refreshed per reply');
  }
});

test('a bridge that never sends a line feed cannot grow the buffer without end', async () => {
  const { c, reader } = reading();
  reader.push('x'.repeat(1000));
  await settle();
  assert.deepEqual(rxLog(c), []);
  reader.push('y'.repeat(100));
  await settle();
  assert.deepEqual(rxLog(c), ['← ' + 'x'.repeat(1000) + 'y'.repeat(100)]);
  reader.push('OK\n');
  await settle();
  assert.equal(rxLog(c).at(-1), '← OK');
});

test('the read loop gives its lock back however it ends; a failed read goes to _onReadFailed', async () => {
  for (const how of ['end', 'fail']) {
    const { c, reader, loop } = reading();
    const failures = [];
    c.link._onReadFailed = (err) => failures.push({ err, released: reader.released });
    reader.push('OK\nhalf a li');
    const lost = new DOMException('The device has been lost.', 'NetworkError');
    if (how === 'end') reader.end();
    else reader.fail(lost);
    await loop;
    assert.equal(reader.released, true, how);
    assert.deepEqual(rxLog(c), ['← OK'], how + ': the partial line is dropped');
    assert.deepEqual(failures, how === 'end' ? [] : [{ err: lost, released: true }], how);
  }
});

test('a fault acting on one reply is logged and the next reply is still read', async () => {
  const { c, reader, view } = reading();
  let calls = 0;
  view.renderSummary = () => {
    calls++;
    if (calls === 1) throw new Error('card missing');
  };
  reader.push('ID max=300\nID max=200\n');
  await settle();
  assert.deepEqual(logOf(c), [
    ['rx', '← ID max=300'],
    ['sys', 'Bridge transmits channels 1–300.'],
    ['err', '! card missing'],
    ['rx', '← ID max=200'],
    ['sys', 'Bridge transmits channels 1–200.'],
  ]);
  assert.equal(reader.released, false, 'still reading');
});

test('the ceiling is read from "max=" where max starts a word', () => {
  const cases = [
    ['ID Ravelle-DMX-bridge frame=64 max=512', 512],
    ['(max=300)', 300],
    ['limits: max=300', 300],
    ['max=0300', 300],
    ['max=300 max=400', 300],
    ['max=0', null],
    ['xmax=300', null],
    ['9max=300', null],
    ['émax=300', null],
    ['fw_max=300', null],
    ['MAX=300', null],
    ['max=', null],
    ['max=-5', null],
    ['OK', null],
  ];
  for (const [line, want] of cases) {
    const { c, storage, view } = makeRig();
    c.link._noteBridge(line);
    assert.equal(c.bridgeMax, want, line);
    assert.equal(storage.map.get('dmxBridgeMax') ?? null, want === null ? null : String(want), line + ': stored');
    assert.deepEqual(logOf(c), want === null ? [] : [['sys', `Bridge transmits channels 1–${want}.`]], line);
    assert.equal(view.argsOf('renderSummary').length, want === null ? 0 : 1, line + ': summary');
    assert.equal(view.argsOf('renderAll').length, want === null ? 0 : 1, line + ': cards');
  }
});

test('a ceiling below the patch names the fixtures past it and turns the summary red', () => {
  // Heads 1-14 fill 1-126; Fogger 15 takes 127-141; Head 16 takes 142-150.
  const modes = [...Array(14).fill('small-9'), 'geyser-p7', 'small-9'];
  const stored = { dmxFixtureCount: '16', dmxFixtureModes: modes };
  const err = (max, names, verb) => ['err', `! The bridge only transmits channels 1–${max}, but ${names} ${verb}`
    + ' addressed past it — those channels never leave the board. '
    + `Re-address them below ${max}, or reflash the firmware with a higher MAX_CHANNELS.`];
  const cases = [
    [128, err(128, 'Fogger 15, Head 16', 'are'), true],
    [141, err(141, 'Head 16', 'is'), true],
    [150, ['sys', 'Bridge transmits channels 1–150.'], false],
  ];
  for (const [max, want, warn] of cases) {
    const { c, view } = makeRig({ stored });
    c.link._noteBridge(`ID Ravelle-DMX-bridge frame=64 max=${max}`);
    assert.deepEqual(logOf(c), [want], String(max));
    assert.equal(view.last('renderSummary')[0].warn, warn, max + ': summary');
    c.link._noteBridge(`ID Ravelle-DMX-bridge frame=64 max=${max}`);
    assert.equal(c.logs.length, 1, max + ': the same ceiling again logs nothing');
    assert.equal(view.argsOf('renderSummary').length, 1, max + ': and redraws nothing');
  }
});

test('a remembered ceiling counts as known', () => {
  const { c } = makeRig({ stored: { dmxBridgeMax: '512' } });
  c.link._noteBridge('ID Ravelle-DMX-bridge frame=64 max=512');
  assert.deepEqual(c.logs, []);
});

test('a ready line, in any case and anywhere in the line, sends the whole look again and cancels the fallback', async () => {
  const cases = ['bridge ready', 'BRIDGE READY', '>> Ravelle bridge Ready (fw 3) max=300 <<'];
  for (const line of cases) {
    const { c, reader, clock } = reading({
      connected: true, stored: { dmxFixtureCount: '2', dmxFixtureModes: ['small-9', 'small-11'] },
    });
    const port = new FakeWriter({ clock });
    c.link.out.attach(port);
    c._pushAll();
    c._setAttr(0, 'pan', 3);
    c.link._armBootTimer();
    await settle();
    const before = port.lines.length;
    reader.push(line + '\r\n');
    await settle();
    assert.deepEqual(port.lines.slice(before), [
      'Z20', 'B1:3,128,0,0,255,255,0,0,0', 'B10:128,0,128,0,0,0,255,255,0,0,0',
    ], line + ': frame length and every fixture whole');
    assert.deepEqual(rxLog(c), ['← ' + line], line);
    assert.equal(c.bridgeMax, null, line + ': nothing else is read from a ready line');
    clock.advance(BRIDGE_BOOT_MS * 2);
    await settle();
    assert.equal(port.lines.length, before + 3, line + ': the fallback does not send it again');
  }
});

test('with no ready line the look goes out again BRIDGE_BOOT_MS after the fallback is armed', async () => {
  const { c, clock } = makeRig({ connected: true });
  const port = new FakeWriter({ clock });
  c.link.out.attach(port);
  c._pushAll();
  c.link._armBootTimer();
  clock.advance(1000);
  c.link._armBootTimer(); // re-armed: counts from now
  clock.advance(BRIDGE_BOOT_MS - 1);
  await settle();
  assert.equal(port.lines.length, 4);
  clock.advance(1);
  await settle();
  assert.deepEqual(port.lines.slice(4), ['Z36', ...[1, 10, 19, 28].map((a) => `B${a}:128,128,0,0,255,255,0,0,0`)]);
  clock.advance(BRIDGE_BOOT_MS * 3);
  await settle();
  assert.equal(port.lines.length, 9, 'once');
});

test('a ready line while no port is open cancels the fallback and sends nothing', () => {
  const { c, clock, sent } = makeRig();
  c.link._armBootTimer();
  c.link._noteBridge('bridge ready');
  c.state.connected = true; // had the fallback survived, it would now send
  clock.advance(BRIDGE_BOOT_MS);
  assert.deepEqual(sent, []);
});
