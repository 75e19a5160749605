// Answering the setup wizard as an operator does — typing into its boxes,
// pressing its buttons, dragging its rows with the mouse — and reading what
// it shows.

import { press, typeInto } from './input.js';
import { waitFor } from './session.js';

export const wizardOpen = (page) => page.$eval('#wizard', (el) => el.open);
export const wizardTitle = (page) => page.$eval('#wizard-title', (el) => el.textContent);
export const wizardMsg = (page) => page.$eval('#wizard-msg', (el) => ({ text: el.textContent, kind: el.dataset.kind }));

export async function waitForTitle(page, title) {
  await waitFor(async () => (await wizardOpen(page)) && (await wizardTitle(page)) === title, { what: `the wizard at ${title}` });
}

export async function waitForMsg(page, text) {
  await waitFor(async () => (await wizardMsg(page)).text === text, { what: `the wizard to say ${text}` });
}

/** The forward button ("Next", "Finish", "Done"). */
export const forward = (page) => press(page, '#wizard-next');

/** Types a room box's value, keystroke by keystroke. */
export const typeRoom = (page, field, text) => typeInto(page, `#wizard-body [data-wiz-room="${field}"]`, text);

/** Presses a profile's + as many times as asked, in the order given: [[mode id, count], …]. */
export async function addFixtures(page, counts) {
  for (const [mode, n] of counts) {
    for (let k = 0; k < n; k++) await press(page, `#wizard-body [data-mode="${mode}"] [data-role="plus"]`);
  }
}

/** The layout rows' names, top to bottom ("1. Head", …). */
export const layoutNames = (page) => page.$$eval('#wizard-body .wiz-row .wiz-name', (n) => n.map((x) => x.textContent));

const rowAt = (place) => `#wizard-body .wiz-row[data-place="${place}"]`;

/**
 * Drags the layout row at place `from` (1-based) with the mouse, by its
 * name, until its middle is just past the middle of the row now at place
 * `to`, and lets go. Both rows must fit in the list's view.
 */
export async function dragRow(page, from, to) {
  // The upper row well inside the list, clear of the band where holding a row scrolls the list.
  await page.$eval(rowAt(Math.min(from, to)), (el) => {
    const body = el.closest('#wizard-body');
    body.scrollTop += el.getBoundingClientRect().top - body.getBoundingClientRect().top - 80;
  });
  const grab = await page.$(`${rowAt(from)} .wiz-row-name`);
  const box = await grab.boundingBox();
  await grab.dispose();
  const middle = (place) => page.$eval(rowAt(place), (el) => {
    const r = el.getBoundingClientRect();
    return r.top + r.height / 2;
  });
  const [start, target] = [await middle(from), await middle(to)];
  // Down: past the target's middle; up: short of it.
  const end = target + (to > from ? 6 : -6);
  const x = box.x + box.width / 2;
  await page.mouse.move(x, start);
  await page.mouse.down();
  await page.mouse.move(x, end, { steps: 12 });
  await page.mouse.up();
}

/** The patch table as shown: one [#, fixture, address, uses] per row. */
export const patchTable = (page) => page.$$eval('#wizard-body .wiz-table tbody tr', (rows) => rows.map((r) => [
  r.cells[0].textContent, r.cells[1].querySelector('.wiz-name').textContent, r.cells[2].textContent, r.cells[3].textContent,
]));

/** The rig file of the live rig, without the time it was taken. */
export const liveRig = (page) => page.evaluate(() => {
  const { exported, ...rest } = window.controller.configSnapshot();
  return rest;
});
