// The Programmer panel: select, then set. Built from the selection (in stage
// order) into blocks, each shown only when something selected can use it;
// every control sets all the selected fixtures it applies to through the
// controller's hand-change operation, and the read-back (`sync`) lights the
// blocks that hold hand changes and shows what the selection is doing, or
// "mixed". It draws through the controller's view (buildProgrammer,
// syncProgrammer); the page calls `act` with a control's id.

import { profileOf } from '../rig/fixture.js';
import { cssRgb } from '../core/util.js';
import { resolveColor } from '../show/cue-values.js';
import { resolveTarget } from '../show/targets.js';
import { liveBlock, takeRunning } from './live-blocks.js';
import { readBack } from './programmer-readback.js';
import {
  CUSTOM_START, CUSTOM_TIP, DEFAULT_PROG_VIEW, HAZER_HINT, INTENSITY_QUICK, INTRO, LIVE_BLOCKS, PAN_HALF, POSITION_NOTE,
  PROG_GROUPS, PROG_VIEWS, STROBE_NOTE, STROBE_QUICK, TILT_HALF, fromHome, isSwatchColour, levelOfPercent,
  selectionTags, strobeOfRate, swatchCompare, swatchTip,
} from './programmer-rules.js';

const HEX = /^#[0-9a-f]{6}$/i;
const hex2 = (v) => v.toString(16).padStart(2, '0');
const hexOf = ({ r, g, b }) => '#' + hex2(r) + hex2(g) + hex2(b);

const defaultFrame = (fn) => {
  if (typeof globalThis.requestAnimationFrame === 'function') globalThis.requestAnimationFrame(fn);
  else setTimeout(fn, 16);
};

/**
 * The selection's groups in stage order: everything, lights (all but
 * hazers), heads, bars, strobers (lights with a strobe channel) and beam
 * fixtures (hybrid bars).
 */
export function groupsOf(host) {
  const fixtures = host.state.fixtures;
  const all = host.order.filter((i) => host.selected.has(i) && fixtures[i]);
  const kind = (i) => host.kindOf(fixtures[i]);
  const lights = all.filter((i) => kind(i) !== 'hazer');
  const bars = all.filter((i) => kind(i) === 'bar');
  return {
    all,
    lights,
    heads: all.filter((i) => kind(i) === 'head'),
    bars,
    strobers: lights.filter((i) => profileOf(fixtures[i].mode).map.strobe !== undefined),
    beams: bars.filter((i) => profileOf(fixtures[i].mode).whiteIsBeam === true),
  };
}

export class ProgrammerPanel {
  /**
   * @param {object} host the controller
   * @param {{frame?: (fn: Function) => void}} [deps] runs fn at the next display frame
   */
  constructor(host, { frame = defaultFrame } = {}) {
    this.host = host;
    this.frame = frame;
    this.shown = DEFAULT_PROG_VIEW;
    /** What each live block starts fixtures with; kept across rebuilds. */
    this.settings = Object.fromEntries(Object.entries(LIVE_BLOCKS).map(([kind, b]) => [kind, { ...b.defaults }]));
    this.custom = CUSTOM_START;
    this.groups = null;
    this.blocks = [];
    this._actions = new Map();
    this._syncDue = false;
  }

  get view() {
    return this.host.view;
  }

  /** Shows the blocks (`selection`) or the strip of fixture cards (`each`), and keeps the choice. */
  setView(view) {
    this.shown = PROG_VIEWS.includes(view) ? view : DEFAULT_PROG_VIEW;
    this.host._storeProgView(this.shown);
    this.view.renderProgView(this.shown);
    this.build();
  }

