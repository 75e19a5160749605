// The 3D render's own smoke: hundreds of puffs rather than the flat
// drawing's handful, driven by the same channels. A fogger fires a fast jet
// that slows and rises; a hazer breathes a slow, wide cloud. The room holds
// the smoke: at a wall a puff stops, bounces back a little and ages faster;
// at the roof it stops rising; at the floor it bounces. Also a hazer's
// bubbles. Plain numbers in room metres; the random source is injectable.

/** How each kind of machine puts smoke into the room; `blower` is the hazer's fan, 0-1. */
export const PUFF_KINDS = Object.freeze({
  fogger: Object.freeze({
    rate: 70, speed: () => [4.4, 5.8], spread: 0.22, r0: 0.07, grow: () => 0.62, life: 4.6,
    drag: 1.5, buoyancy: 0.2, keep: 260, alpha: 0.2, grey: 0.12,
  }),
  hazer: Object.freeze({
    rate: 16, speed: (blower) => [0.4 + 1.6 * blower, 0.4 + 1.6 * blower], spread: 0.35, r0: 0.15,
    grow: (blower) => 0.42 + 0.2 * blower, life: 11, drag: 0.45, buoyancy: 0.06, keep: 200, alpha: 0.045, grey: 0.07,
  }),
});
const MAX_RADIUS = 0.7 * 2.6;
const CURL = 0.05;
const WALL_BOUNCE = -0.2;
const WALL_AGEING = 2.5;
const FLOOR_BOUNCE = 0.3;
const FADE_IN = 0.12;

const BUBBLE_RATE = 9;
const BUBBLE_KEEP = 60;
const BUBBLE_SWELL_S = 0.08;

/** A puff's opacity share at this age: rising over the first 12% of its life, then falling as (1 − age/life)². */
export function puffFade(age, life) {
  const t = age / life;
  if (t < 0 || t >= 1) return 0;
  if (t < FADE_IN) return t / FADE_IN;
  return (1 - t) ** 2;
}

/**
 * Moves a puff one step inside the room.
 * @param {{x0,x1,y0,y1,z0,z1}} room
 */
export function movePuff(p, dt, room, kind) {
  const k = PUFF_KINDS[kind];
  const slow = Math.exp(-k.drag * dt);
  p.vx *= slow;
  p.vy = p.vy * slow + k.buoyancy * dt;
  p.vz *= slow;
  // A slow curl, different for each puff.
  p.vx += CURL * Math.sin(p.age * 0.9 + p.seed * 6.3) * dt;
  p.vz += CURL * Math.cos(p.age * 0.7 + p.seed * 4.1) * dt;
  p.x += p.vx * dt;
  p.y += p.vy * dt;
  p.z += p.vz * dt;
  p.r = Math.min(MAX_RADIUS, p.r + p.grow * dt);
  let ageing = 1;
  const wall = (axis, vel, lo, hi) => {
    if (p[axis] < lo) {
      p[axis] = lo;
      p[vel] *= WALL_BOUNCE;
      ageing = WALL_AGEING;
    } else if (p[axis] > hi) {
      p[axis] = hi;
      p[vel] *= WALL_BOUNCE;
      ageing = WALL_AGEING;
    }
  };
  wall('x', 'vx', room.x0, room.x1);
  wall('z', 'vz', room.z0, room.z1);
  if (p.y > room.y1) {
    p.y = room.y1;
    if (p.vy > 0) p.vy = 0;
  } else if (p.y < room.y0) {
    p.y = room.y0;
    p.vy = Math.abs(p.vy) * FLOOR_BOUNCE;
  }
  p.age += dt * ageing;
}

/** Every machine's smoke and bubbles in the room, moved on each frame. */
export class Smoke3D {
  /** @param {() => number} [random] 0-1 */
  constructor(random = Math.random) {
    this.random = random;
    /** key → {acc, puffs, bubbleAcc, bubbles} */
    this.machines = new Map();
  }

  /** Every live puff, each with its kind. */
  get puffs() {
    const out = [];
    for (const m of this.machines.values()) out.push(...m.puffs);
    return out;
  }

  get bubbles() {
    const out = [];
    for (const m of this.machines.values()) out.push(...m.bubbles);
    return out;
  }

