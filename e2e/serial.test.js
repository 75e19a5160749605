// The page's serial ports in the desktop app, against the virtual bridge:
// choosing it in the chooser, opening, writing and reading, losing it and
// finding it again, and a reload while it is open.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { startBridge } from './lib/bridge.js';
import { APP_URL, delay, openSession, waitFor } from './lib/session.js';

/** Asks for a port and clicks the bridge's button in the app's chooser; the port is window.__port. */
async function pickInChooser(app, bridge) {
  await app.page.evaluate(() => {
    window.__picked = navigator.serial.requestPort().then(
      (port) => {
        window.__port = port;
        return 'picked';
      },
      (err) => `${err.name}: ${err.message}`,
    );
  });
  const button = await app.page.waitForSelector(`[data-port-chooser] button[data-port-path="${bridge.path}"]`);
  const chooser = await app.page.evaluate(() => {
    const overlay = document.querySelector('[data-port-chooser]');
    return {
      title: overlay.querySelector('h2').textContent,
      buttons: [...overlay.querySelectorAll('button')].map((b) => b.textContent),
      highlighted: [...overlay.querySelectorAll('button.is-first')].map((b) => b.textContent),
    };
  });
  await button.click();
  assert.equal(await app.page.evaluate(() => window.__picked), 'picked');
  return chooser;
}

/** Opens window.__port and reads it into window.__rx until it ends or fails (window.__readEnd). */
async function openAndRead(app) {
  await app.page.evaluate(async () => {
    const port = window.__port;
    await port.open({ baudRate: 115200 });
    window.__writer = port.writable.getWriter();
    window.__rx = '';
    window.__readEnd = null;
    const reader = port.readable.getReader();
    const decoder = new TextDecoder();
    (async () => {
      try {
        for (;;) {
          const { value, done } = await reader.read();
          if (done) break;
          window.__rx += decoder.decode(value, { stream: true });
        }
        window.__readEnd = { done: true };
      } catch (err) {
        window.__readEnd = { name: err.name, message: err.message };
      }
      reader.releaseLock();
    })();
  });
}

const waitForRx = (app, text) =>
  waitFor(() => app.page.evaluate((t) => window.__rx.includes(t), text), { what: `the bridge to say ${JSON.stringify(text)}` });

/** Writes lines through the port's writer, all in one turn of the page's event loop. */
const writeLines = (app, lines) =>
  app.page.evaluate(async (all) => {
    const encoder = new TextEncoder();
    await Promise.all(all.map((line) => window.__writer.write(encoder.encode(line))));
  }, lines);

test('the page chooses the virtual bridge, opens it, and what it writes and reads crosses the link', async (t) => {
  const session = await openSession(t);
  const bridge = await startBridge(session, { args: ['--boot-ms', '100'] });
  const app = await session.startApp();

  const chooser = await pickInChooser(app, bridge);
  assert.equal(chooser.title, 'Which device is the Arduino?');
  assert.ok(chooser.buttons.includes(`Virtual bridge  (${bridge.path})`), chooser.buttons.join(' | '));
  assert.equal(chooser.buttons.at(-1), 'Cancel');
  assert.deepEqual(chooser.highlighted, [chooser.buttons[0]]);
  assert.equal(await app.page.evaluate(() => localStorage.getItem('rvBridgeGranted')), '["9025:67"]');

  await openAndRead(app);
  await waitForRx(app, 'bridge ready\n');

  // A fixture's bulk line reaches the board's universe; the ping's answer comes back.
  await writeLines(app, ['B1:255,128,0,64,200,0,0,0,9\n', '?\n']);
  await bridge.waitForUniverse([255, 128, 0, 64, 200, 0, 0, 0, 9]);
  await waitForRx(app, 'ID Ravelle-DMX-bridge frame=');

  // What the page hands the host is seen where it leaves the page; what the
  // board applies, on the board.
  const watch = await bridge.watch();
  t.after(() => watch.stop());
  await app.page.evaluate(() => {
    window.__sent = [];
    const transport = window.qt.webChannelTransport;
    const send = transport.send;
    transport.send = function (message) {
      const call = JSON.parse(message);
      if (call.method === 'invoke' && call.args?.[1] === 'serial_lines') window.__sent.push({ body: call.args[3], headers: call.args[4] });
      return send.call(this, message);
    };
  });
  await writeLines(app, ['C7:10\n', 'C7:20\n', 'C7:30\n']);
  assert.deepEqual(await app.page.evaluate(() => window.__sent), [
    { body: 'C7:10\nC7:20\nC7:30\n', headers: { 'x-port': bridge.path } },
  ]);
  await waitFor(() => watch.applied.filter((c) => c.cmd === 'C').length >= 3, { what: 'the board to apply the three lines' });
  assert.deepEqual(
    watch.applied.filter((c) => c.cmd === 'C').map((c) => [c.start, c.values]),
    [
      [7, [10]],
      [7, [20]],
      [7, [30]],
    ],
  );

  // Quitting with the port open ends in order: the port watcher and the
  // port's threads stop with the program.
  assert.deepEqual(await app.quit(), { code: 0, signal: null });
});

