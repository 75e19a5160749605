// The null twin of the stage's view, with its 3D render and pop-out. It
// draws nothing.

// ---- the stage view, its 3D render and its pop-out ----

export class NullVis3dView {
  /**
   * Loads the 3D render and makes it in the visualiser's panel, drawing the
   * rig as the stage object (StageArea) shows it: resolves to
   * {render}, or {error} — 'gpu' when no WebGL context can be had,
   * 'software' (with `renderer`, its name) when WebGL draws on the CPU and
   * options.software is not set, else why the module did not load.
   * @param {object} stage
   * @param {{software?: boolean}} options
   */
  start(stage, options) {
    return Promise.resolve({ error: 'no display' });
  }
}

export class NullPopoutView {
  /** Opens the pop-out window; null when it is refused. */
  openPopout() {
    return null;
  }

  /**
   * Empties and dresses the pop-out, moves the panel into it; returns where the panel lived.
   * @param {object} win
   */
  movePanelOut(win) {
    return null;
  }

  /**
   * Puts the panel back where it lived.
   * @param {object|null} home
   */
  movePanelHome(home) {}

  /**
   * The panel's pop-out button {label, tip}, and whether the panel is out.
   * @param {{label: string, tip: string}} button
   * @param {boolean} out
   */
  renderPopout(button, out) {}

  /**
   * @param {object} win
   */
  focusPopout(win) {}

  /**
   * Calls gone when the pop-out's page goes (closed, reloaded, navigated away).
   * @param {object} win
   * @param {() => void} gone
   */
  watchPopout(win, gone) {}

  /**
   * True when the pop-out window is closed.
   * @param {object} win
   */
  popoutClosed(win) {
    return true;
  }

  /**
   * Closes the pop-out window; failures are ignored.
   * @param {object} win
   */
  closePopout(win) {}

  /**
   * The show's keys in the pop-out (keys: what they drive), with fog and flash let go when it loses the focus.
   * @param {object} win
   * @param {object} keys
   */
  wirePopoutKeys(win, keys) {}
}

export class NullStageView {
  constructor() {
    /** The 3D render's loader. */
    this.vis3d = new NullVis3dView();
    /** The stage panel's pop-out window. */
    this.popout = new NullPopoutView();
  }

  /** Asks for a display frame of the stage picture, which redraws it from what each fixture shows (visOf). */
  requestFrame() {}

  /**
   * Builds the stage drawing's elements for count fixtures.
   * @param {number} count
   */
  build(count) {}

  /** Redraws the stage shell (room, truss, legs, performer) from the stage's camera. */
  drawShell() {}

  /** Redraws every fixture, the drop marker, the smoke and the haze veil now. */
  drawFixtures() {}

  /**
   * Marks the selected fixtures on the stage drawing.
   * @param {Set<number>} selected
   */
  renderSelection(selected) {}

  /**
   * Starts the display frames that drive the 3D render, on the window showing the stage.
   * @param {object} stage
   */
  runVisFrames(stage) {}

  /**
   * Restarts them on the window showing the stage now (the pop-out, or the main window).
   * @param {object} stage
   */
  restartVisFrames(stage) {}
}
