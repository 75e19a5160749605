// How a cue's values get there: the per-attribute fades of one fixture at
// progress p (0 at the cue's activation, 1 when its fade is done). Linear
// levels crossfade, pan and tilt ease at both ends, snap values jump at the
// start, and a colour crossfades its emitter mix on an LED fixture but snaps
// on a colour wheel. Pure: the caller owns the clock and the rig.

import { LED_MACRO_COLOR, blendMix, ledMix } from '../rig/fixture.js';
import { clamp, smoothstep } from '../core/util.js';
import { SCENE_ATTRS } from './scene-file.js';

const isMix = (m) => m !== null && typeof m === 'object';
const level = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

/** A linear level from start to target at p, whole and held to 0-255. */
export function fadeLinear(start, target, p) {
  return clamp(start + (target - start) * p);
}

/** Pan or tilt from start to target at p, eased at both ends, whole and held to 0-255. */
export function fadeMove(start, target, p) {
  return clamp(start + (target - start) * smoothstep(p));
}

/**
 * The colour written at p: the target's name with, on an LED fixture during
 * the fade, a mix blended emitter by emitter from where it started. A wheel,
 * the end of the fade, or the LED colour macro at either end take the
 * target at once.
 * @param {boolean} wheel the fixture changes colour with a wheel
 * @param {object} start the fixture at the cue's activation
 * @param {{name: string, mix: object|null}} target
 * @param {number} p
 * @param {object} out the frame values; color and mix are written
 */
export function fadeColor(wheel, start, target, p, out) {
  out.color = target.name;
  if (wheel || p >= 1 || target.name === LED_MACRO_COLOR || start.color === LED_MACRO_COLOR) {
    out.mix = target.mix;
    return;
  }
  const from = isMix(start.mix) ? start.mix : ledMix(start.color);
  out.mix = blendMix(from, target.mix ?? ledMix(target.name), p);
}

/**
 * Writes the fade values of one fixture's tracked attributes at p into out.
 * A start value the fixture lacks counts as 0 for a level and as the target
 * for pan and tilt.
 * @param {object} attrs the tracked attributes, as the fixture takes them
 * @param {object} start the fixture at the cue's activation
 * @param {boolean} wheel the fixture changes colour with a wheel
 * @param {number} p
 * @param {object} out
 */
export function fadeAttrs(attrs, start, wheel, p, out) {
  for (const key in attrs) {
    const target = attrs[key];
    switch (SCENE_ATTRS[key]) {
      case 'linear':
        out[key] = fadeLinear(level(start[key], 0), target, p);
        break;
      case 'move':
        out[key] = fadeMove(level(start[key], target), target, p);
        break;
      case 'color':
        fadeColor(wheel, start, target, p, out);
        break;
      default:
        out[key] = target;
    }
  }
}

/** The point s(p) of the way from a to b on each axis: a beam spot's straight path across the floor. */
export function glidePoint(a, b, p) {
  const s = smoothstep(p);
  return { x: a.x + (b.x - a.x) * s, y: a.y + (b.y - a.y) * s, z: a.z + (b.z - a.z) * s };
}
