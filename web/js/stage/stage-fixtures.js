// Each fixture as the stage view draws it, worked out as plain shapes in
// drawing units: a moving head's body, yoke and lens, its beam's shaft and
// the pool it throws with the grip ring; a bar's slab and its 14 dots; a
// par's can; a fog or haze machine's box and nozzle; and every fixture's
// label, selection ring and hit box. Reads the controller (camera, places,
// what each fixture shows) and changes nothing.

import { kindInfo, ledCss, ledMix, profileOf } from '../rig/fixture.js';
import { VIS_TRUSS_HALF } from '../rig/room.js';
import { bubblesAt } from '../show/smoke.js';
import { mixCss } from '../core/util.js';
import { VIS_NEAR, depthOf, hull } from './stage-camera.js';
import { polyPath } from './stage-shell.js';

export const VIS_DOTS = 14;
export const VIS_BAR_LEN = 1.0;
const BAR_ACROSS_M = 0.18;
/** How far toward warm white a hybrid bar's beam LEDs wash its colour. */
export const VIS_BEAM_OVER = 0.78;
export const VIS_HAZE_BEAM_BOOST = 0.55;
const WARM_WHITE = '#FFE9C8';
const DARK_LENS = '#0B0B0C';
const LIT_FROM = 0.04;
const STROBE_CYCLE_MS = 140;
const STROBE_BOOST = 2.4;
const GRIP_MIN = 12;
const HAZER_NOZZLE = '#DCE3EC';
const FOGGER_NOZZLE = '#C9D2DC';
/** A hazer's plume, for its bubbles: metres. */
const PLUME = Object.freeze({ height: 1.1, topRadius: 0.45 });
const BUBBLE_M = 0.045;

const isMix = (m) => m !== null && typeof m === 'object';
const sub = (a, b) => ({ x: a.x - b.x, y: a.y - b.y, z: a.z - b.z });
const addScaled = (a, d, k) => ({ x: a.x + d.x * k, y: a.y + d.y * k, z: a.z + d.z * k });
const absDot = (a, b) => Math.abs(a.x * b.x + a.y * b.y + a.z * b.z);

/** A box centred on (x, y): {x, y, w, h} with x, y its top-left corner. */
const boxAt = (cx, cy, w, h) => ({ x: cx - w / 2, y: cy - h / 2, w, h });

/** lit 0-1: the dimmer under the master, to a whole DMX step. */
function litOf(c, f) {
  const v = Math.round(((Number(f.dimmer) || 0) * c.state.master) / 255);
  return Math.min(255, Math.max(0, v)) / 255;
}

/** The unit direction on the drawing from a projected point toward a room point; straight down when degenerate. */
function screenDir(c, from, to) {
  const p = c.stage.p3(to);
  const dx = p.x - from.x;
  const dy = p.y - from.y;
  const len = Math.hypot(dx, dy);
  return len < 0.001 ? { x: 0, y: 1 } : { x: dx / len, y: dy / len };
}

/** The parts every kind has: label, selection ring and hit box around a body at (x, y). */
function frameParts(tag, at, { ringW, ringH, hitW, hitH, labelUp }) {
  return {
    label: { x: at.x, y: at.y - labelUp, text: tag },
    ring: boxAt(at.x, at.y, ringW, ringH),
    hit: boxAt(at.x, at.y, hitW, hitH),
  };
}

/**
 * A moving head: body, yoke and lens round its place, and its beam cast
 * from the lens along the drawn pan and tilt into the room.
 */
