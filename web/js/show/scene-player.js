// The scene player: plays one scene at a time on a 50 ms beat. A GO waits out
// its cue's delay, then the cue is summed on the rig of the moment and the
// fixtures fade from where they are to it; once faded in, only the cue's
// effects keep writing. Follows fire by themselves, stamped with the time
// they were due, so a chain of them keeps to one clock however late a beat
// lands. Every frame goes to the player's sink: the live rig, or the blind
// copy only the visualiser draws.

import { clampNum, steadyClear, steadyInterval } from '../core/util.js';
import { resolveCue } from './cue-values.js';
import { cueEffects } from './effect-step.js';
import { fadeAttrs, fadeMove, glidePoint } from './fade.js';
import { SCENE_FADE_MAX } from './scene-file.js';
import { SCENE_FOG_CUT_LOG } from './scene-texts.js';
import { resolveTarget } from './targets.js';

/** Milliseconds between frames while anything moves. */
export const SCENE_TICK_MS = 50;
/** The longest fade BACK ever takes, in seconds. */
export const SCENE_BACK_FADE = 1;
/** How near (DMX units) a head must still be to its last aim for the beam to glide from there. */
export const AIM_GLIDE_TOLERANCE = 3;
/** The longest a scene's fog (or a fog hold) runs, in milliseconds. */
export const FOG_MAX_HOLD_MS = 30000;

const seconds = (v) => clampNum(typeof v === 'number' && Number.isFinite(v) ? v : 0, 0, SCENE_FADE_MAX);
const near = (a, b) => Math.abs(a - b) <= AIM_GLIDE_TOLERANCE;

export class ScenePlayer {
  /**
   * @param {object} opts
   * @param {object} opts.host the controller: what cue sums need, plus solveAim, isHead and kindOf
   * @param {{fixtures: () => object[], commit: (frame: Map<number, object>) => void}} opts.sink where frames go
   * @param {boolean} [opts.live] the live player caps a scene's fog
   * @param {Pick<import('../core/time.js').Time,
   *   'now' | 'setTimeout' | 'clearTimeout' | 'setInterval' | 'clearInterval' | 'beat'>} opts.time the clock and
   *   timers (the beat rides on the host's when the time carries one)
   * @param {() => void} [opts.onChange] the playing scene or cue changed
   * @param {(direction: string, text: string) => void} [opts.log] the command log
   * @param {Function} [opts.effectStep] writes a fixture's effect values over its fade values each beat
   * @param {() => number} [opts.random] uniform in [0, 1), for effect phases
   */
  constructor({
    host, sink, live = false, time, onChange = () => {}, log = () => {}, effectStep = cueEffects, random = Math.random,
  }) {
    this.host = host;
    this.sink = sink;
    this.live = live;
    this.time = time;
    this.onChange = onChange;
    this.log = log;
    this.effectStep = effectStep;
    this.random = random;

    this.scene = null;
    this.idx = -1;
    this.scope = [];
    this._pending = null;
    this.run = null;
    this._goAt = 0;
    this._followFired = false;
    /** fixture index → effect slot → running instance */
    this.fxRun = new Map();
    /** fixture index → the floor point its beam was aimed at when a cue last settled */
    this.aimMemory = new Map();
    this._fogTimers = new Map();
    // Foggers whose scene fog was cut: the cue that latched it may not light it again.
    this._fogCut = new Set();
    this._beat = null;
  }

  now() {
    return this.time.now();
  }

  get active() {
    return this.scene !== null;
  }

  /** The current cue, or null. */
  get cue() {
    return this.scene?.cues[this.idx] ?? null;
  }

  /** Whether the beat is running. */
  get beating() {
    return this._beat !== null;
  }

  // ---- operations ----

  /** Plays scene from cue index (0 by default) on the whole rig; whatever played before just ends. */
  play(scene, index = 0) {
    this.stop(true);
    if (!scene || !Array.isArray(scene.cues) || scene.cues.length === 0) return;
    this.scene = scene;
    this.scope = this.host.fixtures.map((_, i) => i);
    const last = scene.cues.length - 1;
    this._go(clampNum(Math.trunc(Number(index)) || 0, 0, last));
  }

  /** The next cue (the first again after the last of a looping scene); false when there is none. */
  go() {
    if (!this.scene) return false;
    const next = this._nextIndex();
    if (next < 0) return false;
    this._go(next);
    return true;
  }

  /** The cue index GO would go to: −1 with no scene, or on the last cue of a scene that does not loop. */
  get nextIdx() {
    return this.scene ? this._nextIndex() : -1;
  }

  /** The previous cue, faded in at most SCENE_BACK_FADE s; false on the first cue or with no scene. */
  back() {
    if (!this.scene || this.idx <= 0) return false;
    const prev = this.idx - 1;
    this._go(prev, Math.min(seconds(this.scene.cues[prev].fade), SCENE_BACK_FADE));
    return true;
  }

