// The shell's rules as plain data and functions: which side-panel tabs each
// mode allows, where start-up lands, the limits of the resizable splits and
// the repair of a stored layout, the press-and-hold that leaves Show mode,
// and the texts the shell writes. Nothing here touches the page.

import { DIAG_CHORD, FOLD_CHORD, isChord } from './key-map.js';

export const UI_MODES = Object.freeze(['show', 'program', 'setup']);

/** The tabs each mode allows; the first is where a mode change lands. */
export const MODE_TABS = Object.freeze({
  show: Object.freeze(['scenes']),
  program: Object.freeze(['scenes', 'console']),
  setup: Object.freeze(['setup', 'console']),
});

/** Tab names with the labels on their rail buttons. */
export const TABS = Object.freeze({ scenes: 'Scenes', setup: 'Rig', console: 'Console' });
export const DEFAULT_TAB = 'scenes';

export const UNLOCK_HOLD_MS = 700;
export const HINT_MS = 1800;
export const DOUBLE_PRESS_MS = 400;

export const HOLD_HINT = 'Hold to leave Show mode';

/** The one log line each mode change writes (not at start-up). */
export const MODE_LOG = Object.freeze({
  show: '■ SHOW mode — playback only. Hold Program or Setup to leave it.',
  program: 'Program mode — set fixtures by hand, record and edit scenes.',
  setup: 'Setup mode — the rig, its addresses and diagnostics.',
});

export const MODE_TIPS = Object.freeze({
  show: 'Show — playback only. Nothing can be edited.',
  program: 'Program — set fixtures by hand, record and edit scenes',
  setup: 'Setup — the rig, addresses and diagnostics',
});

export const READY_LINE = 'Ready (ui v5-scenes). Connect your Arduino to begin.';

export const SERIAL_NOTICE = "This browser doesn't support Web Serial. Use Chrome or Edge on desktop to connect to the Arduino. "
  + 'You can still preview looks here.';

/** What the top bar shows for each link status. */
export const LINK_STATUS = Object.freeze({
  idle: Object.freeze({ text: 'Not connected', tone: 'muted', button: 'Connect', pulse: false }),
  connecting: Object.freeze({ text: 'Connecting…', tone: 'amber', button: 'Connect', pulse: true }),
  connected: Object.freeze({ text: 'Connected', tone: 'green', button: 'Disconnect', pulse: false }),
  error: Object.freeze({ text: 'Error', tone: 'red', button: 'Connect', pulse: false }),
  lost: Object.freeze({ text: 'Link lost', tone: 'red', button: 'Disconnect', pulse: true }),
});

export const isMode = (m) => UI_MODES.includes(m);

/** A tab name, or the default for anything that is not one. */
export function resolveTab(name) {
  return Object.hasOwn(TABS, name) ? name : DEFAULT_TAB;
}

export function tabAllowed(mode, tab) {
  return isMode(mode) && MODE_TABS[mode].includes(tab);
}

/**
 * The mode a request for a tab needs: null when the current mode allows it,
 * else Setup for the Rig tab and Program for any other.
 */
export function modeForTab(mode, tab) {
  if (tabAllowed(mode, tab)) return null;
  return tab === 'setup' ? 'setup' : 'program';
}

/**
 * What pressing a mode button does: nothing (the current mode, or not a
 * mode), a hold (leaving Show) or a plain change.
 * @returns {'none'|'hold'|'set'}
 */
export function modePress(current, target) {
  if (!isMode(target) || target === current) return 'none';
  return current === 'show' ? 'hold' : 'set';
}

/**
 * Mode and tab at start-up: the stored mode, else Program on a rig set up
 * here and Setup on a fresh one; the stored tab when that mode allows it,
 * else the mode's first tab.
 */
export function startState({ storedMode, storedTab, configured }) {
  const mode = isMode(storedMode) ? storedMode : configured ? 'program' : 'setup';
  const tab = resolveTab(storedTab);
  return { mode, tab: tabAllowed(mode, tab) ? tab : MODE_TABS[mode][0] };
}

// ---- resizable splits ----------------------------------------------------------

export const SIDE_MIN = 280;
export const SIDE_MAX = 1600;
export const VIS_MIN = 0.25;
export const VIS_MAX = 0.85;
/** What the rail is taken to measure when it cannot be measured. */
export const RAIL_FALLBACK = 112;
/** Room kept for the stage beside the side panel. */
export const STAGE_MIN = 420;
/** Half of a gap between panels: the pointer sits in the middle of it. */
const HALF_GAP = 6;

const clampTo = (n, lo, hi) => Math.min(hi, Math.max(lo, n));

/**
 * The side panel's width for a pointer at pointerX: its distance from the
 * panel's left edge less half a gap, held between 280 px and what leaves the
 * stage usable. A railWidth of 0 or less (not measured) counts as 112.
 */
export function sideWidthFor({ pointerX, panelLeft, shellWidth, railWidth }) {
  const rail = railWidth > 0 ? railWidth : RAIL_FALLBACK;
  const max = shellWidth - rail - 24 - STAGE_MIN;
  return Math.max(SIDE_MIN, Math.min(max, Math.round(pointerX - panelLeft - HALF_GAP)));
}

