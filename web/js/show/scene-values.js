// How single values in a scene file are read: levels, seconds, colours,
// points, slugs and text. Nothing here trusts its input: anything that is not
// what it should be reads as no value (undefined) or is held to its range.

/** A decimal number written as text (no hex, no "Infinity", no blanks). */
const NUMBER_TEXT = /^\s*[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?\s*$/;
const PERCENT_TEXT = /^\s*(-?\d+(?:\.\d+)?)\s*%\s*$/;
const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;

/**
 * A number from a number or from text that holds one; undefined otherwise.
 * Infinities stay (the caller clamps them); NaN is no number.
 * @param {*} v
 * @returns {number|undefined}
 */
export function readNumber(v) {
  if (typeof v === 'number') return Number.isNaN(v) ? undefined : v;
  if (typeof v === 'string' && NUMBER_TEXT.test(v)) return Number(v);
  return undefined;
}

// <= so that -0 reads as 0.
const hold = (n, lo, hi) => (n <= lo ? lo : n >= hi ? hi : n);

/**
 * A level 0-max, whole: a number (clamped, rounded), "NN%" of max, text
 * holding a number, true (max) or false (0). Anything else is no value.
 * @param {*} v
 * @param {number} [max]
 * @returns {number|undefined}
 */
export function readLevel(v, max = 255) {
  if (v === true) return max;
  if (v === false) return 0;
  if (typeof v === 'string') {
    const pct = PERCENT_TEXT.exec(v);
    if (pct) return Math.round((hold(Number(pct[1]), 0, 100) / 100) * max);
  }
  const n = readNumber(v);
  return n === undefined ? undefined : Math.round(hold(n, 0, max));
}

/**
 * Seconds 0-max, not rounded; no value for missing, blank or non-numeric input.
 * @param {*} v
 * @param {number} [max]
 * @returns {number|undefined}
 */
export function readSecs(v, max = 600) {
  const n = readNumber(v);
  return n === undefined ? undefined : hold(n, 0, max);
}

/** True for exactly "#" and six hex digits. */
export function isHex(v) {
  return typeof v === 'string' && HEX_COLOUR.test(v);
}

const finite = (v) => typeof v === 'number' && Number.isFinite(v);

/**
 * A stage point {x, y, z} in metres: x and z must be numbers, y may be left
 * out and reads as 0. Anything else is no point.
 * @param {*} v
 * @returns {{x: number, y: number, z: number}|undefined}
 */
export function readPoint(v) {
  if (!isRecord(v) || !finite(v.x) || !finite(v.z)) return undefined;
  return { x: v.x, y: finite(v.y) ? v.y : 0, z: v.z };
}

/** A plain object (not null, not a list). */
export function isRecord(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

/** Text as written: strings as they are, finite numbers as their digits, anything else empty. */
export function textOf(v) {
  if (typeof v === 'string') return v;
  return finite(v) ? String(v) : '';
}

/** The first max characters (code points, so no character is split in half). */
export function cut(text, max) {
  if (text.length <= max) return text;
  let out = '';
  let count = 0;
  for (const ch of text) {
    if (count++ === max) break;
    out += ch;
  }
  return out;
}

/** Trimmed and cut to max characters, with no space left at the cut. */
export function trimCut(text, max) {
  return cut(text.trim(), max).trimEnd();
}

const SLUG_MAX = 48;

/**
 * An id made from text: lower-cased, decomposed into base letters and marks,
 * every run of anything but a-z and 0-9 one "-", no "-" at either end, at
 * most 48 characters.
 * @param {*} text
 * @returns {string}
 */
export function slugify(text) {
  const slug = textOf(text)
    .toLowerCase()
    .normalize('NFKD')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  // A cut that lands on a "-" would leave an id that reads differently the
  // next time it is slugged, so the dash goes too.
  return slug.length <= SLUG_MAX ? slug : slug.slice(0, SLUG_MAX).replace(/-+$/, '');
}

/**
 * base, or base with "-2", "-3", … when taken; the base is shortened where
 * needed so the result is still a slug of at most 48 characters.
 * @param {string} base
 * @param {(id: string) => boolean} taken
 */
export function freeId(base, taken) {
  if (!taken(base)) return base;
  for (let n = 2; ; n++) {
    const suffix = '-' + n;
    const id = base.slice(0, SLUG_MAX - suffix.length).replace(/-+$/, '') + suffix;
    if (!taken(id)) return id;
  }
}

/** How a value is shown inside a note: text as it is, anything else as JSON. */
export function shown(v) {
  if (typeof v === 'string') return v;
  if (v === undefined || v === null) return '';
  try {
    return JSON.stringify(v) ?? '';
  } catch {
    return '';
  }
}

/** A deep copy through JSON. */
export function cloneJson(v) {
  return JSON.parse(JSON.stringify(v));
}
