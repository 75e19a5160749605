// The live state: how attribute changes reach the fixture records, the
// per-fixture push of bulk lines (through the channel maths of channels.js;
// the link keeps what was last sent and when all goes out again), and colour
// resolution per fixture.

import { DEFAULT_COLOR, DEFAULT_HOME, DOTS_MATCH, ledCss, profileOf } from './fixture.js';
import { channelsOf, colorsOfProfile, gobosOfProfile, isMix, led, openGobo, wheelEntry } from './channels.js';
import { clamp } from '../core/util.js';
import { bulkLine } from '../link/bridge-lines.js';

// A patch naming any of these restates the colour, so finer colour state it does not name is cleared.
const COLOR_KEYS = ['color', 'dots', 'beam', 'beam2', 'segs', 'mix', 'dotsMix'];
const FINE_COLOR = ['segs', 'mix', 'dotsMix'];

export const stateMethods = {
  // ---- channel maths ----

  /** One integer 0-255 per channel of the fixture's profile. */
  _channels(f) {
    return channelsOf(f, this.state.master);
  },

  _led(v, min = 0) {
    return led(v, min);
  },

  /**
   * The record actually output for fixture i. Live effects and the flash glow
   * layer themselves on here, through `_applyOutputLayers`.
   */
  outOf(i) {
    return this._applyOutputLayers(i, this.state.fixtures[i]);
  },

  // ---- pushing ----

  _pushFixture(i) {
    this._scheduleLookSave();
    // The OLA road takes the look with or without the bridge.
    if (!(this.state.connected || this.ola.active) || !this.state.fixtures[i]) return;
    this.link.pushLine(i, bulkLine(this._startOf(i), this._channels(this.outOf(i))));
  },

  /** Pushes every fixture; at least every TX_REFRESH_MS everything is sent again, healing lost bytes. */
  _pushAll() {
    this.link.refreshWhenDue();
    for (let i = 0; i < this.state.fixtures.length; i++) this._pushFixture(i);
  },

  _sendFrameLen() {
    this.link.sendFrameLength();
  },

  // ---- changing the state ----

  /** A patch that restates colour clears the finer colour state it does not name. */
  _clearSegs(patch) {
    if (!COLOR_KEYS.some((k) => Object.hasOwn(patch, k))) return patch;
    const out = { ...patch };
    for (const k of FINE_COLOR) if (!Object.hasOwn(out, k)) out[k] = null;
    return out;
  },

  /** A hand change (control card, Programmer) to one fixture. */
  _setAttrs(i, patch) {
    const f = this.state.fixtures[i];
    if (!f || !patch || typeof patch !== 'object') return;
    for (const key of Object.keys(patch)) this._touch(i, key === 'mix' ? 'color' : key);
    this.state.fixtures[i] = { ...f, ...this._clearSegs(patch) };
    this._renderFixture(i);
    this._pushFixture(i);
    if (Object.hasOwn(patch, 'haze')) this._updateHazeSwitch();
  },

  _setAttr(i, key, v) {
    this._setAttrs(i, { [key]: v });
  },

  /**
   * Overlays each named fixture with its patch; no drawing or pushing.
   * @param {Map<number, object>|Object<string, object>} map fixture index → patch
   * @param {object[]} [fixtures] the records to patch: the live rig, or a blind preview's copy
   */
  _applyPatch(map, fixtures = this.state.fixtures) {
    const entries = map instanceof Map ? map.entries() : Object.entries(map ?? {});
    for (const [key, patch] of entries) {
      const i = Number(key);
      if (!Number.isInteger(i) || !fixtures[i] || !patch || typeof patch !== 'object') continue;
      fixtures[i] = { ...fixtures[i], ...this._clearSegs(patch) };
    }
  },

  /** Applies a patch (or fixture → patch function) to every fixture, redraws and pushes. */
  _patchEvery(patch) {
    this.state.fixtures = this.state.fixtures.map((f, i) => {
      const p = typeof patch === 'function' ? patch(f, i) : patch;
      return p && typeof p === 'object' ? { ...f, ...this._clearSegs(p) } : f;
    });
    this._renderAll();
    this._pushAll();
  },

  setMaster(v) {
    if (Number.isNaN(Number(v))) return;
    this.state.master = clamp(v);
    this.view.rail.renderMaster(this.state.master, Math.round((this.state.master / 255) * 100) + '%');
    this._renderAll();
    this._pushAll();
  },

  /** Redraws fixture i's cards and its place on the stage; the Programmer reads back at the next frame. */
  _renderFixture(i) {
    this.view.renderFixture(i);
    this.programmerPanel?.scheduleSync();
  },

  _renderAll() {
    this.view.renderAll();
    this.programmerPanel?.scheduleSync();
  },

  // ---- resolution per fixture ----

  homeOf(f) {
    return profileOf(f?.mode).home ?? DEFAULT_HOME;
  },

  panFlipOf(f) {
    return profileOf(f?.mode).panFlip ? Math.PI : 0;
  },

  /** The head's colour wheel, or the colours an LED profile can make. */
  colorsOf(f) {
    return colorsOfProfile(f?.mode, profileOf(f?.mode));
  },

  colorOf(f) {
    return wheelEntry(f.mix, f.color, this.colorsOf(f));
  },

  gobosOf(f) {
    return gobosOfProfile(profileOf(f?.mode));
  },

  goboOf(f) {
    const list = this.gobosOf(f);
    return list.find((e) => e.name === f.gobo) ?? openGobo(list);
  },

  /** "Match" followed by the fixture's colours: the choices for the second emitter group. */
  dotColorsOf(f) {
    return [{ name: DOTS_MATCH, css: 'transparent' }, ...this.colorsOf(f)];
  },

  dotColorOf(f) {
    const match = f.dots === DOTS_MATCH;
    const mix = match ? f.mix : f.dotsMix;
    if (isMix(mix)) return { name: f.dots, val: 0, css: ledCss(mix) };
    return wheelEntry(null, match ? f.color : f.dots, this.colorsOf(f));
  },

  /** The first of names this fixture can make, else White. */
  nearestColor(f, names) {
    const list = this.colorsOf(f);
    const found = (Array.isArray(names) ? names : []).find((n) => list.some((e) => e.name === n));
    return found ?? DEFAULT_COLOR;
  },
};
