// The OLA road on the page: the Output settings, starting and stopping the
// host's OLA output, the lines mirrored to it, and what the top bar, its
// banner, the Output section and the command log say as olad comes and goes.

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { OlaLink } from '../../js/link/ola-link.js';
import { OUTPUT_KEY, olaLostLine, readOutput, readUniverse } from '../../js/link/ola-rules.js';
import { makeStore } from '../../js/core/store.js';
import { MemoryStorage } from '../lib/storage.js';
import { RecordingView } from '../lib/view.js';
import { makeRig } from '../lib/rig.js';

const idle = async () => {
  for (let i = 0; i < 20; i++) await new Promise((resolve) => setImmediate(resolve));
};

/** The host's OLA commands and its ola-state event, scripted. */
class FakeOlaHost {
  constructor({ available = true, startError = null } = {}) {
    this.available = available;
    this.startError = startError;
    this.calls = [];
    this.handlers = new Map();
  }

  async invoke(name, args, options) {
    this.calls.push({ name, args, options });
    if (name === 'ola_state') {
      return { available: this.available, missing: this.available ? '' : 'This build has no OLA.', state: 'off' };
    }
    if (name === 'ola_start') {
      if (this.startError) throw this.startError;
      return { available: true, state: 'connecting', reason: '', universe: args.universe, address: args.address };
    }
    return null;
  }

  async listen(name, handler) {
    this.handlers.set(name, handler);
    return () => {};
  }

  emit(payload) {
    this.handlers.get('ola-state')({ payload });
  }

  named(name) {
    return this.calls.filter((c) => c.name === name);
  }

  /** Every body sent with ola_lines, as text, with its universe header. */
  bodies() {
    return this.named('ola_lines').map((c) => [c.options.headers['x-universe'], new TextDecoder().decode(c.args)]);
  }
}

function olaRig({ stored = undefined, host = new FakeOlaHost() } = {}) {
  const storage = new MemoryStorage();
  if (stored !== undefined) storage.setItem(OUTPUT_KEY, JSON.stringify(stored));
  const view = new RecordingView();
  const logs = [];
  let resends = 0;
  const ola = new OlaLink({
    host, store: makeStore(storage), view: view.output,
    log: (direction, text) => logs.push([direction, text]),
    resend: () => {
      resends++;
      ola.send('B1:1,2,3');
    },
  });
  return { ola, host, view, logs, storage, resends: () => resends };
}

test('the stored Output settings are repaired', () => {
  const cases = [
    [null, { road: 'bridge', universe: 1, address: 'localhost:9010' }],
    [{ road: 'both', universe: 7, address: ' localhost:19010 ' }, { road: 'both', universe: 7, address: 'localhost:19010' }],
    [{ road: 'artnet', universe: 0, address: '' }, { road: 'bridge', universe: 1, address: 'localhost:9010' }],
    [{ road: 'ola', universe: 2.5 }, { road: 'ola', universe: 1, address: 'localhost:9010' }],
    [{ road: 'ola', universe: 65536 }, { road: 'ola', universe: 1, address: 'localhost:9010' }],
    ['ola', { road: 'bridge', universe: 1, address: 'localhost:9010' }],
  ];
  for (const [stored, want] of cases) assert.deepEqual(readOutput(stored), want, JSON.stringify(stored));
  for (const [text, want] of [['3', 3], [' 12 ', 12], ['0', null], ['65536', null], ['1.5', null], ['', null], ['x', null]]) {
    assert.equal(readUniverse(text), want, JSON.stringify(text));
  }
});

test('in a browser there is no OLA road and nothing is asked of a host', async () => {
  const { ola, view } = olaRig({ host: null, stored: { road: 'ola' } });
  assert.equal(await ola.mount(), false);
  ola.send('B1:5');
  assert.equal(ola.active, false);
  assert.deepEqual(view.argsOf('output.showOutput'), []);
});

test('with the road on OLA the output starts with the stored universe and address, and the look goes whole', async () => {
  const { ola, host, resends } = olaRig({ stored: { road: 'ola', universe: 4, address: 'localhost:19010' } });
  await ola.mount();
  assert.deepEqual(host.named('ola_start').map((c) => c.args), [{ universe: 4, address: 'localhost:19010' }]);
  assert.equal(ola.active, true);
  assert.equal(resends(), 1);
  await idle();
  ola.send('C7:9');
  ola.send('X');
  await idle();
  assert.deepEqual(host.bodies(), [['4', 'B1:1,2,3\n'], ['4', 'C7:9\nX\n']], 'the lines of one turn go in one call');
});

