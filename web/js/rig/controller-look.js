// The live look through a reload: what every fixture is doing is written to
// the local store at most once per LOOK_SAVE_MS and read back at start.
// Fog and the cleaning pump are never part of it, so a reload cannot make a
// machine emit on its own.

import { LOOK_KEY } from './rig-keys.js';
import { clamp } from '../core/util.js';

/** The attributes the live look keeps, in this order. */
export const LOOK_ATTRS = Object.freeze([
  'pan', 'tilt', 'color', 'gobo', 'dimmer', 'strobe', 'speed', 'dots', 'beam', 'beam2', 'segs', 'mix', 'dotsMix',
  'haze', 'blower', 'bubble',
]);

export const LOOK_SAVE_MS = 800;

const isText = (v) => typeof v === 'string';
const isMixOrNull = (v) => v === null || (typeof v === 'object' && !Array.isArray(v) && Number.isFinite(v.r));

/** The test a stored value must pass to be restored, per attribute; numbers are the rest. */
const LOOK_TESTS = {
  segs: (v) => v === null || Array.isArray(v),
  mix: isMixOrNull,
  dotsMix: isMixOrNull,
  color: isText,
  gobo: isText,
  dots: isText,
};

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

export const lookMethods = {
  /** Arms one save unless one is pending; the save writes the state of the moment it fires. */
  _scheduleLookSave() {
    if (this._lookTimer !== null) return;
    this._lookTimer = this.time.setTimeout(() => {
      this._lookTimer = null;
      this._saveLook();
    }, LOOK_SAVE_MS);
  },

  /** Writes a pending save at once (for the page going away); nothing when none is pending. */
  _flushLook() {
    if (this._lookTimer === null) return;
    this.time.clearTimeout(this._lookTimer);
    this._lookTimer = null;
    this._saveLook();
  },

  _saveLook() {
    const fixtures = this.state.fixtures.map((f) => {
      const out = {};
      for (const key of LOOK_ATTRS) if (f[key] !== undefined) out[key] = f[key];
      return out;
    });
    this.store.setJSON(LOOK_KEY, { at: this.time.wallNow(), master: this.state.master, fixtures });
  },

  /** Takes back the stored look, value by value, keeping only values that pass their test. */
  _restoreLook() {
    const look = this.store.getJSON(LOOK_KEY, null);
    if (!isObject(look) || !Array.isArray(look.fixtures)) return;
    this.state.fixtures = this.state.fixtures.map((f, i) => {
      const saved = look.fixtures[i];
      if (!isObject(saved)) return f;
      const patch = {};
      for (const key of LOOK_ATTRS) {
        if (!Object.hasOwn(saved, key)) continue;
        const v = saved[key];
        const test = LOOK_TESTS[key];
        if (test) {
          if (test(v)) patch[key] = v;
        } else if (typeof v === 'number' && Number.isFinite(v)) {
          patch[key] = clamp(v);
        }
      }
      return { ...f, ...patch };
    });
    if (typeof look.master === 'number' && Number.isFinite(look.master)) this.state.master = clamp(look.master);
    this._restoredLook = { at: typeof look.at === 'number' && Number.isFinite(look.at) ? look.at : null };
  },
};
