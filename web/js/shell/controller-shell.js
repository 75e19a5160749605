// The shell: start-up (`mount`), the three modes and the press-and-hold out
// of Show, the side panel's tabs and folding, the resizable splits, the
// theme, fullscreen, the hint line, the raw command box and the log's Clear.
// Everything it draws goes through the view; the rules are in shell-rules.js.

import { LAYOUT_KEY, TAB_KEY, THEME_KEY, UI_MODE_KEY } from './shell-keys.js';
import {
  DEFAULT_TAB, HINT_MS, HOLD_HINT, HoldMachine, MODE_LOG, MODE_TABS, SIDE_MAX, SIDE_MIN, VIS_MAX, VIS_MIN, isMode, isTheme,
  masterText, modeForTab, modePress, repairLayout, resolveTab, restoredLookLine, startState, startTheme, tabAllowed,
} from './shell-rules.js';
import { UI_VERSION, clampNum, makeBusy } from '../core/util.js';

const READY = 'Ready (ui ' + UI_VERSION + '). Connect your Arduino to begin.';

/** Hours and minutes in the local format. */
const clockText = (at) => new Date(at).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });

const reasonOf = (err) => (err && typeof err.message === 'string' && err.message) || (typeof err === 'string' && err)
  || 'unknown error';

export const shellMethods = {
  /** The shell's own state, made on first use. */
  _shellState() {
    this._shell ??= {
      mounted: false,
      mode: null,
      tab: DEFAULT_TAB,
      collapsed: false,
      layout: {},
      theme: 'light',
      followSystem: true,
      fullscreen: false,
      hintTimer: null,
      hold: null,
    };
    return this._shell;
  },

  get uiMode() {
    return this._shell?.mode ?? null;
  },

  get tab() {
    return this._shell?.tab ?? DEFAULT_TAB;
  },

  get sideCollapsed() {
    return this._shell?.collapsed ?? false;
  },

  get theme() {
    return this._shell?.theme ?? 'light';
  },

  get isFullscreen() {
    return this._shell?.fullscreen ?? false;
  },

  /** The side panel's width and the visualiser's share as dragged: {side?, vis?}. */
  get panelLayout() {
    const { side, vis } = this._shell?.layout ?? {};
    return { ...(side !== undefined && { side }), ...(vis !== undefined && { vis }) };
  },

  /** Wires the page and brings it up, in the fixed start-up order. Runs once. */
  mount() {
    const s = this._shellState();
    if (s.mounted) return;
    s.mounted = true;

    // 1. The page's controls: rail, hotkeys, rig inputs, raw command box,
    //    log, resizable panels.
    this.view.bind(this);

    // 2. Theme, fullscreen, the side-panel tabs and the modes.
    this._startTheme();
    this.view.top.renderFullscreen(false);
    s.layout = repairLayout(this.store.getJSON(LAYOUT_KEY, null));
    s.collapsed = s.layout.collapsed === true;
    this.view.layout.renderLayout(this.panelLayout);
    this.view.renderCollapsed(s.collapsed);
    const start = startState({
      storedMode: this.store.get(UI_MODE_KEY),
      storedTab: this.store.get(TAB_KEY),
      configured: this.configured,
    });
    s.tab = start.tab;
    this.view.renderTab(start.tab);
    this.setUiMode(start.mode, true);

    // 3. Count, master, profile list, room; the fixture cards and the stage.
    this.view.rig.renderCount(this.count);
    this.view.room.renderRoom(this.room);
    this.view.rail.renderMaster(this.state.master, masterText(this.state.master));
    this._rebuildFixtures();
    this._startVis3d();

    // 4. Without a serial port interface the page can only preview.
    if (!this._hasSerialApi()) this.view.link.showSerialNotice(true);

    // 5. The companion modules (the setup wizard first), the names, then the scene list.
    this._mountWizard();
    this._mountDesktop();
    this._mountBrowser();
    this._mountEditor();
    this._mountProgrammer();
    this._showNames();
    this.view.scenes.renderSceneEditing(this.sceneEditing);
    this._buildScenes();

    // 6. The setup actions, and the welcome on a first run.
    this.view.rig.renderSetupActions(this.configured);
    this._startWelcome();

    // 7. Link status, diagnostics, the ready line.
    this.view.link.renderStatus({ status: this.state.status });
    this.view.link.renderLostBanner(this.state.status === 'lost');
    this._initDiagnostics();
    this._updateLink();
    this._addLog('sys', READY);
    if (this._restoredLook) this._addLog('sys', restoredLookLine(this._restoredLook.at, clockText));

    // 8. Watch the serial ports and find the last bridge again.
    this._wirePorts();
    this._autoConnect();
  },

  /**
   * Runs asynchronous work behind the shared busy chip (shown with label when
   * the work is still running after delay ms).
   */
  withBusy(label, work, delay, min) {
    this._busy ??= makeBusy({ view: this.view.top, time: this.time });
    return this._busy(label, work, delay, min);
  },

  /** True when the page has a serial port interface (the browser's, or the host's). */
  _hasSerialApi() {
    return Boolean(this.serial);
  },

  // ---- modes ----

  /**
   * Changes the mode and stores it. The initial call (start-up) does not log.
   * @returns {boolean} whether the mode changed
   */
  setUiMode(mode, initial = false) {
    const s = this._shellState();
    if (!isMode(mode) || mode === s.mode) return false;
    s.hold?.cancel();
    if (mode === 'show') {
      if (!initial && this._editorAllowsShow && !this._editorAllowsShow()) return false;
      this.setSceneEditing(false);
      this._stopBlind();
    }
    s.mode = mode;
    this.store.set(UI_MODE_KEY, mode);
    this.view.renderMode(mode, MODE_TABS[mode]);
    if (!tabAllowed(mode, s.tab)) this.setTab(MODE_TABS[mode][0], false);
    if (!initial) this._addLog('sys', MODE_LOG[mode]);
    return true;
  },

  _holdMachine() {
    const s = this._shellState();
    s.hold ??= new HoldMachine({
      time: this.time,
      onDone: (target) => this.setUiMode(target),
      onHint: (text) => this.showHint(text),
      onChange: (target) => this.view.top.renderHold(target),
    });
    return s.hold;
  },

  /**
   * A mode button pressed (pointer down, or Space/Enter down without key
   * repeat): a plain change, or the start of the hold out of Show.
   */
  pressMode(target) {
    const action = modePress(this.uiMode, target);
    if (action === 'set') this.setUiMode(target);
    else if (action === 'hold') this._holdMachine().start(target);
  },

  /**
   * A mode button activated without a press (a screen reader, a switch
   * device, a script): outside Show it changes mode; in Show it never
   * leaves, it only hints, as a quick click does.
   */
  activateMode(target) {
    const action = modePress(this.uiMode, target);
    if (action === 'set') this.setUiMode(target);
    else if (action === 'hold') this.showHint(HOLD_HINT);
  },

  /** The pointer or key let go: a hold still running ends with the hint. */
  releaseMode() {
    this._shell?.hold?.release();
  },

  /**
   * Left the button, pointer cancelled, focus lost: a running hold ends
   * silently. With a target, only a hold towards that mode ends.
   */
  cancelModeHold(target) {
    const hold = this._shell?.hold;
    if (hold && (target === undefined || hold.target === target)) hold.cancel();
  },

  /** Shows text on the hint line beside the mode switch for 1.8 s. */
  showHint(text) {
    const s = this._shellState();
    if (s.hintTimer !== null) this.time.clearTimeout(s.hintTimer);
    this.view.top.renderHint(text);
    s.hintTimer = this.time.setTimeout(() => {
      s.hintTimer = null;
      this.view.top.renderHint('');
    }, HINT_MS);
  },

  // ---- tabs and folding ----

  /**
   * Opens a tab (an unknown name means Scenes). A tab the mode does not allow
   * asks for the mode too: Rig for Setup, any other for Program.
   */
  setTab(name, reveal = true) {
    const s = this._shellState();
    const tab = resolveTab(name);
    const mode = s.mode === null ? null : modeForTab(s.mode, tab);
    if (mode) this.setUiMode(mode);
    if (reveal) this.setSideCollapsed(false);
    s.tab = tab;
    this.store.set(TAB_KEY, tab);
    this.view.renderTab(tab);
  },

  /** A tab's rail button: the open tab's button folds the panel; any other opens its tab. */
  pressTab(name) {
    const s = this._shellState();
    if (resolveTab(name) === s.tab && !s.collapsed) this.setSideCollapsed(true);
    else this.setTab(name);
  },

  setSideCollapsed(on) {
    const s = this._shellState();
    const collapsed = Boolean(on);
    if (collapsed === s.collapsed) return;
    s.collapsed = collapsed;
    if (collapsed) s.layout.collapsed = true;
    else delete s.layout.collapsed;
    this._saveLayout();
    this.view.renderCollapsed(collapsed);
  },

  // ---- resizable splits ----

  /** The side panel's width while dragging (stored when the drag ends). */
  resizeSide(px) {
    if (!Number.isFinite(px)) return;
    this._shellState().layout.side = Math.round(clampNum(px, SIDE_MIN, SIDE_MAX));
    this.view.layout.renderLayout(this.panelLayout);
  },

  /** The visualiser's share of the stage column while dragging. */
  resizeVis(share) {
    if (!Number.isFinite(share)) return;
    this._shellState().layout.vis = Math.round(clampNum(share, VIS_MIN, VIS_MAX) * 1000) / 1000;
    this.view.layout.renderLayout(this.panelLayout);
  },

  endResize() {
    this._saveLayout();
  },

  /** Puts one split ('side' or 'vis') back to its default. */
  resetSplit(which) {
    if (which !== 'side' && which !== 'vis') return;
    delete this._shellState().layout[which];
    this._saveLayout();
    this.view.layout.renderLayout(this.panelLayout);
  },

  _saveLayout() {
    this.store.setJSON(LAYOUT_KEY, this._shellState().layout);
  },

  // ---- theme ----

  /** Adopts what the first paint applied; with no stored choice it keeps following the system. */
  _startTheme() {
    const s = this._shellState();
    const start = startTheme({
      stored: this.store.get(THEME_KEY),
      applied: this.view.top.appliedTheme(),
      system: this.view.top.systemTheme(),
    });
    s.theme = start.theme;
    s.followSystem = start.follow;
    this.view.top.renderTheme(s.theme);
  },

  /** The system's light/dark preference changed. */
  onSystemTheme(theme) {
    const s = this._shellState();
    if (!s.followSystem || !isTheme(theme) || theme === s.theme) return;
    s.theme = theme;
    this.view.top.renderTheme(theme);
  },

  /** The operator's choice: applied, stored (the system is no longer followed) and logged. */
  setTheme(name) {
    if (!isTheme(name)) return;
    const s = this._shellState();
    s.theme = name;
    s.followSystem = false;
    this.store.set(THEME_KEY, name);
    this.view.top.renderTheme(name);
    this._addLog('sys', 'Theme: ' + name + '.');
  },

  // ---- fullscreen ----

  /** Asks for the other state; the button follows what the document then does. */
  toggleFullscreen() {
    const want = !this.isFullscreen;
    return Promise.resolve()
      .then(() => this.view.top.setFullscreen(want))
      .catch((err) => {
        this._addLog('sys', 'Fullscreen unavailable: ' + reasonOf(err));
      });
  },

  /** The document entered or left fullscreen (the button, Escape or F11 alike). */
  onFullscreenChange(on) {
    const s = this._shellState();
    s.fullscreen = Boolean(on);
    this.view.top.renderFullscreen(s.fullscreen);
  },

  // ---- fixture cards ----

  /** Builds the setup card of every fixture. */
  _buildFixtureCards() {
    this.view.buildFixtureCards(this.state.fixtures.length);
  },

  // ---- console ----

  /** Sends the raw command box's trimmed text as one line, when there is any, and empties the box. */
  onRawSend() {
    const raw = this.view.console.rawCommand();
    const text = typeof raw === 'string' ? raw.trim() : '';
    if (text === '') return;
    this._send(text);
    this.view.console.clearRawCommand();
  },

  onClearLog() {
    this.logs = [];
    this.view.console.clearLog();
  },
};
