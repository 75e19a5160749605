// Remote control in the real app: the page starts the host's remote server
// with remote_start, a phone-shaped client signs in and gets the state the
// page publishes, its commands reach the page as remote-cmd events, and the
// QR code the page is given reads back as the address. One app start serves
// every step.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { freeRemotePort, startPhone } from './lib/phone.js';
import { openSession, waitFor } from './lib/session.js';

const PIN = '2468';

test('a phone signs in, follows the published state and drives the page', async (t) => {
  const session = await openSession(t);
  const app = await session.startApp();
  const page = app.page;
  const port = await freeRemotePort();

  // What the page hears from the host through its `__rvRemote` hook, kept in
  // the page.
  await page.evaluate(async () => {
    window.__remoteSeen = { cmds: [], counts: [] };
    await window.__rvRemote.onCommand((command) => window.__remoteSeen.cmds.push(command));
    await window.__rvRemote.onClients((count) => window.__remoteSeen.counts.push(count));
  });
  const seen = () => page.evaluate(() => window.__remoteSeen);
  const invoke = (name, args) =>
    page.evaluate(
      (n, a) => window.__rvHost.invoke(n, a).then((value) => ({ value }), (error) => ({ error: String(error) })),
      name,
      args,
    );
  const publish = (state) => invoke('remote_state', { json: JSON.stringify(state) });

  let started;
  await t.test('remote_start refuses a bad PIN, then starts', async () => {
    assert.deepEqual(await invoke('remote_start', { port, pin: '12a4' }), { error: 'the PIN must be 4 digits' });
    started = (await invoke('remote_start', { port, pin: PIN })).value;
    assert.equal(started.port, port);
    assert.match(started.urls[0], new RegExp(`^http://\\d+\\.\\d+\\.\\d+\\.\\d+:${port}$`));
  });

  await t.test('the phone page is served with its headers', async () => {
    const response = await fetch(`http://127.0.0.1:${port}/`);
    assert.equal(response.status, 200);
    assert.equal(response.headers.get('content-type'), 'text/html; charset=utf-8');
    assert.equal(response.headers.get('x-frame-options'), 'DENY');
    assert.match(await response.text(), /^<!doctype html>/i);
  });

  const first = { version: '0.3.6', master: 200, playing: null, scenes: [{ id: 'walk-in', name: 'Walk in' }] };
  const second = { ...first, master: 64, playing: { id: 'walk-in', name: 'Walk in', cue: 1, cues: 3, label: '' } };
  let phone;
  await t.test('the phone signs in with the PIN and gets the published state', async () => {
    assert.deepEqual(await publish(first), { value: null });
    phone = startPhone(session, `ws://127.0.0.1:${port}/ws`);
    assert.equal(await phone.opened(), true);
    phone.send({ type: 'auth', pin: '0000' });
    assert.deepEqual(await phone.next(), { type: 'denied', message: 'That PIN is not right.' });
    phone.send({ type: 'auth', pin: PIN });
    const authed = await phone.next();
    assert.equal(authed.type, 'authed');
    assert.match(authed.token, /^[0-9a-f]{32}$/);
    assert.deepEqual(await phone.next(), { type: 'state', state: first });
    await waitFor(async () => (await seen()).counts.length === 1, { what: 'the client count' });
    assert.deepEqual((await seen()).counts, [1]);

    await publish(second);
    assert.deepEqual(await phone.next(), { type: 'state', state: second });
  });

  await t.test('the phone’s commands reach the page checked, and its flash is let go when it leaves', async () => {
    phone.send({ cmd: 'master', value: 127.6, from: 'phone' });
    phone.send({ cmd: 'reboot' });
    phone.send({ cmd: 'flash', on: true });
    await waitFor(async () => (await seen()).cmds.length === 2, { what: 'the commands on the page' });
    assert.deepEqual((await seen()).cmds, [
      { cmd: 'master', value: 128 },
      { cmd: 'flash', on: true },
    ]);

    await phone.close();
    await waitFor(async () => (await seen()).counts.length === 2, { what: 'the count to fall' });
    const after = await seen();
    assert.deepEqual(after.cmds.at(-1), { cmd: 'flash', on: false });
    assert.deepEqual(after.counts, [1, 0]);
  });

  await t.test('the QR code the page is given reads back as the address', async () => {
    await page.evaluate((svg) => {
      const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
      const box = document.createElement('div');
      box.id = 'qr-under-test';
      box.style.cssText = 'position:fixed;left:0;top:0;z-index:99999;background:#fff;padding:0;line-height:0';
      box.appendChild(document.importNode(doc.documentElement, true));
      document.body.appendChild(box);
    }, started.qr);
    const box = await page.$('#qr-under-test');
    const size = await box.evaluate((el) => el.getBoundingClientRect().width);
    assert.ok(size >= 180, `drawn ${size} px wide`);
    const file = path.join(session.root, 'qr.png');
    await writeFile(file, await box.screenshot());
    const { stdout } = await promisify(execFile)('zbarimg', ['--raw', '-q', file]);
    assert.equal(stdout.trim(), started.urls[0]);
  });

  await t.test('remote_stop ends the server: an earlier token is no good after a new start', async () => {
    const again = startPhone(session, `ws://127.0.0.1:${port}/ws`);
    assert.equal(await again.opened(), true);
    again.send({ type: 'auth', pin: PIN });
    const { token } = await again.next((m) => m.type === 'authed');

    assert.deepEqual(await invoke('remote_stop', {}), { value: null });
    assert.notEqual(await again.closed(), null);
    const refused = startPhone(session, `ws://127.0.0.1:${port}/ws`);
    assert.equal(await refused.opened(), false);

    assert.ok((await invoke('remote_start', { port, pin: PIN })).value);
    const later = startPhone(session, `ws://127.0.0.1:${port}/ws`);
    assert.equal(await later.opened(), true);
    later.send({ type: 'auth', token });
    assert.equal((await later.next()).type, 'denied');
    assert.deepEqual(await invoke('remote_stop', {}), { value: null });
  });

  await t.test('quitting the app with a phone signed in ends its connection and the app in order', async () => {
    assert.ok((await invoke('remote_start', { port, pin: PIN })).value);
    const last = startPhone(session, `ws://127.0.0.1:${port}/ws`);
    assert.equal(await last.opened(), true);
    last.send({ type: 'auth', pin: PIN });
    assert.equal((await last.next()).type, 'authed');

    assert.deepEqual(await app.quit(), { code: 0, signal: null });
    assert.notEqual(await last.closed(), null);
  });
});
