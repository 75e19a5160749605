// The page's side of the stage's 3D render: loading it on demand and putting
// it in the visualiser's panel over the element the flat drawing fills. The
// stage's animation loop drives its frames.

import { loadVis3D } from '../stage/vis3d-load.js';

export class Vis3dView {
  constructor(doc) {
    this.doc = doc;
    this.panel = doc.getElementById('vis');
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
}
