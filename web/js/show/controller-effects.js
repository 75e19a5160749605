// Live effects from the Programmer: movement on heads, pulses on lights,
// patterns on bars. They run at the output stage, on top of each fixture's
// stored values, so dragging a beam or moving a fader moves the whole
// pattern and nothing is ever saved that would have to be put back. Their
// own 50 ms beat pushes the fixtures that run one until none is left.

import { steadyClear, steadyInterval } from '../core/util.js';
import { roomPlace } from './cue-values.js';
import { readEffect } from './effect-read.js';
import { liveOutput } from './effect-step.js';
import { SCENE_TICK_MS } from './scene-player.js';

/** Live kind → which fixtures can run it, by kind of fixture. */
const LIVE_KINDS = Object.freeze({
  move: (kind) => kind === 'head',
  pulse: (kind) => kind !== 'hazer',
  bulbs: (kind) => kind === 'bar',
});

export const liveEffectMethods = {
  _initLive() {
    /** fixture index → live kind → running instance */
    this._live = new Map();
    this._liveBeat = null;
    this._random ??= Math.random;
  },

  /**
   * Starts (or retunes) a live effect of kind on the listed fixtures that
   * can run it, in stage order. A fixture already running that kind keeps
   * its start, phase and seed, so a new size or speed bends the pattern
   * instead of restarting it.
   * @param {string} kind `move`, `pulse` or `bulbs`
   * @param {number[]} list fixture indices
   * @param {object} fx the effect record (its type is the kind)
   */
  setLive(kind, list, fx) {
    const can = Object.hasOwn(LIVE_KINDS, kind) ? LIVE_KINDS[kind] : null;
    const record = can ? readEffect({ ...(fx && typeof fx === 'object' ? fx : {}), type: kind }, []) : undefined;
    if (!record) return;
    const wanted = new Set(Array.isArray(list) ? list : []);
    const fixtures = this.state.fixtures;
    const chosen = this.order.filter((i) => wanted.has(i) && fixtures[i] && can(this.kindOf(fixtures[i])));
    if (chosen.length === 0) return;
    const now = this.time.now();
    const n = chosen.length;
    chosen.forEach((i, j) => {
      let running = this._live.get(i);
      if (!running) {
        running = new Map();
        this._live.set(i, running);
      }
      const u = roomPlace(this, i);
      const kept = running.get(kind);
      if (kept) Object.assign(kept, { fx: record, j, n, u });
      else {
        running.set(kind, {
          fx: record, j, n, u, t0: now, rand: this._random(), rate: 1, seed: Math.floor(this._random() * 1e9),
        });
      }
      this._touch(i, kind);
    });
    this._liveBeat ??= steadyInterval(() => this._liveStep(), SCENE_TICK_MS, this.time);
    this._liveStep();
  },

  /**
   * Ends kind on the listed fixtures: they go back to their stored values at
   * once, and the kind is no longer a hand change of theirs.
   */
  stopLive(kind, list) {
    const stopped = [];
    for (const i of Array.isArray(list) ? list : []) {
      this._untouch(i, kind);
      const running = this._live.get(i);
      if (!running?.delete(kind)) continue;
      if (running.size === 0) this._live.delete(i);
      stopped.push(i);
    }
    for (const i of stopped) this._pushFixture(i);
    this.view.stage.requestFrame();
    if (this._live.size === 0) this._stopLiveBeat();
    this._renderChangeCount();
  },

  /**
   * Ends every live effect (a scene starting, Release all, a rebuilt rig): an
   * effect left running under a scene would add its own offset to it.
   */
  clearLive() {
    this._stopLiveBeat();
    if (this._live.size === 0) return;
    const had = [...this._live.entries()];
    this._live.clear();
    for (const [i, running] of had) {
      for (const kind of running.keys()) this._untouch(i, kind);
      this._pushFixture(i);
    }
    this.view.stage.requestFrame();
  },

  _clearLive() {
    this.clearLive();
  },

  /** The record of the live kind running on fixture i, or null. */
  liveOf(kind, i) {
    return this._live.get(i)?.get(kind)?.fx ?? null;
  },

  setMovement(list, fx) {
    this.setLive('move', list, fx);
  },

  stopMovement(list) {
    this.stopLive('move', list);
  },

  /** Fixture i's stored record f with its live effects on top. */
  _lived(i, f) {
    const running = this._live.get(i);
    return running ? liveOutput(this, f, running, this.time.now()) : f;
  },

  /** One live beat: every fixture with a live effect pushed (the output stage recomputes it). */
  _liveStep() {
    if (this._live.size === 0) {
      this._stopLiveBeat();
      return;
    }
    for (const i of this._live.keys()) this._pushFixture(i);
    this.view.stage.requestFrame();
  },

  _stopLiveBeat() {
    if (this._liveBeat === null) return;
    steadyClear(this._liveBeat, this.time);
    this._liveBeat = null;
  },
};
