// The rail: the fold button, the tab buttons and the master fader.

import { TABS, foldTexts } from '../shell/shell-rules.js';

export class RailView {
  constructor(doc, pointerUse) {
    this.doc = doc;
    this.pointerUse = pointerUse;
    this.fold = doc.getElementById('fold-btn');
    this.tabButtons = new Map([...doc.querySelectorAll('[data-tab-button]')].map((b) => [b.dataset.tabButton, b]));
    this.master = doc.getElementById('master');
    this.masterText = doc.getElementById('master-pct');
    this.faderBox = doc.getElementById('master-fader');
  }

  bind(c) {
    this.fold.addEventListener('click', () => c.setSideCollapsed(!c.sideCollapsed));
    for (const [tab, button] of this.tabButtons) {
      button.textContent = TABS[tab];
      button.addEventListener('click', () => c.pressTab(tab));
    }
    this.pointerUse.watch(this.master);
    this.master.addEventListener('input', () => c.setMaster(Number(this.master.value)));

    // The fader is a turned horizontal range: its length follows the room the rail gives it.
    const fit = () => {
      this.faderBox.style.setProperty('--fader-len', Math.max(80, this.faderBox.clientHeight) + 'px');
    };
    const Observer = this.doc.defaultView.ResizeObserver;
    if (Observer) new Observer(fit).observe(this.faderBox);
    fit();
  }

  renderMode(tabs) {
    for (const [tab, button] of this.tabButtons) button.hidden = !tabs.includes(tab);
  }

  renderTab(tab, collapsed) {
    for (const [name, button] of this.tabButtons) {
      const open = name === tab && !collapsed;
      button.classList.toggle('is-open', name === tab);
      button.setAttribute('aria-selected', String(open));
    }
  }

  renderCollapsed(collapsed) {
    const { label, tip } = foldTexts(collapsed);
    this.fold.textContent = label;
    this.fold.title = tip;
    this.fold.setAttribute('aria-expanded', String(!collapsed));
  }

  renderMaster(level, text) {
    if (!this.pointerUse.inUse(this.master) && this.master.value !== String(level)) this.master.value = String(level);
    this.masterText.textContent = text;
    this.master.style.setProperty('--level', (level / 255) * 100 + '%');
  }
}
