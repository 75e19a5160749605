// The FTC Live link on a virtual clock, with the server played by the test
// through the page's socket interface: switching on and the refusals, the
// keep-alive and its answers, the clock offset, every moment of a match at
// its time (news, history, late, aborted), the field filter and once-only
// rule, the results reveal, a server with no such event, back-off, silence,
// and the address and event list.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { FakeFtcNet } from '../lib/ftc-net.js';
import { rigOf } from '../lib/scenes.js';
import { FTC_KEY } from '../../js/match/ftc-rules.js';

const RIG = ['lcb14-8', 'small-9'];
const HOST = '10.0.0.5';
// The scoring computer's clock runs five minutes ahead of ours.
const AHEAD = 300_000;

/** A mounted controller with the fake clients; every trigger fired is recorded with the time. */
function feed({ settings = { host: HOST, event: 'uspac1' }, net = new FakeFtcNet() } = {}) {
  const rig = rigOf(RIG, { ftcNet: net, stored: settings === null ? {} : { [FTC_KEY]: settings } });
  rig.c._hasSerialApi = () => true;
  rig.c.mount();
  const link = rig.c.ftclive;
  const fired = [];
  const fire = link.triggers.fire.bind(link.triggers);
  link.triggers.fire = (id, options) => {
    fired.push({ id, at: rig.clock.now() });
    return fire(id, options);
  };
  const server = () => rig.clock.now() + AHEAD;
  const logs = () => rig.c.logs.map((e) => e.text);
  const status = () => rig.view.last('ftclive.renderFtcStatus')[0].text;
  return { ...rig, net, link, fired, server, logs, status };
}

/** Switched on, the socket accepted and its first clock request answered at once. */
function connected(opts) {
  const f = feed(opts);
  assert.equal(f.link.start(), true);
  f.net.socket.accept();
  f.net.socket.answerSync(f.server());
  return f;
}

const command = (type, ts, more = {}) => ({ type, ts, index: 1, ...more, params: { matchName: 'Q12', ...more.params } });

test('switching on is refused, with the switch unticked, until it can connect', () => {
  const cases = [
    [{ event: 'uspac1' }, new FakeFtcNet(), 'Type the address of the computer running FTC Live first.'],
    [{ host: HOST }, new FakeFtcNet(), 'Choose the event first (Refresh lists the ones on the server).'],
    [{ host: HOST, event: 'uspac1' }, { fetch: new FakeFtcNet().fetch }, 'This app can’t open a connection to FTC Live.'],
  ];
  for (const [settings, net, message] of cases) {
    const { link, view } = feed({ settings, net });
    assert.equal(link.start(), false);
    assert.equal(link.active, false);
    assert.deepEqual(view.last('ftclive.renderFtcSwitch'), [false]);
    assert.deepEqual(view.last('ftclive.renderFtcMessage'), [{ text: message, kind: 'error' }]);
  }
});

test('connecting: the feed address, the log line, the status, one clock request, then the keep-alive', () => {
  const { link, net, clock, status, logs } = feed({ settings: { host: HOST, event: 'uspac 1' } });
  assert.equal(status(), 'Off.');
  link.start();
  const ws = net.socket;
  assert.equal(ws.url, 'ws://10.0.0.5/stream/display/command/?code=uspac%201');
  assert.equal(logs().at(-1), 'FTC Live: listening to USPAC 1 at 10.0.0.5.');
  assert.equal(status(), 'Connecting to 10.0.0.5…');
  ws.accept();
  assert.equal(status(), 'Listening to USPAC 1 on 10.0.0.5.');
  assert.deepEqual(ws.sent, ['TIMESYNC:{"jsonrpc":"2.0","id":1,"method":"timesync"}']);

  // Unanswered, the clock requests stop at three outstanding; the pings go on.
  for (let i = 0; i < 4; i++) {
    clock.advance(10_000);
    ws.frame('pong');
  }
  assert.deepEqual(ws.sent.slice(1).map((t) => (t.startsWith('TIMESYNC:') ? JSON.parse(t.slice(9)).id : t)), [
    'ping', 2, 'ping', 3, 'ping', 'ping',
  ]);

  // A server that pings expects an answer.
  ws.frame('ping');
  assert.equal(ws.sent.at(-1), 'pong');
});

