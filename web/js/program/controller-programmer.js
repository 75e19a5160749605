// The programmer record: what the operator has changed by hand since the
// last Record, fixture by fixture (scenes never write into it). Also the
// Programmer panel's place in the controller: its stored view, the change
// count in its head, the selection line above the visualiser, and the one
// card operation that is more than a set, the fogger's hold.

import { ProgrammerPanel } from './programmer-panel.js';
import { DEFAULT_PROG_VIEW, PROG_VIEWS, PROG_VIEW_KEY, changeCountText, selectionLine } from './programmer-rules.js';

/** Fog is held, not set, and the pump is maintenance: neither is a change to record. */
const NEVER_RECORDED = new Set(['fog', 'clean']);

export const programmerMethods = {
  _loadProgrammer() {
    /** fixture index → {attrs: Set of attribute names, aim: floor point or null} */
    this.programmer = new Map();
    const stored = this.store.get(PROG_VIEW_KEY);
    this._progView = PROG_VIEWS.includes(stored) ? stored : DEFAULT_PROG_VIEW;
    this.programmerPanel = null;
  },

  /** The Programmer's view: `selection` (the blocks) or `each` (the fixture cards). */
  get progView() {
    return this._progView;
  },

  _storeProgView(view) {
    this._progView = view;
    this.store.set(PROG_VIEW_KEY, view);
  },

  /** Builds the Programmer panel (start-up), shows the stored view and the change count. */
  _mountProgrammer(deps) {
    this.programmerPanel = new ProgrammerPanel(this, deps);
    this.programmerPanel.setView(this._progView);
    this._renderChangeCount();
  },

  /**
   * Notes a hand change to fixture i. "aim" stands for pan and tilt and
   * keeps a copy of the point; a plain pan or tilt forgets the point.
   * @param {number} i
   * @param {string} key an attribute name, a live kind, or "aim"
   * @param {{x: number, y?: number, z: number}} [aim] the floor point, for "aim"
   */
  _touch(i, key, aim) {
    if (NEVER_RECORDED.has(key) || !this.state.fixtures[i]) return;
    let entry = this.programmer.get(i);
    if (!entry) {
      entry = { attrs: new Set(), aim: null };
      this.programmer.set(i, entry);
    }
    if (key === 'aim') {
      entry.attrs.add('pan');
      entry.attrs.add('tilt');
      entry.aim = aim && typeof aim === 'object' ? { ...aim } : null;
    } else {
      if (key === 'pan' || key === 'tilt') entry.aim = null;
      entry.attrs.add(key);
    }
    this._renderChangeCount();
  },

  /**
   * Takes back a hand change that no longer holds — a live effect kind once
   * the effect has stopped — so the count and Record never offer it; a
   * fixture left with no change drops out of the record.
   * @param {number} i
   * @param {string} key
   */
  _untouch(i, key) {
    const entry = this.programmer.get(i);
    if (!entry?.attrs.delete(key)) return;
    if (entry.attrs.size === 0) this.programmer.delete(i);
    this._renderChangeCount();
  },

  /** Forgets every hand change; the rig stays as it is. */
  clearProgrammer() {
    this.programmer.clear();
    this._renderChangeCount();
    this.programmerPanel?.sync();
  },

  /** The number of changed attributes, summed over the fixtures. */
  get programmerSize() {
    let n = 0;
    for (const entry of this.programmer.values()) n += entry.attrs.size;
    return n;
  },

  _renderChangeCount() {
    const n = this.programmerSize;
    this.view.programmer.renderChangeCount({ text: changeCountText(n, this.programmer.size), canClear: n > 0 });
    this.editor?.onProgrammerChange();
  },

  /** After a selection or rig change: the selection line, and the panel built afresh. */
  _rebuildProgrammer() {
    let pruned = false;
    for (const i of [...this.programmer.keys()]) {
      if (!this.state.fixtures[i]) pruned = this.programmer.delete(i);
    }
    if (pruned) this._renderChangeCount();
    const names = [...this.selected].sort((a, b) => a - b).map((i) => this.nameOf(i));
    this.view.programmer.renderSelectionLine({ text: selectionLine(names), any: names.length > 0 });
    this.programmerPanel?.build();
  },

  /**
   * The fogger card's hold: pressing brings dark LEDs up so the fog has a
   * colour, and sets fog full; letting go puts fog back to 0.
   */
  fogHold(i, on) {
    const f = this.state.fixtures[i];
    if (!f || this.kindOf(f) !== 'fogger') return;
    if (!on) {
      if (Number(f.fog) > 0) this._setAttrs(i, { fog: 0 });
      return;
    }
    const dark = !(Number(f.dimmer) > 0);
    this._setAttrs(i, dark ? { dimmer: 255, fog: 255 } : { fog: 255 });
    if (dark) this._addLog('sys', `${this.nameOf(i)}: LEDs were at zero, brought up with the fog.`);
  },
};
