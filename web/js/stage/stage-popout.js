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

/**
 * @typedef {object} PopoutDeps
 * @property {import('./stage-area.js').StageArea} stage the stage it moves: its hover and walking keys,
 *   its 3D render, its drawing
 * @property {import('../views/view.js').NullStageView} view the stage's view: its pop-out and frames
 * @property {{setInterval: Function, clearInterval: Function}} time
 * @property {(direction: string, text: string) => void} log
 * @property {object} keys what the show's keys drive, wired in the pop-out window
 */

export class StagePopout {
  /** @param {PopoutDeps} deps */
  constructor({ stage, view, time, log, keys }) {
    this.stage = stage;
    this.view = view;
    this.time = time;
    this.log = log;
    this.keys = keys;
    /** @type {object|null} The pop-out window while the visualiser is in it, else null. */
    this.win = null;
    /** @type {object|null} Where the panel lived in the main window. */
    this.home = null;
    this.watch = null;
  }

  /** True while the visualiser is in its own window. */
  get out() {
    return Boolean(this.win);
  }

  /** The window whose display frames drive the stage: the pop-out while it is open, else the main window. */
  get frameWindow() {
    return this.win ?? globalThis.window ?? null;
  }

  /** The panel's button: pops out when home, puts back when out. */
  toggle() {
    if (this.out) this.dock();
    else this.popOut();
  }

  popOut() {
    if (this.win) {
      this.view.popout.focusPopout(this.win);
      return;
    }
    const win = this.view.popout.openPopout();
    if (!win) {
      this.log('err', POPOUT_BLOCKED);
      return;
    }
    const render3d = this.stage.render3d;
    render3d.releaseSurface();
    this.home = this.view.popout.movePanelOut(win);
    this.win = win;
    this.view.popout.renderPopout(POPOUT_BUTTON.out, true);
    this.view.restartVisFrames(this.stage);
    render3d.touch();
    this.view.popout.watchPopout(win, () => this.dock());
    this.watch = this.time.setInterval(() => {
      if (this.view.popout.popoutClosed(win)) this.dock();
    }, POPOUT_WATCH_MS);
    this.view.popout.wirePopoutKeys(win, this.keys);
    this.view.popout.focusPopout(win);
    this.log('sys', POPOUT_OUT);
  }

  dock() {
    const win = this.win;
    if (!win) return;
    this.win = null;
    if (this.watch != null) this.time.clearInterval(this.watch);
    this.watch = null;
    // The stage left from under the pointer without a leave event; keys held
    // over it there are let go.
    this.stage.leftHover();
    const render3d = this.stage.render3d;
    render3d.releaseSurface();
    this.view.popout.movePanelHome(this.home);
    this.home = null;
    this.view.popout.renderPopout(POPOUT_BUTTON.home, false);
    this.view.restartVisFrames(this.stage);
    render3d.touch();
    this.stage.renderAll();
    if (!this.view.popout.popoutClosed(win)) this.view.popout.closePopout(win);
    this.log('sys', POPOUT_HOME);
  }
}
