// The Programmer's "Each fixture" strip: one control card per fixture, in
// stage order, built by kind from what its profile can do. Every fader,
// picker and toggle is a hand change through the controller; a redraw never
// moves a fader the operator is holding (its number still follows) nor a
// picker that is open. A vertical wheel over the strip walks along the rig,
// easing sideways.

import { FOG_HOLD_LABEL, cardControls, pickedValue, pickerChoices } from '../program/card-controls.js';
import { easeStep, holdTarget, leftToPlatform, wheelPixels } from '../program/strip-scroll.js';
import { CardHead, makeCard, setText } from './view-cards.js';
import { PickerUse, el, showLevel, wireHold } from './view-kit.js';

const num = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** Shows value in a picker; a value its choices lack (a scene's level between the blower's steps) gets an option of its own. */
function showChoice(select, value, extraLabel) {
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
    this.pickerUse = new PickerUse(doc);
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
    for (const item of cardControls(f.mode)) {
      if (item.type === 'pickers') {
        const pair = item.items.map((one) => this._picker(i, f, one, controls));
        body.push(el(doc, 'div', { class: 'card-pickers' }, pair));
      } else if (item.type === 'picker') body.push(this._picker(i, f, item, controls));
      else if (item.type === 'fader') body.push(this._fader(i, item, controls));
      else if (item.type === 'hold') body.push(this._hold(i, item, controls));
      else body.push(this._toggle(i, item, controls));
    }
    const root = makeCard(doc, 'control-card', i, head, body);
    root.dataset.kind = this.c.kindOf(f);
    return { root, head, controls, builtFor: f.mode };
  }

  _picker(i, f, item, controls) {
    const doc = this.doc;
    const select = el(doc, 'select', { class: `card-pick card-pick-${item.key}`, 'aria-label': item.label },
      pickerChoices(this.c, f, item.key).map((o) => el(doc, 'option', { value: o.value, text: o.label })));
    select.addEventListener('change', () => this.c._setAttrs(i, { [item.key]: pickedValue(item.key, select.value) }));
    // A list shut without a choice catches up with what the rig did while it showed.
    this.pickerUse.watch(select, () => this.renderFixture(i));
    controls.push({ type: 'picker', key: item.key, select });
    return el(doc, 'label', { class: 'field card-field' }, [el(doc, 'span', { class: 'field-label', text: item.label }), select]);
  }

  _fader(i, item, controls) {
    const doc = this.doc;
    const input = el(doc, 'input', {
      type: 'range', class: 'card-fader', min: '0', max: String(item.max), step: '1', 'aria-label': item.tag,
    });
    const out = el(doc, 'output', { class: 'fader-value mono' });
    this.pointerUse.watch(input);
    input.addEventListener('input', () => {
      showLevel(input);
      this.c._setAttrs(i, { [item.key]: Number(input.value) });
    });
    controls.push({ type: 'fader', key: item.key, input, out, text: null });
    return el(doc, 'label', { class: 'fader-row', dataset: { key: item.key } }, [
      el(doc, 'span', { class: 'fader-tag', text: item.tag }), input, out,
    ]);
  }

  /**
   * The fogger's hold: fog while it is held; every way of letting go puts
   * fog back to 0 — but only a hold ends, so passing over the button never
   * stops fog set on the Fog fader.
   */
  _hold(i, item, controls) {
    const button = el(this.doc, 'button', {
      type: 'button', class: 'btn card-hold', 'aria-pressed': 'false', text: FOG_HOLD_LABEL,
    });
    let holding = false;
    wireHold(this.doc, button, () => {
      holding = true;
      this.c.fogHold(i, true);
    }, () => {
      if (!holding) return;
      holding = false;
      this.c.fogHold(i, false);
    });
    controls.push({ type: 'toggle', key: item.key, button, on: null });
    return button;
  }

  _toggle(i, item, controls) {
    const button = el(this.doc, 'button', {
      type: 'button', class: `btn card-toggle tone-${item.tone}`, 'aria-pressed': 'false', text: item.label,
      title: item.tip,
    });
    button.addEventListener('click', () => {
      const f = this.c.state.fixtures[i];
      if (f) this.c._setAttrs(i, { [item.key]: num(f[item.key]) !== 0 ? 0 : 1 });
    });
    controls.push({ type: 'toggle', key: item.key, button, on: null });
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
        if (this.pickerUse.isOpen(ctl.select)) continue;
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
