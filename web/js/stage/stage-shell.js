// The stage shell as drawing items, painted in order: the walls that face
// into the room and the floor with its metre grid (farthest first), the
// wall names lying in their walls, then the rig — the truss with its bracing,
// its two legs and the performer on the centre mark, ordered by whether the
// performer stands beyond the truss line. Pure: it reads the camera and the
// stage geometry and gives plain items ({tag: 'path' | 'text', …}) for the
// view to paint.

import { clampNum } from '../core/util.js';
import { VIS_TRUSS_HALF } from '../rig/room.js';
import { VIS_NEAR, depthOf, project, projectPoly, projectSeg } from './stage-camera.js';

export const VIS_TRUSS_BRACE_PER_M = 2.4;
/** Cap height of a wall's name on screen, in drawing units. */
export const VIS_WALL_LABEL_PX = 34;

const WALL_INK = '#0B0F14';
const SIDE_WALL_INK = '#090C11';
const FLOOR_INK = '#0E141B';
const GRID_INK = '#1C242E';
const TRUSS_INK = '#141920';
const TRUSS_LINE = '#333B45';
const PERFORMER_INK = '#3A4553';
const LABEL_INK = '#8FA0B4';

/** The performer's outline, (across, up) in metres, facing the eye. */
const BODY = [
  [-0.2, 1.44], [0.2, 1.44], [0.25, 1.39], [0.29, 0.8], [0.22, 0.8], [0.2, 1.18], [0.17, 0.95], [0.16, 0.02],
  [0.04, 0.02], [0, 0.86], [-0.04, 0.02], [-0.16, 0.02], [-0.17, 0.95], [-0.2, 1.18], [-0.22, 0.8], [-0.29, 0.8],
  [-0.25, 1.39],
];
const HEAD_POINTS = 16;

const r1 = (v) => Math.round(v * 10) / 10;

/** A drawing path through points, closed. */
export function polyPath(pts) {
  let d = '';
  for (let k = 0; k < pts.length; k++) d += (k === 0 ? 'M' : 'L') + r1(pts[k].x) + ' ' + r1(pts[k].y);
  return d + 'Z';
}

/** Drawing segments as one open path; segments that fall behind the eye are left out. */
function segPath(cam, segs) {
  let d = '';
  for (const [a, b] of segs) {
    const s = projectSeg(cam, a, b);
    if (s) d += 'M' + r1(s[0].x) + ' ' + r1(s[0].y) + 'L' + r1(s[1].x) + ' ' + r1(s[1].y);
  }
  return d;
}

const pt = (x, y, z) => ({ x, y, z });

/**
 * The four walls: name, plane, outward normal, corners and watermark
 * width. Left and right are named the theatre way: stage left (+x) is on
 * the audience's right.
 */
export function roomWalls(geo) {
  const w = geo.stageW / 2;
  const h = geo.wallH;
  const z0 = geo.roomZ0;
  const z1 = geo.stageD;
  return [
    { name: 'BACKSTAGE', out: pt(0, 0, 1), fill: WALL_INK, span: geo.stageW,
      corners: [pt(-w, 0, z1), pt(w, 0, z1), pt(w, h, z1), pt(-w, h, z1)] },
    { name: 'FRONTSTAGE', out: pt(0, 0, -1), fill: WALL_INK, span: geo.stageW,
      corners: [pt(w, 0, z0), pt(-w, 0, z0), pt(-w, h, z0), pt(w, h, z0)] },
    { name: 'RIGHTSTAGE', out: pt(-1, 0, 0), fill: SIDE_WALL_INK, span: z1 - z0,
      corners: [pt(-w, 0, z0), pt(-w, 0, z1), pt(-w, h, z1), pt(-w, h, z0)] },
    { name: 'LEFTSTAGE', out: pt(1, 0, 0), fill: SIDE_WALL_INK, span: z1 - z0,
      corners: [pt(w, 0, z1), pt(w, 0, z0), pt(w, h, z0), pt(w, h, z1)] },
  ].map((wall) => ({ ...wall, centre: centreOf(wall.corners) }));
}

