// The Programmer's "Each fixture" strip: one control card per fixture, in
// stage order, built by kind from what its profile can do. Every fader,
// picker and toggle is a hand change through the controller; a redraw never
// moves a fader the operator is holding (its number still follows) nor a
// picker that is open. A vertical wheel over the strip walks along the rig,
// easing sideways.

import { FOG_HOLD_LABEL, cardControls, pickedValue, pickerChoices } from '../program/card-controls.js';
import { easeStep, holdTarget, leftToPlatform, wheelPixels } from '../program/strip-scroll.js';
import { CardHead, makeCard, setText } from './view-cards.js';
import { el, showLevel } from './view-kit.js';

const HOLD_KEYS = new Set([' ', 'Enter']);

const num = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** Shows value in a picker; a value its choices lack (a scene's level between the blower's steps) gets an option of its own. */
function showChoice(select, value, extraLabel) {
  if (select.ownerDocument.activeElement === select) return;
  const text = String(value);
  if (select.value === text) return;
  let extra = select.querySelector('option[data-extra]');
  if (![...select.options].some((o) => o.value === text && !o.dataset.extra)) {
    if (!extra) {
      extra = select.ownerDocument.createElement('option');
      extra.dataset.extra = '';
      select.append(extra);
    }
    extra.value = text;
    extra.textContent = extraLabel(text);
  } else if (extra) extra.remove();
  select.value = text;
}

export class ControlStrip {
  constructor(doc, pointerUse) {
    this.doc = doc;
    this.pointerUse = pointerUse;
    this.strip = doc.getElementById('prog-strip');
    this.cards = [];
    this.warn = new Set();
    this.c = null;
    // The wheel's easing: where the strip is going and where it is, to the sub-pixel.
    this.target = 0;
    this.pos = 0;
    this.lastFrame = null;
    this.easing = false;
  }

  bind(c) {
    this.c = c;
    this.strip.addEventListener('wheel', (ev) => this._wheel(ev), { passive: false });
  }

  // ---- building ----

  /** One card per fixture in stage order; a card whose profile changed gets its controls built afresh. */
  build() {
    const c = this.c;
    const fixtures = c.state.fixtures;
    while (this.cards.length > fixtures.length) this.cards.pop().root.remove();
    fixtures.forEach((f, i) => {
      const card = this.cards[i];
      if (card && card.builtFor === f.mode) return;
      const fresh = this._makeCard(i, f);
      if (card) card.root.replaceWith(fresh.root);
      this.cards[i] = fresh;
    });
    const inOrder = c.order.filter((i) => this.cards[i]).map((i) => this.cards[i].root);
    const now = [...this.strip.children];
    if (inOrder.length !== now.length || inOrder.some((node, k) => node !== now[k])) this.strip.append(...inOrder);
    this.renderSelection(c.selected);
  }

  _makeCard(i, f) {
    const doc = this.doc;
    const head = new CardHead(doc);
    const controls = [];
    const body = [];
    for (const spec of cardControls(f.mode)) {
      if (spec.type === 'pickers') {
        const pair = spec.items.map((item) => this._picker(i, f, item, controls));
        body.push(el(doc, 'div', { class: 'card-pickers' }, pair));
      } else if (spec.type === 'picker') body.push(this._picker(i, f, spec, controls));
      else if (spec.type === 'fader') body.push(this._fader(i, spec, controls));
      else if (spec.type === 'hold') body.push(this._hold(i, spec, controls));
      else body.push(this._toggle(i, spec, controls));
    }
    const root = makeCard(doc, 'control-card', i, head, body);
    root.dataset.kind = this.c.kindOf(f);
    return { root, head, controls, builtFor: f.mode };
  }

  _picker(i, f, spec, controls) {
    const doc = this.doc;
    const select = el(doc, 'select', { class: `card-pick card-pick-${spec.key}`, 'aria-label': spec.label },
      pickerChoices(this.c, f, spec.key).map((o) => el(doc, 'option', { value: o.value, text: o.label })));
    select.addEventListener('change', () => this.c._setAttrs(i, { [spec.key]: pickedValue(spec.key, select.value) }));
    controls.push({ type: 'picker', key: spec.key, select });
    return el(doc, 'label', { class: 'field card-field' }, [el(doc, 'span', { class: 'field-label', text: spec.label }), select]);
  }

  _fader(i, spec, controls) {
    const doc = this.doc;
    const input = el(doc, 'input', {
      type: 'range', class: 'card-fader', min: '0', max: String(spec.max), step: '1', 'aria-label': spec.tag,
    });
    const out = el(doc, 'output', { class: 'fader-value mono' });
    this.pointerUse.watch(input);
    input.addEventListener('input', () => {
      showLevel(input);
      this.c._setAttrs(i, { [spec.key]: Number(input.value) });
    });
    controls.push({ type: 'fader', key: spec.key, input, out, text: null });
    return el(doc, 'label', { class: 'fader-row', dataset: { key: spec.key } }, [
      el(doc, 'span', { class: 'fader-tag', text: spec.tag }), input, out,
    ]);
  }

