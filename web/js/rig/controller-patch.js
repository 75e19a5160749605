// The patch: kinds and names, addressing, the patch operations, selection,
// stage order, their persistence and the patch summary line.

import {
  DEFAULT_MODE, MAX_FIXTURES, defaultMount, familyOfMode, isMode, kindInfo, kindOfMode, newFixture, profileOf,
} from './fixture.js';
import {
  ADDRS_KEY, AIM_KEY, CONFIGURED_KEY, COUNT_KEY, FLIP_KEY, MODE_KEY, MODES_KEY, MOUNT_KEY, ORDER_KEY, ORIENT_KEY,
  POS_KEY, RIG_KEYS,
} from './rig-keys.js';
import { clampNum } from '../core/util.js';

const plural = (n, word, suffix = 's') => n + ' ' + word + (n === 1 ? '' : suffix);

/** Store key of each per-fixture array → what a fixture keeps in its slot. */
const FIXTURE_LISTS = {
  [MODES_KEY]: (f) => f.mode,
  [ADDRS_KEY]: (f) => f.addr,
  [MOUNT_KEY]: (f) => f.mount,
  [POS_KEY]: (f) => ({ x: f.pos.x, y: f.pos.y, z: f.pos.z }),
  [FLIP_KEY]: (f) => f.flip === true,
  [ORIENT_KEY]: (f) => f.orient ?? null,
  [AIM_KEY]: (f) => f.aim ?? null,
};

