// The controller's side of the stage's 3D render: starting it once in the
// visualiser's panel, telling the operator when it cannot run, and the two
// calls the stage's animation loop makes — whether the render runs (the flat
// drawing then hides its shell, beams, bodies, smoke and veil) and one frame.
// The render only reads the controller; nothing here changes the rig.

/** The Console lines when the render cannot start; the flat stage view carries on. */
export const VIS3D_NO_MODULE = (reason) =>
  `3D view off — its graphics library did not load (${reason}). The flat stage view carries on.`;
export const VIS3D_NO_GPU = '3D view off — this computer would not give the page a WebGL context. '
  + 'The flat stage view carries on.';

export const VIS3D_SOFTWARE = (renderer) => `3D view off — this computer draws WebGL in software (${renderer}), `
  + 'too slow to run beside the show. The flat stage view carries on.';
export const VIS3D_FAILED = (reason) => `3D view stopped — ${reason}. The flat stage view carries on.`;

export const vis3dMethods = {
  /**
   * Starts the render in the visualiser's panel, once. Resolves to whether
   * it runs.
   * @returns {Promise<boolean>}
   */
  _startVis3d() {
    this._vis3dStart ??= this._makeVis3d({});
    return this._vis3dStart;
  },

  /**
   * Starts the render even where WebGL draws in software, where it is not
   * started by itself: for measuring it there, and for looking at it.
   * @returns {Promise<boolean>}
   */
  startVis3dInSoftware() {
    if (this.vis3d) return Promise.resolve(true);
    this._vis3dStart = this._makeVis3d({ software: true });
    return this._vis3dStart;
  },

  _makeVis3d(options) {
    return Promise.resolve()
      .then(() => this.view.startVis3d(this, options))
      .then((made) => {
        if (made?.render) {
          this.vis3d = made.render;
          this.view.runVisFrames(this);
          return true;
        }
        if (made?.error === 'gpu') this._addLog('sys', VIS3D_NO_GPU);
        else if (made?.error === 'software') this._addLog('sys', VIS3D_SOFTWARE(made.renderer));
        else if (made?.error) this._addLog('sys', VIS3D_NO_MODULE(made.error));
        return false;
      })
      .catch((err) => {
        this._addLog('sys', VIS3D_NO_MODULE(String(err?.message ?? err)));
        return false;
      });
  },

  /** True while the 3D render runs under the flat drawing. */
  get vis3dRunning() {
    return Boolean(this.vis3d);
  },

  /**
   * One display frame of the render: dt in seconds, dirty when the flat
   * drawing was redrawn. Returns whether it drew.
   */
  _vis3dFrame(dt, dirty = false) {
    if (!this.vis3d) return false;
    try {
      return this.vis3d.frame(dt, dirty);
    } catch (err) {
      // A render that fails once would fail every frame: it stops, the flat view carries on.
      console.error('3D render stopped:', err);
      const render = this.vis3d;
      this.vis3d = null;
      try {
        render.dispose();
      } catch {
        // Its surface is gone already.
      }
      this._addLog('sys', VIS3D_FAILED(String(err?.message ?? err)));
      return false;
    }
  },
};
