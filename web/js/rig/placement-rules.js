// What a setup card shows about where a fixture stands: the mounts and
// orientations it may pick, whether it has a section order to reverse, the
// resolved place line, and the placement controls' tooltips.

import { MOUNTS, ORIENTS, autoOrient, kindOfMode, mountFits, profileOf } from './fixture.js';
import { metresText } from './room.js';

export const ORIENT_TIP = 'Which way the fixture points with pan and tilt at home. '
  + 'Auto hangs it from the truss or a leg and stands it on the floor.';
export const FLIP_TIP = 'Turn this on if effects run along this bar the opposite way to the rest of the rig — '
  + 'it means the bar is hung end for end, which no channel can tell us.';
export const POS_TIPS = Object.freeze({
  x: 'across — metres, blank for auto',
  y: 'height — metres, blank for auto',
  z: 'upstage — metres, blank for auto',
});

/** Kinds that point somewhere at rest, and so have an orientation to pick. */
const ORIENTED_KINDS = ['head', 'bar', 'par'];

/** The mounts a profile fits, in mount order: [{id, label}]. */
export function mountChoices(mode) {
  return Object.keys(MOUNTS).filter((id) => mountFits(id, mode)).map((id) => ({ id, label: MOUNTS[id].label }));
}

/** "Auto — hanging" or "Auto — standing", after what auto resolves to on this mount. */
export function autoOrientLabel(mount) {
  return autoOrient(mount) === 'up' ? 'Auto — standing' : 'Auto — hanging';
}

/**
 * The orientation picker's entries — Auto (id '') first, then every
 * orientation, the upright ones for bars only — or null for a kind that
 * gets no picker.
 * @returns {{id: string, label: string}[]|null}
 */
export function orientChoices(mode, mount) {
  const kind = kindOfMode(mode);
  if (!ORIENTED_KINDS.includes(kind)) return null;
  const list = Object.entries(ORIENTS)
    .filter(([, o]) => !o.upright || kind === 'bar')
    .map(([id, o]) => ({ id, label: o.label }));
  return [{ id: '', label: autoOrientLabel(mount) }, ...list];
}

/** A bar whose sections are told apart on the wire: per-section pixels, or sections with a second colour group. */
export function hasSectionOrder(mode) {
  const p = profileOf(mode);
  return Boolean(p.pixels || (p.segments && p.map.dr !== undefined));
}

/** "at 1.38, 5.50, 5.50 m" */
export function placeText(place) {
  return `at ${metresText(place.x)}, ${metresText(place.y)}, ${metresText(place.z)} m`;
}