test('a clock sample takes half its round trip as the delay; the fastest of the last six is used', () => {
  const { link, net, clock } = feed();
  link.start();
  const ws = net.socket;
  ws.accept();
  const opened = clock.now();
  const R = 1_800_000_000_000;
  clock.advance(40);
  ws.answerSync(R);
  assert.equal(link.offset, R + 20 - clock.now());
  assert.equal(link.localTime(R + 20), clock.now());
  const first = link.offset;

  // Each keep-alive sends a clock request; this one is answered rtt later with the server's time.
  const sample = (rtt, serverTime) => {
    clock.advance(10_000 - ((clock.now() - opened) % 10_000));
    clock.advance(rtt);
    ws.answerSync(serverTime());
  };
  // Slower samples do not move it; a reply to nothing, or one that does not parse, is dropped.
  sample(100, () => clock.now() + 5000);
  sample(300, () => clock.now() - 5000);
  ws.answerSync(1, 99);
  ws.frame('TIMESYNC:{"id":');
  assert.equal(link.offset, first);

  // The scoring computer's clock is set back a minute: once the fast sample
  // is among the six kept no more, the new clock is followed.
  const offsets = [];
  for (let i = 0; i < 6; i++) {
    sample(50, () => clock.now() + first - 60_000 - 25);
    offsets.push(link.offset);
  }
  assert.equal(offsets[2], first, 'still the old fast sample');
  assert.equal(offsets.at(-1), first - 60_000);
});

test('every moment of a match fires at its time on the scoring computer’s clock', () => {
  const { link, net, clock, fired, server, status } = connected();
  link.handle(JSON.stringify({ type: 'MATCH_TIMING', params: { matchTiming: { auto: 'PT30S', teleop: 'PT2M', countdown: 'PT3S' } } }));
  const start = clock.now();
  net.socket.frame(command('START_MATCH', server()));
  assert.match(status(), /Last: Q12 started\.$/);
  clock.advance(170_000);
  assert.deepEqual(fired.map(({ id, at }) => [id, at - start]), [
    ['countdown', 0], ['start', 3000], ['autoEnd', 33000], ['controllers', 35000], ['teleop321', 38000],
    ['teleop', 41000], ['midmatch', 101000], ['endgame', 141000], ['end', 161000],
  ]);
});

test('a start held up on the network fires what began up to 1.5 s ago, and skips what is older', () => {
  const cases = [
    [1000, ['countdown@0', 'start@2000']],
    [2000, ['start@1000']],
    [34_000, ['autoEnd@0', 'controllers@1000']],
  ];
  for (const [late, expected] of cases) {
    const { net, clock, fired, server } = connected();
    const now = clock.now();
    net.socket.frame(command('START_MATCH', server() - late));
    clock.advance(2000);
    assert.deepEqual(fired.map(({ id, at }) => `${id}@${at - now}`), expected, `${late} ms late`);
  }
});

test('history on connecting: held until the clock is read, placed by it, and never fired for what is past', () => {
  const { link, net, clock, fired, server } = feed();
  link.start();
  const ws = net.socket;
  ws.accept();
  const joined = clock.now();
  // The match started 50 s ago; its history comes before the clock reply, as
  // a server may send it, with the scoring computer's clock minutes ahead.
  ws.frame(command('SHOW_MATCH', server() - 55_000, { init: true }));
  ws.frame(command('START_MATCH', server() - 50_000, { init: true }));
  clock.advance(30);
  ws.answerSync(server() - 15);
  clock.advance(200_000);
  assert.deepEqual(fired.map(({ id, at }) => [id, at - joined]), [['midmatch', 51000], ['endgame', 91000], ['end', 111000]]);
});

