// Fog and haze as the stage picture shows them: puffs of smoke emitted while
// a machine puts out, then left to rise, spread, slow and fade on their own
// (which is why fog stays in the room after the button comes up); the room's
// haze density, which builds while hazers run and falls away slowly; and a
// hazer's bubbles. Plain numbers in room metres: the stage drawing projects
// and paints them.

import { HAZE_MAX } from '../rig/fixture.js';
import { frac } from './effect-maths.js';

/** At most this many puffs per machine: beyond it the oldest (the faintest) goes. */
export const MAX_PUFFS = 14;
const PUFF_START_Y = 0.45;
const SIDE_SPEED = 0.35;
const RISE_DRAG = 0.55;
const MAX_RADIUS = 2.6;
const HAZE_GAIN = 0.085;
const HAZE_LOSS = 0.012;

/** How each kind of machine puts smoke into the room. */
const MACHINES = Object.freeze({
  hazer: Object.freeze({ rate: 2.2, rise: 0.55, radius: 0.3, grow: 0.22, life: 9.0, tint: '#D8E0EA', alpha: 0.11 }),
  fogger: Object.freeze({ rate: 9, rise: 2.6, radius: 0.18, grow: 0.42, life: 6.0, tint: '#C2CBD6', alpha: 0.28 }),
});
/** A fogger lights its own smoke once its LEDs are above this share of full. */
const FOG_LIT_FROM = 0.04;

const BUBBLES = 7;
const BUBBLE_LAP_S = 3.2;
export const BUBBLE_FILL = '#EAF2FA';

/**
 * What a machine puts out, 0-1: a hazer's haze over its top level, a
 * fogger's fog over 255.
 * @param {string} kind
 * @param {object} f the machine as the stage picture sees it
 */
export function smokeLevel(kind, f) {
  if (kind === 'hazer') return Math.min(1, Math.max(0, Number(f.haze) || 0) / HAZE_MAX);
  if (kind === 'fogger') return Math.min(1, Math.max(0, Number(f.fog) || 0) / 255);
  return 0;
}

/** A cheap repeatable jitter 0-1 for the puff numbered n. */
function puffJitter(n) {
  return frac(Math.sin(n * 12.9898) * 43758.5453);
}

const hold = (v, lo, hi) => (v < lo ? lo : v > hi ? hi : v);

/** The smoke of every machine in the room, moved on by each animation frame. */
export class SmokeField {
  constructor() {
    /** machine key → {acc, count, puffs} */
    this.machines = new Map();
    /** The room's haze density, 0-1. */
    this.haze = 0;
  }

  /** Every puff in the room, with the kind of machine it came from. */
  get puffs() {
    const out = [];
    for (const m of this.machines.values()) out.push(...m.puffs);
    return out;
  }

  /**
   * One frame of dt seconds.
   * @param {number} dt
   * @param {{key: *, kind: string, level: number, fan?: number, pos: {x: number, y: number, z: number}}[]} sources
   *   each fogger and hazer with what it puts out now
   * @param {{x0: number, x1: number, y0: number, y1: number, z0: number, z1: number}} room where smoke can go
   * @returns {boolean} whether anything is still moving
   */
  step(dt, sources, room) {
    const d = Math.max(0, Number(dt) || 0);
    for (const m of this.machines.values()) {
      for (const puff of m.puffs) movePuff(puff, d, room);
      m.puffs = m.puffs.filter((puff) => puff.age <= puff.life);
    }
    let hazing = 0;
    let emitting = false;
    for (const src of sources) {
      if (src.kind === 'hazer') hazing += src.level;
      if (src.level > 0) emitting = true;
      this._emit(src, d);
    }
    this.haze = hold(this.haze + (hazing * HAZE_GAIN - HAZE_LOSS) * d, 0, 1);
    for (const [key, m] of this.machines) if (m.puffs.length === 0 && m.acc === 0) this.machines.delete(key);
    return emitting || this.haze > 0 || this.machines.size > 0;
  }

