// What the link's end-to-end test and soak share: reading the page as an
// operator sees it (status word, banner, log) and comparing the look the
// page holds with the universe the virtual bridge holds.

import { delay, waitFor } from './session.js';

export const statusWord = (page) => page.$eval('#link-word', (el) => el.textContent);
export const bannerShown = (page) => page.$eval('#lost-banner', (el) => !el.hidden);
/**
 * The log's lines as drawn. New lines are drawn on the page's next frame, so
 * they are read after that frame (or a quarter second, for a hidden page
 * that draws none): a line written before the call is in what it returns.
 */
export const logLines = (page) => page.evaluate(async () => {
  await Promise.race([
    new Promise((resolve) => requestAnimationFrame(resolve)),
    new Promise((resolve) => setTimeout(resolve, 250)),
  ]);
  return [...document.querySelectorAll('#log .log-line')].map((line) => line.textContent);
});

export async function shellReady(page) {
  await waitFor(() => page.evaluate(() => 'ready' in document.documentElement.dataset), {
    what: 'the shell to be mounted',
  });
}

/** Patches the rig as the Rig tab would: that many fixtures, each with its profile. */
export function patchRig(page, modes) {
  return page.evaluate((list) => {
    const c = window.controller;
    c.setCount(list.length);
    list.forEach((m, i) => c.setFixtureMode(i, m));
  }, modes);
}

/** Waits for a log line that passes test (a text, or a function of the line). */
export async function waitForLog(page, want, { timeoutMs = 10000 } = {}) {
  const test = typeof want === 'function' ? want : (line) => line === want;
  return waitFor(async () => (await logLines(page)).find(test), { timeoutMs, what: `the log line ${want}` });
}

export async function waitForStatus(page, word, { timeoutMs = 10000 } = {}) {
  await waitFor(async () => (await statusWord(page)) === word, { timeoutMs, what: `the status "${word}"` });
}

/** Connect, then the chooser's "Virtual bridge" button. */
export async function connectThroughChooser(page) {
  await page.click('#connect-btn');
  const choice = await page.waitForSelector('[data-port-chooser] ::-p-text(Virtual bridge)', { timeout: 5000 });
  await choice.click();
  await choice.dispose();
}

/**
 * The channels the page's fixtures cover and the values its channel maths
 * gives them now, as [channel, value] pairs.
 */
export function pageLook(page) {
  return page.evaluate(() => {
    const c = window.controller;
    const starts = c.starts;
    const out = [];
    c.state.fixtures.forEach((f, i) => {
      c._channels(c.outOf(i)).forEach((v, k) => out.push([starts[i] + k, v]));
    });
    return out;
  });
}

/** The channels (up to 8) where the bridge differs from the look, as [channel, look, bridge]. */
export function lookDiff(look, universe) {
  const diff = [];
  for (const [ch, v] of look) {
    if (ch > universe.length) continue;
    if (universe[ch - 1] !== v) diff.push([ch, v, universe[ch - 1]]);
    if (diff.length >= 8) break;
  }
  return diff;
}

/**
 * Polls until the bridge's universe equals the page's look; resolves to the
 * milliseconds that took, or throws after timeoutMs with what still differs.
 * @param {() => Promise<number[]>} universeOf the bridge's universe
 */
export async function waitForLookOnBridge(page, universeOf, { timeoutMs = 3000, intervalMs = 25 } = {}) {
  const start = Date.now();
  let diff = [];
  for (;;) {
    const [look, universe] = await Promise.all([pageLook(page), universeOf()]);
    diff = lookDiff(look, universe);
    if (diff.length === 0) return Date.now() - start;
    if (Date.now() - start > timeoutMs) {
      throw new Error(`the bridge does not hold the page's look: [channel, look, bridge] ${JSON.stringify(diff)}`);
    }
    await delay(intervalMs);
  }
}