export const patchMethods = {
  // ---- kinds and names ----

  /** The fixture records, by index (what the show engine resolves targets against). */
  get fixtures() {
    return this.state.fixtures;
  },

  kindOf(f) {
    return kindOfMode(f?.mode);
  },

  isHead(f) {
    return this.kindOf(f) === 'head';
  },

  familyOf(f) {
    return familyOfMode(f?.mode);
  },

  /** "Head 3", "Fogger 5": the kind's noun and the 1-based number. */
  nameOf(i) {
    return kindInfo(this.kindOf(this.state.fixtures[i])).noun + ' ' + (i + 1);
  },

  _kindIn(list, kind) {
    return list.filter((i) => this.kindOf(this.state.fixtures[i]) === kind);
  },

  headsIn(list) {
    return this._kindIn(list, 'head');
  },

  barsIn(list) {
    return this._kindIn(list, 'bar');
  },

  parsIn(list) {
    return this._kindIn(list, 'par');
  },

  foggersIn(list) {
    return this._kindIn(list, 'fogger');
  },

  familyIn(list, fam) {
    return list.filter((i) => this.familyOf(this.state.fixtures[i]) === fam);
  },

  _allIndices() {
    return this.state.fixtures.map((_, i) => i);
  },

  get foggers() {
    return this._kindIn(this._allIndices(), 'fogger');
  },

  get hazers() {
    return this._kindIn(this._allIndices(), 'hazer');
  },

  // ---- addressing ----

  chansOf(f) {
    return profileOf(f?.mode).channels;
  },

  get totalChans() {
    return this.state.fixtures.reduce((sum, f) => sum + this.chansOf(f), 0);
  },

  /** 1-based start address per fixture: pinned, or packed after the previous block. */
  get starts() {
    const out = [];
    let next = 1;
    for (const f of this.state.fixtures) {
      const start = f.addr ?? next;
      out.push(start);
      next = start + this.chansOf(f);
    }
    return out;
  },

  /** Start address of fixture i alone (the walk stops at i). */
  _startOf(i) {
    let next = 1;
    let start = 1;
    for (let k = 0; k <= i; k++) {
      const f = this.state.fixtures[k];
      start = f.addr ?? next;
      next = start + this.chansOf(f);
    }
    return start;
  },

  /** The highest channel any fixture occupies, at least 1. */
  get frameEnd() {
    const starts = this.starts;
    return this.state.fixtures.reduce((end, f, i) => Math.max(end, starts[i] + this.chansOf(f) - 1), 1);
  },

  /** Indices of fixtures whose block intersects another's. */
  get overlaps() {
    const starts = this.starts;
    const ends = this.state.fixtures.map((f, i) => starts[i] + this.chansOf(f) - 1);
    const out = new Set();
    for (let a = 0; a < starts.length; a++) {
      for (let b = a + 1; b < starts.length; b++) {
        if (starts[a] <= ends[b] && starts[b] <= ends[a]) {
          out.add(a);
          out.add(b);
        }
      }
    }
    return out;
  },

  /** Indices of fixtures whose block ends above the bridge's ceiling; empty while none is known. */
  get overMax() {
    const out = new Set();
    if (this.bridgeMax == null) return out;
    const starts = this.starts;
    this.state.fixtures.forEach((f, i) => {
      if (starts[i] + this.chansOf(f) - 1 > this.bridgeMax) out.add(i);
    });
    return out;
  },

  // ---- patch operations ----

  _validIndex(i) {
    return Number.isInteger(i) && i >= 0 && i < this.state.fixtures.length;
  },

  setCount(n) {
    const num = Math.round(Number(n));
    const count = clampNum(Number.isNaN(num) ? 1 : num, 1, MAX_FIXTURES);
    const old = this.state.fixtures;
    const fixtures = [];
    for (let i = 0; i < count; i++) fixtures.push(i < old.length ? { ...old[i] } : newFixture(this.mode));
    this.state.fixtures = fixtures;
    this.count = count;
    this.view.rig.renderCount(count);
    this.store.set(COUNT_KEY, String(count));
    this._markConfigured();
    this.order = this._normaliseOrder(this.order);
    this.selected = new Set([...this.selected].filter((i) => i < count));
    this._saveFixtures();
    this._saveOrder();
    this._rebuildFixtures();
    this._sendFrameLen();
    this._pushAll();
    this._addLog('sys', 'Rig set to ' + plural(count, 'fixture') + '.');
  },

  setMode(m) {
    this.mode = isMode(m) ? m : DEFAULT_MODE;
    this.store.set(MODE_KEY, this.mode);
    this._markConfigured();
    this.state.fixtures = this.state.fixtures.map((f) => this._remount(f, this.mode));
    this._saveFixtures();
    this._rebuildFixtures();
    this._sendFrameLen();
    this._pushAll();
    this._addLog('sys', 'Every fixture set to ' + profileOf(this.mode).label + '.');
  },

  setFixtureMode(i, m) {
    if (!isMode(m) || !this._validIndex(i)) return;
    this.state.fixtures[i] = this._remount(this.state.fixtures[i], m);
    this._saveFixtures();
    this._markConfigured();
    this._rebuildFixtures();
    this._sendFrameLen();
    this._pushAll();
    this._addLog('sys', this.nameOf(i) + ': ' + profileOf(m).label
      + '. Pinned addresses are unchanged; auto ones re-pack.');
  },

  setFixtureAddr(i, v) {
    if (!this._validIndex(i)) return;
    const n = typeof v === 'string' && v.trim() === '' ? NaN : Number(v ?? NaN);
    const addr = Number.isNaN(n) || n < 1 ? null : Math.min(512, Math.round(n));
    this.state.fixtures[i] = { ...this.state.fixtures[i], addr };
    this._saveList(ADDRS_KEY);
    this._markConfigured();
    this._rebuildFixtures();
    this._sendFrameLen();
    this._pushAll();
    this._addLog('sys', addr === null
      ? this.nameOf(i) + ': address auto (packed after the previous fixture).'
      : this.nameOf(i) + ': DMX address pinned to ' + addr + '.');
  },

  /**
   * The record with a new profile. A change of kind moves the fixture to the
   * new kind's default mount, keeps its x across the stage and puts height,
   * depth, orientation and aim back to automatic.
   */
  _remount(f, mode) {
    if (kindOfMode(mode) === this.kindOf(f)) return { ...f, mode };
    return {
      ...f,
      mode,
      mount: defaultMount(mode),
      pos: { x: f.pos?.x ?? null, y: null, z: null },
      orient: null,
      aim: null,
    };
  },

  // ---- selection ----

  /** The selection ascending, or every fixture when nothing is selected. */
  _targets() {
    return this.selected.size > 0 ? [...this.selected].sort((a, b) => a - b) : this._allIndices();
  },

  toggleSelect(i) {
    if (!this._validIndex(i)) return;
    if (this.selected.has(i)) this.selected.delete(i);
    else this.selected.add(i);
    this._selectionChanged();
  },

  clearSelection() {
    this.selected = new Set();
    this._selectionChanged();
  },

  setSelection(list) {
    const items = Array.isArray(list) || list instanceof Set ? [...list] : [];
    this.selected = new Set(items.filter((i) => this._validIndex(i)));
    this._selectionChanged();
  },

  _selectionChanged() {
    this.view.renderSelection(this.selected);
    this._rebuildProgrammer();
  },

  // ---- stage order ----

  /** Valid indices in their given order without repeats, then the missing ones ascending. */
  _normaliseOrder(raw) {
    const seen = new Set();
    const out = [];
    for (const i of Array.isArray(raw) ? raw : []) {
      if (Number.isInteger(i) && i >= 0 && i < this.count && !seen.has(i)) {
        seen.add(i);
        out.push(i);
      }
    }
    for (let i = 0; i < this.count; i++) if (!seen.has(i)) out.push(i);
    return out;
  },

  _saveOrder() {
    this.store.setJSON(ORDER_KEY, this.order);
  },

  /** One per-fixture array (a key of FIXTURE_LISTS), slot i describing fixture i. */
  _saveList(key) {
    this.store.setJSON(key, this.state.fixtures.map(FIXTURE_LISTS[key]));
  },

  /** Every per-fixture array. */
  _saveFixtures() {
    for (const key of Object.keys(FIXTURE_LISTS)) this._saveList(key);
  },

  // ---- views ----

  /**
   * After every patch change. The steps owned by other areas run only when
   * those areas are present.
   */
  _rebuildFixtures() {
    this._stopBlind();
    this._clearLive();
    this.order = this._normaliseOrder(this.order);
    this._buildFixtureCards();
    this._buildProbeList();
    this._buildMachineControls();
    this._buildVis();
    this._renderSummary();
    this._renderAll();
    this._rebuildProgrammer();
  },

  /** The line under the count box: {text, warn}; warn when blocks overlap or pass the bridge's ceiling. */
  patchSummary() {
    const groups = new Map();
    for (const f of this.state.fixtures) {
      const id = isMode(f.mode) ? f.mode : DEFAULT_MODE;
      groups.set(id, (groups.get(id) ?? 0) + 1);
    }
    const parts = [...groups].map(([id, n]) => n + ' × ' + profileOf(id).label);
    let text = plural(this.count, 'fixture') + ' (' + parts.join(' + ') + ') · frame 1–' + this.frameEnd;
    const numbers = (set) => [...set].sort((a, b) => a - b).map((i) => i + 1).join(', ');
    const overlaps = this.overlaps;
    const overMax = this.overMax;
    if (overlaps.size > 0) text += '  ⚠ fixtures ' + numbers(overlaps) + ' overlap — fix their DMX addresses';
    if (overMax.size > 0) {
      text += '  ⚠ fixtures ' + numbers(overMax) + ' are addressed past channel ' + this.bridgeMax
        + ', which is all this bridge transmits — they will not respond';
    }
    return { text, warn: overlaps.size > 0 || overMax.size > 0 };
  },

  _renderSummary() {
    this.view.renderSummary(this.patchSummary());
  },

  // ---- configured flag ----

  /** Whether somebody set a rig up here; guessed from the rig keys when never answered. */
  get configured() {
    const flag = this.store.read(CONFIGURED_KEY);
    if (!flag.ok) return true;
    if (flag.value === '1') return true;
    if (flag.value === '0') return false;
    return RIG_KEYS.some((key) => this.store.has(key));
  },

  _markConfigured() {
    this.store.set(CONFIGURED_KEY, '1');
    this.view.rig.renderSetupActions(this.configured);
  },
};
