// The visualiser's drawing: an SVG of the room as the camera sees it, kept
// at 1000 × 470 drawing units and letterboxed in its panel. Layers bottom
// to top: the stage shell, beams, smoke, the haze veil, the pools' grip
// rings, the fixtures, the drop marker. Each fixture's elements are made
// once per rig build and only updated afterwards; the shell is redrawn on
// every camera change. The display-frame loop runs only while something
// moves or a redraw was asked for, on the frame clock of whichever window
// shows the panel. Pointer input is handed to the controller in drawing
// units; the realistic render, when there is one, puts its canvas under the
// drawing and marks the panel (data-vis3d="on"), which hides the layers it
// replaces.

import { orbitDrag } from '../stage/stage-camera.js';
import { VIS_DOTS, dropMarker, fixtureShape, hazeVeil } from '../stage/stage-fixtures.js';
import { shellItems } from '../stage/stage-shell.js';
import { puffLook } from '../show/smoke.js';
import { clamp } from '../core/util.js';
import { PopoutView } from './popout-view.js';
import { Vis3dView } from './vis3d-view.js';

const SVG = 'http://www.w3.org/2000/svg';
const DRAW_W = 1000;
const DRAW_H = 470;
const GRAD_STOPS = [[0, 0.8], [0.55, 0.26], [1, 0.04]];

/** A strobing head flickers and a hazer's bubbles rise with no change to the record. */
function movesAlone(f) {
  const strobe = Number(f?.strobe);
  return (strobe >= 10 && strobe <= 249) || Number(f?.bubble) > 0;
}

/** Sets an attribute only when its text changes: most frames change little. */
function put(node, name, value) {
  const text = typeof value === 'number' ? String(Math.round(value * 10) / 10) : value;
  const key = '__' + name;
  if (node[key] === text) return;
  node[key] = text;
  node.setAttribute(name, text);
}

function svgEl(doc, tag, attrs = {}, parent = null) {
  const node = doc.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, String(v));
  if (parent) parent.append(node);
  return node;
}

function show(node, on) {
  put(node, 'display', on ? 'inline' : 'none');
}

function putBox(node, box) {
  put(node, 'x', box.x);
  put(node, 'y', box.y);
  put(node, 'width', Math.max(0, box.w));
  put(node, 'height', Math.max(0, box.h));
}

function putCircle(node, c) {
  put(node, 'cx', c.x);
  put(node, 'cy', c.y);
  put(node, 'r', Math.max(0, c.r));
}

export class StageView {
  constructor(doc) {
    this.doc = doc;
    this.panel = doc.getElementById('vis');
    this.root = doc.getElementById('stage');
    this.svg = doc.getElementById('stage-svg');
    this.c = null;
    this.fx = [];
    this.shellNodes = [];
    this.puffNodes = [];
    this.frame = 0;
    this.frameWin = null;
    this.lastT = null;
    this.requested = false;
    /** The pointer gesture in progress: {mode: press|orbit|pan, id, x, y}. */
    this.gesture = null;
    /** The realistic render's loader. */
    this.vis3d = new Vis3dView(doc);
    /** The panel's pop-out window. */
    this.popout = new PopoutView(doc);
    this._buildLayers();
  }

  _buildLayers() {
    const svg = this.svg;
    svg.replaceChildren();
    this.defs = svg.appendChild(this.doc.createElementNS(SVG, 'defs'));
    const layer = (name) => svgEl(this.doc, 'g', { class: 'stage-' + name }, svg);
    this.shell = layer('shell');
    this.beams = layer('beams');
    this.smoke = layer('smoke');
    this.veil = svgEl(this.doc, 'path', { class: 'stage-veil', fill: '#CFD8E3', display: 'none' }, svg);
    this.grips = layer('grips');
    this.fixtures = layer('fixtures');
    this.marker = layer('marker');
    this.markerGuides = svgEl(this.doc, 'path', { class: 'marker-guides' }, this.marker);
    this.markerPost = svgEl(this.doc, 'path', { class: 'marker-post' }, this.marker);
    this.markerDot = svgEl(this.doc, 'circle', { class: 'marker-dot', r: 4.5 }, this.marker);
    show(this.marker, false);
  }

