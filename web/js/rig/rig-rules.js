// What the Rig tab shows about the patch: the profile pickers' groups and a
// setup card's channel range, warning state and address tooltip.

import { HAZE_MAX, KINDS, MODE_IDS, kindOfMode, profileOf } from './fixture.js';

const TIP_OVER = (max) => `This fixture sits above channel ${max}, which is the highest the bridge transmits — `
  + 'nothing sent to it reaches the rig. Re-address it lower, or reflash with a higher MAX_CHANNELS.';
const TIP_CLASH = 'This fixture overlaps another fixture’s channel range — fix the addresses.';
const TIP_PLAIN = 'DMX start address set on the fixture. Blank = auto.';

/**
 * @param {{start: number, chans: number, auto: boolean, over: boolean, clash: boolean, bridgeMax: number|null}} block
 * @returns {{text: string, warn: boolean, tip: string}}
 */
export function addrRange({ start, chans, auto, over, clash, bridgeMax }) {
  const warn = over || clash;
  let text = `ch ${start}–${start + chans - 1}`;
  if (auto) text += ' (auto)';
  if (over) text += ' — past the bridge limit';
  if (warn) text = '⚠ ' + text;
  const tip = over ? TIP_OVER(bridgeMax) : clash ? TIP_CLASH : TIP_PLAIN;
  return { text, warn, tip };
}

/**
 * Every profile grouped by kind in kind order, each group labelled with the
 * kind's plural noun; kinds with no profile are left out.
 * @returns {{label: string, options: {id: string, label: string}[]}[]}
 */
export function profileGroups() {
  return KINDS.map((kind) => ({
    label: kind.noun + 's',
    options: MODE_IDS.filter((id) => kindOfMode(id) === kind.id).map((id) => ({ id, label: profileOf(id).label })),
  })).filter((group) => group.options.length > 0);
}

/** The pale grey of a hazer's swatch while it hazes. */
const HAZE_GREY = '205,213,220';

/**
 * A card swatch's colour: what the fixture puts out, or for a hazer its haze
 * (a pale grey from 25 % to full opacity as haze rises to 126; the panel
 * colour when off).
 * @param {string} kind
 * @param {object} f the fixture's output record
 * @param {string} colorCss the display colour of its colour
 * @param {string} [offColor] a hazer's swatch while it is off
 */
export function swatchColor(kind, f, colorCss, offColor = 'var(--panel)') {
  if (kind !== 'hazer') return colorCss;
  const haze = Number(f.haze) || 0;
  if (haze <= 0) return offColor;
  const alpha = 0.25 + 0.75 * (Math.min(haze, HAZE_MAX) / HAZE_MAX);
  return `rgba(${HAZE_GREY},${Math.round(alpha * 1000) / 1000})`;
}

/** A fixture's light output as a share of full: its dimmer under the master. */
export function outputLevel(f, master) {
  const dimmer = Math.min(255, Math.max(0, Number(f.dimmer) || 0));
  return (dimmer / 255) * (Math.min(255, Math.max(0, Number(master) || 0)) / 255);
}