  /** Rebuilds the blocks for the selection of the moment; nothing while the strip is shown. */
  build() {
    this._actions.clear();
    if (this.shown !== 'selection') {
      this.groups = null;
      this.blocks = [];
      return;
    }
    const g = groupsOf(this.host);
    this.groups = g;
    const blocks = [this._selectBlock(g)];
    if (g.all.length === 0) blocks.push({ id: 'intro', text: INTRO });
    else if (g.lights.length === 0) blocks.push({ id: 'hint', text: HAZER_HINT });
    else {
      blocks.push(this._levelBlock('intensity', 'Intensity', g.lights, (v) => ({ dimmer: v })));
      if (g.strobers.length > 0) blocks.push(this._strobeBlock(g.strobers));
      blocks.push(this._live('pulse', g.lights));
      blocks.push(this._colourBlock(g.lights));
      if (g.beams.length > 0) blocks.push(this._levelBlock('beam', 'Warm-white beam', g.beams, (v) => ({ beam: v, beam2: v })));
      if (g.bars.length > 0) blocks.push(this._live('bulbs', g.bars));
      if (g.heads.length > 0) {
        blocks.push(this._goboBlock(g.heads), this._positionBlock(g.heads), this._live('move', g.heads));
      }
    }
    this.blocks = blocks;
    this.view.programmer.build({ blocks });
    this.sync();
  }

  /** Runs the control `id` with its value (a slider's number, a colour) and shows the result. */
  act(id, value, { shift = false } = {}) {
    const fn = this._actions.get(id);
    if (!fn) return;
    fn(value, { shift });
    this.sync();
  }

  /** Reads the rig back into the blocks: lit blocks, value lines, marks, faders. */
  sync() {
    this._syncDue = false;
    if (this.shown !== 'selection' || !this.groups) return;
    this.view.programmer.sync(readBack(this.host, this.groups, this.settings, this.blocks));
  }

  /** One sync at the next display frame, however many ask in between. */
  scheduleSync() {
    if (this._syncDue) return;
    this._syncDue = true;
    this.frame(() => {
      if (this._syncDue) this.sync();
    });
  }

  // ---- building blocks ----

  _on(id, fn) {
    this._actions.set(id, fn);
  }

  _button(id, label, fn, more = {}) {
    this._on(id, fn);
    return { id, label, ...more };
  }

  /** Sets patchOf(f, i) on each listed fixture that gets a patch. */
  _setEach(list, patchOf) {
    const fixtures = this.host.state.fixtures;
    for (const i of list) {
      const f = fixtures[i];
      const patch = f ? patchOf(f, i) : null;
      if (patch) this.host._setAttrs(i, patch);
    }
  }

  _selectBlock(g) {
    const host = this.host;
    const pick = (word) => (value, { shift }) => {
      const list = resolveTarget(host, word);
      host.setSelection(shift ? [...host.selected, ...list] : list);
    };
    const kinds = new Set(host.state.fixtures.map((f) => host.kindOf(f)));
    const buttons = [
      this._button('select:all', 'All', pick('all')),
      ...PROG_GROUPS.filter((group) => kinds.has(group.kind))
        .map((group) => this._button('select:' + group.word, group.label, pick(group.word))),
      this._button('select:left', 'Left half', pick('left')),
      this._button('select:right', 'Right half', pick('right')),
      this._button('select:clear', 'Clear', () => host.clearSelection(), { disabled: g.all.length === 0 }),
    ];
    const tags = selectionTags(g.all.map((index) => ({ index, kind: host.kindOf(host.state.fixtures[index]) })));
    return { id: 'select', title: 'Select', rows: [buttons], tags };
  }

  /** Intensity and Warm-white beam: a 0-100 % fader and the quick buttons. */
  _levelBlock(id, title, list, patchOf) {
    const set = (v) => this._setEach(list, () => patchOf(v));
    const quick = INTENSITY_QUICK.map(([label, v]) => this._button(`${id}:${label}`, label, () => set(v)));
    this._on(`${id}:level`, (p) => {
      const v = Number(p);
      if (Number.isFinite(v)) set(levelOfPercent(Math.min(100, Math.max(0, v))));
    });
    return {
      id, title, value: true, rows: [quick],
      sliders: [{ id: `${id}:level`, label: 'Level', min: 0, max: 100, step: 1 }],
    };
  }

