// Remote control on the page: the settings record and its repair, starting
// and stopping the host's server with every message, PIN and port changes,
// the state the phones are sent and when, and each phone command run again
// on the real controller against what exists.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { deferred } from '../lib/deferred.js';
import { rigOf, sceneOf } from '../lib/scenes.js';
import { REMOTE_KEY, REMOTE_PUBLISH_MS, newPin } from '../../js/remote/remote-texts.js';

// Bar, head, fogger, hazer: every machine a phone can drive.
const RIG = ['lcb14-8', 'small-9', 'geyser-p7', 'bubblehaze-4'];
const URL = 'http://192.168.1.20:8765';
// Five cues that wait for GO, the second labelled.
const FIVE = sceneOf(
  ['', 'Walk-in', '', '', ''].map((label, i) => ({ label, fade: 0, set: [{ target: 'all', dimmer: 50 * i }] })),
  { id: 'five', name: 'Five cues', section: 'general' },
);

/**
 * The host's `__rvRemote`: starts answer at once (or wait for the test when
 * `manual`), every call is recorded in `calls` and in the shared `order`.
 */
class ScriptedRemote {
  constructor({ manual = false, startError = null, stopError = null } = {}) {
    this.manual = manual;
    this.startError = startError;
    this.stopError = stopError;
    this.calls = [];
    this.order = [];
    this.states = [];
    this.pending = [];
    this.handlers = {};
  }

  start(port, pin) {
    this.calls.push(['start', port, pin]);
    this.order.push('start');
    if (this.manual) {
      const call = deferred();
      this.pending.push({ ...call, port, pin });
      return call.promise;
    }
    if (this.startError) return Promise.reject(this.startError);
    return Promise.resolve({ port, urls: [URL.replace('8765', String(port))], qr: '<svg xmlns="http://www.w3.org/2000/svg"/>' });
  }

  stop() {
    this.calls.push(['stop']);
    this.order.push('stop');
    return this.stopError ? Promise.reject(this.stopError) : Promise.resolve(null);
  }

  state(json) {
    this.states.push(JSON.parse(json));
    return Promise.resolve(null);
  }

  onCommand(handler) {
    this.handlers.command = handler;
    return Promise.resolve(() => {});
  }

  onClients(handler) {
    this.handlers.clients = handler;
    return Promise.resolve(() => {});
  }

  onPins(handler) {
    this.handlers.pins = handler;
    return Promise.resolve(() => {});
  }
}

/** A mounted controller on RIG with the scripted server; `settings` is stored under rvRemote first. */
function remoteRig({ settings, stored = {}, remote = new ScriptedRemote() } = {}) {
  const extra = settings === undefined ? {} : { [REMOTE_KEY]: settings };
  const rig = rigOf(RIG, { remoteHook: remote, stored: { ...extra, ...stored } });
  rig.c._hasSerialApi = () => true;
  rig.c.mount();
  rig.c.saveScene(FIVE);
  const order = remote.order;
  // Every flash and fog call on the controller, in order with the server's calls.
  for (const name of ['flashAll', 'fogAll']) {
    const real = rig.c[name].bind(rig.c);
    rig.c[name] = (on) => {
      order.push(`${name}(${on})`);
      real(on);
    };
  }
  return { ...rig, remote, host: rig.c.remote };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));
const saved = (rig) => rig.storage.json(REMOTE_KEY);
const message = (view) => view.last('remote.renderRemoteMessage')?.[0];
const lastLog = (c) => c.logs.at(-1);

async function running(opts) {
  const rig = remoteRig(opts);
  await rig.host.start();
  rig.remote.states.length = 0;
  return rig;
}