  _emit(src, dt) {
    const style = MACHINES[src.kind];
    if (!style) return;
    let m = this.machines.get(src.key);
    if (!m) {
      if (!(src.level > 0)) return;
      m = { acc: 0, count: 0, puffs: [] };
      this.machines.set(src.key, m);
    }
    if (!(src.level > 0)) {
      m.acc = 0;
      return;
    }
    // A long gap between frames (a hidden page) cannot make more puffs than a machine keeps.
    m.acc = Math.min(MAX_PUFFS, m.acc + src.level * style.rate * dt);
    while (m.acc >= 1) {
      m.acc -= 1;
      m.puffs.push(newPuff(src, style, ++m.count));
      if (m.puffs.length > MAX_PUFFS) m.puffs.shift();
    }
  }
}

function newPuff(src, style, n) {
  const jit = puffJitter(n);
  const angle = jit * 2 * Math.PI;
  const side = SIDE_SPEED * (src.kind === 'hazer' ? 1 + (2 * (Number(src.fan) || 0)) / 255 : 0.5);
  return {
    kind: src.kind,
    key: src.key,
    x: src.pos.x,
    y: src.pos.y + PUFF_START_Y,
    z: src.pos.z,
    vx: Math.cos(angle) * side,
    vy: style.rise * (0.75 + 0.5 * jit),
    vz: Math.sin(angle) * side,
    r: style.radius,
    grow: style.grow,
    age: 0,
    life: style.life * (0.8 + 0.4 * jit),
  };
}

/** Ages, moves, slows the rise, grows and keeps the puff in the room: clamped, so haze banks against a wall. */
function movePuff(puff, dt, room) {
  puff.age += dt;
  puff.x = hold(puff.x + puff.vx * dt, room.x0, room.x1);
  puff.y = hold(puff.y + puff.vy * dt, room.y0, room.y1);
  puff.z = hold(puff.z + puff.vz * dt, room.z0, room.z1);
  puff.vy -= puff.vy * Math.min(1, RISE_DRAG * dt);
  puff.r = Math.min(MAX_RADIUS, puff.r + puff.grow * dt);
}

/**
 * How a puff is painted: pale grey-blue for haze; for fog the fogger's own
 * colour when it lights its smoke, else grey. Faded in over the first fifth
 * of its life and out over the rest.
 * @param {{kind: string, age: number, life: number}} puff
 * @param {{lit?: number, css?: string}} [fogger] the fogger's light as a share of full (dimmer × master) and colour
 * @returns {{color: string, opacity: number}}
 */
export function puffLook(puff, fogger = {}) {
  const style = MACHINES[puff.kind] ?? MACHINES.hazer;
  const t = puff.life > 0 ? puff.age / puff.life : 1;
  const opacity = Math.min(1, t / 0.2) * (1 - t) ** 2 * style.alpha;
  const lit = puff.kind === 'fogger' && (fogger.lit ?? 0) > FOG_LIT_FROM && fogger.css;
  return { color: lit ? fogger.css : style.tint, opacity: Math.max(0, opacity) };
}

/**
 * A hazer's bubbles at a moment: each rises through the plume on its own
 * clock, drifting sideways and growing, and pops near the top.
 * @param {number} seconds any steady clock
 * @param {{height: number, topRadius: number}} plume the plume's size in metres
 * @returns {{up: number, side: number, scale: number, opacity: number}[]} height and sideways drift in
 *   metres from the plume's foot, the bubble's size as a share of its base size, and its opacity
 */
export function bubblesAt(seconds, plume) {
  const out = [];
  for (let k = 0; k < BUBBLES; k++) {
    const t = frac(seconds / BUBBLE_LAP_S + k / BUBBLES);
    out.push({
      up: t * 1.25 * plume.height,
      side: Math.sin(2.4 * k + 3.1 * t) * 0.55 * plume.topRadius * t,
      scale: 0.6 + 0.8 * t,
      opacity: 0.55 * (1 - t),
    });
  }
  return out;
}
