const PINS_WAIT = 'Too many wrong PINs were tried in the last minute, so phones must wait before signing in with the PIN. '
  + 'Phones already connected keep working.';

// A phone runs the show: the real app against the virtual bridge, remote
// control switched on in Settings, and the phone page it serves open in a
// phone-sized Chromium driven by touch. The phone signs in once, plays
// scenes, GO, BACK, Stop, the master, blackout and flash, and shows what the
// desk does; every hold it makes ends on every way of letting go, including
// the server's own release for a phone that died; a dropped connection
// comes back by itself, and a restarted server asks for the PIN again. A
// second plain WebSocket client stands in for a Stream Deck. One app start
// serves every step, in order.
//
// The phone reaches the app through a local relay, so a step can drop its
// connection (a phone leaving Wi-Fi range) while the server stays up.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { startBridge } from './lib/bridge.js';
import { press, typeInto } from './lib/input.js';
import { connectThroughChooser, logLines, shellReady, waitForLog, waitForStatus } from './lib/link-steps.js';
import { flood, loopbackAddresses, signInFrom } from './lib/loopback-flood.js';
import { launchPhones } from './lib/phone-browser.js';
import { freeRemotePort, startPhone } from './lib/phone.js';
import { delay, openSession, waitFor } from './lib/session.js';
import { startRelay } from './lib/tcp-relay.js';

// Bar 1-8, head 9-17, par 18-25, fogger 26-40, hazer 41-44.
const RIG = ['lcb14-8', 'small-9', 'slimpar64-8', 'geyser-p7', 'bubblehaze-4'];
const BAR = { first: 1, count: 8 };
const FOG_CH = 26;
// Five cues that wait for GO; the second is labelled.
const FIVE = {
  id: 'five',
  name: 'Five cues',
  section: 'general',
  cues: ['', 'Walk-in', '', '', ''].map((label, i) => ({ label, fade: 0, set: [{ target: 'all', dimmer: 40 * (i + 1) }] })),
};