test('the stored settings are read repaired; a PIN made up is stored at once and is the one in force', async () => {
  const cases = [
    { stored: undefined, want: { on: false, port: 8765 }, freshPin: true },
    { stored: 'not json', want: { on: false, port: 8765 }, freshPin: true },
    { stored: [1, 2], want: { on: false, port: 8765 }, freshPin: true },
    { stored: { on: 1, port: 9000, pin: '0427' }, want: { on: true, port: 9000, pin: '0427' } },
    { stored: { on: 'yes', port: 80, pin: '0427' }, want: { on: true, port: 8765, pin: '0427' } },
    { stored: { port: 70000, pin: '0427' }, want: { on: false, port: 8765, pin: '0427' } },
    { stored: { port: '9000', pin: '0427' }, want: { on: false, port: 8765, pin: '0427' } },
    { stored: { port: 9000.5, pin: 427 }, want: { on: false, port: 8765 }, freshPin: true },
    { stored: { port: 1024, pin: '12a4' }, want: { on: false, port: 1024 }, freshPin: true },
    { stored: { port: 65535, pin: '01234' }, want: { on: false, port: 65535 }, freshPin: true },
  ];
  for (const { stored, want, freshPin } of cases) {
    const { host, storage, view } = remoteRig({ settings: stored });
    const read = host.settings;
    const label = JSON.stringify(stored);
    assert.equal(read.on, want.on, label);
    assert.equal(read.port, want.port, label);
    if (freshPin) {
      assert.match(read.pin, /^[0-9]{4}$/, label);
      assert.equal(storage.json(REMOTE_KEY).pin, read.pin, `${label}: stored at once`);
      assert.equal(host.settings.pin, read.pin, `${label}: the same PIN on the next read`);
    } else {
      assert.equal(read.pin, want.pin, label);
    }
    assert.deepEqual(view.last('remote.showRemote'), [{ on: read.on, port: String(read.port), pin: read.pin }], label);
  }
});

test('a new PIN is four digits with leading zeros, over the whole range', () => {
  assert.equal(newPin(() => 0), '0000');
  assert.equal(newPin(() => 0.0042), '0042');
  assert.equal(newPin(() => 0.99999999), '9999');
});

test('first start with nothing stored: port 8765 and the PIN shown in the field go to the server', async () => {
  const { host, remote, view, c } = remoteRig();
  assert.deepEqual(remote.calls, [], 'off until switched on');
  await host.start();
  const shownPin = view.argsOf('remote.showRemote')[0][0].pin;
  assert.deepEqual(remote.calls, [['start', 8765, shownPin]]);
  assert.equal(host.running, true);
  assert.deepEqual(message(view), { text: 'Remote control is on.', kind: 'success' });
  assert.deepEqual(view.last('remote.renderRemoteInfo'), [{ shown: true, url: URL, qr: '<svg xmlns="http://www.w3.org/2000/svg"/>' }]);
  assert.deepEqual(view.last('remote.renderRemoteClients'), ['No phones connected']);
  assert.deepEqual(lastLog(c), { id: lastLog(c).id, direction: 'sys', text: `Remote control on — ${URL}.` });
  assert.ok(!c.logs.some((e) => e.text.includes(shownPin)), 'the PIN is never logged');
  assert.equal(remote.states.length, 1, 'the state goes out at once');
});

test('a page that mounts with remote control saved on starts the server', async () => {
  const { remote, host } = remoteRig({ settings: { on: true, port: 9100, pin: '2468' } });
  await settle();
  assert.deepEqual(remote.calls, [['start', 9100, '2468']]);
  assert.equal(host.running, true);
});

test('a start the host refuses says why, unticks the switch and saves off', async () => {
  const cases = [
    ['port 8765: The bound address is already in use', 'Port 8765 is already in use — choose another port.'],
    ['Only one usage of each socket address is normally permitted', 'Port 8765 is already in use — choose another port.'],
    ['os error 10048', 'Port 8765 is already in use — choose another port.'],
    ['AddrInUse', 'Port 8765 is already in use — choose another port.'],
    ['the port must be 1024 or higher', 'Couldn’t start remote control — the port must be 1024 or higher'],
    [new Error('no server in this build'), 'Couldn’t start remote control — no server in this build'],
  ];
  for (const [error, text] of cases) {
    const rig = remoteRig({ remote: new ScriptedRemote({ startError: error }), settings: { pin: '1357' } });
    await rig.host.start();
    assert.equal(rig.host.running, false);
    assert.deepEqual(message(rig.view), { text, kind: 'error' }, String(error));
    assert.deepEqual(rig.view.last('remote.renderRemoteSwitch'), [false]);
    assert.equal(saved(rig).on, false);
    assert.equal(rig.remote.states.length, 0);
    rig.clock.advance(REMOTE_PUBLISH_MS * 4);
    assert.equal(rig.remote.states.length, 0, 'nothing is published by a server that did not start');
  }
});

