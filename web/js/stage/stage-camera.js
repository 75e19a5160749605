// The stage view's camera and projection: a pinhole that orbits a pivot over
// mid-stage, projection of room points onto the 1000 × 470 drawing with
// clipping at a near plane, rays and beam cones cast into the room box, and
// the inverse maps from a drawing point back into the room that placing and
// aiming need. Pure maths on plain {x, y, z} vectors (room metres) and
// {x, y} drawing points; the camera's basis is worked out once per view
// change so projecting a point is a few multiplications.

import { clampNum, vCross, vNorm } from '../core/util.js';

/** Pivot height as a share of the roof, and depth as a share of the room. */
export const VIS_TARGET_Y_FRAC = 2.3 / 6.4;
export const VIS_TARGET_Z_FRAC = 0.375;
/** The default 11 × 8 room is seen from 10.7 m. */
export const VIS_FIT = 10.7 / Math.hypot(11, 8);
export const VIS_ZOOM_MIN = 0.25;
export const VIS_ZOOM_MAX = 4;
/** Zoom per wheel unit: about 13% per 100-unit notch. */
export const VIS_ZOOM_RATE = 0.0012;
export const VIS_PITCH_MIN = (-8 * Math.PI) / 180;
/** 90° would be degenerate: the view direction would be parallel to up. */
export const VIS_PITCH_MAX = (85 * Math.PI) / 180;
export const VIS_CAM_MIN_Y = 0.15;
/** Radians per pixel of right-button drag. */
export const VIS_ORBIT_RATE = 0.006;
/** Eye-to-pivot distances per second while a walking key is held. */
export const VIS_FLY_RATE = 0.35;
export const VIS_BEAM_SEGS = 32;
/** Nothing nearer the eye than this is projected. */
export const VIS_NEAR = 0.4;

const UP = Object.freeze({ x: 0, y: 1, z: 0 });
const TWO_PI = 2 * Math.PI;

/**
 * @typedef {import('../core/util.js').Vec3} Vec3 a room point or direction, in metres
 * @typedef {import('../rig/room.js').StageGeometry} StageGeometry
 * @typedef {{yaw: number, pitch: number, zoom: number, pan: Vec3}} StageView how the stage is looked at
 * @typedef {ReturnType<typeof cameraOf>} Camera
 * @typedef {{x: number, y: number, s: number}} DrawnPoint a point on the drawing, with its units per metre
 */

/**
 * The front-of-house view a reload or Home brings back.
 * @returns {StageView}
 */
export function defaultView() {
  return { yaw: 0, pitch: 0, zoom: 1, pan: { x: 0, y: 0, z: 0 } };
}

/**
 * An angle wrapped into [−π, π).
 * @param {number} a
 */
export function wrapYaw(a) {
  const w = ((((a + Math.PI) % TWO_PI) + TWO_PI) % TWO_PI) - Math.PI;
  return w + 0;
}

/**
 * The point the camera orbits: over mid-stage, moved by the pan, held inside
 * the room (so a room shrunk in Setup pulls it back in).
 * @param {StageGeometry} geo the stage geometry
 * @param {{x:number, y:number, z:number}} pan
 */
export function pivotOf(geo, pan) {
  return {
    x: clampNum(pan.x, -geo.stageW / 2, geo.stageW / 2),
    y: clampNum(geo.wallH * VIS_TARGET_Y_FRAC + pan.y, 0, geo.wallH),
    z: clampNum(geo.stageD * VIS_TARGET_Z_FRAC + pan.z, 0, geo.stageD),
  };
}

/**
 * The range each axis of the stored pan is held to, so the pivot stays in the room.
 * @param {StageGeometry} geo
 * @returns {{x: [number, number], y: [number, number], z: [number, number]}}
 */
