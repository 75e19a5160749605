// What the browser edition says in the Settings sections whose feature runs
// in the desktop app only, instead of leaving them out without a word.

import { OLA_BROWSER_NOTE } from '../link/ola-rules.js';

export const DESKTOP_ONLY = Object.freeze({
  autosave: 'Autosave into a folder runs in the desktop app, or in Chrome or Edge — in this browser, use Export '
    + 'and Import under Rig files and Scene files.',
  remote: 'Remote control runs in the desktop app only.',
  updates: 'Checking for and installing updates runs in the desktop app only — the browser edition comes up to '
    + 'date with the page itself.',
  output: OLA_BROWSER_NOTE,
  system: 'The system tray runs in the desktop app only.',
});

/**
 * The sections that show only their line here, in list order: none in the
 * desktop app; autosave only when the browser cannot keep named files.
 * @param {{desktop: boolean, namedFiles: boolean}} page
 * @returns {{section: string, text: string}[]}
 */
export function desktopOnlyNotes({ desktop, namedFiles }) {
  if (desktop) return [];
  return Object.entries(DESKTOP_ONLY)
    .filter(([section]) => section !== 'autosave' || !namedFiles)
    .map(([section, text]) => ({ section, text }));
}