  bind(c) {
    this.c = c;
    const svg = this.svg;
    svg.addEventListener('pointerdown', (ev) => this._down(ev));
    svg.addEventListener('pointermove', (ev) => this._move(ev));
    svg.addEventListener('pointerup', (ev) => this._up(ev, false));
    svg.addEventListener('pointercancel', (ev) => this._up(ev, true));
    svg.addEventListener('lostpointercapture', (ev) => this._up(ev, true));
    this.root.addEventListener('contextmenu', (ev) => ev.preventDefault());
    this.root.addEventListener('wheel', (ev) => {
      ev.preventDefault();
      c.zoomView(ev.deltaY, ev.deltaMode);
    }, { passive: false });
    this.root.addEventListener('pointerenter', () => c.setStageHover(true));
    this.root.addEventListener('pointerleave', () => c.setStageHover(false));
    // Grips brighten under the pointer.
    this.grips.addEventListener('pointerover', (ev) => ev.target.closest?.('[data-grip]')?.parentNode.classList.add('is-hot'));
    this.grips.addEventListener('pointerout', (ev) => ev.target.closest?.('[data-grip]')?.parentNode.classList.remove('is-hot'));
  }

  // ---- pointer ----

  /** A pointer event in drawing units (sx, sy), screen pixels (px, py) and the drawing's scale k. */
  _at(ev) {
    const r = this.svg.getBoundingClientRect();
    const k = Math.min(r.width / DRAW_W, r.height / DRAW_H) || 1;
    const ox = r.left + (r.width - DRAW_W * k) / 2;
    const oy = r.top + (r.height - DRAW_H * k) / 2;
    return { sx: (ev.clientX - ox) / k, sy: (ev.clientY - oy) / k, px: ev.clientX, py: ev.clientY, k };
  }

  _down(ev) {
    const c = this.c;
    if (this.gesture) return;
    let mode = null;
    if (ev.button === 0) {
      const hit = ev.target.closest?.('[data-hit], [data-grip]');
      if (!hit) return;
      const grip = hit.dataset.grip !== undefined;
      const i = Number(grip ? hit.dataset.grip : hit.dataset.hit);
      if (!c.stagePress(i, this._at(ev), { grip })) return;
      mode = grip ? 'aim' : 'press';
      if (grip) hit.parentNode.classList.add('is-aiming');
    } else if (ev.button === 1 || (ev.button === 2 && ev.ctrlKey)) {
      mode = 'pan';
    } else if (ev.button === 2) {
      mode = 'orbit';
    } else {
      return;
    }
    ev.preventDefault();
    this.gesture = { mode, id: ev.pointerId, x: ev.clientX, y: ev.clientY };
    this.svg.setPointerCapture?.(ev.pointerId);
  }

  _move(ev) {
    const g = this.gesture;
    if (!g || ev.pointerId !== g.id) return;
    const dx = ev.clientX - g.x;
    const dy = ev.clientY - g.y;
    g.x = ev.clientX;
    g.y = ev.clientY;
    const c = this.c;
    if (g.mode === 'press' || g.mode === 'aim') {
      c.stageMove(this._at(ev), { alt: ev.altKey });
    } else if (g.mode === 'orbit') {
      const turn = orbitDrag(dx, dy);
      c.orbitView(turn.dYaw, turn.dPitch);
    } else {
      c.panByPixels(dx, dy, this._at(ev).k);
    }
  }

