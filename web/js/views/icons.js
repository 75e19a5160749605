// The interface's pictograms, drawn as inline SVG in the text's colour: a
// symbol character the machine's fonts lack shows as an empty box, and a
// Debian desktop with its default fonts lacks many.

const SVG_NS = 'http://www.w3.org/2000/svg';

/** Each icon's outline on a 16-unit grid, stroked in the text's colour. */
export const ICONS = Object.freeze({
  // Two windows, one over the other: the panel goes out into a window of its own.
  popout: 'M2 6h8v8H2z M6 6V2h8v8h-4',
  // An arrow down onto a bar: the panel comes back home.
  putback: 'M8 2v8 M4.5 6.5 8 10l3.5-3.5 M3 14h10',
});

/**
 * An icon as an SVG element, hidden from assistive technology (the text
 * beside it says what it is).
 * @param {Document} doc
 * @param {keyof typeof ICONS} name
 * @returns {SVGSVGElement}
 */
export function iconNode(doc, name) {
  const svg = doc.createElementNS(SVG_NS, 'svg');
  const attrs = {
    class: 'icon', viewBox: '0 0 16 16', width: '1em', height: '1em', fill: 'none', stroke: 'currentColor',
    'stroke-width': '1.5', 'stroke-linecap': 'round', 'stroke-linejoin': 'round', 'aria-hidden': 'true',
    focusable: 'false',
  };
  for (const [key, value] of Object.entries(attrs)) svg.setAttribute(key, value);
  const path = doc.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', ICONS[name]);
  svg.append(path);
  return svg;
}

/** A button's content: its icon, then its text. */
export function setIconLabel(button, name, text) {
  button.replaceChildren(iconNode(button.ownerDocument, name), text);
}
