// What every fixture card shares, the setup card on the Rig tab and the
// control card in the Programmer's strip alike: the card frame and its head,
// a swatch of what the fixture puts out (a hazer's shows its haze) and the
// fixture's name.

import { swatchColor } from '../rig/rig-rules.js';
import { el } from './view-kit.js';

export function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

export class CardHead {
  constructor(doc) {
    this.swatch = el(doc, 'span', { class: 'swatch', 'aria-hidden': 'true' });
    this.name = el(doc, 'span', { class: 'card-name' });
    this.root = el(doc, 'header', { class: 'card-head' }, [this.swatch, this.name]);
    this.colour = null;
  }

  /** The name and what fixture i puts out now. */
  render(c, i) {
    setText(this.name, c.nameOf(i));
    const out = c.outOf(i);
    const kind = c.kindOf(out);
    const colour = swatchColor(kind, out, kind === 'hazer' ? '' : c.colorOf(out).css);
    if (colour !== this.colour) {
      this.colour = colour;
      this.swatch.style.background = colour;
    }
  }
}

/**
 * A card: the frame with its head on top.
 * @param {Document} doc
 * @param {string} kindClass `setup-card` or `control-card`
 * @param {number} i the fixture's index
 * @param {Node[]} body what follows the head
 */
export function makeCard(doc, kindClass, i, head, body) {
  return el(doc, 'article', { class: `card ${kindClass}`, dataset: { index: String(i) } }, [head.root, ...body]);
}