export function panLimits(geo) {
  const y0 = geo.wallH * VIS_TARGET_Y_FRAC;
  const z0 = geo.stageD * VIS_TARGET_Z_FRAC;
  return {
    x: [-geo.stageW / 2, geo.stageW / 2],
    y: [-y0, geo.wallH - y0],
    z: [-z0, geo.stageD - z0],
  };
}

/**
 * The camera for a view of the room: eye `pos`, unit `fwd`, `right`, `up`,
 * `dist` (eye to pivot), the `pivot`, the effective `pitch`, and the
 * projection's constants. The pitch is held above what would put the eye
 * under the floor; the stored pitch stays a request.
 * @param {StageGeometry} geo
 * @param {StageView} view
 */
export function cameraOf(geo, view) {
  const pivot = pivotOf(geo, view.pan);
  const dist = VIS_FIT * Math.hypot(geo.stageW, geo.stageD) * view.zoom;
  const floor = Math.max(VIS_PITCH_MIN, Math.asin(clampNum((VIS_CAM_MIN_Y - pivot.y) / dist, -1, 1)));
  const pitch = Math.max(floor, Math.min(VIS_PITCH_MAX, view.pitch));
  const cp = Math.cos(pitch);
  const pos = {
    x: pivot.x + dist * cp * Math.sin(view.yaw),
    y: pivot.y + dist * Math.sin(pitch),
    z: pivot.z - dist * cp * Math.cos(view.yaw),
  };
  const fwd = vNorm({ x: pivot.x - pos.x, y: pivot.y - pos.y, z: pivot.z - pos.z });
  const right = vNorm(vCross(UP, fwd));
  const up = vCross(fwd, right);
  return {
    pos, fwd, right, up, dist, pivot, pitch,
    cx: geo.cx, cy: geo.cy, fs: geo.f * geo.scale, W: geo.W, H: geo.H,
  };
}

/**
 * Distance of p in front of the eye, along the view direction.
 * @param {Camera} cam
 * @param {Vec3} p
 */
export function depthOf(cam, p) {
  return (p.x - cam.pos.x) * cam.fwd.x + (p.y - cam.pos.y) * cam.fwd.y + (p.z - cam.pos.z) * cam.fwd.z;
}

/**
 * A room point on the drawing: x, y and s, the drawing units per metre at
 * its depth. Depth is held to the near plane; callers clip first.
 * @param {Camera} cam
 * @param {Vec3} p
 * @returns {DrawnPoint}
 */
export function project(cam, p) {
  const dx = p.x - cam.pos.x;
  const dy = p.y - cam.pos.y;
  const dz = p.z - cam.pos.z;
  const depth = Math.max(VIS_NEAR, dx * cam.fwd.x + dy * cam.fwd.y + dz * cam.fwd.z);
  const s = cam.fs / depth;
  return {
    x: cam.cx + (dx * cam.right.x + dy * cam.right.y + dz * cam.right.z) * s,
    y: cam.cy - (dx * cam.up.x + dy * cam.up.y + dz * cam.up.z) * s,
    s,
  };
}

/** @type {(a: Vec3, b: Vec3, t: number) => Vec3} */
const along = (a, b, t) => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t, z: a.z + (b.z - a.z) * t });

/**
 * A segment on the drawing, cut where it passes behind the near plane; null when wholly behind.
 * @param {Camera} cam
 * @param {Vec3} a
 * @param {Vec3} b
 * @returns {[DrawnPoint, DrawnPoint]|null}
 */
export function projectSeg(cam, a, b) {
  const da = depthOf(cam, a);
  const db = depthOf(cam, b);
  if (da < VIS_NEAR && db < VIS_NEAR) return null;
  let p = a;
  let q = b;
  if (da < VIS_NEAR) p = along(a, b, (VIS_NEAR - da) / (db - da));
  else if (db < VIS_NEAR) q = along(a, b, (VIS_NEAR - da) / (db - da));
  return [project(cam, p), project(cam, q)];
}