test('switching off lets go of a phone’s flash and fog before the server stops', async () => {
  const rig = await running();
  rig.remote.handlers.command({ cmd: 'flash', on: true });
  rig.remote.handlers.command({ cmd: 'fog', on: true });
  assert.equal(rig.c.flashing, true);
  assert.equal(rig.c.fogging, true);
  rig.remote.order.length = 0;

  await rig.host.stop();
  assert.deepEqual(rig.remote.order, ['flashAll(false)', 'fogAll(false)', 'stop']);
  assert.equal(rig.c.flashing, false);
  assert.equal(rig.c.fogging, false);
  assert.equal(rig.host.running, false);
  assert.equal(saved(rig).on, false);
  assert.deepEqual(message(rig.view), { text: 'Remote control is off.', kind: '' });
  assert.deepEqual(rig.view.last('remote.renderRemoteInfo')[0].shown, false);
  assert.deepEqual(rig.view.last('remote.renderRemoteClients'), ['No phones connected']);

  const published = rig.remote.states.length;
  rig.c.setMaster(10);
  rig.clock.advance(REMOTE_PUBLISH_MS * 4);
  assert.equal(rig.remote.states.length, published, 'no publishing once off');
});

test('a stop the host fails still counts the page stopped', async () => {
  const rig = await running({ remote: new ScriptedRemote({ stopError: 'gone' }) });
  await rig.host.stop();
  assert.equal(rig.host.running, false);
  assert.deepEqual(message(rig.view), { text: 'Remote control is off.', kind: '' });
});

test('switched off while the start is pending: the server it started is stopped again', async () => {
  const rig = remoteRig({ remote: new ScriptedRemote({ manual: true }), settings: { pin: '1357' } });
  const starting = rig.host.start();
  await rig.host.stop();
  rig.remote.pending[0].resolve({ port: 8765, urls: [URL], qr: '' });
  await starting;
  assert.equal(rig.host.running, false);
  assert.deepEqual(rig.remote.calls.map((call) => call[0]), ['start', 'stop']);
  assert.equal(saved(rig).on, false);
  assert.deepEqual(message(rig.view), { text: 'Remote control is off.', kind: '' });
});

test('a PIN or port that is not one puts the saved value back and says what it must be', async () => {
  const cases = [
    ['setPin', '12345', { text: 'The PIN is 4 digits.', kind: 'error' }, 'remote.renderRemotePin', '1357'],
    ['setPin', 'abcd', { text: 'The PIN is 4 digits.', kind: 'error' }, 'remote.renderRemotePin', '1357'],
    ['setPin', '', { text: 'The PIN is 4 digits.', kind: 'error' }, 'remote.renderRemotePin', '1357'],
    ['setPort', '80', { text: 'The port is a number from 1024 to 65535.', kind: 'error' }, 'remote.renderRemotePort', '9000'],
    ['setPort', '70000', { text: 'The port is a number from 1024 to 65535.', kind: 'error' }, 'remote.renderRemotePort', '9000'],
    ['setPort', '90a0', { text: 'The port is a number from 1024 to 65535.', kind: 'error' }, 'remote.renderRemotePort', '9000'],
  ];
  for (const [method, typed, said, hook, back] of cases) {
    const rig = await running({ settings: { on: false, port: 9000, pin: '1357' } });
    const calls = rig.remote.calls.length;
    await rig.host[method](typed);
    assert.deepEqual(message(rig.view), said, typed);
    assert.deepEqual(rig.view.last(hook), [back], typed);
    assert.deepEqual(saved(rig), { on: true, port: 9000, pin: '1357' }, typed);
    assert.equal(rig.remote.calls.length, calls, `${typed}: the server is left alone`);
  }
});

