// Pressing, holding and typing as an operator does, through real input
// events (the hold-to-act controls answer nothing else).

import { delay } from './session.js';

/** The centre of an element, for pointer presses. */
export async function centreOf(page, selector) {
  const handle = await page.waitForSelector(selector, { visible: true });
  const box = await handle.boundingBox();
  await handle.dispose();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** The centre of an element once scrolled into view, for pointer presses in long lists. */
export async function centreInView(page, selector) {
  const handle = await page.waitForSelector(selector, { visible: true });
  await handle.scrollIntoView();
  const box = await handle.boundingBox();
  await handle.dispose();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Presses the mouse on an element for ms, then lets go. */
export async function pressFor(page, selector, ms) {
  const { x, y } = await centreOf(page, selector);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await delay(ms);
  await page.mouse.up();
}

/** A click on a button once it is shown. */
export async function press(page, selector) {
  const button = await page.waitForSelector(selector, { visible: true });
  await button.click();
  await button.dispose();
}

/** Types into a box as the operator does: select what is there, type, Enter. */
export async function typeInto(page, selector, text) {
  const box = await page.waitForSelector(selector, { visible: true });
  await box.click({ clickCount: 3 });
  await page.keyboard.press('Backspace');
  if (text !== '') await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await box.dispose();
}