test('a phone runs the show against the virtual bridge', async (t) => {
  const session = await openSession(t);
  const bridge = await startBridge(session);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  await page.evaluate(async (modes, five) => {
    const c = window.controller;
    c.setCount(modes.length);
    modes.forEach((m, i) => c.setFixtureMode(i, m));
    const { readScene } = await import('./js/show/scene-file.js');
    c.saveScene(readScene(five, []));
    // What the page hears from the server, beside what RemoteHost does with it.
    window.__deskSeen = [];
    await window.__rvRemote.onCommand((command) => window.__deskSeen.push(command));
  }, RIG, FIVE);
  await connectThroughChooser(page);
  await waitForStatus(page, 'Connected');

  const phones = await launchPhones();
  let relay = null;
  t.after(async () => {
    await phones.close();
    await relay?.close();
  });

  const desk = (fn, ...args) => page.evaluate(fn, ...args);
  const deskFlashing = () => desk(() => window.controller.flashing);
  const deskSeen = () => desk(() => window.__deskSeen);
  const universe = async () => (await bridge.state()).universe;
  const message = () => page.$eval('#remote-msg', (el) => ({ text: el.textContent, kind: el.dataset.kind }));
  const clientsLine = () => page.$eval('#remote-clients', (el) => el.textContent);
  const waitForMessage = (text) => waitFor(async () => (await message()).text === text, { what: `the message "${text}"` });

  let port;
  let pin;
  let phoneUrl;
  let phone;

  await t.test('Settings: a port in use is said and the switch goes off; on a free port the server starts', async () => {
    await press(page, '#settings-btn');
    await press(page, '#settings-tab-remote');
    assert.equal(await page.$eval('#settings-remote .settings-section-title', (el) => el.textContent), 'Remote control');
    // The browser edition's note is hidden here.
    const notes = await page.$$eval('#settings-remote > .settings-note:not([data-edition-note])',
      (els) => els.map((el) => el.textContent));
    assert.equal(notes.length, 3);
    assert.match(notes[2], /^It is plain HTTP on your local network, so use it on a network you trust\./);
    assert.equal(await page.$eval('#remote-on', (el) => el.checked), false);
    assert.equal(await page.$eval('#remote-info', (el) => el.hidden), true, 'no address while off');

    const blocker = net.createServer();
    await new Promise((resolve) => blocker.listen(0, '0.0.0.0', resolve));
    const busy = blocker.address().port;
    try {
      await typeInto(page, '#remote-port', String(busy));
      assert.deepEqual(await message(), { text: `Port changed to ${busy}.`, kind: '' });
      await press(page, '#remote-on');
      await waitForMessage(`Port ${busy} is already in use — choose another port.`);
      assert.equal((await message()).kind, 'error');
      assert.equal(await page.$eval('#remote-on', (el) => el.checked), false);
      assert.equal(await desk(() => JSON.parse(localStorage.getItem('rvRemote')).on), false);
    } finally {
      await new Promise((resolve) => blocker.close(resolve));
    }

    port = await freeRemotePort();
    await typeInto(page, '#remote-port', String(port));
    await press(page, '#remote-on');
    await waitForMessage('Remote control is on.');
    assert.equal((await message()).kind, 'success');
    assert.equal(await page.$eval('#remote-info', (el) => el.hidden), false);
    const link = await page.$eval('#remote-url', (el) => ({ text: el.textContent, href: el.getAttribute('href') }));
    assert.match(link.text, new RegExp(`^http://\\d+\\.\\d+\\.\\d+\\.\\d+:${port}$`));
    assert.equal(link.href, link.text);
    assert.deepEqual(await page.$eval('#remote-qr', (el) => [el.firstElementChild?.localName, el.getAttribute('aria-label')]),
      ['svg', 'QR code for the remote control address']);
    assert.equal(await clientsLine(), 'No phones connected');
    await waitForLog(page, (line) => line.endsWith(`Remote control on — ${link.text}.`));
    pin = await page.$eval('#remote-pin', (el) => el.value);
    assert.match(pin, /^[0-9]{4}$/);
    assert.ok(!(await logLines(page)).some((line) => line.includes(pin)), 'the PIN is not logged');

    relay = await startRelay(port);
    phoneUrl = `http://127.0.0.1:${relay.port}/`;
  });

  await t.test('the phone signs in once with the PIN', async () => {
    phone = await phones.open(phoneUrl);
    assert.equal(await phone.shown('#gate'), true);
    assert.equal(await phone.shown('#remote'), false);
    assert.equal(await phone.page.title(), 'Ravelle Remote');

    await phone.type('#pin', 'ab1c2');
    assert.equal(await phone.page.$eval('#pin', (el) => el.value), '12', 'only digits go in');
    await phone.tap('#connect');
    assert.equal(await phone.text('#gate-msg'), 'The PIN is 4 digits.');
    assert.deepEqual(await phone.page.evaluate(() => window.__sent), [], 'nothing is sent');

    const wrong = pin === '1200' ? '1201' : '1200';
    await phone.type('#pin', wrong.slice(2));
    await phone.tap('#connect');
    await waitFor(async () => (await phone.text('#gate-msg')) === 'That PIN is not right.', { what: 'the refusal' });
    assert.equal(await phone.page.$eval('#pin', (el) => el.value), '', 'the field is cleared for another try');
    assert.equal(await phone.page.$eval('#connect', (el) => el.disabled), false);

    await phone.type('#pin', pin);
    await phone.tap('#connect');
    await waitFor(() => phone.shown('#remote'), { what: 'the remote' });
    assert.equal(await phone.shown('#gate'), false);
    await waitFor(async () => (await clientsLine()) === '1 phone connected', { what: 'the desk to count the phone' });
    assert.match(await phone.page.evaluate(() => localStorage.getItem('rvRemoteToken')), /^[0-9a-f]{32}$/);

    await waitFor(async () => (await phone.page.$$('.section-name')).length > 0, { what: 'the scene list' });
    const sections = await phone.page.$$eval('.section-name', (els) => els.map((el) => el.textContent));
    assert.deepEqual(sections, ['General', 'Competition', 'Fillers']);
    const general = await phone.page.$$eval('.section-name + .grid', (grids) => [...grids[0].children].map((b) => b.textContent));
    assert.deepEqual(general, ['House lights', 'Five cues']);
    assert.equal(await phone.shown('#warn'), false, 'the app holds the bridge');
    assert.equal(await phone.page.$eval('#link-dot', (el) => el.dataset.linked), 'yes');
    assert.deepEqual(phone.requests, [phoneUrl], 'nothing but the page itself is fetched');
  });

  await t.test('a tap on “Red alliance wins” plays it on the bridge and the phone shows it', async () => {
    await phone.tap('[data-scene="red-wins"]');
    await waitFor(() => desk(() => window.controller.player.scene?.id === 'red-wins'), { what: 'the desk to play it' });
    await waitForLog(page, (line) => line.endsWith('Remote: play “Red alliance wins”'));

    // The bar holds still (the heads drift), so its channels on the bridge are the check.
    const want = await desk(() => window.controller._channels(window.controller.outOf(0)));
    assert.equal(want.length, BAR.count);
    await waitFor(async () => {
      const bar = (await universe()).slice(BAR.first - 1, BAR.first - 1 + BAR.count);
      return bar.every((v, i) => v === want[i]);
    }, { what: 'the red look on the bridge' });
    assert.deepEqual([want[0], want[2], want[3], want[4]], [255, 255, 0, 0], 'dimmer full, red alone');

    await waitFor(async () => (await phone.text('#now-name')) === 'Red alliance wins', { what: 'the phone to show it' });
    assert.equal(await phone.text('#now-cue'), 'Playing');
    assert.equal(await phone.page.$eval('[data-scene="red-wins"]', (el) => el.classList.contains('is-playing')), true);
  });

  await t.test('the desk plays a scene and the phone follows; GO, BACK and Stop from the phone', async () => {
    const cueLine = (text) => waitFor(async () => (await phone.text('#now-cue')) === text, { what: `"${text}" on the phone` });
    await desk(() => {
      window.controller.playScene('five');
      window.controller.sceneGo();
    });
    await cueLine('Cue 2 of 5 · Walk-in');
    assert.equal(await phone.text('#now-name'), 'Five cues');

    await phone.tap('#go');
    await cueLine('Cue 3 of 5');
    assert.equal(await desk(() => window.controller.player.idx), 2);
    await phone.tap('#back');
    await cueLine('Cue 2 of 5 · Walk-in');
    await phone.tap('#stop');
    await waitFor(async () => (await phone.text('#now-name')) === 'Nothing playing', { what: 'the stop on the phone' });
    assert.equal(await desk(() => window.controller.player.active), false);
    assert.deepEqual(await phone.page.$$eval('#back, #go, #stop', (els) => els.map((el) => el.disabled)), [true, true, true]);
  });

  await t.test('a drag on the master sends at most one value per 60 ms, and always the final one', async () => {
    await phone.clearSent();
    await phone.drag('#master', 0.95, 0.3, 25);
    const final = Number(await phone.page.$eval('#master', (el) => el.value));
    await waitFor(async () => (await desk(() => window.controller.state.master)) === final, { what: 'the final value' });

    const sent = (await phone.sent()).filter((m) => m.cmd === 'master');
    const moving = sent.filter((m) => m.during === 'input');
    assert.ok(moving.length >= 3, `the value followed the finger (${moving.length} sent while moving)`);
    for (let i = 1; i < moving.length; i++) {
      assert.ok(moving[i].at - moving[i - 1].at > 60, `sends ${i - 1} and ${i} are ${moving[i].at - moving[i - 1].at} ms apart`);
    }
    assert.deepEqual(sent.at(-1), { ...sent.at(-1), cmd: 'master', value: final, during: 'change' });
    assert.equal(await phone.text('#master-pct'), `${Math.round((final / 255) * 100)}%`);
    const reached = (await deskSeen()).filter((m) => m.cmd === 'master').slice(-sent.length);
    assert.deepEqual(reached.map((m) => m.value), sent.map((m) => m.value), 'every value reached the desk, in order');
  });

  await t.test('blackout fires only when held to the end', async () => {
    await desk(() => window.controller.playScene('red-wins'));
    await phone.page.evaluate(() => {
      const button = document.getElementById('blackout');
      window.__heldFor = null;
      let down = 0;
      button.addEventListener('pointerdown', () => { down = performance.now(); });
      for (const type of ['pointerup', 'pointercancel']) {
        button.addEventListener(type, () => { window.__heldFor = performance.now() - down; });
      }
    });
    const earlyLetGo = [
      ['the finger lifts', (release) => release()],
      ['the touch is cancelled', () => phone.cancelTouch()],
    ];
    for (const [how, letGo] of earlyLetGo) {
      // Let go well before the end; a busy machine that kept the finger down
      // longer than meant proves nothing, so that try is made again.
      for (let attempt = 0; ; attempt++) {
        await phone.clearSent();
        const release = await phone.hold('#blackout');
        await waitFor(() => phone.page.$eval('#blackout', (el) => el.classList.contains('is-holding')), { what: 'the fill' });
        await delay(300);
        await letGo(release);
        const heldFor = await phone.page.evaluate(() => window.__heldFor);
        if (heldFor > 650 && attempt < 3) {
          await delay(1000);
          continue;
        }
        assert.ok(heldFor <= 650, `${how}: held ${heldFor} ms`);
        await delay(800);
        assert.deepEqual(await phone.sent(), [], `${how}: nothing was sent`);
        assert.equal(await phone.page.$eval('#blackout', (el) => el.classList.contains('is-holding')), false,
          `${how}: the fill is cleared`);
        assert.equal(await desk(() => window.controller.player.active), true, how);
        break;
      }
    }

    const release = await phone.hold('#blackout');
    try {
      await waitFor(async () => (await phone.sent()).some((m) => m.cmd === 'blackout'), { what: 'the blackout' });
    } finally {
      await release();
    }
    await waitFor(() => desk(() => !window.controller.player.active), { what: 'the desk to release all' });
    await waitForLog(page, (line) => line.endsWith('Remote: blackout — release all'));
    assert.equal(await desk(() => window.controller.state.fixtures.every((f) => f.dimmer === 0)), true);
  });

  await t.test('a held flash lights the bar on the bridge and shows on the phone', async () => {
    const release = await phone.hold('#flash');
    try {
      await waitFor(deskFlashing, { what: 'the desk to flash' });
      await waitFor(() => phone.page.$eval('#flash', (el) => el.classList.contains('is-lit')), { what: 'the lit button' });
      // After the blackout the bar is dark: at full glow the bridge carries what the desk
      // works out for it (under the master the phone set), which is light.
      await waitFor(async () => {
        const { glow, want } = await desk(() => {
          const c = window.controller;
          return { glow: c._glow, want: c._channels(c.outOf(0)) };
        });
        const bar = (await universe()).slice(BAR.first - 1, BAR.first - 1 + BAR.count);
        return glow === 1 && want[0] > 0 && bar.every((v, i) => v === want[i]);
      }, { what: 'the bar to glow on the bridge' });
    } finally {
      await release();
    }
    await waitFor(async () => !(await deskFlashing()), { what: 'the flash to end' });
    await waitFor(async () => !(await phone.page.$eval('#flash', (el) => el.classList.contains('is-lit'))),
      { what: 'the button to go dark' });
  });

  await t.test('a held flash ends on every way of letting go, and the next press flashes again', async () => {
    // Each way is [what happens, how it happens, the event the release was sent from]; a way that
    // leaves the finger on the glass resolves to the function that brings the page back. Every row
    // starts with a press that must flash: a release that left the phone thinking it still
    // flashed would send nothing there.
    const ways = [
      ['the finger lifts', (release) => release(), 'pointerup'],
      ['the touch is cancelled', () => phone.cancelTouch(), 'pointercancel'],
      ['another app comes to the front, the window losing the focus first', () => phone.toBackground({ blurFirst: true }), 'blur'],
      ['the page goes to the background while still focused', () => phone.toBackground(), 'visibilitychange'],
    ];
    for (const [how, letGo, during] of ways) {
      await phone.clearSent();
      const release = await phone.hold('#flash');
      let back = null;
      try {
        await waitFor(deskFlashing, { what: `${how}: the desk to flash` });
        back = (await letGo(release)) ?? null;
        await waitFor(async () => !(await deskFlashing()), { what: `${how}: the flash to be let go` });
        assert.deepEqual((await phone.sent()).filter((m) => m.cmd === 'flash').map((m) => [m.on, m.during]),
          [[true, 'pointerdown'], [false, during]], how);
      } finally {
        if (back) {
          await back();
          await release();
        }
      }
    }
    const again = await phone.hold('#flash');
    await waitFor(deskFlashing, { what: 'a last press to flash' });
    await again();
    await waitFor(async () => !(await deskFlashing()), { what: 'the flash to end' });
  });

  await t.test('a phone whose tab dies mid-flash: the server lets go for it; a new tab goes straight to the remote', async () => {
    const context = phone.context;
    await phone.hold('#flash');
    await waitFor(deskFlashing, { what: 'the desk to flash' });
    const seen = (await deskSeen()).length;
    await phone.crash();
    await waitFor(async () => !(await deskFlashing()), { what: 'the server’s release' });
    assert.deepEqual((await deskSeen()).slice(seen), [{ cmd: 'flash', on: false }]);
    await waitFor(async () => (await clientsLine()) === 'No phones connected', { what: 'the count to fall' });

    phone = await phones.open(phoneUrl, { context });
    assert.equal(await phone.shown('#gate'), false, 'a stored token skips the gate');
    await waitFor(async () => (await clientsLine()) === '1 phone connected', { what: 'the phone back' });
    await waitFor(async () => (await phone.page.$$('[data-scene]')).length > 0, { what: 'the scene list' });
    assert.equal(await phone.shown('#gate'), false);

    // The token belongs to the address it was given at: the same phone at another address of
    // the same server has none, and asks for the PIN.
    const elsewhere = await phones.open(`http://localhost:${relay.port}/`, { context });
    try {
      assert.equal(await elsewhere.shown('#gate'), true);
      assert.equal(await elsewhere.page.evaluate(() => localStorage.getItem('rvRemoteToken')), null);
      assert.deepEqual(await elsewhere.sockets(), [], 'nothing is tried without a token');
    } finally {
      await elsewhere.page.close();
    }
  });

  await t.test('a fog held by a Stream Deck is let go when it drops off', async () => {
    const deck = startPhone(session, `ws://127.0.0.1:${port}/ws`);
    assert.equal(await deck.opened(), true);
    deck.send({ type: 'auth', pin });
    assert.equal((await deck.next((m) => m.type !== 'state')).type, 'authed');
    deck.send({ cmd: 'fog', on: true });
    await waitFor(() => desk(() => window.controller.fogging), { what: 'the fog hold' });
    await waitFor(async () => (await universe())[FOG_CH - 1] > 0, { what: 'fog on the bridge' });

    deck.handle.child.kill('SIGKILL');
    await waitFor(() => desk(() => !window.controller.fogging), { what: 'the server to let go of the fog' });
    await waitFor(async () => (await universe())[FOG_CH - 1] === 0, { what: 'fog off on the bridge' });
  });

  await t.test('a dropped connection comes back by itself with its token, waiting longer after each failed try', async () => {
    const token = await phone.page.evaluate(() => localStorage.getItem('rvRemoteToken'));
    await phone.page.evaluate(() => {
      window.__gateShown = false;
      new MutationObserver(() => {
        if (!document.getElementById('gate').hidden) window.__gateShown = true;
      }).observe(document.getElementById('gate'), { attributes: true });
    });
    // The server out of reach for three tries: each waits longer than the one before.
    const opened = (await phone.sockets()).length;
    relay.refuse(true);
    assert.ok(relay.cut() > 0);
    await waitFor(() => phone.shown('#banner'), { what: 'the reconnecting banner' });
    assert.equal(await phone.text('#banner'), 'Lost the connection — reconnecting…');
    await waitFor(() => relay.refused >= 3, { what: 'three tries', timeoutMs: 30000 });
    relay.refuse(false);
    await waitFor(async () => !(await phone.shown('#banner')), { what: 'the phone to reconnect', timeoutMs: 30000 });
    await waitFor(async () => (await clientsLine()) === '1 phone connected', { what: 'the desk to count it again' });
    const waits = (await phone.sockets()).slice(opened).map((socket) => Math.round(socket.after));
    assert.deepEqual(waits, [1000, 1600, 2560, 4096], 'the waits before each try');
    assert.equal(await phone.page.evaluate(() => window.__gateShown), false, 'the PIN was not asked for');
    assert.equal(await phone.page.evaluate(() => localStorage.getItem('rvRemoteToken')), token);

    // Back in: the next drop starts again from the shortest wait.
    assert.ok(relay.cut() > 0);
    await waitFor(async () => (await phone.sockets()).length > opened + 4, { what: 'the next try' });
    assert.equal(Math.round((await phone.sockets()).at(-1).after), 1000);
    await waitFor(async () => !(await phone.shown('#banner')), { what: 'the phone to reconnect again' });

    await phone.tap('[data-scene="blue-wins"]');
    await waitFor(() => desk(() => window.controller.player.scene?.id === 'blue-wins'), { what: 'a command after it' });
  });

  await t.test('the app losing the bridge shows on the phone', async () => {
    await bridge.command('unplug');
    await waitFor(() => phone.shown('#warn'), { what: 'the warning strip' });
    assert.equal(await phone.text('#warn'), 'The app is not connected to the Arduino — the lights will not respond.');
    assert.equal(await phone.page.$eval('#link-dot', (el) => el.dataset.linked), 'no');
    await delay(1500); // longer than the host's port-list period, so the unplug is seen
    await bridge.command('replug');
    await waitForStatus(page, 'Connected', { timeoutMs: 20000 });
    await waitFor(async () => !(await phone.shown('#warn')), { what: 'the warning to go' });
  });

  await t.test('under a flood of 5 000 connections from many addresses the app reaches the bridge, saves a rig and serves the phone', async () => {
    // The open-file limit a desktop session gives a program: a flood the
    // server kept would use it up, and the serial port and file writes with it.
    await promisify(execFile)('prlimit', ['--pid', String(app.pid), '--nofile=1024:']);
    const knocking = await flood({ port, attempts: 5000, sources: loopbackAddresses(100) });
    try {
      await bridge.command('unplug');
      await waitFor(() => phone.shown('#warn'), { what: 'the phone to see the bridge go' });
      await delay(1500); // longer than the host's port-list period, so the unplug is seen
      await bridge.command('replug');
      await waitForStatus(page, 'Connected', { timeoutMs: 20000 });

      const dir = path.join(session.root, 'flood-rigs');
      const written = await desk(async (d) => {
        const data = JSON.stringify(window.controller.rigFileData(), null, 2);
        await window.__rvHost.invoke('files_write', { dir: d, name: 'Under the flood.json', data });
        return data;
      }, dir);
      assert.equal(await readFile(path.join(dir, 'Under the flood.json'), 'utf8'), written);

      const tapped = performance.now();
      await phone.tap('[data-scene="red-wins"]');
      await waitFor(async () => (await phone.text('#now-name')) === 'Red alliance wins', { what: 'the phone to show it' });
      const roundTrip = performance.now() - tapped;
      assert.equal(await desk(() => window.controller.player.scene?.id), 'red-wins');
      await waitFor(async () => !(await phone.shown('#warn')), { what: 'the phone to see the bridge back' });

      const { refused } = await knocking.settle();
      t.diagnostic(`turned away ${refused}, tap to the phone showing it ${Math.round(roundTrip)} ms`);
    } finally {
      knocking.release();
    }
  });

  await t.test('wrong PINs from many addresses make every PIN wait, and Settings says so; a token still signs in', async () => {
    // The flood's connections may not all be seen to end yet.
    const ask = async (source, message) => {
      for (let tries = 0; ; tries++) {
        const answer = await signInFrom({ port, source, message });
        if (!answer.turnedAway || tries === 50) return answer;
        await delay(100);
      }
    };
    const wrong = pin === '0000' ? '0001' : '0000';
    // Three from each of ten addresses, so no address is locked by itself;
    // the phone's own wrong PIN earlier may still count towards the budget.
    for (let n = 0; n < 30; n++) {
      const { reply } = await ask(`127.0.0.${150 + Math.floor(n / 3)}`, { type: 'auth', pin: wrong });
      assert.equal(reply.type, 'denied');
      assert.match(reply.message, /^(That PIN is not right\.|Too many wrong PINs\. Try again in \d+ seconds\.)$/);
    }
    await waitFor(() => page.$eval('#remote-pins', (el) => !el.hidden), { what: 'the line in Settings' });
    assert.equal(await page.$eval('#remote-pins', (el) => el.textContent), PINS_WAIT);

    const late = await ask('127.0.0.200', { type: 'auth', pin });
    assert.equal(late.reply.type, 'denied');
    assert.match(late.reply.message, /^Too many wrong PINs\. Try again in \d+ seconds\.$/);
    assert.equal(late.closed, true);

    const token = await phone.page.evaluate(() => localStorage.getItem('rvRemoteToken'));
    const byToken = await ask('127.0.0.201', { type: 'auth', token });
    assert.deepEqual(byToken.reply, { type: 'authed', token });
    await phone.tap('[data-scene="blue-wins"]');
    await waitFor(() => desk(() => window.controller.player.scene?.id === 'blue-wins'), { what: 'the phone’s command' });
  });

  await t.test('a new PIN restarts the server: the phone’s token is refused and it asks for the PIN again', async () => {
    const newPin = pin === '4321' ? '4322' : '4321';
    await typeInto(page, '#remote-pin', newPin);
    await waitForMessage('PIN changed — phones need the new one. Remote control restarted.');
    assert.equal((await message()).kind, 'success');
    assert.equal(await page.$eval('#remote-pins', (el) => el.hidden), true, 'a new server has no wrong PINs');

    await waitFor(() => phone.shown('#gate'), { what: 'the gate', timeoutMs: 20000 });
    assert.equal(await phone.text('#gate-msg'), '', 'a refused token is forgotten quietly');
    assert.equal(await phone.page.$eval('#pin', (el) => el.value), '');
    assert.equal(await phone.page.evaluate(() => localStorage.getItem('rvRemoteToken')), null);

    pin = newPin;
    await phone.type('#pin', pin);
    await phone.tap('#connect');
    await waitFor(() => phone.shown('#remote'), { what: 'the remote with the new PIN' });
  });

  await t.test('switching remote control off lets go of the phone’s flash', async () => {
    const release = await phone.hold('#flash');
    try {
      await waitFor(deskFlashing, { what: 'the desk to flash' });
      await press(page, '#remote-on');
      await waitForMessage('Remote control is off.');
      assert.equal(await deskFlashing(), false);
      assert.equal(await page.$eval('#remote-info', (el) => el.hidden), true);
      await waitFor(() => phone.shown('#banner'), { what: 'the phone to notice' });
    } finally {
      await release();
    }
  });
});