test('a new PIN or port while off is only saved and said; nothing starts', async () => {
  const cases = [
    ['setPin', ' 0427 ', { pin: '0427' }, 'PIN changed — phones need the new one.'],
    ['setPort', '9000', { port: 9000 }, 'Port changed to 9000.'],
  ];
  for (const [method, typed, patch, said] of cases) {
    const rig = remoteRig({ settings: { on: false, port: 8765, pin: '1357' } });
    await rig.host[method](typed);
    assert.deepEqual(saved(rig), { on: false, port: 8765, pin: '1357', ...patch });
    assert.deepEqual(message(rig.view), { text: said, kind: '' });
    assert.deepEqual(rig.remote.calls, []);
  }
});

test('a new PIN or port while running restarts the server with it', async () => {
  const cases = [
    ['setPin', '0427', ['start', 8765, '0427'], 'PIN changed — phones need the new one. Remote control restarted.'],
    ['setPort', '9001', ['start', 9001, '1357'], 'Port changed to 9001. Remote control restarted.'],
  ];
  for (const [method, typed, restart, said] of cases) {
    const rig = await running({ settings: { on: true, port: 8765, pin: '1357' } });
    rig.remote.calls.length = 0;
    await rig.host[method](typed);
    assert.deepEqual(rig.remote.calls, [['stop'], restart]);
    assert.equal(rig.host.running, true);
    assert.equal(saved(rig).on, true);
    assert.deepEqual(rig.view.last('remote.renderRemoteSwitch'), [true]);
    assert.deepEqual(message(rig.view), { text: said, kind: 'success' });
  }
});

test('New PIN restarts with a fresh four-digit PIN, never logged', async () => {
  const rig = await running({ settings: { on: true, port: 8765, pin: '1357' } });
  rig.host.random = () => 0.0815;
  await rig.host.newPin();
  assert.deepEqual(rig.remote.calls.at(-1), ['start', 8765, '0815']);
  assert.deepEqual(rig.view.last('remote.renderRemotePin'), ['0815']);
  assert.ok(!rig.c.logs.some((e) => e.text.includes('0815')));
});

test('the client count line follows the server’s counts', async () => {
  const rig = await running();
  for (const [count, line] of [[1, '1 phone connected'], [2, '2 phones connected'], [0, 'No phones connected']]) {
    rig.remote.handlers.clients(count);
    assert.deepEqual(rig.view.last('remote.renderRemoteClients'), [line]);
  }
});

test('the section says PIN sign-ins wait while the server says so, and not after a stop', async () => {
  const rig = await running();
  const pins = () => rig.view.last('remote.renderRemotePins')?.[0];
  const WAIT = 'Too many wrong PINs were tried in the last minute, so phones must wait before signing in with the PIN. '
    + 'Phones already connected keep working.';
  for (const [waiting, line] of [[true, WAIT], [false, ''], [true, WAIT]]) {
    rig.remote.handlers.pins(waiting);
    assert.equal(pins(), line, `waiting ${waiting}`);
  }
  // The next start is a new server, with no wrong PINs.
  await rig.host.stop();
  assert.equal(pins(), '');
  await rig.host.start();
  assert.equal(pins(), '');
});