  _up(ev, cancelled) {
    const g = this.gesture;
    if (!g || ev.pointerId !== g.id) return;
    this.gesture = null;
    for (const node of this.grips.querySelectorAll('.is-aiming')) node.classList.remove('is-aiming');
    if (this.svg.hasPointerCapture?.(ev.pointerId)) this.svg.releasePointerCapture(ev.pointerId);
    const c = this.c;
    if (g.mode === 'press' || g.mode === 'aim') {
      if (cancelled) c.stageCancel();
      else c.stageRelease();
    } else if (g.mode === 'orbit') {
      c.endOrbit();
    }
  }

  // ---- the frame loop ----

  /** A redraw at the next display frame. */
  requestFrame() {
    this.requested = true;
    this._kick();
  }

  /** The realistic render is made: its frames ride this loop. */
  runVisFrames() {
    this.requestFrame();
  }

  /** The panel moved window: the loop goes on on the new window's frame clock. */
  restartVisFrames() {
    this.requestFrame();
  }

  /** Keeps one display frame asked for, on the frame clock of the window the panel is in now. */
  _kick() {
    const win = this.svg.ownerDocument.defaultView;
    if (!win) return;
    if (this.frame && this.frameWin === win) return;
    if (this.frame) this.frameWin?.cancelAnimationFrame(this.frame);
    this.frameWin = win;
    this.frame = win.requestAnimationFrame((t) => this._tick(t));
  }

  _tick(t) {
    this.frame = 0;
    const dt = this.lastT === null ? 0 : (t - this.lastT) / 1000;
    this.lastT = t;
    const asked = this.requested;
    this.requested = false;
    const keep = this.c.stage.frame(dt, asked);
    if (keep || this.requested) this._kick();
    else this.lastT = null;
  }

  // ---- building ----

  /** Every fixture's elements, made whatever its kind and left hidden where unused. */
  build(count) {
    const doc = this.doc;
    this.defs.replaceChildren();
    this.beams.replaceChildren();
    this.grips.replaceChildren();
    this.fixtures.replaceChildren();
    this.fx = [];
    for (let i = 0; i < count; i++) {
      const grad = svgEl(doc, 'linearGradient', { id: `vis-grad-${i}`, gradientUnits: 'userSpaceOnUse' }, this.defs);
      const stops = GRAD_STOPS.map(([offset, opacity]) => svgEl(doc, 'stop', { offset, 'stop-opacity': opacity }, grad));
      const beam = svgEl(doc, 'g', { class: 'fx-beam' }, this.beams);
      const pool = svgEl(doc, 'path', { class: 'fx-pool' }, beam);
      const shaft = svgEl(doc, 'path', { class: 'fx-shaft', fill: `url(#vis-grad-${i})` }, beam);
      const gripGroup = svgEl(doc, 'g', { class: 'fx-grip' }, this.grips);
      const grip = svgEl(doc, 'circle', { class: 'grip-ring' }, gripGroup);
      const gripHit = svgEl(doc, 'circle', { class: 'grip-hit', 'data-grip': i }, gripGroup);
      const g = svgEl(doc, 'g', { class: 'fx', 'data-index': i }, this.fixtures);
      const yoke = svgEl(doc, 'path', { class: 'fx-yoke fx-body' }, g);
      const body = svgEl(doc, 'rect', { class: 'fx-box fx-body', rx: 2 }, g);
      const slab = svgEl(doc, 'path', { class: 'fx-slab fx-body' }, g);
      const lens = svgEl(doc, 'circle', { class: 'fx-lens fx-body' }, g);
      const dots = Array.from({ length: VIS_DOTS }, () => svgEl(doc, 'circle', { class: 'fx-dot fx-body' }, g));
      const ring = svgEl(doc, 'rect', { class: 'fx-ring', rx: 6 }, g);
      const label = svgEl(doc, 'text', { class: 'fx-label', 'text-anchor': 'middle' }, g);
      const hit = svgEl(doc, 'rect', { class: 'fx-hit', 'data-hit': i }, g);
      this.fx.push({ grad, stops, beam, pool, shaft, gripGroup, grip, gripHit, g, yoke, body, slab, lens, dots, ring, label, hit });
    }
    this.renderSelection(this.c?.selected ?? new Set());
  }

