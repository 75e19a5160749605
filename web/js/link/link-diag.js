// The diagnostics panel: its visibility, the quick tests (ping, all channels
// full, movement sweep, stop, blackout), the channel walk and the wheel
// probe. The tests drive channels behind the fixtures' backs on purpose: they
// prove the wiring without trusting the patch.

import { profileOf } from '../rig/fixture.js';
import { DIAG_KEY } from './link-keys.js';
import { clamp, clampNum } from '../core/util.js';
import { BLACKOUT, PING, allLine, frameLengthLine, setChannelLine } from './bridge-lines.js';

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

/**
 * Absolute fog, haze, bubble and clean channels of a patch, ascending.
 * @param {{mode: string}[]} fixtures
 * @param {number[]} starts
 */
export function heldChannels(fixtures, starts) {
  const chans = new Set();
  fixtures.forEach((f, i) => {
    const map = profileOf(f.mode).map;
    for (const name of HELD_CHANNELS) if (map[name] !== undefined) chans.add(starts[i] + map[name] - 1);
  });
  return [...chans].sort((a, b) => a - b);
}

/**
 * @typedef {object} LinkDiagnosticsDeps
 * @property {ReturnType<typeof import('../core/store.js').makeStore>} store the persistent store
 * @property {typeof import('../core/time.js').realTime} time clocks and timers
 * @property {import('../views/view.js').NullLinkView} view the link's view: the panel's drawing and its inputs
 * @property {{fixtures: object[]}} state the controller's live state (read only)
 * @property {(line: string) => void} send the link's way out
 * @property {() => void} sendFrameLength the frame length, when connected
 * @property {(direction: string, text: string) => void} log the command log
 * @property {() => number|null} bridgeMax the bridge's ceiling, when known
 * @property {() => number} frameEnd the rig's last channel
 * @property {() => number[]} starts every fixture's start address
 * @property {(i: number) => number} startOf one fixture's start address
 * @property {(i: number) => string} nameOf a fixture's name in messages
 * @property {() => string} uiMode the window's mode
 * @property {(tab: string) => void} setTab switches the side panel's tab
 * @property {() => void} stopScene stops the running scene
 * @property {(patch: object) => void} patchEvery sets every fixture, redraws and pushes
 */

export class LinkDiagnostics {
  /** @param {LinkDiagnosticsDeps} deps */
  constructor(deps) {
    this.deps = deps;
    this._diagShown = false;
    this._sweepTimer = null;
  }

  // ---- visibility ----

  get visible() {
    return this._diagShown === true;
  }

  /** The page address's query (a method so that tests can give their own). */
  _pageQuery() {
    return globalThis.location?.search ?? '';
  }

  /** At start: shown when stored so, or when the page address asks for it. */
  init() {
    this._apply(this.deps.store.get(DIAG_KEY) === '1' || hasDiagParam(this._pageQuery()));
  }

  /** Shows or hides the panel and stores the choice, so an address with diag keeps it shown later. */
  _apply(shown) {
    this._diagShown = shown;
    this.deps.store.set(DIAG_KEY, shown ? '1' : '0');
    this.deps.view.setDiagVisible(shown);
  }

  /** The Diagnostics button and Ctrl/Cmd+Shift+D. */
  toggle() {
    const shown = !this.visible;
    // Showing opens the Console, except in Show mode: asking for the Console
    // there would leave Show without the hold that leaving it takes.
    if (shown && this.deps.uiMode() !== 'show') this.deps.setTab('console');
    this._apply(shown);
    this.deps.log('sys', shown ? 'Diagnostics shown.' : 'Diagnostics hidden (Ctrl/Cmd+Shift+D to show).');
  }

  // ---- quick tests ----

  ping() {
    this.deps.send(PING);
  }