test('history waits for the clock reply only so long, then goes by the best reading of this host', () => {
  const { link, net, clock, fired, server } = connected();
  // A new connection after a drop; this time the server does not answer the clock request.
  net.socket.drop();
  clock.advance(1000);
  net.socket.accept();
  const at = clock.now();
  net.socket.frame(command('START_MATCH', server() - 50_000, { init: true }));
  clock.advance(1999);
  assert.equal(link._periods.size, 0, 'held');
  clock.advance(200_000);
  assert.deepEqual(fired.map(({ id, at: t }) => [id, t - at]), [['midmatch', 51000], ['endgame', 91000], ['end', 111000]]);
});

test('a server on the wall clock that answers late or never: until a reading, its times are taken as the wall clock', () => {
  // The scoring computer keeps real time (epoch milliseconds), which is not this page's clock.
  for (const answerAfter of [null, 2500]) {
    const { link, net, clock, fired } = feed();
    link.start();
    const ws = net.socket;
    ws.accept();
    const joined = clock.now();
    ws.frame(command('SHOW_MATCH', clock.wallNow() - 55_000, { init: true }));
    ws.frame(command('START_MATCH', clock.wallNow() - 50_000, { init: true }));
    if (answerAfter !== null) {
      clock.advance(answerAfter);
      ws.answerSync(clock.wallNow());
    }
    clock.advance(200_000);
    assert.deepEqual(fired.map(({ id, at }) => [id, at - joined]), [['midmatch', 51000], ['endgame', 91000], ['end', 111000]],
      `answered after ${answerAfter} ms`);
  }
});

test('a start that comes as news while the history waits for the clock is placed at once by the best reading', () => {
  const cases = [
    // First connection to a server on the wall clock, whose reply takes 1.8 s; the history
    // holds the event's timing and an older match that was aborted.
    ['first connection, reply after 1.8 s', (f) => {
      f.link.start();
      f.net.socket.accept();
      return { server: () => f.clock.wallNow(), answerAfter: 1800 };
    }],
    // Back after a drop, the server five minutes ahead never answers: the last reading of this host counts.
    ['reconnected, no reply', (f) => {
      f.link.start();
      f.net.socket.accept();
      f.net.socket.answerSync(f.server());
      f.net.socket.drop();
      f.clock.advance(1000);
      f.net.socket.accept();
      return { server: f.server, answerAfter: null };
    }],
  ];
  for (const [name, connect] of cases) {
    const f = feed();
    const { server, answerAfter } = connect(f);
    const ws = f.net.socket;
    ws.frame({ type: 'MATCH_TIMING', params: { matchTiming: { countdown: 'PT5S' } }, init: true });
    ws.frame(command('START_MATCH', server() - 300_000, { init: true, index: 1 }));
    ws.frame(command('ABORT_MATCH', server() - 200_000, { init: true, index: 2 }));
    f.clock.advance(100);
    const started = f.clock.now();
    ws.frame(command('START_MATCH', server(), { index: 3 }));
    if (answerAfter !== null) {
      f.clock.advance(answerAfter - 100);
      ws.answerSync(server());
    }
    f.clock.advance(39_000 - (f.clock.now() - started));
    assert.deepEqual(f.fired.map(({ id, at }) => `${id}@${at - started}`),
      ['countdown@0', 'start@5000', 'autoEnd@35000', 'controllers@37000'], name);
  }
});

test('history out of time order: an older match’s start does not take the place of the newer one', () => {
  const { net, clock, fired, server } = connected();
  const joined = clock.now();
  net.socket.frame(command('START_MATCH', server() - 40_000, { init: true, index: 9 }));
  net.socket.frame(command('START_MATCH', server() - 400_000, { init: true, index: 2 }));
  clock.advance(200_000);
  assert.deepEqual(fired.map(({ id, at }) => [id, at - joined]), [
    ['teleop', 1000], ['midmatch', 61000], ['endgame', 101000], ['end', 121000],
  ]);
});

