// The 3D render's camera: the stage view's pinhole camera reproduced in the
// GPU's terms, so a model drawn here sits under the flat drawing's hit box at
// any orbit or zoom. The room is built in the stage's own (left-handed)
// co-ordinates under a root mirrored along z; these helpers turn the stage
// camera into a right-handed camera basis and a projection that letterboxes
// the 1000 × 470 drawing into the canvas exactly as the flat view does.

import { clampNum } from '../core/util.js';

const DEG = Math.PI / 180;
/** The pivot's height and depth as shares of the roof and the room's depth. */
const TARGET_Y_FRAC = 2.3 / 6.4;
const TARGET_Z_FRAC = 0.375;
const FIT = 10.7 / Math.hypot(11, 8);
const PITCH_MIN = -8 * DEG;
const PITCH_MAX = 85 * DEG;
const CAM_MIN_Y = 0.15;
/** Drawing units per unit of (lateral offset ÷ depth). */
export const FOCAL = 6.4 * 74;
export const NEAR = 0.05;
export const FAR = 250;

export const DEFAULT_VIEW = Object.freeze({ yaw: 0, pitch: 0, zoom: 1, pan: Object.freeze({ x: 0, y: 0, z: 0 }) });

const sub = (a, b) => ({ x: a.x - b.x, y: a.y - b.y, z: a.z - b.z });
const cross = (a, b) => ({ x: a.y * b.z - a.z * b.y, y: a.z * b.x - a.x * b.z, z: a.x * b.y - a.y * b.x });
const unit = (v) => {
  const n = Math.hypot(v.x, v.y, v.z) || 1;
  return { x: v.x / n, y: v.y / n, z: v.z / n };
};

/**
 * The stage camera for a room and a view: eye `pos`, unit `fwd`, `right`,
 * `up` and `dist`. The render uses the controller's own camera when it has
 * one; this is the same rule, for a stage that has not built one.
 * @param {{stageW:number, stageD:number, wallH:number}} geo
 * @param {{yaw:number, pitch:number, zoom:number, pan:{x:number,y:number,z:number}}} [view]
 */
export function cameraOf(geo, view = DEFAULT_VIEW) {
  const pivot = {
    x: clampNum(view.pan.x, -geo.stageW / 2, geo.stageW / 2),
    y: clampNum(geo.wallH * TARGET_Y_FRAC + view.pan.y, 0, geo.wallH),
    z: clampNum(geo.stageD * TARGET_Z_FRAC + view.pan.z, 0, geo.stageD),
  };
  const dist = FIT * Math.hypot(geo.stageW, geo.stageD) * view.zoom;
  const floor = Math.max(PITCH_MIN, Math.asin(clampNum((CAM_MIN_Y - pivot.y) / dist, -1, 1)));
  const pitch = Math.max(floor, Math.min(PITCH_MAX, view.pitch));
  const pos = {
    x: pivot.x + dist * Math.cos(pitch) * Math.sin(view.yaw),
    y: pivot.y + dist * Math.sin(pitch),
    z: pivot.z - dist * Math.cos(pitch) * Math.cos(view.yaw),
  };
  const fwd = unit(sub(pivot, pos));
  const right = unit(cross({ x: 0, y: 1, z: 0 }, fwd));
  const up = cross(fwd, right);
  return { pos, fwd, right, up, dist };
}

/**
 * The camera's basis and place in the GPU's right-handed space (room z
 * negated): the columns of its world matrix.
 */
export function cameraBasis(cam) {
  return {
    right: { x: cam.right.x, y: cam.right.y, z: -cam.right.z },
    up: { x: cam.up.x, y: cam.up.y, z: -cam.up.z },
    back: { x: -cam.fwd.x, y: -cam.fwd.y, z: cam.fwd.z },
    pos: { x: cam.pos.x, y: cam.pos.y, z: -cam.pos.z },
  };
}

/**
 * The projection matrix (row-major, 16 numbers) for a canvas of w × h
 * pixels: the 1000 × 470 drawing letterboxed and centred, its centre at the
 * drawing's (500, 232), its focal length that of the stage view.
 */
export function projectionRows(w, h, near = NEAR, far = FAR) {
  const k = Math.min(w / 1000, h / 470);
  const ox = (w - 1000 * k) / 2;
  const oy = (h - 470 * k) / 2;
  const fk = FOCAL * k;
  const a = (2 * (ox + 500 * k)) / w - 1;
  const b = 1 - (2 * (oy + 232 * k)) / h;
  return [
    (2 * fk) / w, 0, -a, 0,
    0, (2 * fk) / h, -b, 0,
    0, 0, -(far + near) / (far - near), (-2 * far * near) / (far - near),
    0, 0, -1, 0,
  ];
}

/** The four walls, each with its centre, outward normal, size and name. */
export function roomWalls(geo) {
  const w = geo.stageW;
  const d = geo.stageD;
  const h = geo.wallH;
  return [
    { name: 'BACKSTAGE', c: { x: 0, y: h / 2, z: d }, out: { x: 0, y: 0, z: 1 }, width: w, height: h },
    { name: 'FRONTSTAGE', c: { x: 0, y: h / 2, z: 0 }, out: { x: 0, y: 0, z: -1 }, width: w, height: h },
    { name: 'RIGHTSTAGE', c: { x: -w / 2, y: h / 2, z: d / 2 }, out: { x: -1, y: 0, z: 0 }, width: d, height: h },
    { name: 'LEFTSTAGE', c: { x: w / 2, y: h / 2, z: d / 2 }, out: { x: 1, y: 0, z: 0 }, width: d, height: h },
  ];
}

/** A wall whose outside faces the eye is left out, so the eye looks into the room. */
export function wallShown(wall, eye) {
  const d = sub(eye, wall.c);
  return d.x * wall.out.x + d.y * wall.out.y + d.z * wall.out.z <= 0;
}

/** Eye and view direction rounded to 4 decimals: the render redraws when this changes. */
export function cameraKey(cam) {
  const r = (v) => Math.round(v * 1e4);
  return [cam.pos.x, cam.pos.y, cam.pos.z, cam.fwd.x, cam.fwd.y, cam.fwd.z].map(r).join(',');
}