test('the published state says what the desk is doing', async () => {
  const rig = await running({ stored: { dmxUiMode: 'program' } });
  const { c, host } = rig;
  c.state.connected = true;
  c.setMaster(200);
  c.setHaze(true);
  c.playScene('five');
  c.sceneGo();
  const state = host.state();
  assert.deepEqual(
    { ...state, sections: undefined, scenes: undefined },
    {
      version: '0.3.6',
      connected: true,
      uiMode: 'program',
      master: 200,
      flashing: false,
      hazers: 1,
      hazing: true,
      foggers: 1,
      fogging: false,
      playing: { id: 'five', name: 'Five cues', cue: 2, cues: 5, label: 'Walk-in' },
      sections: undefined,
      scenes: undefined,
    },
  );
  assert.deepEqual(state.sections, c.library.sections.map(({ id, name }) => ({ id, name })));
  assert.deepEqual(state.scenes[2], { id: 'red-wins', name: 'Red alliance wins', section: 'competition' });
  assert.equal(state.scenes.length, c.library.scenes.length);

  c.onStopScene();
  assert.equal(host.state().playing, null);
});

test('a change reaches the phones within one publish period; an unchanged state is not sent again', async () => {
  const rig = await running();
  rig.clock.advance(REMOTE_PUBLISH_MS * 4);
  assert.equal(rig.remote.states.length, 0, 'an idle show sends nothing');

  rig.c.playScene('red-wins');
  rig.clock.advance(REMOTE_PUBLISH_MS);
  assert.equal(rig.remote.states.length, 1);
  assert.equal(rig.remote.states[0].playing.id, 'red-wins');
  rig.clock.advance(REMOTE_PUBLISH_MS * 4);
  assert.equal(rig.remote.states.length, 1);

  rig.host.publish(true);
  assert.equal(rig.remote.states.length, 2, 'forced, it goes out unchanged');
});

test('a publish the host fails is let be: the next change publishes again', async () => {
  const cases = [
    ['a refusal', () => Promise.reject(new Error('no server'))],
    ['a throw', () => {
      throw new Error('no bridge');
    }],
  ];
  for (const [name, failing] of cases) {
    const rig = await running();
    const sent = [];
    rig.remote.state = (json) => {
      sent.push(JSON.parse(json));
      return failing();
    };
    rig.c.setMaster(40);
    rig.clock.advance(REMOTE_PUBLISH_MS);
    await settle();
    rig.c.setMaster(41);
    rig.clock.advance(REMOTE_PUBLISH_MS);
    await settle();
    assert.deepEqual(sent.map((state) => state.master), [40, 41], name);
    assert.equal(rig.host.running, true, name);
  }
});

test('each phone command runs on the controller, is logged as the desk’s log says, and publishes', async () => {
  const cases = [
    {
      name: 'a scene plays',
      cmd: { cmd: 'scene', id: 'red-wins' },
      check: (c) => assert.equal(c.player.scene.id, 'red-wins'),
      log: 'Remote: play “Red alliance wins”',
    },
    {
      name: 'GO moves to the next cue',
      before: (c) => c.playScene('five'),
      cmd: { cmd: 'go' },
      check: (c) => assert.equal(c.player.idx, 1),
    },
    {
      name: 'BACK moves to the cue before',
      before: (c) => {
        c.playScene('five');
        c.sceneGo();
      },
      cmd: { cmd: 'back' },
      check: (c) => assert.equal(c.player.idx, 0),
    },
    {
      name: 'Stop ends the scene',
      before: (c) => c.playScene('red-wins'),
      cmd: { cmd: 'stop' },
      check: (c) => assert.equal(c.player.active, false),
      log: 'Remote: stop',
    },
    {
      name: 'master',
      cmd: { cmd: 'master', value: 128 },
      check: (c) => assert.equal(c.state.master, 128),
    },
    {
      name: 'blackout releases everything',
      before: (c) => c.playScene('red-wins'),
      cmd: { cmd: 'blackout' },
      check: (c, sent) => {
        assert.equal(c.player.active, false);
        assert.ok(sent.includes('X'), 'the bridge is blacked out');
        assert.ok(c.state.fixtures.every((f) => f.dimmer === 0));
      },
      log: 'Remote: blackout — release all',
    },
    {
      name: 'flash on',
      cmd: { cmd: 'flash', on: true },
      check: (c, sent, host) => {
        assert.equal(c.flashing, true);
        assert.equal(host.state().flashing, true);
      },
    },
    {
      name: 'fog on',
      cmd: { cmd: 'fog', on: true },
      check: (c, sent, host) => assert.equal(host.state().fogging, true),
    },
    {
      name: 'haze on',
      cmd: { cmd: 'haze', on: true },
      check: (c) => assert.equal(c.hazing, true),
      log: 'Remote: haze on',
    },
  ];
  for (const { name, before, cmd, check, log } of cases) {
    const rig = await running({ stored: { dmxUiMode: 'show' } });
    before?.(rig.c);
    const logged = rig.c.logs.length;
    rig.remote.handlers.command(cmd);
    check(rig.c, rig.sent, rig.host);
    if (log) assert.deepEqual(rig.c.logs[logged], { ...rig.c.logs[logged], direction: 'sys', text: log }, name);
    assert.equal(rig.remote.states.length, 1, `${name}: published at once`);
    assert.deepEqual(rig.remote.states[0], rig.host.state(), name);
  }
});

