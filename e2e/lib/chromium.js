// Debian's Chromium, headless, for the pages that run in a plain browser.

import puppeteer from 'puppeteer-core';

export const CHROMIUM = process.env.CHROMIUM_BIN ?? '/usr/bin/chromium';

/** A headless Chromium (unsandboxed under root, where Chromium will not sandbox). */
export function launchChromium() {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
  });
}
