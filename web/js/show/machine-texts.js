// Every sentence the rail's machines write: the flash, the fog hold and the
// haze switch — the buttons' tooltips and the command log's lines.

import { BLOWER_STEPS } from '../rig/fixture.js';

const s = (n) => (n === 1 ? '' : 's');

export const FLASH_TIP = 'Hold to bring the outer lights on every bar up to bright white (the bulbs stay as they are), '
  + 'with the other lights dimmed — or hold J. Let go and everything fades back to how it was.';
export const FLASH_NO_BARS = 'No light bars in this rig — add one in Setup.';
export const FLASH_DEADMAN_LOG = '! Flash released after 60s — the hold never let go.';

export const FOG_TIP = 'Hold to fire every fog machine in the rig. Releases the moment you let go.';
export const FOG_NONE = 'No fog machines in this rig — add a fogger in Setup.';
export const FOG_NONE_LOG = '! ' + FOG_NONE;
export const FOG_DEADMAN_LOG = '! Fog cut off after 30s — the hold never released.';
export const fogOnLog = (n) => `▶ FOG — ${n} machine${s(n)} firing.`;
export const fogWokeLog = (names) =>
  `  (${names.join(', ')}: LEDs were at zero, brought up so the fog has a colour.)`;
export const fogOffLog = (ms) => `■ Fog off (${(ms / 1000).toFixed(1)}s).`;

export const HAZE_TIP = 'Haze on or off across every hazer in the rig.';
export const HAZE_NONE = 'No hazers in this rig — add one in Setup.';
export const HAZE_NONE_LOG = '! ' + HAZE_NONE;
export const HAZE_OFF_LOG = '■ Haze off — fluid and fan.';

/** A fan level by its step's name in lower case, or "level {v}" between steps. */
export function fanName(v) {
  const step = BLOWER_STEPS.find((b) => b.val === v);
  return step ? step.name.toLowerCase() : `level ${v}`;
}

/** "▶ Haze ON — 2 machines, fan high / level 90." — each distinct fan setting once. */
export function hazeOnLog(fans) {
  const names = [...new Set(fans.map(fanName))];
  return `▶ Haze ON — ${fans.length} machine${s(fans.length)}, fan ${names.join(' / ')}.`;
}