function headShape(c, i, f, W, now) {
  const head = c.stage.p3(W);
  const s = head.s;
  const bw = 0.52 * s;
  const bh = 0.42 * s;
  const F = c._frameOf(f);
  const rd = screenDir(c, head, addScaled(W, F.rest, 0.5));
  const side = { x: -rd.y, y: rd.x };
  const lit = litOf(c, f);
  const colour = c.colorOf(f).css;
  const lens = { x: head.x + rd.x * 0.5 * bh, y: head.y + rd.y * 0.5 * bh, r: 0.22 * bw };
  const arm = (sign, along) => ({
    x: head.x + side.x * sign * 0.62 * bw + rd.x * along * bh,
    y: head.y + side.y * sign * 0.62 * bw + rd.y * along * bh,
  });
  const yoke = [arm(1, 0.55), arm(1, -0.6), arm(-1, -0.6), arm(-1, 0.55)];
  const shape = {
    kind: 'head',
    ...frameParts(tagOf(c.kindOf(f), i), head, {
      ringW: 1.6 * bw, ringH: 2.2 * bh, hitW: 2 * bw, hitH: 3 * bh, labelUp: 1.5 * bh,
    }),
    body: boxAt(head.x, head.y, bw, bh),
    yoke: 'M' + yoke.map((p) => p.x.toFixed(1) + ' ' + p.y.toFixed(1)).join('L'),
    lens: { ...lens, fill: lit > LIT_FROM ? colour : DARK_LENS },
    beam: null,
  };

  const anim = c.stage.anim[i] ?? f;
  const dir = c._beamDirOf(f, anim.pan, anim.tilt);
  const origin = c._lensOf(W, F);
  if (depthOf(c.stage.cam, origin) < VIS_NEAR) return shape;
  const centre = c.stage.roomHit(origin, dir);
  const rim = c.stage.beamRim(origin, dir);
  const apex = c.stage.p3(origin);
  const end = centre ? c.stage.p3(centre.point) : apex;
  let shaft = Math.min(1, (0.06 + 0.94 * lit) * (1 + c.stage.haze * VIS_HAZE_BEAM_BOOST));
  const strobe = Number(f.strobe);
  if (strobe >= 10 && strobe <= 249 && lit > LIT_FROM && now % STROBE_CYCLE_MS >= STROBE_CYCLE_MS / 2) {
    shaft = Math.min(1, shaft * STROBE_BOOST);
  }
  let spread = 0;
  for (const p of rim) spread += Math.hypot(p.x - end.x, p.y - end.y);
  shape.beam = {
    colour,
    pool: rim.length >= 3 ? polyPath(rim) : null,
    poolOpacity: lit * 0.5,
    shaft: polyPath(hull([apex, ...rim])),
    shaftOpacity: shaft,
    grad: { x1: apex.x, y1: apex.y, x2: end.x, y2: end.y },
    grip: { x: end.x, y: end.y, r: rim.length > 0 ? Math.max(GRIP_MIN, (0.9 * spread) / rim.length) : GRIP_MIN },
  };
  return shape;
}

/** The colour a bar's section shows: a pixel's own, the second colour, or the fixture's. */
function sectionColours(c, f, p) {
  const own = c.colorOf(f).css;
  const beam1 = Number(f.beam) || 0;
  const beam2 = p.map.dw !== undefined ? Number(f.beam2) || 0 : beam1;
  const wash = (css, beam) => (p.whiteIsBeam ? mixCss(css, WARM_WHITE, (VIS_BEAM_OVER * beam) / 255) : css);
  if (p.pixels) {
    const n = p.pixels.count;
    const segs = Array.isArray(f.segs) ? f.segs : [];
    return Array.from({ length: n }, (_, k) => {
      const seg = isMix(segs[k]) ? segs[k] : null;
      let css = own;
      if (seg && isMix(seg.mix)) css = ledCss(seg.mix);
      else if (seg && typeof seg.color === 'string') css = ledCss(ledMix(seg.color));
      const beam = seg && seg.beam != null ? Number(seg.beam) || 0 : beam1;
      return wash(css, beam);
    });
  }
  const second = p.map.dr !== undefined ? c.dotColorOf(f).css : own;
  if (p.secondSplit) return [wash(own, beam1), wash(second, beam2)];
  return [wash(second, beam1)];
}