function centreOf(pts) {
  const c = { x: 0, y: 0, z: 0 };
  for (const p of pts) {
    c.x += p.x / pts.length;
    c.y += p.y / pts.length;
    c.z += p.z / pts.length;
  }
  return c;
}

/**
 * A wall's name lying in its plane, read from inside the room: an affine
 * text transform from the wall's centre, one metre along the reading
 * direction and one metre down. Null when the centre is behind the eye.
 */
export function wallLabel(cam, geo, wall) {
  const C = wall.centre;
  if (depthOf(cam, C) < VIS_NEAR) return null;
  // Reading direction: up × out.
  const read = { x: wall.out.z, y: 0, z: -wall.out.x };
  const c = project(cam, C);
  const r = project(cam, { x: C.x + read.x, y: C.y, z: C.z + read.z });
  const dn = project(cam, { x: C.x, y: C.y - 1, z: C.z });
  const letters = wall.name.length;
  const ems = letters * 0.62 + (letters - 1) * 0.06;
  const fit = Math.min((wall.span * 0.82) / ems, geo.wallH * 0.5);
  const size = Math.min(VIS_WALL_LABEL_PX / c.s, fit);
  return {
    tag: 'text',
    text: wall.name,
    transform: [r.x - c.x, r.y - c.y, dn.x - c.x, dn.y - c.y, c.x, c.y],
    size,
    spacing: 0.06 * size,
    fill: LABEL_INK,
    opacity: 0.16,
  };
}

function trussItems(cam, geo) {
  const L = geo.trussLen;
  const y = geo.trussY;
  const z = geo.trussZ;
  const top = y + VIS_TRUSS_HALF;
  const bot = y - VIS_TRUSS_HALF;
  const items = [];
  const quad = projectPoly(cam, [pt(-L / 2, bot, z), pt(L / 2, bot, z), pt(L / 2, top, z), pt(-L / 2, top, z)]);
  if (quad) items.push({ tag: 'path', d: polyPath(quad), fill: TRUSS_INK });
  const n = clampNum(Math.round(L * VIS_TRUSS_BRACE_PER_M), 4, 60);
  const segs = [
    [pt(-L / 2, top, z), pt(L / 2, top, z)], [pt(-L / 2, bot, z), pt(L / 2, bot, z)],
    [pt(-L / 2, bot, z), pt(-L / 2, top, z)], [pt(L / 2, bot, z), pt(L / 2, top, z)],
  ];
  for (let k = 0; k < n; k++) {
    segs.push([pt(-L / 2 + (L * k) / n, top, z), pt(k === n - 1 ? L / 2 : -L / 2 + (L * (k + 1)) / n, bot, z)]);
  }
  items.push({ tag: 'path', d: segPath(cam, segs), stroke: TRUSS_LINE, width: 1.5 });
  return items;
}

function legItems(cam, geo) {
  const items = [];
  const h = geo.trussY;
  const z = geo.trussZ;
  const n = clampNum(Math.round(h * VIS_TRUSS_BRACE_PER_M), 2, 60);
  for (const side of [-1, 1]) {
    const x = side * (geo.trussLen / 2 - VIS_TRUSS_HALF);
    const x0 = x - VIS_TRUSS_HALF;
    const x1 = x + VIS_TRUSS_HALF;
    const quad = projectPoly(cam, [pt(x0, 0, z), pt(x1, 0, z), pt(x1, h, z), pt(x0, h, z)]);
    if (quad) items.push({ tag: 'path', d: polyPath(quad), fill: TRUSS_INK });
    const segs = [[pt(x0, 0, z), pt(x0, h, z)], [pt(x1, 0, z), pt(x1, h, z)], [pt(x0, h, z), pt(x1, h, z)]];
    for (let k = 0; k < n; k++) {
      const a = k % 2 === 0 ? x0 : x1;
      const b = k % 2 === 0 ? x1 : x0;
      segs.push([pt(a, (h * k) / n, z), pt(b, (h * (k + 1)) / n, z)]);
    }
    items.push({ tag: 'path', d: segPath(cam, segs), stroke: TRUSS_LINE, width: 1.5 });
  }
  return items;
}

