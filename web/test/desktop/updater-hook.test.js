// __rvUpdater over the page interface's updater: what check gives, and the
// running {done, total} the download's events become.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createUpdaterHook } from '../../js/desktop/updater-hook.js';

/** A page-interface updater offering one update whose download plays the given events. */
function hostUpdater(found, events = []) {
  return {
    check: async () => found && {
      ...found,
      async downloadAndInstall(onEvent) {
        for (const event of events) onEvent(event);
      },
    },
  };
}

test('check gives null, or the version with its notes (empty when there are none)', async () => {
  assert.equal(await createUpdaterHook(hostUpdater(null)).check(), null);
  const withNotes = await createUpdaterHook(hostUpdater({ version: '0.3.7', body: 'Faster fades.' })).check();
  assert.deepEqual([withNotes.version, withNotes.notes], ['0.3.7', 'Faster fades.']);
  const without = await createUpdaterHook(hostUpdater({ version: '0.3.7' })).check();
  assert.equal(without.notes, '');
});

test('install reports the running total after every event', async () => {
  const cases = [
    {
      name: 'with a content length',
      events: [
        { event: 'Started', data: { contentLength: 1000 } },
        { event: 'Progress', data: { chunkLength: 400 } },
        { event: 'Progress', data: { chunkLength: 600 } },
        { event: 'Finished' },
      ],
      seen: [{ done: 0, total: 1000 }, { done: 400, total: 1000 }, { done: 1000, total: 1000 }, { done: 1000, total: 1000 }],
    },
    {
      name: 'without one, and a piece without its length',
      events: [
        { event: 'Started', data: {} },
        { event: 'Progress', data: { chunkLength: 10 } },
        { event: 'Progress', data: {} },
        { event: 'Finished' },
      ],
      seen: [{ done: 0, total: 0 }, { done: 10, total: 0 }, { done: 10, total: 0 }, { done: 10, total: 0 }],
    },
  ];
  for (const c of cases) {
    const update = await createUpdaterHook(hostUpdater({ version: '0.3.7' }, c.events)).check();
    const seen = [];
    await update.install((p) => seen.push(p));
    assert.deepEqual(seen, c.seen, c.name);
  }
});

test('install fails with the host’s text', async () => {
  const update = await createUpdaterHook({
    check: async () => ({
      version: '0.3.7',
      downloadAndInstall: () => Promise.reject('the download does not match its signature'),
    }),
  }).check();
  await assert.rejects(update.install(() => {}), (err) => err === 'the download does not match its signature');
});

test('systemPackage is true only when the page interface says the copy is the system’s', () => {
  for (const [given, expected] of [[true, true], [false, false], [undefined, false], ['yes', false]]) {
    const updater = { ...hostUpdater(null), systemPackage: given };
    assert.equal(createUpdaterHook(updater).systemPackage, expected, `given ${given}`);
  }
});