test('a server whose clock was set back: after reconnecting, its history start is still placed', () => {
  const { link, net, clock, fired, server } = connected();
  net.socket.frame(command('ABORT_MATCH', server(), { index: 1 }));
  net.socket.frame(command('START_MATCH', server() + 1000, { index: 2 }));
  clock.advance(200_000);
  net.socket.drop();
  clock.advance(1000);
  // Back with its clock ten minutes earlier, in the middle of a new match.
  net.socket.accept();
  const back = clock.now();
  net.socket.frame(command('START_MATCH', server() - 600_000 - 50_000, { init: true, index: 3 }));
  net.socket.answerSync(server() - 600_000);
  fired.length = 0;
  clock.advance(200_000);
  assert.deepEqual(fired.map(({ id, at }) => [id, at - back]), [['midmatch', 51000], ['endgame', 91000], ['end', 111000]]);
  assert.equal(link.offset, AHEAD - 600_000);
});

test('aborts: history stops a start it follows in time; news cancels what is pending', () => {
  const { net, clock, fired, server, status } = connected();
  // The repeat on connecting is not in time order.
  net.socket.frame(command('ABORT_MATCH', server() - 10_000, { init: true, index: 2 }));
  net.socket.frame(command('START_MATCH', server() - 20_000, { init: true }));
  clock.advance(200_000);
  assert.deepEqual(fired, []);

  net.socket.frame(command('START_MATCH', server(), { index: 3 }));
  clock.advance(35_000);
  net.socket.frame(command('ABORT_MATCH', server(), { index: 4 }));
  assert.match(status(), /Last: Q12 aborted\.$/);
  clock.advance(200_000);
  assert.deepEqual(fired.map((f) => f.id), ['countdown', 'start', 'autoEnd', 'controllers', 'abort']);

  net.socket.frame(command('START_MATCH', server(), { index: 5 }));
  clock.advance(5000);
  net.socket.frame({ type: 'CANCEL_MATCH', ts: server(), index: 6 });
  const before = fired.length;
  clock.advance(200_000);
  assert.equal(fired.length, before);
});

test('only news for the chosen field fires, each command once', () => {
  const { net, fired, server } = connected({ settings: { host: HOST, event: 'uspac1', field: 1 } });
  const ts = server();
  const frames = [
    command('SHOW_PREVIEW', ts, { field: 2, index: 1 }),
    command('SHOW_PREVIEW', ts, { params: { field: 2 }, index: 2 }),
    command('SHOW_PREVIEW', ts, { field: 0, index: 3 }),
    command('SHOW_PREVIEW', ts, { index: 3 }),
    command('SHOW_PREVIEW', ts, { field: 1, index: 4 }),
    command('SHOW_PREVIEW', ts, { index: 5, init: true }),
    { type: 'SHOW_AWARD', params: { award: { name: 'Inspire Award' } }, ts, index: 6 },
    { type: 'SHOW_SELECTION', ts, index: 7 },
    { type: 'SOMETHING_NEW', ts, index: 8 },
  ];
  for (const f of frames) net.socket.frame(f);
  assert.deepEqual(fired.map((f) => f.id), ['preview', 'preview', 'award', 'selection']);
});

test('frames that do not read are dropped, and a burst is taken in order', () => {
  const { link, net, fired, server, status } = connected();
  for (const raw of ['{', '[]', '{"type":7}', 'null', 'APP_VERSION:2024.1', 'pong', '"SHOW_MATCH"']) net.socket.frame(raw);
  assert.deepEqual(fired, []);
  for (let i = 0; i < 200; i++) net.socket.frame(command(i % 2 ? 'SHOW_MATCH' : 'SHOW_PREVIEW', server(), { index: i }));
  assert.equal(fired.length, 200);
  assert.equal(fired.at(-1).id, 'show');
  assert.match(status(), /Last: Q12 on screen\.$/);
  // The once-only set is capped but still knows the newest commands.
  assert.ok(link._seen.size <= 500);
  net.socket.frame(command('SHOW_MATCH', fired.length && server(), { index: 199 }));
  assert.equal(fired.length, 200);
});

