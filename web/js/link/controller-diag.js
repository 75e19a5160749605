// The diagnostics panel: its visibility, the quick tests (ping, all channels
// full, movement sweep, stop, blackout), the channel walk and the wheel
// probe. The tests drive channels behind the fixtures' backs on purpose: they
// prove the wiring without trusting the patch.

import { profileOf } from '../rig/fixture.js';
import { DIAG_KEY } from './link-keys.js';
import { clamp, clampNum } from '../core/util.js';

export const SWEEP_MS = 80;
const PROBE_STEPS = [1, 4, 8, 16];
const DEFAULT_PROBE_STEP = 4;
// Machines a diagnostic must never fire: fog, haze, bubbles and the clean pump.
const HELD_CHANNELS = ['fog', 'haze', 'bubble', 'clean'];

const ALL_ON_LINE = '▶ Diagnostic: ALL channels FULL. If nothing lights, it is power / DMX wiring / '
  + 'shield jumper / fixture mode+address — not the software.';

/**
 * Whether a page address's query names a parameter exactly `diag`
 * ("?diag", "?x=1&diag=1"; not "?diagnostics").
 * @param {string} search the address's query, with or without its "?"
 */
export function hasDiagParam(search) {
  try {
    return new URLSearchParams(typeof search === 'string' ? search : '').has('diag');
  } catch {
    return false;
  }
}

/** The sweep's pan and tilt at step t. */
export function sweepAt(t) {
  return { pan: clamp(128 + 120 * Math.sin(t / 6)), tilt: clamp(128 + 90 * Math.sin(t / 9)) };
}

export const diagMethods = {
  // ---- visibility ----

  get diagVisible() {
    return this._diagShown === true;
  },

  /** The page address's query (a method so that tests can give their own). */
  _pageQuery() {
    return globalThis.location?.search ?? '';
  },

  /** At start: shown when stored so, or when the page address asks for it. */
  _initDiagnostics() {
    this._applyDiag(this.store.get(DIAG_KEY) === '1' || hasDiagParam(this._pageQuery()));
  },

  /** Shows or hides the panel and stores the choice, so an address with diag keeps it shown later. */
  _applyDiag(shown) {
    this._diagShown = shown;
    this.store.set(DIAG_KEY, shown ? '1' : '0');
    this.view.setDiagVisible(shown);
  },

  /** The Diagnostics button and Ctrl/Cmd+Shift+D. */
  toggleDiagnostics() {
    const shown = !this.diagVisible;
    // Showing opens the Console, except in Show mode: asking for the Console
    // there would leave Show without the hold that leaving it takes.
    if (shown && this.uiMode !== 'show') this.setTab('console');
    this._applyDiag(shown);
    this._addLog('sys', shown ? 'Diagnostics shown.' : 'Diagnostics hidden (Ctrl/Cmd+Shift+D to show).');
  },

  // ---- quick tests ----

  ping() {
    this._send('?');
  },

  /** Absolute fog, haze, bubble and clean channels of the patch, ascending. */
  _heldChannels() {
    const starts = this.starts;
    const chans = new Set();
    this.state.fixtures.forEach((f, i) => {
      const map = profileOf(f.mode).map;
      for (const name of HELD_CHANNELS) if (map[name] !== undefined) chans.add(starts[i] + map[name] - 1);
    });
    return [...chans].sort((a, b) => a - b);
  },

  /** Every channel the bridge transmits to full, except the machines that make fog or bubbles. */
  diagAllOn() {
    this._stopTests();
    this._send('Z' + (this.bridgeMax ?? 512));
    this._send('A255');
    const held = this._heldChannels();
    for (const ch of held) this._send('C' + ch + ':0');
    this._addLog('sys', ALL_ON_LINE);
    if (held.length > 0) {
      this._addLog('sys', '  (fog / bubble / clean channels held at 0: ' + held.join(', ')
        + ' — diagnostics never fire them.)');
    }
  },

  /** Every fixture white and full, heads sweeping pan and tilt, until stopped. */
  _sweepStart() {
    this._stopTests();
    this._sendFrameLen();
    this._addLog('sys', '▶ Diagnostic: movement sweep (all heads, white, full).');
    let t = 0;
    const step = () => {
      const { pan, tilt } = sweepAt(t++);
      this._patchEvery({ color: 'White', gobo: 'Open', strobe: 255, dimmer: 255, speed: 0, pan, tilt });
    };
    step();
    this._sweepTimer = this.time.setInterval(step, SWEEP_MS);
  },

  _sweepStop() {
    if (this._sweepTimer == null) return;
    this.time.clearInterval(this._sweepTimer);
    this._sweepTimer = null;
  },

  get sweeping() {
    return this._sweepTimer != null;
  },

  /** Stop test: the running scene and the sweep. */
  diagOff() {
    this._stopTests();
  },

  diagBlackout() {
    this._stopTests();
    this._send('X');
    this._addLog('sys', '■ Blackout');
  },

  _stopTests() {
    this.onStopScene();
    this._sweepStop();
  },

  // ---- channel walk ----

  /** One channel at the slider's value; the frame is stretched to reach it. */
  _channelWalk() {
    const { walkCh, walkValue } = this.view.diagInputs();
    const typed = parseInt(walkCh, 10);
    const ch = clampNum(Number.isNaN(typed) ? 1 : typed, 1, this.bridgeMax ?? 512);
    const value = clamp(walkValue);
    this._send('Z' + Math.max(ch, this.frameEnd));
    this._send('C' + ch + ':' + value);
  },

  // ---- wheel probe ----

  /** The probe's fixture list; the chosen fixture stays chosen while it exists. */
  _buildProbeList() {
    const entries = this.state.fixtures.map((f, i) => ({ index: i, label: this.nameOf(i) + ' — ' + profileOf(f.mode).label }));
    this.view.renderProbeList(entries, true);
  },

  /** Minus (-1) or plus (+1): the value moves by the chosen step, held to 0-255, and is sent. */
  _probeStep(dir) {
    const { probeValue, probeStep } = this.view.diagInputs();
    const step = PROBE_STEPS.includes(probeStep) ? probeStep : DEFAULT_PROBE_STEP;
    this._probeSend(clamp(Number(probeValue) + Math.sign(Number(dir) || 0) * step));
  },

  /** Sends the probe's value (the shown one when none is given) to the chosen fixture's wheel channel. */
  _probeSend(value) {
    const inputs = this.view.diagInputs();
    const i = inputs.probeFixture;
    const f = this.state.fixtures[i];
    if (!Number.isInteger(i) || !f) return;
    const attr = inputs.probeWheel === 'gobo' ? 'gobo' : 'color';
    const offset = profileOf(f.mode).map[attr];
    if (offset === undefined) {
      this._addLog('err', '! ' + this.nameOf(i) + ' has no ' + attr + ' channel in this profile.');
      return;
    }
    const v = clamp(value ?? inputs.probeValue);
    const ch = this._startOf(i) + offset - 1;
    const name = this.nameOf(i).toLowerCase();
    this.view.showProbe({ value: v, text: name + ' · ' + attr + ' ch ' + ch });
    this._send('Z' + Math.max(ch, this.frameEnd));
    this._send('C' + ch + ':' + v);
    this._addLog('sys', 'probe: ' + name + ' ' + attr + ' ch' + ch + ' = ' + v);
  },
};
