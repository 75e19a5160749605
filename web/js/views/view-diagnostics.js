// The diagnostics panel in the Console tab: the link line, the quick tests,
// the channel walk and the wheel probe. It only draws and reads its inputs;
// what each control does is the link area's (each is called if present).

import { el } from './view-kit.js';

const intOr = (text, def) => {
  const n = parseInt(text, 10);
  return Number.isNaN(n) ? def : n;
};

export class DiagnosticsView {
  constructor(doc) {
    this.doc = doc;
    this.panel = doc.getElementById('diag');
    this.toggle = doc.getElementById('diag-toggle');
    this.linkLine = doc.getElementById('link-line');
    this.walkCh = doc.getElementById('walk-ch');
    this.walkValue = doc.getElementById('walk-value');
    this.walkOut = doc.getElementById('walk-out');
    this.probeFixture = doc.getElementById('probe-fixture');
    this.probeWheel = doc.getElementById('probe-wheel');
    this.probeStep = doc.getElementById('probe-step');
    this.probeValue = doc.getElementById('probe-value');
    this.probeText = doc.getElementById('probe-text');
    this.value = 0;
  }

  bind(c) {
    this.toggle.addEventListener('click', () => c.toggleDiagnostics());
    const actions = {
      ping: () => c.ping(),
      'all-on': () => c.diagAllOn(),
      sweep: () => c._sweepStart(),
      stop: () => c.diagOff(),
      blackout: () => c.diagBlackout(),
    };
    for (const button of this.panel.querySelectorAll('[data-diag]')) {
      button.addEventListener('click', () => actions[button.dataset.diag]());
    }
    const walk = () => {
      const value = this.diagInputs().walkValue;
      this.walkOut.textContent = String(value);
      this.walkValue.style.setProperty('--level', (value / 255) * 100 + '%');
      c._channelWalk();
    };
    this.walkCh.addEventListener('input', walk);
    this.walkValue.addEventListener('input', walk);
    this.probeWheel.addEventListener('change', () => {
      this.showProbe({ value: 0, text: this.probeText.textContent });
      c._probeSend();
    });
    this.doc.getElementById('probe-minus').addEventListener('click', () => c._probeStep(-1));
    this.doc.getElementById('probe-plus').addEventListener('click', () => c._probeStep(1));
  }

  setDiagVisible(shown) {
    this.panel.hidden = !shown;
    this.toggle.setAttribute('aria-pressed', String(shown));
    if (shown) this.panel.scrollIntoView?.({ block: 'nearest' });
  }

  renderLinkLine({ text, tone }) {
    this.linkLine.textContent = text;
    this.linkLine.dataset.tone = tone;
  }

  diagInputs() {
    const fixture = this.probeFixture.value;
    return {
      walkCh: this.walkCh.value,
      walkValue: Math.min(255, Math.max(0, Math.round(Number(this.walkValue.value) || 0))),
      probeFixture: fixture === '' ? null : Number(fixture),
      probeWheel: this.probeWheel.value,
      probeValue: this.value,
      probeStep: intOr(this.probeStep.value, 4),
    };
  }

  showProbe({ value, text }) {
    this.value = value;
    this.probeValue.textContent = String(value);
    this.probeText.textContent = text;
  }

  renderProbeList(entries, keepSelected) {
    const chosen = this.probeFixture.value;
    this.probeFixture.replaceChildren(...entries.map((e) => el(this.doc, 'option', { value: String(e.index), text: e.label })));
    if (keepSelected && entries.some((e) => String(e.index) === chosen)) this.probeFixture.value = chosen;
  }
}
