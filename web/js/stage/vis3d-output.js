// What each fixture of the 3D render shows, worked out from its state as the
// stage draws it (visOf): a head's colour (with the wheel's colour cycle), its
// gobo slot (with the gobo cycle), the strobe's gate and how lit it is; a
// bar's cells; a par's LEDs. Plain numbers and colours, no GPU: the render
// applies them.

import { profileOf } from '../rig/fixture.js';

/** Plain colours of a wheel step by at this many a second while it cycles. */
export const COLOR_CYCLE_HZ = 1.4;
/** Gobo slots 1-7 step by at this many a second while the wheel cycles. */
export const GOBO_CYCLE_HZ = 0.8;
export const GOBO_SLOTS = 7;
/** A strobing fixture is open this share of each flash cycle. */
export const STROBE_OPEN_SHARE = 0.22;
const STROBE_LO = 10;
const STROBE_HI = 249;
const AUTO_COLOR = 'Auto cycle';
const AUTO_GOBO = 'Auto';

const hold01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);
const num = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);

/**
 * How lit a fixture is, 0-1: its dimmer under the master. A profile without
 * a dimmer channel reads its stored dimmer just the same.
 */
export function litOf(f, master) {
  return hold01((num(f.dimmer) * num(master)) / 255 / 255);
}

/** The strobe's gate at time t (seconds): 1 open, 0 shut. */
export function strobeGate(mode, strobe, t) {
  const value = num(strobe);
  if (!profileOf(mode)?.map?.strobe || value < STROBE_LO || value > STROBE_HI) return 1;
  const hz = 1 + ((value - STROBE_LO) / (STROBE_HI - STROBE_LO)) * 18;
  const phase = (t * hz) % 1;
  return phase < STROBE_OPEN_SHARE ? 1 : 0;
}

/** True when a strobe is running: the render then draws every frame. */
export function strobing(mode, strobe) {
  const value = num(strobe);
  return Boolean(profileOf(mode)?.map?.strobe) && value >= STROBE_LO && value <= STROBE_HI;
}

/** A wheel's plain colours: no cycle, no white, no split colours. */
export function plainColors(wheel) {
  return wheel.filter((e) => e.name !== AUTO_COLOR && e.name !== 'White' && !e.name.includes('+'));
}

/**
 * The colour a head shows at time t: its wheel entry, or while the wheel
 * cycles, the plain colours one after another.
 * @param {{name:string, css:string}} entry colorOf the fixture
 * @param {{name:string, css:string}[]} wheel colorsOf the fixture
 */
export function headColor(entry, wheel, t) {
  if (entry.name !== AUTO_COLOR) return entry.css;
  const plain = plainColors(wheel);
  if (plain.length === 0) return entry.css;
  return plain[Math.floor(t * COLOR_CYCLE_HZ) % plain.length].css;
}

/** The gobo slot (0 open, 1-7) a head shows at time t. */
export function goboSlot(name, t) {
  if (name === AUTO_GOBO) return 1 + (Math.floor(t * GOBO_CYCLE_HZ) % GOBO_SLOTS);
  const m = /^Gobo (\d+)$/.exec(String(name ?? ''));
  return m ? Math.min(GOBO_SLOTS, Number(m[1])) : 0;
}

/** True when the head's look moves by itself (a cycle or a strobe). */
export function headAnimates(f, colorName, goboName) {
  return colorName === AUTO_COLOR || goboName === AUTO_GOBO || strobing(f.mode, f.strobe);
}

/**
 * True when a fixture's look changes by itself with nothing else changing, so
 * the render draws every frame: a lit head whose wheel cycles or whose
 * shutter strobes, a lit bar or par that strobes, a hazer blowing bubbles.
 * @param {string} kind
 * @param {object} f the fixture as drawn
 * @param {number} master
 * @param {string|null} [colorName] a head's colour entry's name
 * @param {string|null} [goboName] a head's gobo's name
 */
export function animatesByItself(kind, f, master, colorName = null, goboName = null) {
  if (kind === 'hazer') return num(f.bubble) > 0;
  if (litOf(f, master) <= 0) return false;
  if (kind === 'head') return headAnimates(f, colorName, goboName);
  return (kind === 'bar' || kind === 'par') && strobing(f.mode, f.strobe);
}

/**
 * A head's output at time t.
 * @returns {{lit:number, css:string, gobo:number, lensGlow:number}}
 */
export function headOutput(f, master, entry, wheel, goboName, t) {
  const lit = litOf(f, master) * strobeGate(f.mode, f.strobe, t);
  return { lit, css: headColor(entry, wheel, t), gobo: goboSlot(goboName, t), lensGlow: 0.6 + 2.4 * lit };
}

/** Candela of a head at full, by its wheel size. */
export const HEAD_CANDELA = Object.freeze({ small: 900, medium: 1560, large: 2280 });