/**
 * A room polygon on the drawing, clipped against the near plane
 * (Sutherland–Hodgman); null when fewer than three points are left.
 * @param {Camera} cam
 * @param {{x:number, y:number, z:number}[]} pts
 * @returns {DrawnPoint[]|null}
 */
export function projectPoly(cam, pts) {
  /** @type {DrawnPoint[]} */
  const out = [];
  const n = pts.length;
  for (let k = 0; k < n; k++) {
    const a = pts[k];
    const b = pts[(k + 1) % n];
    const da = depthOf(cam, a);
    const db = depthOf(cam, b);
    if (da >= VIS_NEAR) out.push(project(cam, a));
    if ((da >= VIS_NEAR) !== (db >= VIS_NEAR)) out.push(project(cam, along(a, b, (VIS_NEAR - da) / (db - da))));
  }
  return out.length >= 3 ? out : null;
}

/**
 * The convex hull of drawing points (monotone chain), counter-clockwise in
 * drawing axes; collinear points dropped. Fewer than three points come back
 * as they are.
 * @template {{x:number, y:number}} P
 * @param {P[]} points
 * @returns {P[]}
 */
export function hull(points) {
  if (points.length < 3) return points.slice();
  const pts = points.slice().sort((a, b) => a.x - b.x || a.y - b.y);
  /** @type {(o: P, a: P, b: P) => number} */
  const cross = (o, a, b) => (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  /** @type {(list: P[]) => P[]} */
  const chain = (list) => {
    /** @type {P[]} */
    const out = [];
    for (const p of list) {
      while (out.length >= 2 && cross(out[out.length - 2], out[out.length - 1], p) <= 0) out.pop();
      out.push(p);
    }
    out.pop();
    return out;
  };
  return chain(pts).concat(chain(pts.reverse()));
}

/** @type {readonly ('x'|'y'|'z')[]} */
const AXES = ['x', 'y', 'z'];

/**
 * The room box's far face on each axis for a direction's sign.
 * @param {StageGeometry} geo
 * @param {'x'|'y'|'z'} axis
 * @param {number} sign
 */
function farFace(geo, axis, sign) {
  if (axis === 'x') return sign > 0 ? geo.stageW / 2 : -geo.stageW / 2;
  if (axis === 'y') return sign > 0 ? geo.wallH : 0;
  return sign > 0 ? geo.stageD : geo.roomZ0;
}

/**
 * Where a ray from inside the room leaves the room box: {point, t, face}
 * (face as 'x+', 'y-', …), or null when it never does.
 * @param {StageGeometry} geo
 * @param {Vec3} origin
 * @param {Vec3} dir
 * @returns {{point: Vec3, t: number, face: string}|null}
 */
export function roomHit(geo, origin, dir) {
  let best = Infinity;
  let face = null;
  for (const axis of AXES) {
    const d = dir[axis];
    if (Math.abs(d) < 1e-9) continue;
    const t = (farFace(geo, axis, d) - origin[axis]) / d;
    if (t > 1e-6 && t < best) {
      best = t;
      face = axis + (d > 0 ? '+' : '-');
    }
  }
  if (face === null) return null;
  return { point: along(origin, { x: origin.x + dir.x, y: origin.y + dir.y, z: origin.z + dir.z }, best), t: best, face };
}

/**
 * The light pool: where a beam cone of half-angle `half` about the unit
 * direction d meets the room, as drawing points round its rim. Each sample
 * finds whichever surface it reaches, so a pool folds over a corner; samples
 * landing nearer the eye than the near plane are left out.
 * @param {Camera} cam
 * @param {StageGeometry} geo
 * @param {Vec3} origin
 * @param {Vec3} d
 * @param {number} half
 * @returns {DrawnPoint[]}
 */
export function beamRim(cam, geo, origin, d, half) {
  const seed = Math.abs(d.y) >= 0.9 ? { x: 1, y: 0, z: 0 } : UP;
  const e1 = vNorm(vCross(seed, d));
  const e2 = vCross(d, e1);
  const ch = Math.cos(half);
  const sh = Math.sin(half);
  const out = [];
  for (let k = 0; k < VIS_BEAM_SEGS; k++) {
    const th = (TWO_PI * k) / VIS_BEAM_SEGS;
    const c = Math.cos(th) * sh;
    const s = Math.sin(th) * sh;
    const dir = {
      x: d.x * ch + e1.x * c + e2.x * s,
      y: d.y * ch + e1.y * c + e2.y * s,
      z: d.z * ch + e1.z * c + e2.z * s,
    };
    const hit = roomHit(geo, origin, dir);
    if (hit && depthOf(cam, hit.point) >= VIS_NEAR) out.push(project(cam, hit.point));
  }
  return out;
}

/**
 * The direction from the eye through a drawing point.
 * @param {Camera} cam
 * @param {number} sx
 * @param {number} sy
 * @returns {Vec3}
 */
export function rayThrough(cam, sx, sy) {
  const u = (sx - cam.cx) / cam.fs;
  const w = (cam.cy - sy) / cam.fs;
  return {
    x: cam.fwd.x + u * cam.right.x + w * cam.up.x,
    y: cam.fwd.y + u * cam.right.y + w * cam.up.y,
    z: cam.fwd.z + u * cam.right.z + w * cam.up.z,
  };
}

/**
 * The room surface under a drawing point: where the ray from the eye leaves
 * the room box (the far side is the visible one; the walls between the eye
 * and the room are not drawn). Null for a miss or a box wholly behind.
 * @param {Camera} cam
 * @param {StageGeometry} geo
 * @param {number} sx
 * @param {number} sy
 * @returns {Vec3|null}
 */
export function screenToRoom(cam, geo, sx, sy) {
  const dir = rayThrough(cam, sx, sy);
  const lo = { x: -geo.stageW / 2, y: 0, z: geo.roomZ0 };
  const hi = { x: geo.stageW / 2, y: geo.wallH, z: geo.stageD };
  let t0 = -Infinity;
  let t1 = Infinity;
  for (const axis of AXES) {
    const o = cam.pos[axis];
    const d = dir[axis];
    if (Math.abs(d) < 1e-12) {
      if (o < lo[axis] || o > hi[axis]) return null;
      continue;
    }
    const a = (lo[axis] - o) / d;
    const b = (hi[axis] - o) / d;
    t0 = Math.max(t0, Math.min(a, b));
    t1 = Math.min(t1, Math.max(a, b));
  }
  if (t1 < t0 || t1 <= 0) return null;
  // Held to the box: the exit point sits on a face, give or take rounding.
  return {
    x: clampNum(cam.pos.x + dir.x * t1, lo.x, hi.x),
    y: clampNum(cam.pos.y + dir.y * t1, lo.y, hi.y),
    z: clampNum(cam.pos.z + dir.z * t1, lo.z, hi.z),
  };
}

/**
 * The x on the level line at height y and depth z under drawing column sx,
 * held to ±half; null when the line is seen end-on.
 * @param {Camera} cam
 * @param {number} sx
 * @param {number} y
 * @param {number} z
 * @param {number} half
 * @returns {number|null}
 */
export function lineXAt(cam, sx, y, z, half) {
  const u = (sx - cam.cx) / cam.fs;
  const d0 = { x: -cam.pos.x, y: y - cam.pos.y, z: z - cam.pos.z };
  const den = u * cam.fwd.x - cam.right.x;
  if (Math.abs(den) < 1e-6) return null;
  const dr = d0.x * cam.right.x + d0.y * cam.right.y + d0.z * cam.right.z;
  const df = d0.x * cam.fwd.x + d0.y * cam.fwd.y + d0.z * cam.fwd.z;
  return clampNum((dr - u * df) / den, -half, half);
}

/**
 * The height on the upright line at (x, z) under drawing row sy, held to [0, top]; null when seen end-on.
 * @param {Camera} cam
 * @param {number} sy
 * @param {number} x
 * @param {number} z
 * @param {number} top
 * @returns {number|null}
 */
export function lineYAt(cam, sy, x, z, top) {
  const w = (cam.cy - sy) / cam.fs;
  const d0 = { x: x - cam.pos.x, y: -cam.pos.y, z: z - cam.pos.z };
  const den = cam.up.y - w * cam.fwd.y;
  if (Math.abs(den) < 1e-6) return null;
  const du = d0.x * cam.up.x + d0.y * cam.up.y + d0.z * cam.up.z;
  const df = d0.x * cam.fwd.x + d0.y * cam.fwd.y + d0.z * cam.fwd.z;
  return clampNum((w * df - du) / den, 0, top);
}

/**
 * The point {x, z} of the level plane at height y under a drawing point; null when the ray misses it.
 * @param {Camera} cam
 * @param {number} sx
 * @param {number} sy
 * @param {number} y
 * @returns {{x: number, z: number}|null}
 */
export function planeAt(cam, sx, sy, y) {
  const dir = rayThrough(cam, sx, sy);
  if (Math.abs(dir.y) < 1e-6) return null;
  const t = (y - cam.pos.y) / dir.y;
  if (t <= 0) return null;
  return { x: cam.pos.x + dir.x * t, z: cam.pos.z + dir.z * t };
}

/**
 * Wheel delta in pixels: lines are 16 pixels, pages 400.
 * @param {number} deltaY
 * @param {number} deltaMode
 */
export function wheelPixels(deltaY, deltaMode) {
  return deltaY * (deltaMode === 1 ? 16 : deltaMode === 2 ? 400 : 1);
}

/**
 * The zoom after a wheel delta, held to its range.
 * @param {number} zoom
 * @param {number} delta
 */
export function zoomAfter(zoom, delta) {
  return clampNum(zoom * Math.exp(delta * VIS_ZOOM_RATE), VIS_ZOOM_MIN, VIS_ZOOM_MAX);
}

/**
 * Yaw and pitch turned by these radians: yaw wrapped, pitch held to its range.
 * @param {{yaw: number, pitch: number}} view
 * @param {number} dYaw
 * @param {number} dPitch
 */
export function orbitAfter(view, dYaw, dPitch) {
  return {
    yaw: wrapYaw(view.yaw + dYaw),
    pitch: clampNum(view.pitch + dPitch, VIS_PITCH_MIN, VIS_PITCH_MAX),
  };
}

/**
 * The turn for a right-button drag of (dx, dy) screen pixels: dragging
 * right swings the stage round to the left; dragging down tips it toward
 * you, for a view from above.
 * @param {number} dx
 * @param {number} dy
 */
export function orbitDrag(dx, dy) {
  return { dYaw: -dx * VIS_ORBIT_RATE, dPitch: dy * VIS_ORBIT_RATE };
}

/**
 * How far the pan moves for one frame of walking: the held keys' sum
 * {forward, right, up}, flattened onto the floor so W walks rather than
 * dives; null when the keys cancel out.
 * @param {{yaw: number}} view
 * @param {number} dist
 * @param {{forward: number, right: number, up: number}} held
 * @param {number} dt
 * @returns {Vec3|null}
 */
export function flyStep(view, dist, held, dt) {
  const len = Math.hypot(held.forward, held.right, held.up);
  if (len === 0) return null;
  const d = (VIS_FLY_RATE * dist * dt) / Math.max(1, len);
  const s = Math.sin(view.yaw);
  const c = Math.cos(view.yaw);
  return {
    x: (-s * held.forward + c * held.right) * d,
    y: held.up * d,
    z: (c * held.forward + s * held.right) * d,
  };
}
