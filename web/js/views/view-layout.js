// The shell's layout: which side panel is showing, folding, and the two
// resizable gaps (side panel | stage, visualiser / Programmer). A gap is its
// own handle: drag to resize, two presses within 400 ms reset the split.
// In the stacked layout (small windows) there are no handles.

import { isDoublePress, sideWidthFor, visShareFor } from '../shell/shell-rules.js';

const STACKED_QUERY = '(max-width: 1080px), (max-height: 620px)';

export class LayoutView {
  constructor(doc) {
    this.doc = doc;
    this.shell = doc.getElementById('shell');
    this.rail = doc.getElementById('rail');
    this.side = doc.getElementById('side');
    this.stageCol = doc.getElementById('stage-col');
    this.sideGap = doc.getElementById('gap-side');
    this.visGap = doc.getElementById('gap-vis');
    this.panels = new Map([...doc.querySelectorAll('[data-panel]')].map((p) => [p.dataset.panel, p]));
    this.stacked = doc.defaultView.matchMedia(STACKED_QUERY);
  }

  bind(c) {
    this._gap(this.sideGap, 'side', c, (ev) => c.resizeSide(sideWidthFor({
      pointerX: ev.clientX,
      panelLeft: this.side.getBoundingClientRect().left,
      shellWidth: this.shell.getBoundingClientRect().width,
      railWidth: this.rail.getBoundingClientRect().width,
    })));
    this._gap(this.visGap, 'vis', c, (ev) => {
      const box = this.stageCol.getBoundingClientRect();
      c.resizeVis(visShareFor({ pointerY: ev.clientY, columnTop: box.top, columnHeight: box.height }));
    });
  }

  _gap(gap, which, c, drag) {
    let lastPress = null;
    let dragging = false;
    const stop = (ev) => {
      if (!dragging) return;
      dragging = false;
      gap.classList.remove('is-dragging');
      if (gap.hasPointerCapture?.(ev.pointerId)) gap.releasePointerCapture(ev.pointerId);
      c.endResize();
    };
    gap.addEventListener('pointerdown', (ev) => {
      if (ev.button !== 0 || this.stacked.matches) return;
      ev.preventDefault();
      const now = ev.timeStamp;
      if (isDoublePress(lastPress, now)) {
        lastPress = null;
        c.resetSplit(which);
        return;
      }
      lastPress = now;
      dragging = true;
      gap.classList.add('is-dragging');
      gap.setPointerCapture(ev.pointerId);
    });
    gap.addEventListener('pointermove', (ev) => {
      if (dragging) drag(ev);
    });
    gap.addEventListener('pointerup', stop);
    gap.addEventListener('pointercancel', stop);
    gap.addEventListener('lostpointercapture', stop);
  }

  renderTab(tab) {
    for (const [name, panel] of this.panels) panel.hidden = name !== tab;
  }

  renderCollapsed(collapsed) {
    this.shell.classList.toggle('is-collapsed', collapsed);
  }

  renderLayout({ side, vis }) {
    const style = this.shell.style;
    if (side === undefined) style.removeProperty('--side-w');
    else style.setProperty('--side-w', side + 'px');
    if (vis === undefined) style.removeProperty('--vis');
    else style.setProperty('--vis', String(vis));
  }
}
