import assert from 'node:assert/strict';
import { test } from 'node:test';

import { FTC_HTTPS_BLOCKED, ftcBlocked } from '../../js/match/ftc-road.js';
import { DESKTOP_ONLY, desktopOnlyNotes } from '../../js/shell/desktop-only.js';

test('FTC Live is out of reach only from a browser page that came over https', () => {
  const cases = [
    [{ desktop: false, protocol: 'https:' }, FTC_HTTPS_BLOCKED],
    [{ desktop: false, protocol: 'HTTPS:' }, FTC_HTTPS_BLOCKED],
    [{ desktop: false, protocol: 'http:' }, null],
    [{ desktop: true, protocol: 'https:' }, null],
    [{ desktop: true, protocol: 'ravelle:' }, null],
  ];
  for (const [where, want] of cases) assert.equal(ftcBlocked(where), want, JSON.stringify(where));
  assert.match(FTC_HTTPS_BLOCKED, /desktop app/);
  assert.match(FTC_HTTPS_BLOCKED, /http:\/\/localhost/);
});

test('the browser edition says which sections run in the desktop app only', () => {
  const sections = (page) => desktopOnlyNotes(page).map((n) => n.section);
  assert.deepEqual(sections({ desktop: true, namedFiles: false }), []);
  assert.deepEqual(sections({ desktop: false, namedFiles: true }), ['remote', 'updates', 'output', 'system']);
  assert.deepEqual(sections({ desktop: false, namedFiles: false }), ['autosave', 'remote', 'updates', 'output', 'system']);
  for (const { section, text } of desktopOnlyNotes({ desktop: false, namedFiles: false })) {
    assert.equal(text, DESKTOP_ONLY[section]);
  }
  assert.equal(DESKTOP_ONLY.remote, 'Remote control runs in the desktop app only.');
});