test('with the road on the bridge nothing goes to OLA until it is chosen, and stops when it is left', async () => {
  const { ola, host, storage, view } = olaRig();
  await ola.mount();
  assert.deepEqual(host.named('ola_start'), []);
  ola.send('B1:5');
  await idle();
  assert.deepEqual(host.bodies(), []);

  await ola.setRoad('both');
  assert.equal(JSON.parse(storage.getItem(OUTPUT_KEY)).road, 'both');
  assert.equal(ola.active, true);
  assert.deepEqual(view.last('output.renderOlaStatus'), [{ shown: true, status: 'connecting' }]);

  await ola.setRoad('bridge');
  assert.equal(ola.active, false);
  assert.equal(host.named('ola_stop').length, 1);
  ola.send('B1:6');
  await idle();
  assert.deepEqual(host.bodies().map(([, body]) => body).filter((b) => b.includes('B1:6')), []);
  assert.deepEqual(view.last('output.renderOlaStatus'), [{ shown: false, status: 'idle' }]);
});

test('olad missing, then back: Link lost with the banner and the LOST line, then the found line', async () => {
  const { ola, host, view, logs } = olaRig({ stored: { road: 'ola' } });
  await ola.mount();
  host.emit({ state: 'lost', reason: 'olad is not running', universe: 1, address: 'localhost:9010' });
  assert.deepEqual(view.last('output.renderOlaStatus'), [{ shown: true, status: 'lost' }]);
  assert.deepEqual(view.last('output.renderOlaBanner'), [true]);
  assert.match(view.last('output.renderOutput')[0].line, /^Link lost — olad is not running at localhost:9010\. Start the OLA service/);
  host.emit({ state: 'lost', reason: 'olad is not running', universe: 1, address: 'localhost:9010' });
  assert.deepEqual(logs.filter(([d]) => d === 'err'), [['err', olaLostLine(1)]], 'said once per loss');

  host.emit({ state: 'connected', reason: '', universe: 1, address: 'localhost:9010' });
  assert.deepEqual(view.last('output.renderOlaStatus'), [{ shown: true, status: 'connected' }]);
  assert.deepEqual(view.last('output.renderOlaBanner'), [false]);
  assert.deepEqual(logs.at(-1), ['sys', 'OLA is back — universe 1 has the whole look again.']);
});

test('an answer older than an event does not put back a stale state', async () => {
  const host = new FakeOlaHost();
  const invoke = host.invoke.bind(host);
  host.invoke = async (name, args, options) => {
    const answer = await invoke(name, args, options);
    // The connection is made before the start's answer arrives.
    if (name === 'ola_start') host.emit({ state: 'connected', reason: '', universe: 1, address: 'localhost:9010' });
    return answer;
  };
  const { ola, view } = olaRig({ host, stored: { road: 'ola' } });
  await ola.mount();
  assert.equal(ola.status.state, 'connected');
  assert.deepEqual(view.last('output.renderOlaStatus'), [{ shown: true, status: 'connected' }]);
});

test('settings that cannot be used are said, and a build without OLA offers only the bridge', async () => {
  const refused = olaRig({ stored: { road: 'ola' }, host: new FakeOlaHost({ startError: 'OLA\'s address must be on this computer, like localhost:9010' }) });
  await refused.ola.mount();
  assert.equal(refused.ola.active, false);
  assert.deepEqual(refused.view.last('output.renderOutputMsg'), [{
    text: 'Couldn’t send to OLA — OLA\'s address must be on this computer, like localhost:9010', kind: 'error',
  }]);

  const { ola, view, storage } = olaRig({ stored: { road: 'ola', universe: 3 } });
  await ola.mount();
  await ola.setUniverse('0');
  assert.equal(JSON.parse(storage.getItem(OUTPUT_KEY) ?? '{}').universe, 3);
  assert.deepEqual(view.last('output.renderOutputMsg'), [{ text: 'The OLA universe must be a whole number from 1 to 65535.', kind: 'error' }]);

  const missing = olaRig({ stored: { road: 'ola' }, host: new FakeOlaHost({ available: false }) });
  await missing.ola.mount();
  assert.deepEqual(missing.host.named('ola_start'), []);
  const shown = missing.view.last('output.renderOutput')[0];
  assert.equal(shown.available, false);
  assert.equal(shown.missing, 'This build has no OLA.');
});

test('a new universe restarts the output there and sends the look whole', async () => {
  const { ola, host, resends } = olaRig({ stored: { road: 'ola' } });
  await ola.mount();
  await ola.setUniverse('9');
  assert.deepEqual(host.named('ola_start').at(-1).args, { universe: 9, address: 'localhost:9010' });
  assert.equal(resends(), 2);
  await idle();
  assert.equal(host.bodies().at(-1)[0], '9');
});

test('the controller sends its look to OLA with no bridge connected', async () => {
  const host = new FakeOlaHost();
  const { c } = makeRig({ olaHost: host, stored: { [OUTPUT_KEY]: { road: 'ola', universe: 2 } } });
  c.mount();
  await idle();
  assert.equal(c.state.connected, false);
  const whole = host.bodies().map(([, body]) => body).join('');
  for (const start of c.starts) assert.match(whole, new RegExp('^B' + start + ':', 'm'), 'fixture at ' + start);
  const before = host.bodies().length;
  c.setMaster(100);
  await idle();
  assert.ok(host.bodies().length > before, 'a change goes to OLA');
  assert.equal(host.bodies().at(-1)[0], '2');
});