  _strobeBlock(list) {
    const set = (v) => this._setEach(list, () => ({ strobe: v }));
    const quick = STROBE_QUICK.map(([label, v]) => this._button(`strobe:${label}`, label, () => set(v)));
    this._on('strobe:rate', (p) => {
      const v = Number(p);
      if (Number.isFinite(v)) set(strobeOfRate(Math.min(100, Math.max(0, v))));
    });
    return {
      id: 'strobe', title: 'Strobe', value: true, rows: [quick],
      sliders: [{ id: 'strobe:rate', label: 'Rate', min: 0, max: 100, step: 1 }], note: STROBE_NOTE,
    };
  }

  _live(kind, list) {
    const settings = this.settings[kind];
    takeRunning(this.host, kind, list, settings);
    return liveBlock(this.host, kind, list, settings, (id, fn) => this._on(id, fn));
  }

  /** A light that lacks a colour takes the nearest it can make: a wheel slot, or that name with the exact mix. */
  _setNearest(i, hex) {
    const f = this.host.state.fixtures[i];
    const { name, mix } = resolveColor(this.host, f, hex);
    this.host._setAttrs(i, mix ? { color: name, mix } : { color: name });
  }

  _colourBlock(lights) {
    const host = this.host;
    const fixtures = host.state.fixtures;
    const lists = new Map(lights.map((i) => [i, host.colorsOf(fixtures[i])]));
    const has = (i, name) => lists.get(i).some((e) => e.name === name);
    const css = new Map();
    for (const list of lists.values()) {
      for (const e of list) if (isSwatchColour(e.name) && !css.has(e.name)) css.set(e.name, e.css);
    }
    const swatches = [...css.keys()].sort(swatchCompare).map((name) => {
      const lacking = lights.filter((i) => !has(i, name)).length;
      const hex = hexOf(cssRgb(css.get(name)));
      return this._button('colour:' + name, name, () => {
        for (const i of lights) {
          if (has(i, name)) host._setAttrs(i, { color: name });
          else this._setNearest(i, hex);
        }
      }, { swatch: css.get(name), tip: swatchTip(name, lacking) });
    });
    this._on('colour:custom', (value) => {
      if (typeof value !== 'string' || !HEX.test(value)) return;
      this.custom = value.toLowerCase();
      for (const i of lights) this._setNearest(i, this.custom);
    });
    return {
      id: 'colour', title: 'Colour', value: true, rows: [swatches],
      picker: { id: 'colour:custom', label: 'Custom', value: this.custom, tip: CUSTOM_TIP },
    };
  }

  _goboBlock(heads) {
    const host = this.host;
    const fixtures = host.state.fixtures;
    const names = [];
    for (const i of heads) for (const e of host.gobosOf(fixtures[i])) if (!names.includes(e.name)) names.push(e.name);
    const buttons = names.map((name) => this._button('gobo:' + name, name, () => {
      this._setEach(heads, (f) => (host.gobosOf(f).some((e) => e.name === name) ? { gobo: name } : null));
    }));
    return { id: 'gobo', title: 'Gobo', value: true, rows: [buttons] };
  }

  _positionBlock(heads) {
    const host = this.host;
    const degrees = (key, half) => (d) => {
      const v = Number(d);
      if (!Number.isFinite(v)) return;
      this._setEach(heads, (f) => ({ [key]: fromHome(host.homeOf(f)[key], v, half) }));
    };
    this._on('position:pan', degrees('pan', PAN_HALF));
    this._on('position:tilt', degrees('tilt', TILT_HALF));
    const home = this._button('position:home', 'Home', () => {
      this._setEach(heads, (f) => {
        const h = host.homeOf(f);
        return { pan: h.pan, tilt: h.tilt };
      });
    });
    return {
      id: 'position', title: 'Position', rows: [[home]], note: POSITION_NOTE,
      sliders: [
        { id: 'position:pan', label: 'Pan', min: -Math.round(PAN_HALF), max: Math.round(PAN_HALF), step: 1 },
        { id: 'position:tilt', label: 'Tilt', min: -Math.round(TILT_HALF), max: Math.round(TILT_HALF), step: 1 },
      ],
    };
  }
}
