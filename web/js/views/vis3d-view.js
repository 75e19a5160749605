// The page's side of the stage's 3D render: loading it on demand, putting it
// in the visualiser's panel over the element the flat drawing fills, and —
// until the stage has an animation loop of its own — running the display
// frames that drive it on the window that shows the stage.

import { loadVis3D } from '../stage/vis3d-load.js';

/** Display frames longer than this (a hidden window) count as this long. */
const MAX_FRAME_S = 0.05;

export class Vis3dView {
  constructor(doc) {
    this.doc = doc;
    this.panel = doc.getElementById('vis');
    this.generation = 0;
  }

  /** The element the flat drawing fills; the render's canvas covers it. */
  stageElement() {
    return this.panel.querySelector('[data-stage]');
  }

  /**
   * Loads the render and makes it in the panel.
   * @param {{software?: boolean}} [options] start even on a renderer that draws in software
   * @returns {Promise<{render: object}|{error: string, renderer?: string}>} error 'gpu' when there is
   *   no WebGL context, 'software' (with the renderer's name) when it draws on the CPU
   */
  async start(c, { software = false } = {}) {
    const stage = this.stageElement();
    if (!this.panel || !stage) return { error: 'the page has no stage to draw in' };
    const loaded = await loadVis3D();
    if (loaded.error) return { error: loaded.error };
    const slow = software ? null : loaded.Vis3D.softwareRenderer(this.doc);
    if (slow) return { error: 'software', renderer: slow };
    const render = loaded.Vis3D.create(c, this.panel, stage);
    return render ? { render } : { error: 'gpu' };
  }

  /**
   * (Re)starts the display frames on the window that shows the stage now.
   * The stage's own animation loop, where there is one (`_buildVis`), drives
   * the render itself and this stays idle.
   */
  run(c) {
    if (typeof c._buildVis === 'function') return;
    const generation = ++this.generation;
    let last = null;
    const schedule = () => {
      const win = c._visFrameWin ?? this.doc.defaultView;
      win.requestAnimationFrame(tick);
    };
    const tick = (now) => {
      if (generation !== this.generation || !c.vis3d) return;
      const dt = last === null ? 0 : Math.min(MAX_FRAME_S, Math.max(0, (now - last) / 1000));
      last = now;
      c._stepSmoke?.(dt);
      c._vis3dFrame(dt, false);
      schedule();
    };
    schedule();
  }
}
