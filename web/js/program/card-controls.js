// What a fixture's control card holds, by kind: each kind builds its own
// card from what its profile can really do, so no fader sits there driving
// nothing (a fogger has no pan, a hazer no colour, a bar without a strobe
// channel no strobe fader). Plain data; the page builds the card from it.

import { BLOWER_STEPS, HAZE_MAX, SECOND_LABEL, kindOfMode, profileOf } from '../rig/fixture.js';

export const CLEAN_TIP = 'Maintenance: runs the bubble pump to rinse it. Over DMX it runs until switched off.';
export const FOG_HOLD_LABEL = 'Fog — hold';

const fader = (key, tag, max = 255) => ({ type: 'fader', key, tag, max });
const picker = (key, label) => ({ type: 'picker', key, label });

/** A hybrid bar's beam faders: one, or one per half on a bar in two halves. */
function beamFaders(p) {
  if (!p.whiteIsBeam) return [];
  if (!p.secondSplit) return [fader('beam', 'Beam')];
  const far = p.secondLabel ? p.secondLabel.toLowerCase() : 'far half';
  return [fader('beam', 'Beam — near half'), fader('beam2', 'Beam — ' + far)];
}

/**
 * The controls of a control card for a profile, top to bottom. Kinds:
 * `fader` {key, tag, max}; `picker` {key, label} (its choices are the
 * fixture's own: colours, gobos, second colours, or the blower's steps);
 * `pickers` {items} (pickers side by side); `hold` {key, label};
 * `toggle` {key, label, tone, tip?}.
 * @param {string} mode
 */
export function cardControls(mode) {
  const p = profileOf(mode);
  switch (kindOfMode(mode)) {
    case 'head':
      return [
        { type: 'pickers', items: [picker('color', 'Colour'), picker('gobo', 'Gobo')] },
        fader('dimmer', 'Dimmer'), fader('pan', 'Pan'), fader('tilt', 'Tilt'), fader('strobe', 'Strobe'),
        fader('speed', 'Speed'),
      ];
    case 'fogger':
      return [
        picker('color', 'Colour'), { type: 'hold', key: 'fog', label: FOG_HOLD_LABEL },
        fader('fog', 'Fog'), fader('dimmer', 'Dimmer'), fader('strobe', 'Strobe'),
      ];
    case 'hazer':
      return [
        fader('haze', 'Haze', HAZE_MAX), picker('blower', 'Blower'),
        { type: 'toggle', key: 'bubble', label: 'Bubbles', tone: 'accent' },
        { type: 'toggle', key: 'clean', label: 'Clean pump', tone: 'warn', tip: CLEAN_TIP },
      ];
    default:
      return [
        picker('color', 'Colour'),
        ...(p.map.dr !== undefined ? [picker('dots', p.secondLabel ?? SECOND_LABEL)] : []),
        fader('dimmer', 'Dimmer'),
        ...beamFaders(p),
        ...(p.map.strobe !== undefined ? [fader('strobe', 'Strobe')] : []),
      ];
  }
}

/**
 * A picker's choices for fixture f: [{value, label}].
 * @param {object} host answers colorsOf, gobosOf, dotColorsOf
 */
export function pickerChoices(host, f, key) {
  switch (key) {
    case 'color':
      return host.colorsOf(f).map((e) => ({ value: e.name, label: e.name }));
    case 'gobo':
      return host.gobosOf(f).map((e) => ({ value: e.name, label: e.name }));
    case 'dots':
      return host.dotColorsOf(f).map((e) => ({ value: e.name, label: e.name }));
    case 'blower':
      return BLOWER_STEPS.map((s) => ({ value: String(s.val), label: s.name }));
    default:
      return [];
  }
}

/** The value a picker's choice sets: the blower's level as a number, the rest by name. */
export const pickedValue = (key, value) => (key === 'blower' ? Number(value) : value);
