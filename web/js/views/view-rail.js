// The rail: the fold button, the tab buttons, the master fader, and the
// machines — the haze switch, the FLASH and HOLD FOR FOG hold buttons and
// RELEASE ALL. Their hotkeys J and F are the show's key handler's
// (view-keys.js).

import { TABS, foldTexts } from '../shell/shell-rules.js';
import { wireHold } from './view-kit.js';

export class RailView {
  constructor(doc, pointerUse) {
    this.doc = doc;
    this.pointerUse = pointerUse;
    this.fold = doc.getElementById('fold-btn');
    this.tabButtons = new Map([...doc.querySelectorAll('[data-tab-button]')].map((b) => [b.dataset.tabButton, b]));
    this.master = doc.getElementById('master');
    this.masterText = doc.getElementById('master-pct');
    this.faderBox = doc.getElementById('master-fader');
    this.haze = doc.getElementById('haze-btn');
    this.holds = { flash: doc.getElementById('flash-btn'), fog: doc.getElementById('fog-btn') };
    this.release = doc.getElementById('release-btn');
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

    this.haze.addEventListener('click', () => c.toggleHaze());
    this.release.addEventListener('click', () => c.releaseAll());
    this._wireHold(this.holds.flash, (on) => c.holdMachine('flash', 'button', on));
    this._wireHold(this.holds.fog, (on) => c.holdMachine('fog', 'button', on));
  }

  /** A hold-to-run button (view-kit's wireHold); a disabled one does not start. */
  _wireHold(button, act) {
    wireHold(this.doc, button, () => {
      if (!button.disabled) act(true);
    }, () => act(false));
  }

  renderMachines(controls) {
    const apply = (button, { enabled, tip }) => {
      button.disabled = !enabled;
      button.title = tip;
    };
    apply(this.holds.flash, controls.flash);
    apply(this.holds.fog, controls.fog);
    apply(this.haze, controls.haze);
  }

  renderFiring(name, on) {
    const button = this.holds[name];
    if (!button) return;
    button.classList.toggle('is-firing', on);
    button.setAttribute('aria-pressed', String(on));
  }

  renderHaze(on) {
    this.haze.setAttribute('aria-checked', String(on));
    this.haze.classList.toggle('is-on', on);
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
