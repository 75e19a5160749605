// The FTC Live feed's rules: the address rule, the settings record, reading
// the match timing's durations, the moments inside a match, the clock offset
// from round-trip samples, and the texts the section shows.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  FTC_DEFAULT_TIMING, bestOffset, eventCodesOf, eventOptions, feedUrl, ftcDurationMs, ftcHost, ftcPhases, ftcTiming,
  otherField, readFtcSettings, resultOf, statusLine, syncRequest,
} from '../../js/match/ftc-rules.js';

test('an address is tidied to a host and optional port, or refused', () => {
  const cases = [
    ['192.168.1.20', '192.168.1.20'],
    ['192.168.1.20:8080', '192.168.1.20:8080'],
    ['  http://192.168.1.20/event/x ', '192.168.1.20'],
    ['WSS://Scoring-PC.local:80?x=1', 'scoring-pc.local:80'],
    ['HTTPS://host#frag', 'host'],
    ['[fe80::1%eth0]', ''],
    ['[fe80::1]:8382', '[fe80::1]:8382'],
    ['ftp://192.168.1.20', ''],
    ['192.168.1.20:123456', ''],
    ['192.168.1.20:', ''],
    ['my host', ''],
    ['', ''],
    ['http://', ''],
    [42, ''],
  ];
  for (const [typed, host] of cases) assert.equal(ftcHost(typed), host, JSON.stringify(typed));
});

test('the stored settings are tidied field by field', () => {
  assert.deepEqual(readFtcSettings(null), { host: '', event: '', field: 0, triggers: {} });
  assert.deepEqual(readFtcSettings([1]), { host: '', event: '', field: 0, triggers: {} });
  const read = readFtcSettings({
    host: 'http://10.0.0.5:8080/', event: '  USPAC1 ' + 'x'.repeat(50), field: 2,
    triggers: { start: 'scene:walk-in', nope: 'go', end: '', teleop: 7, toString: 'go' },
  });
  assert.equal(read.host, '10.0.0.5:8080');
  assert.equal(read.event, ('uspac1 ' + 'x'.repeat(50)).slice(0, 40));
  assert.equal(read.field, 2);
  assert.deepEqual(read.triggers, { start: 'scene:walk-in' });
  for (const field of [-1, 1.5, '2', null]) assert.equal(readFtcSettings({ field }).field, 0);
  assert.equal(readFtcSettings({ event: 7 }).event, '');
});

test('period lengths read as milliseconds or ISO 8601 durations; anything else gives none', () => {
  const cases = [
    [30000, 30000],
    [0, 0],
    ['PT2M', 120000],
    ['PT30S', 30000],
    ['PT0.5S', 500],
    ['PT2M30S', 150000],
    ['P1DT1H', 90000000],
    ['PT1.0005S', 1001],
    ['PT0S', 0],
    ['-PT2M', null],
    ['PT-1S', null],
    ['P', null],
    ['PT', null],
    ['2M', null],
    ['PT2X', null],
    ['', null],
    [-1, null],
    [Infinity, null],
    [null, null],
    [{}, null],
  ];
  for (const [value, ms] of cases) assert.equal(ftcDurationMs(value), ms, JSON.stringify(value));
});

test('MATCH_TIMING keeps the default for each period it does not give readably', () => {
  assert.deepEqual(ftcTiming(undefined), FTC_DEFAULT_TIMING);
  assert.deepEqual(ftcTiming({ auto: 'PT15S', transition: 'PT-1S', teleop: 'bad', countdown: 'PT0S', extra: 'PT1S' }), {
    ...FTC_DEFAULT_TIMING, auto: 15000, countdown: 0,
  });
});

const at = (timing) => ftcPhases({ ...FTC_DEFAULT_TIMING, ...timing }).map(({ id, at: ms }) => `${id}@${ms}`);