/** The visualiser's share of the stage column for a pointer at pointerY, to three decimals. */
export function visShareFor({ pointerY, columnTop, columnHeight }) {
  const share = (pointerY - columnTop - HALF_GAP) / (columnHeight - 2 * HALF_GAP);
  const held = clampTo(Number.isFinite(share) ? share : VIS_MAX, VIS_MIN, VIS_MAX);
  return Math.round(held * 1000) / 1000;
}

/**
 * A stored layout made safe: `side` and `vis` held to their ranges, `collapsed`
 * kept only when true, anything else dropped.
 * @returns {{side?: number, vis?: number, collapsed?: true}}
 */
export function repairLayout(raw) {
  const out = {};
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return out;
  if (typeof raw.side === 'number' && Number.isFinite(raw.side)) out.side = Math.round(clampTo(raw.side, SIDE_MIN, SIDE_MAX));
  if (typeof raw.vis === 'number' && Number.isFinite(raw.vis)) {
    out.vis = Math.round(clampTo(raw.vis, VIS_MIN, VIS_MAX) * 1000) / 1000;
  }
  if (raw.collapsed === true) out.collapsed = true;
  return out;
}

/** Two presses on the same gap this close together reset its split. */
export function isDoublePress(lastAt, now) {
  return lastAt !== null && lastAt !== undefined && now - lastAt <= DOUBLE_PRESS_MS;
}

// ---- the hold that leaves Show mode ------------------------------------------------

/**
 * The press-and-hold: `start` begins a hold towards a target (ignored while
 * one runs, so key repeat never restarts it); after `ms` it completes and
 * calls onDone(target). `release` ends it early with onHint (a pointer or
 * key let go); `cancel` ends it silently (left the button, cancelled, focus
 * lost). Both are harmless when nothing is held.
 */
export class HoldMachine {
  /**
   * @param {{time: {setTimeout: Function, clearTimeout: Function}, ms?: number,
   *   onDone: (target: string) => void, onHint: (text: string) => void,
   *   onChange?: (target: string|null) => void}} deps
   */
  constructor({ time, ms = UNLOCK_HOLD_MS, onDone, onHint, onChange = () => {} }) {
    this.time = time;
    this.ms = ms;
    this.onDone = onDone;
    this.onHint = onHint;
    this.onChange = onChange;
    this.target = null;
    this._timer = null;
  }

  get holding() {
    return this.target !== null;
  }

  start(target) {
    if (this.target !== null) return false;
    this.target = target;
    this._timer = this.time.setTimeout(() => {
      const done = this.target;
      this._end();
      this.onDone(done);
    }, this.ms);
    this.onChange(target);
    return true;
  }

  release() {
    if (this.target === null) return;
    this._end();
    this.onHint(HOLD_HINT);
  }

  cancel() {
    if (this.target !== null) this._end();
  }

  _end() {
    this.time.clearTimeout(this._timer);
    this._timer = null;
    this.target = null;
    this.onChange(null);
  }
}

// ---- theme ---------------------------------------------------------------------------

export const isTheme = (t) => t === 'light' || t === 'dark';
export const otherTheme = (t) => (t === 'dark' ? 'light' : 'dark');

/**
 * The theme at start-up and whether it follows the system: the stored choice
 * when there is one, else what the first paint applied, else the system's.
 */
export function startTheme({ stored, applied, system }) {
  if (isTheme(stored)) return { theme: stored, follow: false };
  return { theme: isTheme(applied) ? applied : isTheme(system) ? system : 'light', follow: true };
}

// ---- texts -----------------------------------------------------------------------------

/** Round(master / 255 × 100) and "%". */
export function masterText(level) {
  return Math.round((level / 255) * 100) + '%';
}

/**
 * The start-up line about a look restored from before a reload; the time in
 * parentheses only when the stored look has one.
 * @param {number|null} at wall-clock ms of the save
 * @param {(at: number) => string} formatTime hours and minutes in the local format
 */
export function restoredLookLine(at, formatTime) {
  const when = typeof at === 'number' && Number.isFinite(at) ? ' (' + formatTime(at) + ')' : '';
  return 'Restored the look from before the reload' + when + ' — connecting puts it back on the rig. '
    + 'A scene that was playing does not resume; press it to carry on.';
}

export const foldTexts = (collapsed) => (collapsed
  ? { label: 'Show', tip: 'Show the side panel (Ctrl+B)' }
  : { label: 'Hide', tip: 'Hide the side panel (Ctrl+B)' });

/**
 * Whether a key press is the fold shortcut: B with Ctrl or Cmd, no Shift or
 * Alt, and the operator not typing in a text field nor in a dialog.
 */
export function isFoldKey(ev, { typing, dialogOpen }) {
  return !typing && !dialogOpen && isChord(ev, FOLD_CHORD);
}

/** Ctrl+Shift+D (Cmd+Shift+D): show or hide the diagnostics panel. */
export function isDiagKey(ev) {
  return isChord(ev, DIAG_CHORD);
}