/** A bar: a 1 m slab along its frame's x axis, turned to face the eye as well as it can, with 14 dots. */
function barShape(c, i, f, W) {
  const p = profileOf(f.mode);
  const F = c._frameOf(f);
  const at = { ...W, y: W.y + c.stage.uprightLift(f) };
  const sight = sub(at, c.stage.cam.pos);
  const across = absDot(F.ey, sight) < absDot(F.ez, sight) ? F.ey : F.ez;
  const half = VIS_BAR_LEN / 2;
  const a = BAR_ACROSS_M / 2;
  const corner = (u, v) => addScaled(addScaled(at, F.ex, u), across, v);
  const slab = c.stage.projectPoly([corner(-half, -a), corner(half, -a), corner(half, a), corner(-half, a)]);
  const centre = c.stage.p3(at);
  const bh = 0.42 * centre.s;
  const level = litOf(c, f);
  const beamLevel = p.whiteIsBeam
    ? Math.max(Number(f.beam) || 0, p.map.dw !== undefined ? Number(f.beam2) || 0 : 0) / 255 : 1;
  const colours = sectionColours(c, f, p);
  const dots = [];
  for (let k = 0; k < VIS_DOTS; k++) {
    const spot = addScaled(at, F.ex, -half + (VIS_BAR_LEN * (k + 0.5)) / VIS_DOTS);
    if (depthOf(c.stage.cam, spot) < VIS_NEAR) continue;
    const q = c.stage.p3(spot);
    const section = p.pixels
      ? c.segAt(f, Math.floor((k * p.pixels.count) / VIS_DOTS), p.pixels.count)
      : p.secondSplit ? c.segAt(f, k >= VIS_DOTS / 2 ? 1 : 0, 2) : 0;
    dots.push({ x: q.x, y: q.y, r: Math.max(1, 0.022 * q.s), fill: colours[section] ?? colours[0], opacity: 0.25 + 0.75 * level });
  }
  let box = boxAt(centre.x, centre.y, bh, bh);
  if (slab) {
    const xs = slab.map((q) => q.x);
    const ys = slab.map((q) => q.y);
    const x0 = Math.min(...xs);
    const y0 = Math.min(...ys);
    box = { x: x0, y: y0, w: Math.max(...xs) - x0, h: Math.max(...ys) - y0 };
  }
  const ring = { x: box.x - bh, y: box.y - 1.1 * bh, w: box.w + 2 * bh, h: box.h + 2.2 * bh };
  return {
    kind: 'bar',
    label: { x: ring.x + ring.w / 2, y: ring.y - 4, text: tagOf(c.kindOf(f), i) },
    ring,
    hit: ring,
    slab: slab ? polyPath(slab) : null,
    slabLit: level * beamLevel > LIT_FROM,
    dots,
    lens: null,
  };
}

/** A par: a can with its lens facing its rest direction (or a tipped floor par's aim). */
function parShape(c, i, f, W) {
  const centre = c.stage.p3(W);
  const s = centre.s;
  const bw = 0.46 * s;
  const bh = 0.42 * s;
  const F = c._frameOf(f);
  const faces = c.aimDirOf(f) ?? F.rest;
  const rd = screenDir(c, centre, addScaled(W, faces, 0.5));
  const lit = litOf(c, f);
  return {
    kind: 'par',
    ...frameParts(tagOf(c.kindOf(f), i), centre, {
      ringW: 1.6 * bw, ringH: 2.2 * bh, hitW: 1.6 * bw, hitH: 2.2 * bh, labelUp: 1.5 * bh,
    }),
    body: boxAt(centre.x, centre.y, bw, bh),
    lens: {
      x: centre.x + rd.x * 0.25 * bh, y: centre.y + rd.y * 0.25 * bh, r: 0.3 * bw,
      fill: lit > LIT_FROM ? c.colorOf(f).css : DARK_LENS,
    },
  };
}

/** A fog or haze machine: a box standing on its place (on the truss's top chord up there), a nozzle on top. */
function machineShape(c, i, f, W, kind, now) {
  const base = f.mount === 'trussTop' ? { ...W, y: W.y + VIS_TRUSS_HALF } : W;
  const foot = c.stage.p3(base);
  const s = foot.s;
  const bw = 0.62 * s;
  const bh = 0.5 * s;
  const centre = { x: foot.x, y: foot.y - bh / 2 };
  const out = kind === 'hazer' ? Number(f.haze) > 0 : Number(f.fog) > 0;
  const lit = litOf(c, f) > LIT_FROM;
  let nozzle = DARK_LENS;
  if (out) nozzle = kind === 'hazer' ? HAZER_NOZZLE : lit ? c.colorOf(f).css : FOGGER_NOZZLE;
  const dots = [];
  if (kind === 'hazer' && Number(f.bubble) > 0) {
    const top = { ...base, y: base.y + 0.5 };
    for (const b of bubblesAt(now / 1000, PLUME)) {
      const spot = { x: top.x + c.stage.cam.right.x * b.side, y: top.y + b.up, z: top.z + c.stage.cam.right.z * b.side };
      if (depthOf(c.stage.cam, spot) < VIS_NEAR) continue;
      const q = c.stage.p3(spot);
      dots.push({ x: q.x, y: q.y, r: Math.max(1, BUBBLE_M * b.scale * q.s), fill: '#EAF2FA', opacity: b.opacity });
    }
  }
  return {
    kind,
    ...frameParts(tagOf(c.kindOf(f), i), centre, {
      ringW: 1.6 * bw, ringH: 2.2 * bh, hitW: 1.6 * bw, hitH: 2.2 * bh, labelUp: 1.5 * bh,
    }),
    body: boxAt(centre.x, centre.y, bw, bh),
    lens: { x: centre.x, y: centre.y - bh / 2, r: 0.16 * bw, fill: nozzle },
    dots,
    bubbles: kind === 'hazer',
  };
}