test('the moments of a match fall at their offsets, and the ones that cannot happen are left out', () => {
  assert.deepEqual(at({}), [
    'countdown@0', 'start@3000', 'autoEnd@33000', 'controllers@35000', 'teleop321@38000', 'teleop@41000',
    'midmatch@101000', 'endgame@141000', 'end@161000',
  ]);
  const cases = [
    // The two cues around pick-up fall together, in table order, with a short transition.
    [{ transition: 5000 }, ['autoEnd@33000', 'controllers@35000', 'teleop321@35000', 'teleop@38000']],
    [{ transition: 2000 }, ['autoEnd@33000', 'teleop@35000']],
    [{ countdown: 0 }, ['start@0', 'autoEnd@30000']],
    [{ midmatchWarning: 120000 }, ['teleop@41000', 'endgame@141000', 'end@161000']],
    [{ endgameWarning: 0, midmatchWarning: 0 }, ['teleop@41000', 'end@161000']],
    // An endgame warning as long as a short teleop: no endgame.
    [{ teleop: 20000 }, ['teleop@41000', 'end@61000']],
  ];
  for (const [timing, expected] of cases) {
    const list = at(timing);
    for (let i = 1; i < list.length; i++) {
      assert.ok(Number(list[i].split('@')[1]) >= Number(list[i - 1].split('@')[1]), 'sorted by time');
    }
    const window = list.slice(list.indexOf(expected[0]), list.indexOf(expected[0]) + expected.length);
    assert.deepEqual(window, expected, JSON.stringify(timing));
  }
});

test('the clock offset is that of the sample with the smallest round trip, the later on a tie', () => {
  assert.equal(bestOffset([]), null);
  assert.equal(bestOffset([{ rtt: 40, offset: 5 }, { rtt: 8, offset: 9 }, { rtt: 90, offset: -30 }]), 9);
  assert.equal(bestOffset([{ rtt: 8, offset: 1 }, { rtt: 8, offset: 2 }]), 2);
});

test('the field filter follows both field numbers of a command', () => {
  const cases = [
    [{ field: 2 }, 1, true],
    [{ params: { field: 2 } }, 1, true],
    [{ field: 1, params: { field: 2 } }, 1, true],
    [{ field: 0 }, 1, false],
    [{}, 1, false],
    [{ field: 1 }, 1, false],
    [{ field: 2 }, 0, false],
  ];
  for (const [command, field, other] of cases) assert.equal(otherField(command, field), other, JSON.stringify(command));
});

test('results read as the moment that follows the reveal, with the score text', () => {
  const cases = [
    [{ winner: 'red', redScore: 120, blueScore: 80 }, 'redWins', ' 120–80'],
    [{ winner: 'BLUE' }, 'blueWins', ''],
    [{ winner: 'Tie', redScore: 10, blueScore: 10 }, 'tie', ' 10–10'],
    [{ redScore: 50, blueScore: 50 }, 'tie', ' 50–50'],
    [{ redScore: 50, blueScore: 40 }, null, ' 50–40'],
    [{ redScore: '50', blueScore: 50 }, null, ''],
    [{}, null, ''],
  ];
  for (const [params, moment, score] of cases) assert.deepEqual(resultOf(params), { moment, score }, JSON.stringify(params));
});

test('the status line reads by state, with the last thing that happened', () => {
  const cases = [
    ['off', '', 'Off.', 'muted'],
    ['connecting', '', 'Connecting to 10.0.0.5…', 'amber'],
    ['live', 'Q12 started', 'Listening to USPAC1 on 10.0.0.5. Last: Q12 started.', 'green'],
    ['noEvent', '', 'FTC Live at 10.0.0.5 has no event “USPAC1”.', 'amber'],
    ['error', '', 'Can’t reach FTC Live at 10.0.0.5 — retrying.', 'amber'],
  ];
  for (const [status, last, text, kind] of cases) {
    assert.deepEqual(statusLine(status, '10.0.0.5', 'uspac1', last), { text, kind });
  }
});

test('the event list puts a saved code the server did not list first, and says when there are none', () => {
  assert.deepEqual(eventOptions(['a1', 'b2'], 'zz', 'h'), {
    options: [{ value: 'zz', text: 'ZZ' }, { value: 'a1', text: 'A1' }, { value: 'b2', text: 'B2' }], selected: 'zz',
  });
  assert.deepEqual(eventOptions([], '', 'h'), { options: [{ value: '', text: 'No events' }], selected: '' });
  assert.deepEqual(eventOptions([], '', ''), { options: [{ value: '', text: '—' }], selected: '' });
  assert.deepEqual(eventCodesOf({ eventCodes: ['USPAC1', 'uspac1', 7, ' ', 'Test'] }), ['uspac1', 'test']);
  assert.deepEqual(eventCodesOf({ events: ['x'] }), []);
});

test('the wire texts: the feed address and the clock request', () => {
  assert.equal(feedUrl('10.0.0.5:8080', 'a b&c'), 'ws://10.0.0.5:8080/stream/display/command/?code=a%20b%26c');
  assert.equal(syncRequest(3), 'TIMESYNC:{"jsonrpc":"2.0","id":3,"method":"timesync"}');
});
