// The Programmer panel on the page: its head (the Selection / Each fixture
// switch, the change count and Clear), the blocks built from the panel's
// model, the read-back drawn onto them, and the selection line with its
// Clear above the stage. Every control hands its id to the panel's `act`;
// a fader the operator is holding is never moved by a read-back.

import { PROG_VIEW_LABELS } from '../program/programmer-rules.js';
import { setText } from './view-cards.js';
import { el, showLevel } from './view-kit.js';

export class ProgrammerView {
  constructor(doc, pointerUse) {
    this.doc = doc;
    this.pointerUse = pointerUse;
    this.viewButtons = [...doc.querySelectorAll('[data-prog-view]')];
    this.count = doc.getElementById('prog-count');
    this.clear = doc.getElementById('prog-clear');
    this.blocksBox = doc.getElementById('prog-blocks');
    this.strip = doc.getElementById('prog-strip');
    this.selLine = doc.getElementById('sel-line');
    this.selClear = doc.getElementById('sel-clear');
    this.blocks = new Map();
    this.controls = new Map();
    this.c = null;
  }

  bind(c) {
    this.c = c;
    for (const button of this.viewButtons) {
      button.textContent = PROG_VIEW_LABELS[button.dataset.progView];
      button.addEventListener('click', () => c.programmerPanel?.setView(button.dataset.progView));
    }
    this.clear.addEventListener('click', () => c.clearProgrammer());
    this.selClear.addEventListener('click', () => c.clearSelection());
    const act = (id, value, ev) => c.programmerPanel?.act(id, value, { shift: Boolean(ev?.shiftKey) });
    this.blocksBox.addEventListener('click', (ev) => {
      const button = ev.target instanceof Element ? ev.target.closest('button[data-control]') : null;
      if (button && !button.disabled) act(button.dataset.control, null, ev);
    });
    this.blocksBox.addEventListener('input', (ev) => {
      const input = ev.target;
      if (!(input instanceof HTMLInputElement) || !input.dataset.control) return;
      if (input.type === 'range') showLevel(input);
      act(input.dataset.control, input.type === 'range' ? Number(input.value) : input.value, ev);
    });
  }

  renderProgView(view) {
    for (const button of this.viewButtons) {
      button.setAttribute('aria-pressed', String(button.dataset.progView === view));
    }
    this.blocksBox.hidden = view !== 'selection';
    this.strip.hidden = view !== 'each';
  }

  renderChangeCount({ text, canClear }) {
    setText(this.count, text);
    this.clear.hidden = !canClear;
  }

  renderSelectionLine({ text, any }) {
    setText(this.selLine, text);
    this.selClear.disabled = !any;
  }

  // ---- the blocks ----

  build({ blocks }) {
    this.blocks.clear();
    this.controls.clear();
    this.blocksBox.replaceChildren(...blocks.map((block) => this._block(block)));
  }

  _block(block) {
    const doc = this.doc;
    if (block.text) return el(doc, 'p', { class: 'prog-text', dataset: { block: block.id }, text: block.text });
    const value = block.value ? el(doc, 'span', { class: 'prog-value mono' }) : null;
    const parts = [el(doc, 'header', { class: 'prog-block-head' }, [
      el(doc, 'h3', { class: 'prog-title', text: block.title }), ...(value ? [value] : []),
    ])];
    for (const row of block.rows ?? []) {
      parts.push(el(doc, 'div', { class: 'prog-row' }, row.map((b) => this._button(b))));
    }
    if (block.picker) parts.push(this._picker(block.picker));
    for (const slider of block.sliders ?? []) parts.push(this._slider(slider));
    if (block.tags) parts.push(el(doc, 'p', { class: 'prog-tags mono', text: block.tags }));
    if (block.note) parts.push(el(doc, 'p', { class: 'prog-note', text: block.note }));
    const root = el(doc, 'section', { class: 'prog-block', dataset: { block: block.id } }, parts);
    this.blocks.set(block.id, { root, value });
    return root;
  }

  _button(b) {
    const swatch = b.swatch !== undefined;
    const button = el(this.doc, 'button', {
      type: 'button',
      class: swatch ? 'prog-swatch' : b.stop ? 'btn btn-small prog-btn prog-stop' : 'btn btn-small prog-btn',
      dataset: { control: b.id },
      title: b.tip,
      'aria-label': swatch ? b.label : undefined,
      text: swatch ? undefined : b.label,
      disabled: b.disabled === true,
    });
    if (swatch) button.style.setProperty('--swatch', b.swatch);
    this.controls.set(b.id, { el: button, mark: '' });
    return button;
  }

  _picker(p) {
    const input = el(this.doc, 'input', { type: 'color', value: p.value, title: p.tip, dataset: { control: p.id } });
    this.controls.set(p.id, { el: input });
    return el(this.doc, 'label', { class: 'prog-custom', title: p.tip }, [
      el(this.doc, 'span', { class: 'prog-slider-label', text: p.label }), input,
    ]);
  }

  _slider(s) {
    const doc = this.doc;
    const input = el(doc, 'input', {
      type: 'range', min: String(s.min), max: String(s.max), step: String(s.step), dataset: { control: s.id },
      'aria-label': s.label,
    });
    this.pointerUse.watch(input);
    const out = el(doc, 'output', { class: 'prog-readout mono' });
    const row = el(doc, 'label', { class: 'prog-slider' }, [
      el(doc, 'span', { class: 'prog-slider-label', text: s.label }), input, out,
    ]);
    this.controls.set(s.id, { el: input, row, out });
    return row;
  }

  // ---- the read-back ----

  sync({ blocks, controls }) {
    for (const id in blocks) {
      const block = this.blocks.get(id);
      if (!block) continue;
      const st = blocks[id];
      if (block.root.classList.contains('is-lit') !== st.lit) block.root.classList.toggle('is-lit', st.lit);
      if (block.value && st.value !== undefined) setText(block.value, st.value);
    }
    for (const id in controls) {
      const ctl = this.controls.get(id);
      if (ctl) this._syncControl(ctl, controls[id]);
    }
  }

  _syncControl(ctl, st) {
    if (st.mark !== undefined && st.mark !== ctl.mark) {
      ctl.mark = st.mark;
      if (st.mark) ctl.el.dataset.mark = st.mark;
      else delete ctl.el.dataset.mark;
    }
    if (st.disabled !== undefined && ctl.el.disabled !== st.disabled) ctl.el.disabled = st.disabled;
    if (st.hidden !== undefined && ctl.row && ctl.row.hidden !== st.hidden) ctl.row.hidden = st.hidden;
    if (st.value !== undefined && Number(ctl.el.value) !== st.value && !this.pointerUse.inUse(ctl.el)) {
      ctl.el.value = String(st.value);
      showLevel(ctl.el);
    }
    if (ctl.out) setText(ctl.out, st.readout ?? '');
  }
}
