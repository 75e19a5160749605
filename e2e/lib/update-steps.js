// The Updates section as a user reaches it: Settings opened by its top-bar
// button, the Updates entry chosen, and the section's message line read.

import { press } from './input.js';
import { waitFor } from './session.js';

/** The Updates section's message line. */
export const updateMessage = (page) => page.$eval('#update-msg', (el) => el.textContent);

/** Waits until the Updates section's message line reads text. */
export async function waitForUpdateMessage(page, text, timeoutMs = 20000) {
  await waitFor(async () => (await updateMessage(page)) === text, { timeoutMs, what: `the message "${text}"` });
}

/** Settings opened by its top-bar button (unless open), then its Updates entry chosen. */
export async function openUpdates(page) {
  if (!(await page.$eval('#settings', (el) => el.open))) await press(page, '#settings-btn');
  await press(page, '[data-menu-entry="updates"]');
  await page.waitForSelector('#settings-updates', { visible: true });
}
