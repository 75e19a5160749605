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
