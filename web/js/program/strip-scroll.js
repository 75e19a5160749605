// The card strip's wheel scrolling: a vertical wheel walks sideways along
// the rig, easing toward where the wheel asked to be rather than jumping.

/** Seconds: the easing's time constant. */
export const STRIP_SCROLL_TAU = 0.11;
/** The longest frame the easing takes into account, in seconds. */
const MAX_FRAME_S = 0.05;
/** Pixels: closer than this the strip snaps onto its target. */
const SNAP_PX = 0.5;
const LINE_PX = 16;

/**
 * A wheel's distance in pixels, by its delta mode: pixels, lines of 16 px,
 * or pages of the strip's width.
 */
export function wheelPixels(deltaMode, delta, pageWidth) {
  const d = Number(delta) || 0;
  if (deltaMode === 1) return d * LINE_PX;
  if (deltaMode === 2) return d * pageWidth;
  return d;
}

/** The target held within the strip's range [0, max]. */
export function holdTarget(target, max) {
  return Math.min(Math.max(0, max), Math.max(0, target));
}

/**
 * One animation frame of the easing: the gap closes by
 * gap × (1 − e^(−dt/τ)), dt capped at 0.05 s; within 0.5 px it snaps.
 * @param {number} pos where the strip is
 * @param {number} target where it is going
 * @param {number} dt seconds since the last frame
 */
export function easeStep(pos, target, dt) {
  const t = Math.min(MAX_FRAME_S, Math.max(0, dt));
  const next = pos + (target - pos) * (1 - Math.exp(-t / STRIP_SCROLL_TAU));
  return Math.abs(target - next) <= SNAP_PX ? target : next;
}

/**
 * Whether a wheel is left to the platform: a mainly horizontal gesture, or
 * one over a card that can still scroll its own contents that way.
 * @param {{deltaX: number, deltaY: number}} wheel
 * @param {{scrollTop: number, scrollHeight: number, clientHeight: number}|null} card
 */
export function leftToPlatform(wheel, card) {
  if (Math.abs(wheel.deltaX) > Math.abs(wheel.deltaY)) return true;
  if (!card) return false;
  if (wheel.deltaY < 0) return card.scrollTop > 0;
  if (wheel.deltaY > 0) return card.scrollTop + card.clientHeight < card.scrollHeight - 1;
  return false;
}