  // ---- drawing ----

  /** The stage shell: its elements are reused item by item as the camera moves. */
  drawShell() {
    const c = this.c;
    const items = [{ tag: 'rect', fill: '#05070A' }, ...shellItems(c.stage.cam, c._vis3d)];
    for (let k = 0; k < items.length; k++) {
      const item = items[k];
      let node = this.shellNodes[k];
      if (!node || node.localName !== item.tag) {
        const fresh = svgEl(this.doc, item.tag);
        if (node) node.replaceWith(fresh);
        else this.shell.append(fresh);
        this.shellNodes[k] = fresh;
        node = fresh;
      }
      if (item.tag === 'rect') {
        putBox(node, { x: 0, y: 0, w: DRAW_W, h: DRAW_H });
        put(node, 'fill', item.fill);
      } else if (item.tag === 'path') {
        put(node, 'd', item.d);
        put(node, 'fill', item.fill ?? 'none');
        put(node, 'stroke', item.stroke ?? 'none');
        put(node, 'stroke-width', item.width ?? 0);
      } else {
        const [a, b, cc, d, e, f] = item.transform;
        put(node, 'transform', `matrix(${a} ${b} ${cc} ${d} ${e} ${f})`);
        put(node, 'font-size', String(item.size));
        put(node, 'letter-spacing', String(item.spacing));
        put(node, 'fill', item.fill);
        put(node, 'fill-opacity', String(item.opacity));
        put(node, 'class', 'wall-label');
        put(node, 'text-anchor', 'middle');
        put(node, 'dominant-baseline', 'central');
        if (node.textContent !== item.text) node.textContent = item.text;
      }
    }
    while (this.shellNodes.length > items.length) this.shellNodes.pop().remove();
  }

  /** Every fixture, the drop marker, the smoke and the veil, now. */
  drawFixtures() {
    const c = this.c;
    if (!c) return;
    const now = (this.svg.ownerDocument.defaultView ?? globalThis).performance.now();
    const cam = c.stage.cam;
    const master = c.state.master;
    const haze = c.stage.haze;
    for (let i = 0; i < this.fx.length; i++) {
      // A fixture whose record, place, pan and tilt, the camera, master and
      // haze are all as last drawn looks the same: records are replaced,
      // never edited. A strobing head and a hazer's bubbles move on their own.
      const f = c.visOf(i);
      const W = c.stage.visPlace(i);
      const a = c.stage.anim[i];
      const last = this.fx[i].last;
      if (last && last.f === f && last.cam === cam && last.master === master && last.haze === haze
        && last.x === W.x && last.y === W.y && last.z === W.z && last.pan === a?.pan && last.tilt === a?.tilt
        && !movesAlone(f)) continue;
      this.fx[i].last = { f, cam, master, haze, x: W.x, y: W.y, z: W.z, pan: a?.pan, tilt: a?.tilt };
      this._drawFixture(i, fixtureShape(c, i, now));
    }
    this._drawMarker(dropMarker(c));
    const veil = hazeVeil(c);
    show(this.veil, Boolean(veil));
    if (veil) {
      put(this.veil, 'd', veil.d);
      put(this.veil, 'fill-opacity', veil.opacity.toFixed(3));
    }
    this._drawSmoke();
  }