/**
 * Fixture i as drawn now (at its animated place and pan and tilt; at the
 * drag position while dragged), or null when its place is behind the eye.
 * @param {object} c the controller
 * @param {number} i
 * @param {number} now a steady clock in ms, for a strobe's flicker and bubbles
 */
export function fixtureShape(c, i, now) {
  const f = c.visOf(i);
  if (!f) return null;
  const W = c.stage.visPlace(i);
  if (depthOf(c.stage.cam, W) < VIS_NEAR) return null;
  const kind = c.kindOf(f);
  if (kind === 'head') return headShape(c, i, f, W, now);
  if (kind === 'bar') return barShape(c, i, f, W);
  if (kind === 'par') return parShape(c, i, f, W);
  return machineShape(c, i, f, W, kind, now);
}

/** "H1", "B4": the kind's tag and the fixture's number. */
export function tagOf(kind, i) {
  return kindInfo(kind).tag + (i + 1);
}

/**
 * The drop marker while a fixture is dragged: a dashed post from above the
 * drag point down to the deck with a dot on top, and for a floor fixture
 * snapped into line, the row and column it snapped to.
 */
export function dropMarker(c) {
  const drag = c.stage.drag;
  if (!drag) return null;
  const geo = c._vis3d;
  const at = { x: c.stage.anim[drag.i]?.x ?? drag.x, y: drag.y, z: drag.z };
  const post = c.stage.projectSeg({ ...at, y: at.y + 0.45 }, { ...at, y: 0 });
  if (!post) return null;
  const seg = (a, b) => {
    const s = c.stage.projectSeg(a, b);
    return s ? `M${s[0].x.toFixed(1)} ${s[0].y.toFixed(1)}L${s[1].x.toFixed(1)} ${s[1].y.toFixed(1)}` : '';
  };
  let guides = '';
  if (drag.lineZ !== undefined) guides += seg({ x: -geo.stageW / 2, y: at.y, z: drag.lineZ }, { x: geo.stageW / 2, y: at.y, z: drag.lineZ });
  if (drag.lineX !== undefined) guides += seg({ x: drag.lineX, y: at.y, z: geo.roomZ0 }, { x: drag.lineX, y: at.y, z: geo.stageD });
  return {
    post: `M${post[0].x.toFixed(1)} ${post[0].y.toFixed(1)}L${post[1].x.toFixed(1)} ${post[1].y.toFixed(1)}`,
    dot: { x: post[0].x, y: post[0].y },
    guides,
  };
}

/** The haze veil: the hull of the room's corners in front of the eye, or null under 0.002 haze or too few corners. */
export function hazeVeil(c) {
  const haze = c.stage.haze;
  if (!(haze > 0.002)) return null;
  const geo = c._vis3d;
  const pts = [];
  for (const x of [-geo.stageW / 2, geo.stageW / 2]) {
    for (const y of [0, geo.wallH]) {
      for (const z of [geo.roomZ0, geo.stageD]) {
        const p = { x, y, z };
        if (depthOf(c.stage.cam, p) >= VIS_NEAR) pts.push(c.stage.p3(p));
      }
    }
  }
  if (pts.length < 3) return null;
  const h = hull(pts);
  return h.length >= 3 ? { d: polyPath(h), opacity: haze * 0.24 } : null;
}
