// Small DOM helpers the view modules share: building elements, telling
// whether the operator is typing, message lines, and leaving alone a
// control in use.

/**
 * Makes an element. attrs: `class`, `text`, `dataset`, properties and
 * attributes; children are nodes or texts.
 * @returns {HTMLElement}
 */
export function el(doc, tag, attrs = {}, children = []) {
  const node = doc.createElement(tag);
  for (const [key, value] of Object.entries(attrs)) {
    if (value === undefined || value === null || value === false) continue;
    if (key === 'class') node.className = value;
    else if (key === 'text') node.textContent = value;
    else if (key === 'dataset') Object.assign(node.dataset, value);
    else if (key in node && typeof value !== 'string') node[key] = value;
    else node.setAttribute(key, value === true ? '' : String(value));
  }
  for (const child of children) node.append(child);
  return node;
}

const TEXT_TYPES = new Set(['text', 'search', 'number', 'email', 'url', 'tel', 'password']);

/** Whether keys pressed now go into a text field. */
export function isTyping(doc) {
  const a = doc.activeElement;
  if (!a) return false;
  if (a.isContentEditable) return true;
  if (a.tagName === 'TEXTAREA') return true;
  return a.tagName === 'INPUT' && TEXT_TYPES.has(a.type);
}

/** Whether a dialog is open over the page. */
export function dialogOpen(doc) {
  return doc.querySelector('dialog[open], [role="dialog"]:not([hidden])') !== null;
}

/**
 * Remembers which sliders have a pointer down on them, so a redraw never
 * yanks one from under the operator's finger.
 */
export class PointerUse {
  constructor(doc) {
    this.active = new Set();
    const end = () => this.active.clear();
    doc.addEventListener('pointerup', end, true);
    doc.addEventListener('pointercancel', end, true);
    doc.defaultView?.addEventListener('blur', end);
  }

  watch(input) {
    input.addEventListener('pointerdown', () => this.active.add(input));
  }

  inUse(input) {
    return this.active.has(input);
  }
}

/** Shows a message line's text in its colour: errors red, successes green, anything else muted. */
export function renderMsg(node, { text, kind }) {
  if (node.textContent !== text) node.textContent = text;
  node.dataset.kind = kind === 'error' || kind === 'success' ? kind : '';
}

/** Sets a box's value unless the operator is typing in it. */
export function setIdleValue(input, value) {
  const text = String(value);
  if (input.ownerDocument.activeElement === input) return;
  if (input.value !== text) input.value = text;
}

/** Sets a select's choice unless the operator has it open. */
export function setIdleChoice(select, value) {
  if (select.ownerDocument.activeElement === select) return;
  if (select.value !== value) select.value = value;
}