test('unplugged, the read fails as NetworkError and disconnect fires; plugged back, connect fires for the same port', async (t) => {
  const session = await openSession(t);
  const bridge = await startBridge(session, { args: ['--boot-ms', '100'], stablePath: true });
  const app = await session.startApp();
  await pickInChooser(app, bridge);
  await app.page.evaluate(() => {
    window.__events = [];
    for (const type of ['connect', 'disconnect']) {
      navigator.serial.addEventListener(type, (ev) => {
        window.__events.push({ type, path: ev.target.info.path, same: ev.target === window.__port });
      });
    }
  });
  await openAndRead(app);
  await waitForRx(app, 'bridge ready\n');

  await bridge.command('unplug');
  await waitFor(() => app.page.evaluate(() => window.__readEnd), { what: 'the pending read to end' });
  const readEnd = await app.page.evaluate(() => window.__readEnd);
  assert.equal(readEnd.name, 'NetworkError');
  assert.ok(readEnd.message.length > 0);
  await waitFor(() => app.page.evaluate(() => window.__events.length > 0), { what: 'disconnect' });
  assert.deepEqual(await app.page.evaluate(() => window.__events), [
    { type: 'disconnect', path: bridge.path, same: true },
  ]);
  // Writing to the dead port fails with the host's text.
  const writeError = await app.page.evaluate(() =>
    window.__writer.write(new TextEncoder().encode('X\n')).then(() => null, (err) => err.message),
  );
  assert.equal(writeError, `${bridge.path} is not open`);

  // A device the page was never given raises nothing when it comes.
  const other = await startBridge(session, { name: 'Other device', vid: 1027, pid: 24577 });
  await waitFor(
    () => app.page.evaluate(async (p) => (await window.__rvHost.invoke('serial_list')).some((e) => e.path === p), other.path),
    { what: 'the other device to be listed' },
  );
  await delay(1500); // a full round of the port watcher
  assert.equal(await app.page.evaluate(() => window.__events.length), 1);

  await bridge.command('replug');
  await waitFor(() => app.page.evaluate(() => window.__events.length > 1), { what: 'connect' });
  assert.deepEqual(await app.page.evaluate(() => window.__events.slice(1)), [
    { type: 'connect', path: bridge.path, same: true },
  ]);

  // The same port object opens again and works.
  await app.page.evaluate(async () => {
    window.__writer.releaseLock();
    await window.__port.close();
  });
  await openAndRead(app);
  await waitForRx(app, 'bridge ready\n');
  await writeLines(app, ['B1:1,2,3\n']);
  await bridge.waitForUniverse([1, 2, 3]);
});

