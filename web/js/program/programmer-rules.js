// The Programmer's rules as plain data and functions: its texts, the swatch
// order, the group buttons, the live effect blocks with their rows and
// sliders, and the sums its read-back shows (percentages, strobe rates,
// degrees from home). Nothing here touches the page or the rig.

import { PAN_TRAVEL_DEG, STROBE_OPEN_FROM, TILT_TRAVEL_DEG, kindInfo } from '../rig/fixture.js';

export const PROG_VIEWS = Object.freeze(['selection', 'each']);
export const PROG_VIEW_LABELS = Object.freeze({ selection: 'Selection', each: 'Each fixture' });
export const DEFAULT_PROG_VIEW = 'selection';
/** Where the view last shown is kept. */
export const PROG_VIEW_KEY = 'dmxProgView';

export const CLEAR_TIP = 'Forget the changes made by hand — the rig stays as it is';
export const INTRO = 'Select, then set. Click fixtures in the visualiser, or pick a group. The controls that appear '
  + 'here set everything selected at once — scenes are not affected. Shift-click a group to add it to the selection.';
export const HAZER_HINT = 'Hazers are run from the Haze switch on the left, or from their own card (Each fixture).';
export const NOTHING_SELECTED = 'Nothing selected';
export const STROBE_NOTE = 'Slide for the rate. Off puts the shutter back open.';
export const POSITION_NOTE = 'or drag a beam in the visualiser';
export const CUSTOM_TIP = 'Exact on LED fixtures; the nearest slot on a colour wheel';
export const CUSTOM_START = '#ff8000';

/** The colour swatches' order; colours not listed follow alphabetically. */
export const PROG_COLOR_ORDER = Object.freeze([
  'White', 'Red', 'Orange', 'Amber', 'Yellow', 'Green', 'Cyan', 'Light blue', 'Blue', 'Purple', 'Magenta', 'Pink',
  'Hot pink', 'Ultraviolet',
]);

/** The Select block's kind buttons: target word, label, the kind it picks. */
export const PROG_GROUPS = Object.freeze([
  Object.freeze({ word: 'heads', label: 'Heads', kind: 'head' }),
  Object.freeze({ word: 'bars', label: 'Bars', kind: 'bar' }),
  Object.freeze({ word: 'pars', label: 'Pars', kind: 'par' }),
  Object.freeze({ word: 'foggers', label: 'Foggers', kind: 'fogger' }),
  Object.freeze({ word: 'hazers', label: 'Hazers', kind: 'hazer' }),
]);

export const INTENSITY_QUICK = Object.freeze([['0', 0], ['50%', 128], ['Full', 255]]);
export const STROBE_QUICK = Object.freeze([['Off', 255], ['Slow', 55], ['Medium', 130], ['Fast', 215]]);
/** Strobe values at and above this read as open. */
export { STROBE_OPEN_FROM };

/** Half of each head's travel in degrees: the Position faders run ± this. */
export const PAN_HALF = PAN_TRAVEL_DEG / 2;
export const TILT_HALF = TILT_TRAVEL_DEG / 2;

const choices = (pairs) => Object.freeze(pairs.map(([value, label]) => Object.freeze({ value, label })));
const row = (key, pairs) => Object.freeze({ key, choices: choices(pairs) });

/**
 * The live effect blocks. The first row starts the effect; later rows and
 * the sliders only retune. A slider's `scale` turns its shown number into the
 * stored setting and back.
 */
