// A head's volumetric beam in the 3D render: where the cone starts and ends,
// how wide it is at each end, and the light it scatters along a view ray —
// the same sums the beam's shader makes with BEAM_STEPS jittered samples, kept
// here in plain numbers so the shape of a beam can be checked without a GPU.

/** Ray-march samples per beam. */
export const BEAM_STEPS = 24;
/** The beam fades to this share over the last stretch before it lands. */
const LANDING_FLOOR = 0.4;
const LANDING_M = 0.35;

/**
 * Where a ray from inside the room leaves it, or null.
 * @param {{stageW:number, stageD:number, wallH:number}} geo
 * @returns {{t:number, point:{x:number,y:number,z:number}, face:string}|null}
 */
export function roomHit(geo, o, d) {
  const faces = [
    ['x', d.x > 0 ? geo.stageW / 2 : -geo.stageW / 2, d.x > 0 ? 'left' : 'right'],
    ['y', d.y > 0 ? geo.wallH : 0, d.y > 0 ? 'roof' : 'floor'],
    ['z', d.z > 0 ? geo.stageD : 0, d.z > 0 ? 'back' : 'front'],
  ];
  let best = null;
  for (const [axis, at, face] of faces) {
    if (Math.abs(d[axis]) < 1e-9) continue;
    const t = (at - o[axis]) / d[axis];
    if (t > 1e-6 && (best === null || t < best.t)) best = { t, face };
  }
  if (!best) return null;
  return { ...best, point: { x: o.x + d.x * best.t, y: o.y + d.y * best.t, z: o.z + d.z * best.t } };
}

/**
 * The beam's cone: from the model's lens toward the point the stage's own
 * centre ray lands on, opening at the beam's half-angle.
 * @param {{x,y,z}} lens where the model's lens is
 * @param {{x,y,z}} hit where the beam lands
 * @param {number} lensRadius the model's lens radius, already scaled
 * @param {number} half the beam's half-angle in radians
 * @returns {{dir:{x,y,z}, length:number, r0:number, r1:number}|null}
 */
export function beamCone(lens, hit, lensRadius, half) {
  const dx = hit.x - lens.x;
  const dy = hit.y - lens.y;
  const dz = hit.z - lens.z;
  const length = Math.hypot(dx, dy, dz);
  if (!(length > 1e-4)) return null;
  const r0 = 0.85 * lensRadius;
  return { dir: { x: dx / length, y: dy / length, z: dz / length }, length, r0, r1: r0 + length * Math.tan(half) };
}

const smoothstep = (a, b, x) => {
  const t = Math.min(1, Math.max(0, (x - a) / (b - a)));
  return t * t * (3 - 2 * t);
};

/** Brighter toward the lens, where the beam is narrow; never past 5. */
export function nearness(radius) {
  return Math.min(5, Math.max(0, (0.16 / Math.max(radius, 1e-6)) ** 1.15));
}

/** Soft edge across the beam: r is the distance from the axis over the beam's radius there. */
export function softEdge(r) {
  return 1 - smoothstep(0.72, 1, r);
}

/** Dimmed to 40% over the last 0.35 m, so where it lands never reads as a disc. */
export function landingFade(along, length) {
  const left = length - along;
  if (left >= LANDING_M) return 1;
  return LANDING_FLOOR + (1 - LANDING_FLOOR) * Math.max(0, left) / LANDING_M;
}

/** Haze makes a beam a shaft; in clean air it is a hint. */
export function hazeGain(haze) {
  return 0.30 + 1.9 * Math.min(1, Math.max(0, haze));
}

/**
 * The light a view ray picks up crossing a beam between two distances
 * along the beam's axis, at BEAM_STEPS samples (with no dust and no gobo):
 * the reference for the beam's shader.
 * @param {{r0:number, r1:number, length:number}} cone
 * @param {number} a where the ray enters, along the axis (m)
 * @param {number} b where it leaves
 * @param {number} offAxis the ray's distance from the axis (m), taken as constant
 * @param {number} haze room haze 0-1
 * @param {number} lit 0-1
 * @param {number} [jitter] 0-1, where in its step each sample sits
 */
export function beamLight(cone, a, b, offAxis, haze, lit, jitter = 0.5) {
  const step = (b - a) / BEAM_STEPS;
  let sum = 0;
  for (let k = 0; k < BEAM_STEPS; k++) {
    const along = a + (k + jitter) * step;
    const radius = cone.r0 + (cone.r1 - cone.r0) * (along / cone.length);
    sum += softEdge(offAxis / radius) * nearness(radius) * Math.exp(-0.06 * along) * landingFade(along, cone.length);
  }
  return sum * Math.abs(step) * hazeGain(haze) * 1.6 * lit;
}