  /**
   * Ends the scene: the beat stops, fog it turned on is cut, and the scene,
   * cue, pending GO, run and effects are forgotten (the remembered aim points
   * stay). The owner is told unless quiet or nothing was playing.
   */
  stop(quiet = false) {
    const was = this.scene !== null;
    this._stopBeat();
    this._cutAllFog();
    this.scene = null;
    this.idx = -1;
    this.scope = [];
    this._pending = null;
    this.run = null;
    this._followFired = false;
    this.fxRun.clear();
    this._fogCut.clear();
    if (was && !quiet) this.onChange();
  }

  /** A saved edit of the playing scene: taken at once, shown from the next GO. */
  replaceScene(scene) {
    if (!this.scene || !scene || scene.id !== this.scene.id) return;
    this.scene = scene;
    if (this.idx > scene.cues.length - 1) this.idx = scene.cues.length - 1;
    this.onChange();
  }

  _nextIndex() {
    if (this.idx + 1 < this.scene.cues.length) return this.idx + 1;
    return this.scene.loop ? 0 : -1;
  }

  /**
   * GO to cue index: it becomes current and activates after its delay. From
   * inside a beat nothing runs at once; otherwise one beat runs now.
   * @param {number} index
   * @param {number} [fade] seconds instead of the cue's own
   * @param {boolean} [fromBeat]
   * @param {number} [dueAt] when the GO was due (a follow), instead of now
   */
  _go(index, fade, fromBeat = false, dueAt) {
    const cue = this.scene.cues[index];
    this.idx = index;
    this._goAt = dueAt ?? this.now();
    this._pending = {
      scene: this.scene,
      idx: index,
      cue,
      fade: seconds(fade ?? cue.fade),
      at: this._goAt + seconds(cue.delay) * 1000,
    };
    this._followFired = false;
    this.onChange();
    this._startBeat();
    if (!fromBeat) this.tick();
  }

  // ---- the beat ----

  _startBeat() {
    if (this._beat === null) this._beat = steadyInterval(() => this.tick(), SCENE_TICK_MS, this.time);
  }

  _stopBeat() {
    if (this._beat === null) return;
    steadyClear(this._beat, this.time);
    this._beat = null;
  }

  /** One beat: activate a due GO, write the frame, fire a due follow, stop when idle. */
  tick() {
    const now = this.now();
    if (this._pending && now >= this._pending.at) this._activate(this._pending);

    const run = this.run;
    if (run) {
      const p = run.fade <= 0 ? 1 : Math.min(1, (now - run.start) / (run.fade * 1000));
      const frame = this._frame(run, p, now);
      if (p >= 1 && !run.settled) this._settle(run);
      if (frame.size > 0) {
        if (this.live) this._capFog(frame);
        this.sink.commit(frame);
      }
      this._follow(now);
    }
    if (this._idle()) this._stopBeat();
  }

  _frame(run, p, now) {
    const fixtures = this.sink.fixtures();
    const frame = new Map();
    for (const [i, st] of run.state) {
      const f = fixtures[i];
      if (!f) continue;
      const values = {};
      if (!run.settled) this._fadeValues(i, st, f, p, run, values);
      this._effectValues(i, st, values, f, now, run);
      for (const _ in values) {
        frame.set(i, values);
        break;
      }
    }
    return frame;
  }

  /** The fade values of fixture i at p: its attributes, then its aim. */
  _fadeValues(i, st, f, p, run, values) {
    const start = run.from.get(i) ?? f;
    fadeAttrs(st.attrs, start, this.host.isHead(f), p, values);
    if (!st.aim) return;
    const glideFrom = run.fromAim.get(i);
    if (glideFrom && p < 1) {
      const solved = this.host.solveAim(i, glidePoint(glideFrom, st.aim, p), f);
      if (solved) {
        values.pan = solved.pan;
        values.tilt = solved.tilt;
      }
      return;
    }
    const end = run.toAim.get(i);
    if (!end) return;
    values.pan = p >= 1 ? end.pan : fadeMove(start.pan, end.pan, p);
    values.tilt = p >= 1 ? end.tilt : fadeMove(start.tilt, end.tilt, p);
  }

  /** The effect step: fixture i's running effects written over what the fade wrote this beat. */
  _effectValues(i, st, values, f, now, run) {
    const instances = this.fxRun.get(i);
    if (!instances || instances.size === 0) return;
    this.effectStep({ host: this.host, i, state: st, values, fixture: f, now, run, instances });
  }

  // ---- activating a cue ----

