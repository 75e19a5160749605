// Dragging a row of the wizard's layout list: where the row would land, and
// how fast the list scrolls while the pointer is held near its top or bottom.

/** Within this many pixels of the list's top or bottom edge, the list scrolls. */
export const SCROLL_BAND_PX = 40;
/** The list scrolls at most this far per step. */
export const SCROLL_MAX_PX = 20;
/** Time between two scroll steps. */
export const SCROLL_EVERY_MS = 16;

/**
 * The place the dragged row lands on: the number of other rows whose middle
 * lies above the dragged row's middle.
 * @param {number[]} middles the other rows' middles
 * @param {number} middle the dragged row's middle, in the same coordinates
 */
export function dropPlace(middles, middle) {
  return middles.filter((m) => m < middle).length;
}

/**
 * How far the list scrolls in one step for a pointer at y: half the
 * distance into the band at either edge, at most SCROLL_MAX_PX, negative
 * upward; 0 outside the bands.
 * @param {number} y
 * @param {number} top the list's top edge
 * @param {number} bottom the list's bottom edge
 */
export function scrollStep(y, top, bottom) {
  const into = (depth) => Math.min(SCROLL_MAX_PX, Math.ceil(depth / 2));
  if (y < top + SCROLL_BAND_PX) return -into(top + SCROLL_BAND_PX - y);
  if (y > bottom - SCROLL_BAND_PX) return into(y - (bottom - SCROLL_BAND_PX));
  return 0;
}

/**
 * How far each other row slides while one is dragged from place `from`
 * towards place `to`: one row pitch up for the rows it passed going down,
 * one down for those it passed going up, 0 for the rest.
 * @returns {number[]} per row, in pitches (0 for the dragged row itself)
 */
export function slides(count, from, to) {
  return Array.from({ length: count }, (_, k) => {
    if (k === from) return 0;
    if (k > from && k <= to) return -1;
    if (k < from && k >= to) return 1;
    return 0;
  });
}