/** The performer: a flat cut-out on the centre mark, turned to face the eye. */
function performerItems(cam, geo) {
  const base = pt(0, 0, (geo.roomZ0 + geo.stageD) / 2);
  const across = cam.right;
  const at = ([a, u]) => pt(base.x + across.x * a, u, base.z + across.z * a);
  const items = [];
  const body = projectPoly(cam, BODY.map(at));
  if (body) items.push({ tag: 'path', d: polyPath(body), fill: PERFORMER_INK });
  const head = [];
  for (let k = 0; k < HEAD_POINTS; k++) {
    const th = (2 * Math.PI * k) / HEAD_POINTS;
    head.push(at([0.1 * Math.cos(th), 1.64 + 0.11 * Math.sin(th)]));
  }
  const headPoly = projectPoly(cam, head);
  if (headPoly) items.push({ tag: 'path', d: polyPath(headPoly), fill: PERFORMER_INK });
  return items;
}

/** The floor quad and its grid: every whole metre of z, and of x from the stage-right wall. */
function floorItems(cam, geo) {
  const w = geo.stageW / 2;
  const z0 = geo.roomZ0;
  const z1 = geo.stageD;
  const items = [];
  const quad = projectPoly(cam, [pt(-w, 0, z0), pt(w, 0, z0), pt(w, 0, z1), pt(-w, 0, z1)]);
  if (quad) items.push({ tag: 'path', d: polyPath(quad), fill: FLOOR_INK });
  const segs = [];
  for (let z = Math.ceil(z0); z <= z1 + 1e-9; z++) segs.push([pt(-w, 0, z), pt(w, 0, z)]);
  for (let x = -w; x <= w + 0.01; x++) segs.push([pt(x, 0, z0), pt(x, 0, z1)]);
  items.push({ tag: 'path', d: segPath(cam, segs), stroke: GRID_INK, width: 1 });
  return items;
}

/**
 * Everything the shell layer shows, in paint order.
 * @param {object} cam the camera (stage-camera.js cameraOf)
 * @param {object} geo the stage geometry
 */
export function shellItems(cam, geo) {
  const surfaces = [];
  for (const wall of roomWalls(geo)) {
    const toEye = {
      x: cam.pos.x - wall.centre.x, y: cam.pos.y - wall.centre.y, z: cam.pos.z - wall.centre.z,
    };
    // A wall seen from outside the room is not drawn: the eye looks into the room.
    if (toEye.x * wall.out.x + toEye.y * wall.out.y + toEye.z * wall.out.z > 0) continue;
    const poly = projectPoly(cam, wall.corners);
    const items = [];
    if (poly) items.push({ tag: 'path', d: polyPath(poly), fill: wall.fill });
    const label = wallLabel(cam, geo, wall);
    if (label) items.push(label);
    surfaces.push({ depth: depthOf(cam, wall.centre), items });
  }
  const floorCentre = pt(0, 0, (geo.roomZ0 + geo.stageD) / 2);
  surfaces.push({ depth: depthOf(cam, floorCentre), items: floorItems(cam, geo) });
  surfaces.sort((a, b) => b.depth - a.depth);

  const out = surfaces.flatMap((s) => s.items);
  const performer = performerItems(cam, geo);
  const rig = [...legItems(cam, geo), ...trussItems(cam, geo)];
  const performerDepth = depthOf(cam, pt(0, 0.8, (geo.roomZ0 + geo.stageD) / 2));
  const trussDepth = depthOf(cam, pt(0, geo.trussY, geo.trussZ));
  if (performerDepth > trussDepth) out.push(...performer, ...rig);
  else out.push(...rig, ...performer);
  return out;
}