  /** Every channel the bridge transmits to full, except the machines that make fog or bubbles. */
  allOn() {
    const { send, log } = this.deps;
    this._stopTests();
    send(frameLengthLine(this.deps.bridgeMax() ?? 512));
    send(allLine(255));
    const held = heldChannels(this.deps.state.fixtures, this.deps.starts());
    for (const ch of held) send(setChannelLine(ch, 0));
    log('sys', ALL_ON_LINE);
    if (held.length > 0) {
      log('sys', '  (fog / bubble / clean channels held at 0: ' + held.join(', ') + ' — diagnostics never fire them.)');
    }
  }

  /** Every fixture white and full, heads sweeping pan and tilt, until stopped. */
  sweepStart() {
    this._stopTests();
    this.deps.sendFrameLength();
    this.deps.log('sys', '▶ Diagnostic: movement sweep (all heads, white, full).');
    let t = 0;
    const step = () => {
      const { pan, tilt } = sweepAt(t++);
      this.deps.patchEvery({ color: 'White', gobo: 'Open', strobe: 255, dimmer: 255, speed: 0, pan, tilt });
    };
    step();
    this._sweepTimer = this.deps.time.setInterval(step, SWEEP_MS);
  }

  sweepStop() {
    if (this._sweepTimer == null) return;
    this.deps.time.clearInterval(this._sweepTimer);
    this._sweepTimer = null;
  }

  get sweeping() {
    return this._sweepTimer != null;
  }

  /** Stop test: the running scene and the sweep. */
  off() {
    this._stopTests();
  }

  blackout() {
    this._stopTests();
    this.deps.send(BLACKOUT);
    this.deps.log('sys', '■ Blackout');
  }

  _stopTests() {
    this.deps.stopScene();
    this.sweepStop();
  }

  // ---- channel walk ----

  /** One channel at the slider's value; the frame is stretched to reach it. */
  channelWalk() {
    const { walkCh, walkValue } = this.deps.view.diagInputs();
    const typed = parseInt(walkCh, 10);
    const ch = clampNum(Number.isNaN(typed) ? 1 : typed, 1, this.deps.bridgeMax() ?? 512);
    const value = clamp(walkValue);
    this.deps.send(frameLengthLine(Math.max(ch, this.deps.frameEnd())));
    this.deps.send(setChannelLine(ch, value));
  }

  // ---- wheel probe ----

  /** The probe's fixture list; the chosen fixture stays chosen while it exists. */
  buildProbeList() {
    const entries = this.deps.state.fixtures.map((f, i) => ({
      index: i, label: this.deps.nameOf(i) + ' — ' + profileOf(f.mode).label,
    }));
    this.deps.view.renderProbeList(entries, true);
  }

  /** Minus (-1) or plus (+1): the value moves by the chosen step, held to 0-255, and is sent. */
  probeStep(dir) {
    const { probeValue, probeStep } = this.deps.view.diagInputs();
    const step = PROBE_STEPS.includes(probeStep) ? probeStep : DEFAULT_PROBE_STEP;
    this.probeSend(clamp(Number(probeValue) + Math.sign(Number(dir) || 0) * step));
  }

  /** Sends the probe's value (the shown one when none is given) to the chosen fixture's wheel channel. */
  probeSend(value) {
    const { view, log, send } = this.deps;
    const inputs = view.diagInputs();
    const i = inputs.probeFixture;
    const f = this.deps.state.fixtures[i];
    if (!Number.isInteger(i) || !f) return;
    const attr = inputs.probeWheel === 'gobo' ? 'gobo' : 'color';
    const offset = profileOf(f.mode).map[attr];
    if (offset === undefined) {
      log('err', '! ' + this.deps.nameOf(i) + ' has no ' + attr + ' channel in this profile.');
      return;
    }
    const v = clamp(value ?? inputs.probeValue);
    const ch = this.deps.startOf(i) + offset - 1;
    const name = this.deps.nameOf(i).toLowerCase();
    view.showProbe({ value: v, text: name + ' · ' + attr + ' ch ' + ch });
    send(frameLengthLine(Math.max(ch, this.deps.frameEnd())));
    send(setChannelLine(ch, v));
    log('sys', 'probe: ' + name + ' ' + attr + ' ch' + ch + ' = ' + v);
  }
}