/**
 * The spotlight of a head: intensity and cone for the beam's half-angle.
 * @returns {{intensity:number, angle:number, penumbra:number}}
 */
export function headSpot(wheel, lit, beamHalf) {
  return { intensity: (HEAD_CANDELA[wheel] ?? HEAD_CANDELA.small) * lit, angle: 1.12 * beamHalf, penumbra: 0.28 };
}

/**
 * A bar's light from its cells' beam colours ({r,g,b} 0-1 each, already
 * scaled by their levels): the colour normalised, warm white when dark, at
 * 160 × the mean cell brightness.
 */
export function barLight(cells) {
  let r = 0;
  let g = 0;
  let b = 0;
  for (const c of cells) {
    r += c.r;
    g += c.g;
    b += c.b;
  }
  const sum = r + g + b;
  const n = Math.max(1, cells.length);
  const colour = sum > 1e-6 ? { r: r / Math.max(r, g, b), g: g / Math.max(r, g, b), b: b / Math.max(r, g, b) }
    : { r: 1, g: 0.913, b: 0.784 };
  return { colour, intensity: 160 * (sum / 3 / n), angle: 0.2, penumbra: 0.7 };
}

/** A par's light: the round 64-LED family is narrower and dimmer than the 12-lens one. */
export function parLight(family, lit) {
  return family === 'slimpar64'
    ? { intensity: lit * 62, angle: 0.2, penumbra: 0.55 }
    : { intensity: lit * 85, angle: 0.35, penumbra: 0.55 };
}

/** The round par's emitters: 8 concentric rings of 5, 10, … 40 LEDs, red, green, blue and amber in turn. */
export function parLeds() {
  const leds = [];
  const types = ['r', 'g', 'b', 'a'];
  let n = 0;
  for (let ring = 1; ring <= 8; ring++) {
    const count = ring * 5;
    for (let k = 0; k < count; k++) leds.push({ ring, angle: (2 * Math.PI * k) / count, type: types[n++ % 4] });
  }
  return leds;
}

/** A hybrid bar's beam LEDs wash its colour toward this warm white. */
export const WARM_WHITE = '#FFE9C8';
const BEAM_OVER = 0.78;
export const BAR_CELLS = 14;

function rgbOf(css) {
  const m = /^#([0-9a-f]{6})$/i.exec(String(css ?? '').trim());
  if (m) {
    const n = parseInt(m[1], 16);
    return { r: (n >> 16) / 255, g: ((n >> 8) & 255) / 255, b: (n & 255) / 255 };
  }
  const rgb = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)/i.exec(String(css ?? ''));
  if (rgb) return { r: rgb[1] / 255, g: rgb[2] / 255, b: rgb[3] / 255 };
  return { r: 0, g: 0, b: 0 };
}
export { rgbOf };

const mixRgb = (a, b, t) => ({ r: a.r + (b.r - a.r) * t, g: a.g + (b.g - a.g) * t, b: a.b + (b.b - a.b) * t });

/**
 * The 14 cells of a bar, in physical order along it: each one's backlight
 * colour (0-1 rgb, before brightness) and its beam lens's level (0-1).
 * @param {object} f the bar as the stage draws it
 * @param {object} p its profile
 * @param {{own: string, second: string, section: (s:number) => string}} colours the fixture's colour, its
 *   second colour, and a pixel bar's section s colour (all css)
 * @param {(k:number, n:number) => number} segAt the section at physical place k of n
 */
export function barCells(f, p, colours, segAt) {
  const hybrid = p.whiteIsBeam === true;
  const level = (v) => Math.min(1, Math.max(0, num(v) / 255));
  const beam1 = level(f.beam);
  const beam2 = p.map?.dw !== undefined ? level(f.beam2) : beam1;
  const warm = rgbOf(WARM_WHITE);
  const cells = [];
  for (let k = 0; k < BAR_CELLS; k++) {
    let colour;
    let beam;
    if (p.pixels) {
      const s = segAt(Math.floor((k * p.pixels.count) / BAR_CELLS), p.pixels.count);
      const seg = Array.isArray(f.segs) ? f.segs[s] : null;
      beam = hybrid ? level(seg && seg.beam != null ? seg.beam : f.beam) : 0;
      colour = rgbOf(colours.section(s));
    } else if (p.secondSplit) {
      const s = segAt(k >= BAR_CELLS / 2 ? 1 : 0, 2);
      beam = hybrid ? (s === 0 ? beam1 : beam2) : 0;
      colour = rgbOf(s === 0 ? colours.own : colours.second);
    } else {
      beam = hybrid ? beam1 : 0;
      colour = rgbOf(p.map?.dr !== undefined ? colours.second : colours.own);
    }
    if (hybrid) colour = mixRgb(colour, warm, BEAM_OVER * beam);
    cells.push({ colour, beam });
  }
  return cells;
}