  /** True while there is smoke or a bubble in the room. */
  get alive() {
    for (const m of this.machines.values()) if (m.puffs.length || m.bubbles.length) return true;
    return false;
  }

  /**
   * One frame of dt seconds.
   * @param {number} dt
   * @param {{key:*, kind:'fogger'|'hazer', level:number, blower?:number, bubbles?:boolean,
   *   at:{x,y,z}, dir:{x,y,z}}[]} sources where each machine's nozzle is, which way it blows, how hard
   * @param {{x0,x1,y0,y1,z0,z1}} room
   */
  step(dt, sources, room) {
    const d = Math.max(0, Math.min(0.1, Number(dt) || 0));
    const seen = new Set();
    for (const s of sources) {
      seen.add(s.key);
      let m = this.machines.get(s.key);
      if (!m) {
        m = { acc: 0, puffs: [], bubbleAcc: 0, bubbles: [] };
        this.machines.set(s.key, m);
      }
      this._emit(m, s, d);
      this._bubble(m, s, d);
    }
    for (const [key, m] of this.machines) {
      for (const p of m.puffs) movePuff(p, d, room, p.kind);
      m.puffs = m.puffs.filter((p) => p.age < p.life);
      for (const b of m.bubbles) {
        b.x += b.vx * d;
        b.y += b.vy * d;
        b.z += b.vz * d;
        b.age += d;
      }
      m.bubbles = m.bubbles.filter((b) => b.age < b.life);
      if (!seen.has(key) && m.puffs.length === 0 && m.bubbles.length === 0) this.machines.delete(key);
    }
  }

  _emit(m, s, dt) {
    const k = PUFF_KINDS[s.kind];
    const level = Math.min(1, Math.max(0, Number(s.level) || 0));
    if (!k || level <= 0) {
      m.acc = 0;
      return;
    }
    const blower = Math.min(1, Math.max(0, Number(s.blower) || 0));
    m.acc += k.rate * level * dt;
    const rnd = this.random;
    while (m.acc >= 1) {
      m.acc -= 1;
      const [lo, hi] = k.speed(blower);
      const speed = lo + (hi - lo) * rnd();
      const side = () => (rnd() - 0.5) * 2 * k.spread;
      m.puffs.push({
        kind: s.kind, x: s.at.x, y: s.at.y, z: s.at.z,
        vx: s.dir.x * speed + side(), vy: s.dir.y * speed + side() * 0.5, vz: s.dir.z * speed + side(),
        r: k.r0, grow: k.grow(blower), age: 0, life: k.life * (0.8 + 0.4 * rnd()), seed: rnd(),
      });
    }
    if (m.puffs.length > k.keep) m.puffs.splice(0, m.puffs.length - k.keep);
  }

  _bubble(m, s, dt) {
    if (!s.bubbles) {
      m.bubbleAcc = 0;
      return;
    }
    const rnd = this.random;
    m.bubbleAcc += BUBBLE_RATE * dt;
    while (m.bubbleAcc >= 1) {
      m.bubbleAcc -= 1;
      m.bubbles.push({
        x: s.at.x, y: s.at.y, z: s.at.z,
        vx: s.dir.x * 0.5 + (rnd() - 0.5) * 0.3, vy: 0.08 + 0.1 * rnd(), vz: s.dir.z * 0.5 + (rnd() - 0.5) * 0.3,
        r: 0.012 + 0.022 * rnd(), age: 0, life: 3 + 3 * rnd(),
      });
    }
    if (m.bubbles.length > BUBBLE_KEEP) m.bubbles.splice(0, m.bubbles.length - BUBBLE_KEEP);
  }
}

/** A bubble's radius at its age: it swells by a quarter in its last 0.08 s before it pops. */
export function bubbleRadius(b) {
  const left = b.life - b.age;
  return left < BUBBLE_SWELL_S ? b.r * (1 + 0.25 * (1 - left / BUBBLE_SWELL_S)) : b.r;
}

/** A puff's opacity: its kind's densest times its fade. */
export function puffAlpha(p) {
  return PUFF_KINDS[p.kind].alpha * puffFade(p.age, p.life);
}