  _activate(pending) {
    this._pending = null;
    const host = this.host;
    const state = resolveCue(host, pending.scene, pending.idx, this.scope);
    const fixtures = this.sink.fixtures();
    const from = new Map();
    const fromAim = new Map();
    const toAim = new Map();
    for (const [i, st] of state) {
      const f = fixtures[i];
      if (!f) continue;
      // Records are replaced, never edited in place: the record is its own snapshot.
      from.set(i, f);
      if (!st.aim) continue;
      const last = this.aimMemory.get(i);
      if (last) {
        const there = host.solveAim(i, last, f);
        if (there && near(there.pan, f.pan) && near(there.tilt, f.tilt)) fromAim.set(i, last);
      }
      const end = host.solveAim(i, st.aim, f);
      if (end) toAim.set(i, end);
    }
    this._carryEffects(state, fixtures, pending.at);
    if (this._fogCut.size > 0) this._relightable(pending.cue);
    this.run = { cue: pending.cue, fade: pending.fade, start: pending.at, state, from, fromAim, toAim, settled: false };
  }

  /**
   * An effect already running in a slot for the very same record carries on
   * (its place in the group refreshed); any other starts afresh at t0.
   * Instances whose fixture and slot the state no longer holds end.
   */
  _carryEffects(state, fixtures, t0) {
    const next = new Map();
    for (const [i, st] of state) {
      if (!fixtures[i]) continue;
      const old = this.fxRun.get(i);
      let slots = null;
      for (const slot in st.fx) {
        const running = st.fx[slot];
        const kept = old?.get(slot);
        let instance;
        if (kept && kept.fx === running.fx) {
          instance = kept;
          instance.j = running.j;
          instance.n = running.n;
          instance.u = running.u;
        } else {
          instance = this._newInstance(running, t0);
        }
        (slots ??= new Map()).set(slot, instance);
      }
      if (slots) next.set(i, slots);
    }
    this.fxRun = next;
  }

  /** A fresh effect instance: its own phase, rate and seed, re-rolled every time a cue starts it. */
  _newInstance({ fx, j, n, u }, t0) {
    const jitter = typeof fx.jitter === 'number' ? fx.jitter : 0;
    return {
      fx, j, n, u, t0,
      rand: this.random(),
      rate: 1 + (this.random() - 0.5) * jitter,
      seed: Math.floor(this.random() * 1e9),
    };
  }

  /** The run's fade is done: heads aimed at a point remember it, every other fixture of the cue forgets. */
  _settle(run) {
    run.settled = true;
    // Only heads are ever given an aim.
    for (const [i, st] of run.state) {
      if (st.aim) this.aimMemory.set(i, st.aim);
      else this.aimMemory.delete(i);
    }
  }

  _follow(now) {
    const cue = this.cue;
    if (!cue || cue.follow === undefined || this._followFired || this._pending) return;
    const due = this._goAt + seconds(cue.follow) * 1000;
    if (now < due) return;
    this._followFired = true;
    const next = this._nextIndex();
    if (next >= 0) this._go(next, undefined, true, due);
  }

  _idle() {
    if (this._pending) return false;
    if (this.run && !this.run.settled) return false;
    for (const slots of this.fxRun.values()) if (slots.size > 0) return false;
    return !(this.run && this.cue?.follow !== undefined && !this._followFired);
  }

  // ---- the scene fog cap (live player) ----

  /** Starts a fogger's 30 s timer when a frame turns its fog on; a frame turning it off ends the timer. */
  _capFog(frame) {
    const fixtures = this.sink.fixtures();
    for (const [i, patch] of frame) {
      if (!Object.hasOwn(patch, 'fog') || this.host.kindOf(fixtures[i]) !== 'fogger') continue;
      if (patch.fog > 0) {
        if (this._fogCut.has(i)) delete patch.fog;
        else if (!this._fogTimers.has(i)) {
          this._fogTimers.set(i, this.time.setTimeout(() => this._fogRanOut(i), FOG_MAX_HOLD_MS));
        }
      } else {
        this._endFogTimer(i);
      }
    }
  }

  _endFogTimer(i) {
    const timer = this._fogTimers.get(i);
    if (timer === undefined) return;
    this.time.clearTimeout(timer);
    this._fogTimers.delete(i);
  }

  _fogRanOut(i) {
    this._fogTimers.delete(i);
    this._fogCut.add(i);
    const f = this.sink.fixtures()[i];
    if (!f || !(f.fog > 0)) return;
    this.sink.commit(new Map([[i, { fog: 0 }]]));
    this.log('err', SCENE_FOG_CUT_LOG);
  }

  /** A cue that itself turns fog on may light again a fogger whose fog was cut. */
  _relightable(cue) {
    for (const entry of cue.set) {
      if (!(entry.fog > 0)) continue;
      for (const i of resolveTarget(this.host, entry.target, this.scope)) this._fogCut.delete(i);
    }
  }

  _cutAllFog() {
    if (this._fogTimers.size === 0) return;
    const fixtures = this.sink.fixtures();
    const frame = new Map();
    for (const [i, timer] of this._fogTimers) {
      this.time.clearTimeout(timer);
      if (fixtures[i]) frame.set(i, { fog: 0 });
    }
    this._fogTimers.clear();
    if (frame.size > 0) this.sink.commit(frame);
  }
}