export const LIVE_BLOCKS = Object.freeze({
  move: Object.freeze({
    title: 'Movement',
    rows: Object.freeze([
      row('shape', [['circle', 'Circle'], ['figure8', 'Figure 8'], ['sweep', 'Sweep'], ['nod', 'Nod'],
        ['square', 'Square'], ['diamond', 'Diamond']]),
      row('direction', [['forward', 'Forward'], ['reverse', 'Reverse'], ['alternate', 'Alternate']]),
      row('spread', [['none', 'Together'], ['index', 'Chase'], ['position', 'By position'], ['random', 'Random']]),
    ]),
    sliders: Object.freeze([
      Object.freeze({ key: 'size', label: 'Size', min: 0, max: 90, step: 1, unit: '°' }),
      Object.freeze({ key: 'period', label: 'Lap', min: 1, max: 30, step: 0.5, unit: ' s' }),
    ]),
    note: 'Centred on where each head points now. Record keeps it in a cue.',
    defaults: Object.freeze({ shape: 'circle', size: 30, period: 6, direction: 'forward', spread: 'index' }),
  }),
  pulse: Object.freeze({
    title: 'Pulse',
    rows: Object.freeze([
      row('shape', [['blink', 'Blink'], ['swell', 'Swell'], ['bump', 'Bump']]),
      row('spread', [['none', 'Together'], ['alternate', 'Alternate'], ['index', 'Chase'], ['position', 'By position'],
        ['random', 'Random']]),
    ]),
    sliders: Object.freeze([
      Object.freeze({ key: 'period', label: 'Beat', min: 0.2, max: 4, step: 0.1, unit: ' s' }),
      Object.freeze({ key: 'duty', label: 'On', min: 5, max: 95, step: 5, unit: '%', scale: 'fraction', only: 'blink' }),
      Object.freeze({ key: 'low', label: 'Floor', min: 0, max: 100, step: 5, unit: '%', scale: 'level' }),
    ]),
    note: 'Flashes up to each light’s own level. Chase and Alternate step along the selection.',
    defaults: Object.freeze({ shape: 'blink', duty: 0.5, low: 0, period: 1, spread: 'none' }),
  }),
  bulbs: Object.freeze({
    title: 'Bulbs',
    rows: Object.freeze([
      row('pattern', [['chase', 'Chase'], ['bounce', 'Bounce'], ['alternate', 'Alternate'], ['sparkle', 'Sparkle'],
        ['wave', 'Wave'], ['fill', 'Fill'], ['centre', 'Centre'], ['blink', 'Blink']]),
      row('direction', [['forward', 'Forward'], ['reverse', 'Reverse']]),
      row('target', [['bulbs', 'Bulbs only'], ['all', 'Bulbs + backlight']]),
      row('spread', [['none', 'Together'], ['index', 'Bar to bar'], ['alternate', 'Alternate bars'],
        ['position', 'By position']]),
    ]),
    sliders: Object.freeze([
      Object.freeze({ key: 'period', label: 'Lap', min: 0.5, max: 12, step: 0.5, unit: ' s' }),
      Object.freeze({ key: 'size', label: 'Size', min: 1, max: 14, step: 1, unit: '' }),
      Object.freeze({ key: 'low', label: 'Floor', min: 0, max: 100, step: 5, unit: '%', scale: 'level' }),
    ]),
    note: null, // says what the selected bars can pattern (bulbsNote)
    defaults: Object.freeze({
      pattern: 'chase', size: 3, period: 3, direction: 'forward', target: 'bulbs', low: 0, spread: 'none',
    }),
  }),
});

/** The live kinds in the order their blocks appear. */
export const LIVE_KINDS = Object.freeze(['pulse', 'bulbs', 'move']);

const s = (n) => (n === 1 ? '' : 's');

/** "{n} change{s} · {k} fixture{s}", or empty with nothing changed. */
export function changeCountText(n, k) {
  return n > 0 ? `${n} change${s(n)} · ${k} fixture${s(k)}` : '';
}

/** The line above the visualiser, from the selected fixtures' names in fixture order. */
export function selectionLine(names) {
  if (names.length === 0) return 'nothing selected — click fixtures to set them by hand';
  return `${names.length} selected: ${names.join(', ')} — scenes still play the whole rig`;
}

/** "H1 · P3": each fixture's kind letter and number, or "Nothing selected". */
export function selectionTags(entries) {
  if (entries.length === 0) return NOTHING_SELECTED;
  return entries.map(({ kind, index }) => kindInfo(kind).tag + (index + 1)).join(' · ');
}

/** A colour the swatches offer: not a split wheel name, not the colour macro. */
export function isSwatchColour(name) {
  return typeof name === 'string' && !name.includes('+') && name !== 'Auto cycle';
}

/** Compares two colour names by swatch order. */
export function swatchCompare(a, b) {
  const ia = PROG_COLOR_ORDER.indexOf(a);
  const ib = PROG_COLOR_ORDER.indexOf(b);
  if (ia >= 0 || ib >= 0) return (ia < 0 ? Infinity : ia) - (ib < 0 ? Infinity : ib);
  return a < b ? -1 : a > b ? 1 : 0;
}