  _drawFixture(i, shape) {
    const e = this.fx[i];
    show(e.g, Boolean(shape));
    const beam = shape?.beam ?? null;
    show(e.beam, Boolean(beam));
    show(e.gripGroup, Boolean(beam));
    if (!shape) return;
    if (beam) {
      show(e.pool, Boolean(beam.pool));
      if (beam.pool) {
        put(e.pool, 'd', beam.pool);
        put(e.pool, 'fill', beam.colour);
        put(e.pool, 'fill-opacity', beam.poolOpacity.toFixed(3));
      }
      put(e.shaft, 'd', beam.shaft);
      put(e.shaft, 'fill-opacity', beam.shaftOpacity.toFixed(3));
      put(e.grad, 'x1', beam.grad.x1);
      put(e.grad, 'y1', beam.grad.y1);
      put(e.grad, 'x2', beam.grad.x2);
      put(e.grad, 'y2', beam.grad.y2);
      for (const stop of e.stops) put(stop, 'stop-color', beam.colour);
      putCircle(e.grip, beam.grip);
      putCircle(e.gripHit, beam.grip);
    }
    if (e.kind !== shape.kind) {
      if (e.kind) e.g.classList.remove('fx-' + e.kind);
      e.g.classList.add('fx-' + shape.kind);
      e.kind = shape.kind;
    }
    show(e.yoke, Boolean(shape.yoke));
    if (shape.yoke) put(e.yoke, 'd', shape.yoke);
    show(e.body, Boolean(shape.body));
    if (shape.body) putBox(e.body, shape.body);
    show(e.slab, Boolean(shape.slab));
    if (shape.slab) {
      put(e.slab, 'd', shape.slab);
      put(e.slab, 'class', 'fx-slab fx-body' + (shape.slabLit ? ' is-lit' : ''));
    }
    show(e.lens, Boolean(shape.lens));
    if (shape.lens) {
      putCircle(e.lens, shape.lens);
      put(e.lens, 'fill', shape.lens.fill);
    }
    const dots = shape.dots ?? [];
    for (let k = 0; k < e.dots.length; k++) {
      const dot = dots[k];
      show(e.dots[k], Boolean(dot));
      if (!dot) continue;
      putCircle(e.dots[k], dot);
      put(e.dots[k], 'fill', dot.fill);
      put(e.dots[k], 'fill-opacity', dot.opacity.toFixed(3));
      put(e.dots[k], 'class', shape.bubbles ? 'fx-dot fx-bubble fx-body' : 'fx-dot fx-body');
    }
    putBox(e.ring, shape.ring);
    putBox(e.hit, shape.hit);
    put(e.label, 'x', shape.label.x);
    put(e.label, 'y', shape.label.y);
    if (e.label.textContent !== shape.label.text) e.label.textContent = shape.label.text;
  }

  _drawMarker(marker) {
    show(this.marker, Boolean(marker));
    if (!marker) return;
    put(this.markerPost, 'd', marker.post);
    put(this.markerGuides, 'd', marker.guides || 'M0 0');
    put(this.markerDot, 'cx', marker.dot.x);
    put(this.markerDot, 'cy', marker.dot.y);
  }

  /** The fog and haze puffs: pooled circles, one per puff in front of the eye. */
  _drawSmoke() {
    const c = this.c;
    const puffs = c._smoke?.puffs ?? [];
    let n = 0;
    for (const puff of puffs) {
      if (c.stage.depth(puff) < 0.4) continue;
      const p = c.stage.p3(puff);
      const f = c.visOf(puff.key);
      const lit = f ? clamp(((Number(f.dimmer) || 0) * c.state.master) / 255) / 255 : 0;
      const look = puffLook(puff, { lit, css: f ? c.colorOf(f).css : undefined });
      let node = this.puffNodes[n];
      if (!node) {
        node = svgEl(this.doc, 'circle', { class: 'puff' }, this.smoke);
        this.puffNodes.push(node);
      }
      show(node, true);
      putCircle(node, { x: p.x, y: p.y, r: Math.max(1, puff.r * p.s) });
      put(node, 'fill', look.color);
      put(node, 'fill-opacity', look.opacity.toFixed(3));
      n++;
    }
    for (let k = n; k < this.puffNodes.length; k++) show(this.puffNodes[k], false);
  }

  renderSelection(selected) {
    this.fx.forEach((e, i) => e.g.classList.toggle('is-selected', selected.has(i)));
  }
}