test('results: posted at once, the scores revealed after the animation, or at once without one', () => {
  const cases = [
    [{ winner: 'RED', redScore: 120, blueScore: 80 }, 'Q12 results 120–80', [['posted', 0], ['results', 4000], ['redWins', 4000]]],
    [{ redScore: 50, blueScore: 50, skipAnimation: true }, 'Q12 results 50–50', [['posted', 0], ['results', 0], ['tie', 0]]],
    [{ winner: 'blue', singleTeam: true }, 'Q12 results', [['posted', 0], ['results', 0], ['blueWins', 0]]],
  ];
  for (const [params, last, expected] of cases) {
    const { net, clock, fired, server, status } = connected();
    const at = clock.now();
    net.socket.frame(command('SHOW_RESULTS', server() - 60_000, { params }));
    clock.advance(10_000);
    assert.deepEqual(fired.map(({ id, at: t }) => [id, t - at]), expected);
    assert.match(status(), new RegExp(`Last: ${last}\\.$`));
  }

  // Posting again restarts the wait, as it restarts the display's animation.
  const { net, clock, fired, server } = connected();
  const at = clock.now();
  net.socket.frame(command('SHOW_RESULTS', server(), { params: { winner: 'RED' }, index: 1 }));
  clock.advance(3000);
  net.socket.frame(command('SHOW_RESULTS', server(), { params: { winner: 'BLUE' }, index: 2 }));
  clock.advance(10_000);
  assert.deepEqual(fired.map(({ id, at: t }) => [id, t - at]), [
    ['posted', 0], ['posted', 3000], ['results', 7000], ['blueWins', 7000],
  ]);
});

test('a server with no such event: accepted then closed at once, the event list asked again, and retried', async () => {
  const { link, net, clock, status } = feed();
  link.start();
  net.socket.accept();
  const asked = net.fetches.length;
  net.socket.drop();
  assert.equal(status(), 'FTC Live at 10.0.0.5 has no event “USPAC1”.');
  assert.equal(net.fetches.length, asked + 1);
  assert.equal(net.fetches.at(-1).url, 'http://10.0.0.5/api/v1/events/');
  assert.equal(net.sockets.length, 1);
  clock.advance(1000);
  assert.equal(net.sockets.length, 2);
  assert.equal(status(), 'Connecting to 10.0.0.5…');
  // Retrying into the same answer does not ask for the list again: the server rations requests.
  net.socket.accept();
  net.socket.drop();
  assert.equal(status(), 'FTC Live at 10.0.0.5 has no event “USPAC1”.');
  assert.equal(net.fetches.length, asked + 1);
});

test('failures retry after 1, 2, 4, 8, 10, 10 s, and a connection that opens starts again from 1 s', () => {
  const { link, net, clock, status } = feed();
  link.start();
  const waits = [];
  let last = clock.now();
  for (let i = 0; i < 6; i++) {
    net.socket.drop();
    assert.equal(status(), 'Can’t reach FTC Live at 10.0.0.5 — retrying.');
    const count = net.sockets.length;
    while (net.sockets.length === count) clock.advance(100);
    waits.push(clock.now() - last);
    last = clock.now();
  }
  assert.deepEqual(waits, [1000, 2000, 4000, 8000, 10000, 10000]);

  // A server restart mid-match: it had sent a command, so this is a drop, not a missing event.
  net.socket.accept();
  net.socket.frame(command('SHOW_MATCH', 1));
  net.socket.drop();
  assert.equal(link.status, 'error');
  const count = net.sockets.length;
  clock.advance(1000);
  assert.equal(net.sockets.length, count + 1);
});

test('a link that goes quiet is logged and reconnected; the old socket is no longer heard', () => {
  const { link, net, clock, fired, logs, server } = connected();
  const old = net.socket;
  // Anything heard keeps it up.
  for (let i = 0; i < 5; i++) {
    clock.advance(10_000);
    old.frame('pong');
  }
  assert.equal(net.sockets.length, 1);
  clock.advance(30_000);
  assert.equal(logs().at(-1), '! FTC Live: the link went quiet — reconnecting.');
  assert.equal(net.sockets.length, 2);
  assert.equal(old.closedByPage, true);
  assert.equal(link.status, 'connecting');

  old.frame(command('SHOW_MATCH', server()));
  old.drop();
  assert.deepEqual(fired, []);
  assert.equal(link.status, 'connecting');
});