/** A swatch's tooltip: its name, and how many selected lights take the nearest colour instead. */
export function swatchTip(name, lacking) {
  return lacking > 0 ? `${name} — ${lacking} of these can't make it and take the nearest colour` : name;
}

/** A 0-255 level as a whole percentage. */
export const percentOf = (v) => Math.round((v / 255) * 100);

/** A fader percentage as a level. */
export const levelOfPercent = (p) => Math.round(p * 2.55);

/** The rate a strobe value stands for, 0-100. */
export const strobeRate = (v) => Math.min(100, Math.max(0, Math.round(((v - 20) / 220) * 100)));

/** The strobe value of a rate fader at v (0-100). */
export const strobeOfRate = (v) => Math.round(20 + (v / 100) * 220);

const byte = (n) => Math.min(255, Math.max(0, Math.round(n)));

/** Pan or tilt at d degrees from a head's home (half the travel either way). */
export const fromHome = (home, d, half) => byte(home + (d / half) * 128);

/** Degrees from home of a pan or tilt value. */
export const degreesFrom = (home, v, half) => ((v - home) / 128) * half;

/**
 * A value line over several fixtures' numbers: "{p}%" when they agree,
 * "mixed · ~{p}%" when they differ, "—" with none. p of the average.
 * @param {number[]} values 0-255 levels
 */
export function levelLine(values) {
  if (values.length === 0) return { text: '—', average: null };
  const average = values.reduce((sum, v) => sum + v, 0) / values.length;
  const same = values.every((v) => v === values[0]);
  const p = percentOf(average);
  return { text: same ? `${p}%` : `mixed · ~${p}%`, average };
}

/**
 * The Strobe block's value line: "off" when every strober is open; otherwise
 * the running rates' average, "mixed · ~" when some are open or rates differ.
 */
export function strobeLine(values) {
  const running = values.filter((v) => v < STROBE_OPEN_FROM);
  if (running.length === 0) return 'off';
  const rates = running.map(strobeRate);
  const p = Math.round(rates.reduce((sum, r) => sum + r, 0) / rates.length);
  const mixed = running.length < values.length || rates.some((r) => r !== rates[0]);
  return mixed ? `mixed · ~${p}%` : `${p}%`;
}

/** The common name, or "mixed" ("—" for none). */
export function nameLine(names) {
  if (names.length === 0) return '—';
  return names.every((n) => n === names[0]) ? names[0] : 'mixed';
}

/** 'on' when every one of n has it, 'part' when some do, '' when none. */
export function markOf(have, n) {
  if (have === 0 || n === 0) return '';
  return have === n ? 'on' : 'part';
}

/**
 * A live block's value line: "off", or the first-row setting's label (or
 * "mixed") with how many of the block's fixtures run it.
 */
export function liveLine(labels, running, all) {
  if (running === 0) return 'off';
  const label = labels.every((l) => l === labels[0]) ? labels[0] : 'mixed';
  return `${label} · ${running}/${all}`;
}

/**
 * What the selected bars can pattern: "2 with all 14 bulbs · 1 in two halves
 * · 1 flashes as a whole" (parts present only when non-zero).
 * @param {{pixels: number[], halves: number, whole: number}} layouts the section counts of the pixel bars
 */
export function bulbsNote({ pixels, halves, whole }) {
  const parts = [];
  const bySize = new Map();
  for (const n of pixels) bySize.set(n, (bySize.get(n) ?? 0) + 1);
  for (const [n, k] of bySize) parts.push(`${k} with all ${n} bulbs`);
  if (halves > 0) parts.push(`${halves} in two halves`);
  if (whole > 0) parts.push(`${whole} ${whole === 1 ? 'flashes' : 'flash'} as a whole`);
  return parts.join(' · ');
}

/** A slider's shown number for a stored setting, and back. */
export function sliderShown(slider, v) {
  if (slider.scale === 'fraction') return Math.round(v * 100);
  if (slider.scale === 'level') return Math.round(v / 2.55);
  return v;
}

export function sliderStored(slider, shown) {
  if (slider.scale === 'fraction') return shown / 100;
  if (slider.scale === 'level') return levelOfPercent(shown);
  return shown;
}

/** A slider's readout: the shown number and its unit. */
export function sliderText(slider, shown) {
  const digits = slider.step < 1 ? 1 : 0;
  return Number(shown).toFixed(digits) + slider.unit;
}
