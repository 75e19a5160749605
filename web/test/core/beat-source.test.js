import test from 'node:test';
import assert from 'node:assert/strict';

import { beatSourceFor, realTime, realTimeWith } from '../../js/core/time.js';
import { linkLine } from '../../js/link/link-rules.js';

const hostBeat = { period: 50, subscribe: () => () => {} };

test('repeating work rides on the host’s beat on Windows only, and on the page’s timer elsewhere', () => {
  const cases = [
    ['Win32', hostBeat, 'host'],
    ['Windows', hostBeat, 'host'],
    ['Linux x86_64', hostBeat, 'page'],
    ['MacIntel', hostBeat, 'page'],
    ['', hostBeat, 'page'],
    ['Win32', null, 'page'],
    ['Win32', undefined, 'page'],
  ];
  for (const [platform, beat, source] of cases) {
    assert.equal(beatSourceFor(beat, platform), source, `${platform || 'no platform'}, ${beat ? 'a host beat' : 'none'}`);
    const time = realTimeWith(beat, platform);
    assert.equal(time.beatSource, source, platform);
    // Whatever does not ride on the host's beat must not see it, or steadyInterval would subscribe to it.
    assert.equal(time.beat ?? null, source === 'host' ? beat : null, platform);
  }
  assert.equal(realTimeWith(null, 'Linux x86_64'), realTime);
});

test('the diagnostics line says which beat the page rides on', () => {
  const facts = { connected: false, sent: 0, replies: 0 };
  assert.match(linkLine({ ...facts, beat: 'host' }).text, / · ui [^·]+ · beat: the host’s$/);
  assert.match(linkLine({ ...facts, beat: 'page' }).text, / · ui [^·]+ · beat: the page’s timer$/);
  assert.doesNotMatch(linkLine(facts).text, /beat/);
});
