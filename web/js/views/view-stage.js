// The stage column's preview: every fixture in stage order as a lamp lit in
// the colour it puts out, at its dimmer under the master, with its name and
// output level. A plain, true picture of the rig until the visualiser draws
// the room; a click on a fixture selects it for the Programmer.

import { outputLevel, swatchColor } from '../rig/rig-rules.js';
import { el } from './view-kit.js';

export class StageView {
  constructor(doc) {
    this.doc = doc;
    this.list = doc.getElementById('stage-fixtures');
    this.tiles = [];
    this.c = null;
  }

  bind(c) {
    this.c = c;
    // A click on a fixture selects it, or lets it go; nothing on stage is picked in Show mode.
    this.list.addEventListener('click', (ev) => {
      const tile = ev.target instanceof Element ? ev.target.closest('.tile') : null;
      if (tile && c.uiMode !== 'show') c.toggleSelect(Number(tile.dataset.index));
    });
  }

  /** One tile per fixture, laid out in stage order. */
  build() {
    const c = this.c;
    const doc = this.doc;
    this.tiles = c.state.fixtures.map((_, i) => {
      const lamp = el(doc, 'span', { class: 'lamp', 'aria-hidden': 'true' });
      const name = el(doc, 'span', { class: 'tile-name' });
      const level = el(doc, 'span', { class: 'tile-level mono' });
      const root = el(doc, 'li', { class: 'tile', dataset: { index: String(i) } }, [lamp, name, level]);
      return { root, lamp, name, level };
    });
    this.list.replaceChildren(...c.order.filter((i) => this.tiles[i]).map((i) => this.tiles[i].root));
    this.renderSelection(c.selected);
  }

  renderFixture(i) {
    const tile = this.tiles[i];
    const c = this.c;
    if (!tile || !c.state.fixtures[i]) return;
    const out = c.visOf(i);
    const kind = c.kindOf(out);
    const name = c.nameOf(i);
    if (tile.name.textContent !== name) tile.name.textContent = name;
    if (kind === 'hazer') {
      tile.lamp.style.background = swatchColor(kind, out, '', 'var(--dark-panel)');
      tile.lamp.style.opacity = '1';
      tile.lamp.style.boxShadow = 'none';
      tile.level.textContent = 'haze ' + Math.round(Number(out.haze) || 0);
      tile.root.title = name;
      return;
    }
    const level = outputLevel(out, c.state.master);
    const colour = c.colorOf(out);
    tile.lamp.style.background = colour.css;
    // Even a dark lamp keeps a trace of its colour, so the rig still reads.
    tile.lamp.style.opacity = String(0.12 + 0.88 * level);
    tile.lamp.style.boxShadow = level > 0.02 ? `0 0 ${Math.round(6 + 22 * level)}px ${colour.css}` : 'none';
    tile.level.textContent = Math.round(level * 100) + '%';
    tile.root.title = name + ' — ' + colour.name;
  }

  renderAll() {
    if (!this.c) return;
    for (let i = 0; i < this.tiles.length; i++) this.renderFixture(i);
  }

  renderSelection(selected) {
    this.tiles.forEach((tile, i) => tile.root.classList.toggle('is-selected', selected.has(i)));
  }
}
