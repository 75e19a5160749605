// The page's Fullscreen button in the desktop app takes the whole window to
// full screen and back.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openSession, waitFor } from './lib/session.js';

test('Fullscreen takes the main window to full screen, and pressing it again brings it back', async (t) => {
  const session = await openSession(t, { windowManager: true });
  const app = await session.startApp();
  const size = () =>
    app.page.evaluate(() => ({
      inner: [window.innerWidth, window.innerHeight],
      screen: [screen.width, screen.height],
      button: document.getElementById('fullscreen-btn').textContent,
      hidden: document.getElementById('fullscreen-btn').hidden,
    }));

  const before = await size();
  assert.equal(before.hidden, false, 'the page offers the button');
  assert.notDeepEqual(before.inner, before.screen);

  await app.page.click('#fullscreen-btn');
  await waitFor(
    async () => {
      const now = await size();
      const filled = now.inner[0] === now.screen[0] && now.inner[1] === now.screen[1];
      return filled && now.button === 'Exit fullscreen' ? now : null;
    },
    { what: 'the window to fill the screen and the button to offer the way back' },
  );
  assert.equal(await app.page.evaluate(() => document.fullscreenElement !== null), true);

  await app.page.click('#fullscreen-btn');
  await waitFor(
    async () => {
      const now = await size();
      const restored = now.inner[0] === before.inner[0] && now.inner[1] === before.inner[1];
      return restored && now.button === 'Fullscreen' ? now : null;
    },
    { what: 'the window to come back to its size and the button to read Fullscreen' },
  );
  assert.equal(await app.page.evaluate(() => document.fullscreenElement), null);
});
