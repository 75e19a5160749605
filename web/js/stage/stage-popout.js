// The visualiser's pop-out: the panel itself moves into a window of its own
// (a second screen, the projector the audience sees) and back, so it stays
// the same live stage. The main window closes up around the gap. The pop-out
// is watched — closed, reloaded or navigated away, the panel comes home —
// and gets the same keys as the main window.

/** How often the pop-out is checked for having gone without a word. */
export const POPOUT_WATCH_MS = 1000;
export const POPOUT_BLOCKED = '! The browser blocked the pop-up window. Allow pop-ups for this site '
  + '(the icon at the right of the address bar), then press Pop out again.';
export const POPOUT_OUT = 'Visualiser popped out into its own window — close it, or press Put back, to bring it home.';
export const POPOUT_HOME = 'Visualiser back in the main window.';

/** The panel's button while the panel is home and while it is out. */
export const POPOUT_BUTTON = Object.freeze({
  home: Object.freeze({
    label: 'Pop out', icon: 'popout', tip: 'Open the visualiser in its own window — for a second screen or a projector',
  }),
  out: Object.freeze({ label: 'Put back', icon: 'putback', tip: 'Put the visualiser back in the main window' }),
});

export const popoutMethods = {
  /** True while the visualiser is in its own window. */
  get visOut() {
    return Boolean(this._visWin);
  },

  /** The window whose display frames drive the stage: the pop-out while it is open, else the main window. */
  get _visFrameWin() {
    return this._visWin ?? globalThis.window ?? null;
  },

  /** The panel's button: pops out when home, puts back when out. */
  toggleVisPopout() {
    if (this.visOut) this.dockVis();
    else this.popOutVis();
  },

  popOutVis() {
    if (this._visWin) {
      this.view.focusPopout(this._visWin);
      return;
    }
    const win = this.view.openPopout();
    if (!win) {
      this._addLog('err', POPOUT_BLOCKED);
      return;
    }
    this.vis3d?.releaseSurface();
    this._visHome = this.view.movePanelOut(win);
    this._visWin = win;
    this.view.renderPopout(POPOUT_BUTTON.out, true);
    this.view.restartVisFrames(this);
    this.vis3d?.touch();
    this.view.watchPopout(win, () => this.dockVis());
    this._visWatch = this.time.setInterval(() => {
      if (this.view.popoutClosed(win)) this.dockVis();
    }, POPOUT_WATCH_MS);
    this.view.wirePopoutKeys(win, this);
    this.view.focusPopout(win);
    this._addLog('sys', POPOUT_OUT);
  },

  dockVis() {
    const win = this._visWin;
    if (!win) return;
    this._visWin = null;
    if (this._visWatch != null) this.time.clearInterval(this._visWatch);
    this._visWatch = null;
    // The stage left from under the pointer without a leave event; keys held
    // over it there are let go.
    this._stageHover = false;
    this.releaseFlyKeys();
    this.vis3d?.releaseSurface();
    this.view.movePanelHome(this._visHome);
    this._visHome = null;
    this.view.renderPopout(POPOUT_BUTTON.home, false);
    this.view.restartVisFrames(this);
    this.vis3d?.touch();
    this._renderVisAll();
    if (!this.view.popoutClosed(win)) this.view.closePopout(win);
    this._addLog('sys', POPOUT_HOME);
  },
};