test('switching off closes the socket and cancels the match; a flash a trigger started still ends', () => {
  const { c, link, net, clock, fired, server, status } = connected();
  link.triggers.setTrigger('start', 'flash');
  net.socket.frame(command('START_MATCH', server()));
  clock.advance(3000);
  assert.equal(c.flashing, true);
  link.stop();
  assert.equal(net.socket.closedByPage, true);
  assert.equal(status(), 'Off. Last: Q12 started.');
  clock.advance(1000);
  assert.equal(c.flashing, false);
  clock.advance(200_000);
  assert.deepEqual(fired.map((f) => f.id), ['countdown', 'start']);
  assert.equal(net.sockets.length, 1, 'no retry once off');
});

test('the address: refused with the saved one put back, or tidied, saved and asked for its events', async () => {
  const { link, net, view, storage } = feed({ settings: { host: HOST, event: 'uspac1' } });
  assert.equal(link.setHost('not an address!'), false);
  assert.deepEqual(view.last('ftclive.renderFtcHost'), [HOST]);
  assert.deepEqual(view.last('ftclive.renderFtcMessage'), [{
    text: 'That is not an address — type the scoring computer’s IP, e.g. 192.168.1.20.', kind: 'error',
  }]);

  net.events = { eventCodes: ['USPAC1', 'USPAC2'] };
  link.offset = 42;
  assert.equal(link.setHost(' http://10.0.0.9:8080/event/uspac1 '), true);
  assert.deepEqual(view.last('ftclive.renderFtcHost'), ['10.0.0.9:8080']);
  assert.equal(storage.json(FTC_KEY).host, '10.0.0.9:8080');
  assert.equal(link.offset, null);
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(view.last('ftclive.renderFtcMessage'), [{ text: 'FTC Live 10.0.0.9:8080 — 2 events.', kind: 'success' }]);
  assert.deepEqual(view.last('ftclive.renderFtcEvents'), [{
    options: [{ value: 'uspac1', text: 'USPAC1' }, { value: 'uspac2', text: 'USPAC2' }], selected: 'uspac1',
  }]);
});

test('the event list: one event is chosen for you, and every failure is said', async () => {
  const cases = [
    [{ eventCodes: ['FTCCMP'] }, { text: 'FTC Live 10.0.0.5 — 1 event.', kind: 'success' }, 'ftccmp'],
    [{ eventCodes: [] }, { text: 'FTC Live is there, but has no events yet — create one in it first.', kind: '' }, ''],
    [{ status: 404 }, {
      text: 'Couldn’t reach FTC Live at 10.0.0.5 — is it running, and on this network? (HTTP 404)', kind: 'error',
    }, ''],
    [new TypeError('Failed to fetch'), {
      text: 'Couldn’t reach FTC Live at 10.0.0.5 — is it running, and on this network? (Failed to fetch)', kind: 'error',
    }, ''],
  ];
  for (const [answer, message, chosen] of cases) {
    const { link, net, view } = feed({ settings: { host: HOST } });
    net.events = answer;
    await link.loadEvents(true);
    assert.deepEqual(view.last('ftclive.renderFtcMessage'), [message]);
    assert.equal(link.settings.event, chosen);
    assert.deepEqual(net.fetches.at(-1).options, { cache: 'no-store' });
  }
});

test('changing the event while connected reconnects to it; clearing it closes the socket and opens no other', () => {
  const { link, net, view } = connected();
  link.setEvent(' USPAC2 ');
  assert.equal(net.sockets.length, 2);
  assert.equal(net.socket.url, 'ws://10.0.0.5/stream/display/command/?code=uspac2');
  link.setEvent('');
  assert.equal(net.socket.closedByPage, true);
  assert.equal(net.sockets.length, 2);
  assert.deepEqual(view.last('ftclive.renderFtcStatus'), [{
    text: 'Choose the event first (Refresh lists the ones on the server).', kind: 'amber',
  }]);
  link.setEvent('uspac3');
  assert.equal(net.sockets.length, 3);
});