test('haze without on switches it over; flash and fog are on only for a true on', async () => {
  const rig = await running();
  const { c, remote } = rig;
  remote.handlers.command({ cmd: 'haze' });
  assert.equal(c.hazing, true);
  remote.handlers.command({ cmd: 'haze' });
  assert.equal(c.hazing, false);
  assert.deepEqual(c.logs.filter((e) => e.text.startsWith('Remote: haze')).map((e) => e.text),
    ['Remote: haze on', 'Remote: haze off']);

  remote.handlers.command({ cmd: 'flash', on: true });
  remote.handlers.command({ cmd: 'flash', on: 'false' });
  assert.equal(c.flashing, false, 'a text is not true');
  remote.handlers.command({ cmd: 'fog', on: true });
  remote.handlers.command({ cmd: 'fog' });
  assert.equal(c.fogging, false);
});

test('commands that name nothing that exists are ignored entirely: nothing runs, nothing is published', async () => {
  const cases = [
    { cmd: 'scene', id: 'gone-from-the-library' },
    { cmd: 'scene' },
    { cmd: 'master', value: 'loud' },
    { cmd: 'master', value: Infinity },
    { cmd: 'master', value: null },
    { cmd: 'master' },
    { cmd: 'reboot' },
    { cmd: 42 },
    {},
    null,
  ];
  for (const cmd of cases) {
    const rig = await running();
    rig.c.playScene('red-wins');
    const before = { logs: rig.c.logs.length, master: rig.c.state.master };
    rig.remote.handlers.command(cmd);
    assert.equal(rig.remote.states.length, 0, JSON.stringify(cmd));
    assert.equal(rig.c.logs.length, before.logs, JSON.stringify(cmd));
    assert.equal(rig.c.state.master, before.master);
    assert.equal(rig.c.player.scene.id, 'red-wins');
  }
});

test('a controller failure is logged with the command’s name, and the state is still published', async () => {
  const rig = await running();
  rig.c.sceneGo = () => {
    throw new Error('the player is gone');
  };
  rig.remote.handlers.command({ cmd: 'go' });
  assert.deepEqual(lastLog(rig.c), { ...lastLog(rig.c), direction: 'err',
    text: '! Remote command “go” failed: the player is gone' });
  assert.equal(rig.remote.states.length, 1);
});

test('the server’s release for a phone that dropped out lets go of its flash', async () => {
  const rig = await running();
  rig.remote.handlers.command({ cmd: 'flash', on: true });
  rig.remote.handlers.command({ cmd: 'flash', on: false });
  assert.equal(rig.c.flashing, false);
  rig.remote.order.length = 0;
  await rig.host.stop();
  assert.deepEqual(rig.remote.order, ['stop'], 'nothing held through the page is left to let go');
});

test('without the host’s remote server there is no Remote control section', () => {
  const { c, view } = rigOf(RIG);
  c.mount();
  assert.equal(c.remote, null);
  assert.deepEqual(view.argsOf('remote.showRemote'), []);
});
