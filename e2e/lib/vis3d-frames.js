// Waiting on the stage's 3D render in the real app.

import { delay } from './session.js';

/**
 * Waits (patiently: software GL blocks the page for seconds at a time) for n
 * more frames of the 3D render; false when two minutes bring none.
 */
export async function vis3dDrew(page, n) {
  let from = null;
  for (let k = 0; k < 240; k++) {
    try {
      const draws = await page.evaluate(() => window.controller.vis3d?.draws ?? 0);
      from ??= draws;
      if (draws >= from + n) return true;
    } catch (err) {
      if (!/timed out/.test(String(err.message))) throw err;
    }
    await delay(500);
  }
  return false;
}
