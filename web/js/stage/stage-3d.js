// The stage's handle on its 3D render: starting it once in the visualiser's
// panel, telling the operator when it cannot run, and the two calls the
// stage's animation loop makes — whether the render runs (the flat drawing
// then hides its shell, beams, bodies, smoke and veil) and one frame. The
// render only reads the rig and the stage; nothing here changes the rig.

/**
 * The Console lines when the render cannot start; the flat stage view carries on.
 * @param {string} reason
 */
export const VIS3D_NO_MODULE = (reason) =>
  `3D view off — its graphics library did not load (${reason}). The flat stage view carries on.`;
export const VIS3D_NO_GPU = '3D view off — this computer would not give the page a WebGL context. '
  + 'The flat stage view carries on.';

/** @param {string|undefined} renderer */
export const VIS3D_SOFTWARE = (renderer) => `3D view off — this computer draws WebGL in software (${renderer}), `
  + 'too slow to run beside the show. The flat stage view carries on.';
/** @param {string} reason */
export const VIS3D_FAILED = (reason) => `3D view stopped — ${reason}. The flat stage view carries on.`;

/**
 * @typedef {object} Render3D the running render, as the stage drives it
 * @property {() => void} invalidate
 * @property {() => void} touch
 * @property {() => void} releaseSurface
 * @property {(dt: number, dirty: boolean) => boolean} frame
 * @property {() => void} dispose
 *
 * @typedef {{render?: Render3D, error?: string, renderer?: string}} Render3DStart what starting the render
 *   gave: the render, or why there is none
 */

/**
 * @typedef {object} Stage3DDeps
 * @property {import('./stage-area.js').StageArea} stage the stage the render draws (handed to the view)
 * @property {import('../views/view.js').NullStageView} view the stage's view: its 3D render and frames
 * @property {(direction: string, text: string) => void} log
 */

export class Stage3D {
  /** @param {Stage3DDeps} deps */
  constructor({ stage, view, log }) {
    this.stage = stage;
    this.view = view;
    this.log = log;
    /** @type {Render3D|null} The render (Vis3D) while it runs, else null. */
    this.render = null;
    /** @type {Promise<boolean>|null} */
    this.starting = null;
  }

  /**
   * Starts the render in the visualiser's panel, once. Resolves to whether
   * it runs.
   * @returns {Promise<boolean>}
   */
  start() {
    this.starting ??= this._make({});
    return this.starting;
  }

  /**
   * Starts the render even where WebGL draws in software, where it is not
   * started by itself: for measuring it there, and for looking at it.
   * @returns {Promise<boolean>}
   */
  startInSoftware() {
    if (this.render) return Promise.resolve(true);
    this.starting = this._make({ software: true });
    return this.starting;
  }

  /** @param {{software?: boolean}} options */
  _make(options) {
    return Promise.resolve()
      .then(() => this.view.vis3d.start(this.stage, options))
      .then((/** @type {Render3DStart|null|undefined} */ made) => {
        if (made?.render) {
          this.render = made.render;
          this.view.runVisFrames(this.stage);
          return true;
        }
        if (made?.error === 'gpu') this.log('sys', VIS3D_NO_GPU);
        else if (made?.error === 'software') this.log('sys', VIS3D_SOFTWARE(made.renderer));
        else if (made?.error) this.log('sys', VIS3D_NO_MODULE(made.error));
        return false;
      })
      .catch((err) => {
        this.log('sys', VIS3D_NO_MODULE(String(err?.message ?? err)));
        return false;
      });
  }

  /** True while the 3D render runs under the flat drawing. */
  get running() {
    return Boolean(this.render);
  }

  /** The rig changed: the render rebuilds its fixtures. */
  invalidate() {
    this.render?.invalidate();
  }

  /** The render draws at its next frame. */
  touch() {
    this.render?.touch();
  }

  /** The panel is about to move windows: the render lets its surface go. */
  releaseSurface() {
    this.render?.releaseSurface();
  }

  /**
   * One display frame of the render: dt in seconds, dirty when the flat
   * drawing was redrawn. Returns whether it drew.
   * @param {number} dt
   * @param {boolean} [dirty]
   */
  frame(dt, dirty = false) {
    if (!this.render) return false;
    try {
      return this.render.frame(dt, dirty);
    } catch (/** @type {any} */ err) {
      // A render that fails once would fail every frame: it stops, the flat view carries on.
      console.error('3D render stopped:', err);
      const render = this.render;
      this.render = null;
      try {
        render.dispose();
      } catch {
        // Its surface is gone already.
      }
      this.log('sys', VIS3D_FAILED(String(err?.message ?? err)));
      return false;
    }
  }
}