test('a reload while the port is open leaves it free for the new page', async (t) => {
  const session = await openSession(t);
  const bridge = await startBridge(session, { args: ['--boot-ms', '100'] });
  const app = await session.startApp();
  await pickInChooser(app, bridge);
  await openAndRead(app);
  await waitForRx(app, 'bridge ready\n');
  await writeLines(app, ['B1:40,41\n']);
  await bridge.waitForUniverse([40, 41]);
  // Moving within the same document is not a new page, and a navigation the
  // app refuses leaves the page where it is: the port stays open.
  await app.page.evaluate(() => {
    location.hash = 'rig';
    history.pushState(null, '', '?diag');
    location.href = 'https://example.invalid/';
  });
  await delay(500);
  const where = await app.page.evaluate(() => ({
    href: location.href,
    controller: typeof window.controller?.applyConfig,
    writer: Boolean(window.__writer),
  }));
  assert.deepEqual(where, { href: `${APP_URL}?diag`, controller: 'function', writer: true }, 'still the app’s page');
  assert.equal(app.page.url(), `${APP_URL}?diag`);
  await writeLines(app, ['B1:42,43\n']);
  await bridge.waitForUniverse([42, 43]);

  await app.page.reload({ waitUntil: 'load' });
  await waitFor(() => app.page.evaluate(() => Boolean(navigator.serial?.getPorts)), { what: 'the page to be back' });
  const ports = await app.page.evaluate(async () => {
    const granted = await navigator.serial.getPorts();
    window.__port = granted[0];
    return granted.map((p) => p.info.path);
  });
  assert.deepEqual(ports, [bridge.path]);
  await openAndRead(app);
  await waitForRx(app, 'bridge ready\n');
  await writeLines(app, ['B1:50,51\n']);
  await bridge.waitForUniverse([50, 51]);
});

test('the chooser is cancelled by Escape, by Cancel and by a click outside its box', async (t) => {
  const session = await openSession(t);
  const bridge = await startBridge(session);
  const app = await session.startApp();

  const ask = () =>
    app.page.evaluate(() => {
      window.__asked = navigator.serial.requestPort().then(
        () => 'picked',
        (err) => ({ name: err.name, message: err.message }),
      );
    });
  const cancelled = { name: 'NotFoundError', message: 'No port selected by the user.' };
  const ways = [
    ['Escape', () => app.page.keyboard.press('Escape')],
    ['Cancel', async () => {
      const [cancel] = await app.page.$$('xpath/.//div[@data-port-chooser]//button[text()="Cancel"]');
      await cancel.click();
    }],
    ['a click outside', () => app.page.mouse.click(5, 5)],
  ];
  for (const [way, cancel] of ways) {
    await ask();
    await app.page.waitForSelector(`[data-port-chooser] button[data-port-path="${bridge.path}"]`);
    await cancel();
    assert.deepEqual(await app.page.evaluate(() => window.__asked), cancelled, way);
    assert.equal(await app.page.evaluate(() => document.querySelector('[data-port-chooser]')), null, way);
  }
  assert.equal(await app.page.evaluate(() => localStorage.getItem('rvBridgeGranted')), null);

  // With nothing to choose from, the chooser says what to do.
  const empty = await app.page.evaluate(async () => {
    const { choosePort } = await import('./js/link/port-chooser.js');
    const chosen = choosePort(document, []);
    const text = document.querySelector('[data-port-chooser] p').textContent;
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    return { text, chosen: await chosen };
  });
  assert.deepEqual(empty, {
    text: 'No serial devices found. Plug the Arduino in over USB, then press Connect again.',
    chosen: null,
  });

  // A port that would not open last time carries the host's reason under its button.
  const refused = 'Permission denied: this user may not open /dev/ttyACM0. To allow it, run '
    + '"sudo usermod -aG dialout $USER" in a terminal, then log out and back in';
  const noted = await app.page.evaluate(async (failure) => {
    const { choosePort } = await import('./js/link/port-chooser.js');
    const chosen = choosePort(document, [
      { path: '/dev/ttyACM0', name: 'Arduino Uno', openFailure: failure },
      { path: '/dev/ttyS0', name: 'Serial port' },
    ]);
    const notes = [...document.querySelectorAll('[data-port-chooser] [data-port-note]')]
      .map((p) => [p.dataset.portNote, p.textContent, p.previousElementSibling?.dataset.portPath]);
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    await chosen;
    return notes;
  }, refused);
  assert.deepEqual(noted, [['/dev/ttyACM0', `It would not open last time — ${refused}.`, '/dev/ttyACM0']]);
});
