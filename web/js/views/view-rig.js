// The Rig tab: the Setup actions at its top, the fixture count, the
// all-fixtures profile picker, the patch summary line and one setup card per
// fixture (swatch, name, profile picker,
// DMX address box and channel range, then where it stands: view-placement.js).

import { addrRange, profileGroups } from '../rig/rig-rules.js';
import { setupActions } from '../shell/settings-rules.js';
import { CardHead, makeCard, setText } from './view-cards.js';
import { PlacementRows } from './view-placement.js';
import { el, setIdleChoice, setIdleValue } from './view-kit.js';

/** Fills a select with every profile, grouped by kind. */
function fillProfiles(doc, select) {
  select.replaceChildren(...profileGroups().map((group) => el(doc, 'optgroup', { label: group.label },
    group.options.map((o) => el(doc, 'option', { value: o.id, text: o.label })))));
}

export class RigView {
  constructor(doc) {
    this.doc = doc;
    this.count = doc.getElementById('count');
    this.allMode = doc.getElementById('all-mode');
    this.summary = doc.getElementById('summary');
    this.list = doc.getElementById('cards');
    this.setupButtons = doc.getElementById('setup-buttons');
    this.setupNote = doc.getElementById('setup-note');
    this.cards = [];
    this.c = null;
  }

  bind(c) {
    this.c = c;
    fillProfiles(this.doc, this.allMode);
    this.count.addEventListener('change', () => {
      c.setCount(this.count.value);
      this.count.value = String(c.count);
    });
    this.allMode.addEventListener('change', () => c.setMode(this.allMode.value));
  }

  /** The wizard's way in: "Set up my rig", or once a rig is set up "Edit" and "Start fresh". */
  renderSetupActions(configured) {
    const { buttons, note } = setupActions(configured);
    this.setupButtons.replaceChildren(...buttons.map(({ text, wizard }, k) => {
      const button = el(this.doc, 'button', {
        type: 'button', class: k === 0 ? 'btn btn-setup' : 'btn', text, dataset: { wizard },
      });
      button.addEventListener('click', () => this.c.openWizard(wizard));
      return button;
    }));
    this.setupNote.textContent = note;
  }

  renderCount(count) {
    setIdleValue(this.count, count);
  }

  renderSummary({ text, warn }) {
    this.summary.textContent = text;
    this.summary.classList.toggle('is-warn', Boolean(warn));
    // The ceiling the bridge reports moves the over-limit marks, so the cards follow the summary.
    this.renderAll();
  }

  /** Keeps the cards that exist (and whatever has focus in them), adds or drops the rest. */
  build(count) {
    while (this.cards.length > count) this.cards.pop().root.remove();
    while (this.cards.length < count) {
      const card = this._makeCard(this.cards.length);
      this.cards.push(card);
      this.list.append(card.root);
    }
    setIdleChoice(this.allMode, this.c.mode);
    this.renderSelection(this.c.selected);
  }

  _makeCard(i) {
    const doc = this.doc;
    const c = this.c;
    const head = new CardHead(doc);
    const mode = el(doc, 'select', { class: 'card-mode', 'aria-label': 'Profile' });
    fillProfiles(doc, mode);
    const addr = el(doc, 'input', {
      class: 'card-addr mono', type: 'number', min: '1', max: '512', step: '1', placeholder: 'auto', inputmode: 'numeric',
    });
    const range = el(doc, 'span', { class: 'addr-range mono' });
    const placement = new PlacementRows(doc, c, i);
    const root = makeCard(doc, 'setup-card', i, head, [
      el(doc, 'label', { class: 'field' }, [el(doc, 'span', { class: 'field-label', text: 'Profile' }), mode]),
      el(doc, 'div', { class: 'addr-row' }, [
        el(doc, 'label', { class: 'field field-addr' }, [el(doc, 'span', { class: 'field-label', text: 'DMX addr' }), addr]),
        range,
      ]),
      ...placement.nodes,
    ]);
    mode.addEventListener('change', () => c.setFixtureMode(i, mode.value));
    addr.addEventListener('change', () => {
      c.setFixtureAddr(i, addr.value);
      addr.value = c.state.fixtures[i]?.addr == null ? '' : String(c.state.fixtures[i].addr);
    });
    return { root, head, mode, addr, range, placement };
  }

  /** Address facts for every fixture, worked out once per redraw. */
  _blocks() {
    const c = this.c;
    return { starts: c.starts, overlaps: c.overlaps, overMax: c.overMax };
  }

  renderFixture(i, blocks = this._blocks()) {
    const card = this.cards[i];
    const c = this.c;
    const f = c.state.fixtures[i];
    if (!card || !f) return;
    card.head.render(c, i);
    setIdleChoice(card.mode, f.mode);
    setIdleValue(card.addr, f.addr == null ? '' : f.addr);
    const info = addrRange({
      start: blocks.starts[i],
      chans: c.chansOf(f),
      auto: f.addr == null,
      over: blocks.overMax.has(i),
      clash: blocks.overlaps.has(i),
      bridgeMax: c.bridgeMax,
    });
    setText(card.range, info.text);
    card.addr.title = info.tip;
    card.root.classList.toggle('is-warn', info.warn);
    card.placement.render();
  }

  renderAll() {
    if (!this.c) return;
    const blocks = this._blocks();
    for (let i = 0; i < this.cards.length; i++) this.renderFixture(i, blocks);
  }

  renderSelection(selected) {
    this.cards.forEach((card, i) => card.root.classList.toggle('is-selected', selected.has(i)));
  }
}