  /**
   * The fogger's hold: pressed, fog; every way of letting go (the pointer
   * coming up, leaving or being cancelled, the key coming up, the focus
   * leaving) puts fog back to 0.
   */
  _hold(i, spec, controls) {
    const button = el(this.doc, 'button', {
      type: 'button', class: 'btn card-hold', 'aria-pressed': 'false', text: FOG_HOLD_LABEL,
    });
    const start = () => this.c.fogHold(i, true);
    const end = () => this.c.fogHold(i, false);
    button.addEventListener('pointerdown', (ev) => {
      if (ev.button !== 0) return;
      ev.preventDefault();
      if (button.hasPointerCapture?.(ev.pointerId)) button.releasePointerCapture(ev.pointerId);
      start();
    });
    for (const type of ['pointerup', 'pointerleave', 'pointercancel', 'blur']) button.addEventListener(type, end);
    button.addEventListener('contextmenu', (ev) => ev.preventDefault());
    button.addEventListener('keydown', (ev) => {
      if (!HOLD_KEYS.has(ev.key)) return;
      ev.preventDefault();
      if (!ev.repeat) start();
    });
    button.addEventListener('keyup', (ev) => {
      if (HOLD_KEYS.has(ev.key)) end();
    });
    controls.push({ type: 'toggle', key: spec.key, button, on: null });
    return button;
  }

  _toggle(i, spec, controls) {
    const button = el(this.doc, 'button', {
      type: 'button', class: `btn card-toggle tone-${spec.tone}`, 'aria-pressed': 'false', text: spec.label,
      title: spec.tip,
    });
    button.addEventListener('click', () => {
      const f = this.c.state.fixtures[i];
      if (f) this.c._setAttrs(i, { [spec.key]: num(f[spec.key]) !== 0 ? 0 : 1 });
    });
    controls.push({ type: 'toggle', key: spec.key, button, on: null });
    return button;
  }

  // ---- drawing ----

  renderFixture(i) {
    const card = this.cards[i];
    const c = this.c;
    const f = c?.state.fixtures[i];
    if (!card || !f) return;
    card.head.render(c, i);
    for (const ctl of card.controls) {
      if (ctl.type === 'fader') {
        const v = num(f[ctl.key]);
        if (v !== ctl.text) {
          ctl.text = v;
          ctl.out.textContent = String(v);
        }
        if (Number(ctl.input.value) !== v && !this.pointerUse.inUse(ctl.input)) {
          ctl.input.value = String(v);
          showLevel(ctl.input);
        }
      } else if (ctl.type === 'picker') {
        showChoice(ctl.select, f[ctl.key] ?? '', (v) => (ctl.key === 'blower' ? `Level ${v}` : v));
      } else {
        const on = num(f[ctl.key]) !== 0;
        if (on !== ctl.on) {
          ctl.on = on;
          ctl.button.setAttribute('aria-pressed', String(on));
        }
      }
    }
    const warn = this.warn.has(i);
    if (card.root.classList.contains('is-warn') !== warn) card.root.classList.toggle('is-warn', warn);
  }

  renderAll() {
    const c = this.c;
    if (!c) return;
    this.warn = new Set([...c.overlaps, ...c.overMax]);
    for (let i = 0; i < this.cards.length; i++) this.renderFixture(i);
  }

  renderSelection(selected) {
    this.cards.forEach((card, i) => card.root.classList.toggle('is-selected', selected.has(i)));
  }

  // ---- wheel scrolling ----

  _wheel(ev) {
    const card = ev.target instanceof Element ? ev.target.closest('.control-card') : null;
    if (leftToPlatform(ev, card)) return;
    const strip = this.strip;
    const max = strip.scrollWidth - strip.clientWidth;
    if (max <= 0) return;
    ev.preventDefault();
    if (!this.easing) this.pos = this.target = strip.scrollLeft;
    this.target = holdTarget(this.target + wheelPixels(ev.deltaMode, ev.deltaY, strip.clientWidth), max);
    if (this.easing) return;
    this.easing = true;
    this.lastFrame = null;
    this.doc.defaultView.requestAnimationFrame((t) => this._ease(t));
  }

  _ease(t) {
    const dt = this.lastFrame === null ? 1 / 60 : (t - this.lastFrame) / 1000;
    this.lastFrame = t;
    this.pos = easeStep(this.pos, this.target, dt);
    this.strip.scrollLeft = this.pos;
    if (this.pos === this.target) {
      this.easing = false;
      return;
    }
    this.doc.defaultView.requestAnimationFrame((next) => this._ease(next));
  }
}
