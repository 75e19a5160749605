// The rail's machines: the flash (a hold with its own 40 ms step, applied at
// the output stage and never stored), the fog hold on every fogger and the
// haze switch over every hazer, each hold with its dead-man limit; the
// output stage that lays live effects and the flash over the stored look;
// and the smoke the stage picture draws.

import { BLOWER_ON_DEFAULT, HAZE_ON_DEFAULT, profileOf } from '../rig/fixture.js';
import {
  FLASH_MAX_HOLD_MS, FLASH_STEP_MS, dippedLight, flashEnd, flashLevel, flashRiseTime, glowBar,
} from './flash.js';
import { HoldOwners } from './hold-owners.js';
import * as T from './machine-texts.js';
import { FOG_MAX_HOLD_MS } from './scene-player.js';
import { SmokeField, smokeLevel } from './smoke.js';

const FOG_ON = 255;
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export const machineMethods = {
  /** Nothing runs at start: a reload never resumes a flash or a fog hold. */
  _initMachines() {
    this._flashing = false;
    this._flashAt = 0;
    this._flashRelease = null;
    this._glow = 0;
    this._flashDeadman = null;
    this._flashTimer = null;
    this._fogging = false;
    this._fogAt = 0;
    this._fogDeadman = null;
    this._holders = new HoldOwners();
    this._smoke = new SmokeField();
  },

  get flashing() {
    return this._flashing;
  },

  get fogging() {
    return this._fogging;
  },

  // ---- the output stage ----

  /** The stored record with live effects on it, then the flash. */
  _applyOutputLayers(i, f) {
    if (!f) return f;
    const out = this._live?.has(i) ? this._lived(i, f) : f;
    return this._glow > 0 ? this._flashed(out, this._glow) : out;
  },

  /** A fixture at flash level k: a bar glows, a hazer is left alone, any other light dips. */
  _flashed(f, k) {
    const kind = this.kindOf(f);
    if (kind === 'hazer') return f;
    if (kind === 'bar') return this._glowed(f, k);
    return dippedLight(f, k);
  },

  _glowed(f, k) {
    return glowBar(f, k, profileOf(f.mode));
  },

  // ---- the rail's buttons ----

  /** The rail's machine controls, enabled and explained for this rig; called whenever the rig is rebuilt. */
  _buildMachineControls() {
    const has = (kind) => this.state.fixtures.some((f) => this.kindOf(f) === kind);
    const control = (enabled, tip, none) => ({ enabled, tip: enabled ? tip : none });
    this.view.rail.renderMachines({
      flash: control(has('bar'), T.FLASH_TIP, T.FLASH_NO_BARS),
      fog: control(has('fogger'), T.FOG_TIP, T.FOG_NONE),
      haze: control(has('hazer'), T.HAZE_TIP, T.HAZE_NONE),
    });
    this._updateHazeSwitch();
  },

  /**
   * A hold on the fog or the flash by one hand: `key` (F, J) or `button`
   * (the rail's). The machine runs while any hand holds it; a hand letting
   * go ends it only if that hand held it and no other still does.
   * @param {'fog'|'flash'} machine
   * @param {'key'|'button'} by
   * @param {boolean} on
   */
  holdMachine(machine, by, on) {
    const set = machine === 'fog' ? (v) => this.fogAll(v) : (v) => this.flashAll(v);
    if (!on) {
      if (this._holders.drop(machine, by)) set(false);
      return;
    }
    set(true);
    if (machine === 'fog' ? this._fogging : this._flashing) this._holders.take(machine, by);
  },

  // ---- the flash ----

  /**
   * Starts or ends the flash; a call with the state it is already in does
   * nothing (pointer events repeat). A rig without bars has nothing to flash.
   */
  flashAll(on) {
    const want = Boolean(on);
    if (want === this._flashing) return;
    if (want) this._flashOn();
    else this._flashLetGo();
  },

  _flashOn() {
    if (!this.state.fixtures.some((f) => this.kindOf(f) === 'bar')) return;
    const now = this.time.now();
    this._flashing = true;
    // A press while the last flash fades back picks up from the level it has reached, not from dark.
    this._flashAt = now - flashRiseTime(this._glow);
    this._flashRelease = null;
    this._flashDeadman = this.time.setTimeout(() => this._flashRanOut(), FLASH_MAX_HOLD_MS);
    this._flashTimer ??= this.time.setInterval(() => this._flashStep(), FLASH_STEP_MS);
    this.view.rail.renderFiring('flash', true);
  },

  /** Let go: the flash fades back on its own step timer. */
  _flashLetGo() {
    this._flashing = false;
    this._flashRelease = this.time.now() - this._flashAt;
    this._holders.clear('flash');
    this._cancelFlashDeadman();
    this.view.rail.renderFiring('flash', false);
  },

  _flashRanOut() {
    this._flashDeadman = null;
    this.flashAll(false);
    this._addLog('err', T.FLASH_DEADMAN_LOG);
  },

  _cancelFlashDeadman() {
    if (this._flashDeadman === null) return;
    this.time.clearTimeout(this._flashDeadman);
    this._flashDeadman = null;
  },

  /** One flash step: the level now, then every light pushed (unchanged lines stay off the link). */
  _flashStep() {
    const t = this.time.now() - this._flashAt;
    if (this._flashRelease !== null && t >= flashEnd(this._flashRelease)) {
      this._glow = 0;
      this._stopFlashTimer();
    } else {
      this._glow = flashLevel(t, this._flashRelease);
    }
    this._pushLights();
  },

  _stopFlashTimer() {
    if (this._flashTimer === null) return;
    this.time.clearInterval(this._flashTimer);
    this._flashTimer = null;
  },

  /** Every fixture that gives light pushed, and the stage picture redrawn. */
  _pushLights() {
    this.state.fixtures.forEach((f, i) => {
      if (this.kindOf(f) !== 'hazer') this._pushFixture(i);
    });
    this.view.stage.requestFrame();
  },

  /** A hard stop with no fade back (a disconnect, Release all): the look as stored is out at once. */
  _flashOff() {
    const lit = this._flashing || this._glow > 0;
    this._holders.clear('flash');
    this._cancelFlashDeadman();
    this._stopFlashTimer();
    this._flashing = false;
    this._flashRelease = null;
    this._glow = 0;
    this.view.rail.renderFiring('flash', false);
    if (lit) this._pushLights();
  },

  // ---- the fog hold ----

  /**
   * Starts or ends the fog hold on every fogger; a call with the state it is
   * already in does nothing. Turning it on in a rig without foggers only
   * says why.
   */
  fogAll(on) {
    const want = Boolean(on);
    const foggers = this.foggers;
    if (want && foggers.length === 0) {
      this._addLog('err', T.FOG_NONE_LOG);
      return;
    }
    if (want === this._fogging) return;
    if (want) this._fogOn(foggers);
    else this._fogOff(foggers);
  },

  _fogOn(foggers) {
    const fixtures = this.state.fixtures;
    // Fog you cannot see is not an effect: a fogger's LEDs at zero (most often Release all's doing) come up.
    const woken = foggers.filter((i) => !(num(fixtures[i].dimmer) > 0));
    const patch = new Map(foggers.map((i) => [i, woken.includes(i) ? { fog: FOG_ON, dimmer: 255 } : { fog: FOG_ON }]));
    this._fogging = true;
    this._fogAt = this.time.now();
    this._fogDeadman = this.time.setTimeout(() => this._fogRanOut(), FOG_MAX_HOLD_MS);
    this._patchMachines(patch);
    this.view.rail.renderFiring('fog', true);
    this._addLog('sys', T.fogOnLog(foggers.length));
    if (woken.length > 0) this._addLog('sys', T.fogWokeLog(woken.map((i) => this.nameOf(i))));
  },

  /** Fog 0 on every fogger; the LEDs brought up for it stay up. */
  _fogOff(foggers) {
    this._fogClear();
    this._patchMachines(new Map(foggers.map((i) => [i, { fog: 0 }])));
    this._addLog('sys', T.fogOffLog(this.time.now() - this._fogAt));
  },

  _fogRanOut() {
    this._fogDeadman = null;
    this.fogAll(false);
    this._addLog('err', T.FOG_DEADMAN_LOG);
  },

  /** Ends the hold's timer and state without touching a fixture (Release all sets fog 0 itself). */
  _fogClear() {
    if (this._fogDeadman !== null) this.time.clearTimeout(this._fogDeadman);
    this._fogDeadman = null;
    this._fogging = false;
    this._holders.clear('fog');
    this.view.rail.renderFiring('fog', false);
  },

  /**
   * A disconnect ends a hold for good: fog 0 goes out while the port is still
   * open, and the state keeps no fog that a later connect would push again.
   */
  _fogRelease() {
    if (this._fogging) this.fogAll(false);
  },

  /** Applies each machine's patch, redraws its card and pushes it. */
  _patchMachines(patch) {
    this._applyPatch(patch);
    for (const i of patch.keys()) {
      this._renderFixture(i);
      this._pushFixture(i);
    }
  },

  // ---- the haze switch ----

  /** Whether any hazer's haze is above 0: what the switch shows, whoever set it. */
  get hazing() {
    return this.hazers.some((i) => num(this.state.fixtures[i].haze) > 0);
  },

  /**
   * The haze switch over every hazer. Off remembers each one's haze and fan
   * and sets both to 0 (haze with the blower off never leaves the machine);
   * on brings back the remembered haze (or the default) and keeps a fan
   * already running, else the remembered one, else High.
   */
  setHaze(on) {
    const hazers = this.hazers;
    if (hazers.length === 0) {
      if (on) this._addLog('err', T.HAZE_NONE_LOG);
      this._updateHazeSwitch();
      return;
    }
    const fixtures = this.state.fixtures;
    const patch = new Map();
    if (on) {
      for (const i of hazers) {
        const kept = this._hazeMemory?.get(i) ?? {};
        const fan = num(fixtures[i].blower);
        patch.set(i, { haze: kept.haze ?? HAZE_ON_DEFAULT, blower: fan > 0 ? fan : kept.blower ?? BLOWER_ON_DEFAULT });
      }
    } else {
      this._rememberHaze();
      for (const i of hazers) patch.set(i, { haze: 0, blower: 0 });
    }
    this._patchMachines(patch);
    this._updateHazeSwitch();
    this._addLog('sys', on ? T.hazeOnLog([...patch.values()].map((p) => p.blower)) : T.HAZE_OFF_LOG);
  },

  /**
   * Each hazer's haze and fan levels above 0, kept (for the life of the page)
   * so that switching haze on again brings them back.
   */
  _rememberHaze() {
    this._hazeMemory ??= new Map();
    for (const i of this.hazers) {
      const f = this.state.fixtures[i];
      const kept = { ...this._hazeMemory.get(i) };
      if (f.haze > 0) kept.haze = f.haze;
      if (f.blower > 0) kept.blower = f.blower;
      this._hazeMemory.set(i, kept);
    }
  },

  /** Off when any hazer hazes, else on. */
  toggleHaze() {
    this.setHaze(!this.hazing);
  },

  _updateHazeSwitch() {
    this.view.rail.renderHaze(this.hazing);
  },

  // ---- smoke in the stage picture ----

  /**
   * One animation frame of the smoke: every fogger and hazer as the stage
   * picture sees it puts out puffs, which move on inside the room.
   * @param {number} dt seconds since the last frame
   * @returns {boolean} whether anything is still moving
   */
  _stepSmoke(dt) {
    const sources = [];
    this.state.fixtures.forEach((stored, i) => {
      const kind = this.kindOf(stored);
      if (kind !== 'fogger' && kind !== 'hazer') return;
      const f = this.visOf(i);
      sources.push({ key: i, kind, level: smokeLevel(kind, f), fan: num(f.blower), pos: this._placeOf(i) });
    });
    const geo = this._vis3d;
    const room = { x0: -geo.stageW / 2, x1: geo.stageW / 2, y0: 0, y1: geo.wallH, z0: geo.roomZ0, z1: geo.stageD };
    return this._smoke.step(dt, sources, room);
  },

  /** The room's haze density 0-1: a veil over the stage that makes beams show. */
  get roomHaze() {
    return this._smoke.haze;
  },
};
