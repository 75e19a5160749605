// The page's side of the stage's 3D render: loading it on demand and putting
// it in the visualiser's panel over the element the flat drawing fills. The
// stage's animation loop drives its frames.

import { loadVis3D, webglRendererName } from '../stage/vis3d-load.js';

export class Vis3dView {
  constructor(doc) {
    this.doc = doc;
    this.panel = doc.getElementById('vis');
    this.c = null;
  }

  /** The controller the render reads the rig from. */
  bind(c) {
    this.c = c;
  }

  /** The element the flat drawing fills; the render's canvas covers it. */
  stageElement() {
    return this.panel.querySelector('[data-stage]');
  }

  /**
   * Loads the render and makes it in the panel, drawing the rig as the stage shows it.
   * @param {object} stage the stage (StageArea): its camera, drawn places and pan and tilt
   * @param {{software?: boolean}} [options] start even on a renderer that draws in software
   * @returns {Promise<{render: object}|{error: string, renderer?: string}>} error 'gpu' when there is
   *   no WebGL context, 'software' (with the renderer's name) when it draws on the CPU
   */
  async start(stage, { software = false } = {}) {
    const element = this.stageElement();
    if (!this.panel || !element) return { error: 'the page has no stage to draw in' };
    // Where WebGL draws in software the graphics library is not even loaded, unless asked to.
    const rendererName = software ? null : () => webglRendererName(this.doc);
    const loaded = await loadVis3D(undefined, { rendererName });
    if (loaded.error) return loaded;
    const render = loaded.Vis3D.create(this.c, stage, this.panel, element);
    return render ? { render } : { error: 'gpu' };
  }
}
