// `__rvRemote` over the page interface: each call is the host command with
// its arguments named as the host expects, errors come back as the host's
// text, and the events reach their handlers as the hook promises.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createRemoteHook } from '../../js/remote/remote-hook.js';

function fakeHost(answers = {}) {
  const host = { calls: [], listeners: new Map() };
  host.invoke = (name, args) => {
    host.calls.push({ name, args });
    const answer = answers[name];
    return answer instanceof Error ? Promise.reject(answer.message) : Promise.resolve(answer ?? null);
  };
  host.listen = (name, handler) => {
    host.listeners.set(name, handler);
    return Promise.resolve(() => host.listeners.delete(name));
  };
  return host;
}

test('start, stop and state call the remote commands with their arguments', async () => {
  const started = { port: 8765, urls: ['http://192.168.1.5:8765'], qr: '<svg/>' };
  const host = fakeHost({ remote_start: started });
  const remote = createRemoteHook(host);

  assert.deepEqual(await remote.start(8765, '0427'), started);
  assert.equal(await remote.state('{"master":255}'), null);
  assert.equal(await remote.stop(), null);
  assert.deepEqual(host.calls, [
    { name: 'remote_start', args: { port: 8765, pin: '0427' } },
    { name: 'remote_state', args: { json: '{"master":255}' } },
    { name: 'remote_stop', args: {} },
  ]);
});

test('a refused start rejects with the host’s text', async () => {
  const remote = createRemoteHook(fakeHost({ remote_start: new Error('the PIN must be 4 digits') }));
  await assert.rejects(remote.start(8765, '12a4'), (error) => error === 'the PIN must be 4 digits');
});

test('commands reach their handler as the command, client counts as the number', async () => {
  const host = fakeHost();
  const remote = createRemoteHook(host);
  const commands = [];
  const counts = [];
  const unlisten = await remote.onCommand((command) => commands.push(command));
  await remote.onClients((count) => counts.push(count));
  const pins = [];
  await remote.onPins((waiting) => pins.push(waiting));

  host.listeners.get('remote-cmd')({ payload: { cmd: 'flash', on: true } });
  host.listeners.get('remote-clients')({ payload: { count: 2 } });
  host.listeners.get('remote-pins')({ payload: { waiting: true, retryAfter: 41 } });
  host.listeners.get('remote-pins')({ payload: { waiting: false } });
  assert.deepEqual(commands, [{ cmd: 'flash', on: true }]);
  assert.deepEqual(counts, [2]);
  assert.deepEqual(pins, [true, false]);

  unlisten();
  assert.equal(host.listeners.has('remote-cmd'), false);
});
