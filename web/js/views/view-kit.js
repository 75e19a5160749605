// Small DOM helpers the view modules share: building elements, telling
// whether the operator is typing, message lines, and leaving alone a
// control in use.

import { watchWindowFocusLoss } from '../core/focus-watch.js';
import { listOpenAfter } from '../core/select-list.js';
import { PRESS_KEYS } from '../shell/key-map.js';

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

/**
 * Acts on a show control the moment it is pressed, as a console's buttons
 * do: a mouse's or pen's primary button going down acts, and the click that
 * follows it does not act again. A touch acts on its click, so a finger can
 * still scroll a list by starting on a button; the keyboard (Enter, Space)
 * and assistive devices act on theirs. Disabled controls never act.
 * @param {Element} root where to listen
 * @param {(target: Element) => Element|null} find the control an event's target is in
 * @param {(control: Element) => void} act
 */
export function onPress(root, find, act) {
  let acted = null;
  const controlOf = (ev) => {
    const control = typeof ev.target?.closest === 'function' ? find(ev.target) : null;
    return control && !control.disabled ? control : null;
  };
  root.addEventListener('pointerdown', (ev) => {
    acted = null;
    if (ev.button !== 0 || ev.pointerType === 'touch') return;
    const control = controlOf(ev);
    if (!control) return;
    acted = control;
    act(control);
  });
  // The click comes in the same task as the pointer's release, so forgetting
  // the press just after it lets the next keyboard click through.
  const forget = () => setTimeout(() => {
    acted = null;
  }, 0);
  root.ownerDocument.addEventListener('pointerup', forget, true);
  root.ownerDocument.addEventListener('pointercancel', forget, true);
  root.addEventListener('click', (ev) => {
    const control = controlOf(ev);
    if (!control) return;
    if (control === acted) {
      acted = null;
      return;
    }
    act(control);
  });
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

/**
 * Knows which watched select has its list showing (core/select-list), so a
 * redraw leaves an open list alone and still shows the rig in a select that
 * merely has the focus. A list found shut calls back, so the select can catch
 * up with what changed while it showed.
 */
export class PickerUse {
  constructor(doc) {
    this.open = null;
    this.closed = new WeakMap();
    const win = doc.defaultView;
    const watched = (node) => {
      const select = typeof node?.closest === 'function' ? node.closest('select') : null;
      return select && this.closed.has(select) ? select : null;
    };
    doc.addEventListener('pointerdown', (ev) => this._note(ev, watched(ev.target)), true);
    // Read once the key's dispatch is over, so a key the show's handler took is known as taken.
    win.addEventListener('keydown', (ev) => {
      win.setTimeout(() => this._note(ev, watched(doc.activeElement)), 0);
    }, true);
    doc.addEventListener('change', (ev) => this._note(ev, watched(ev.target)), true);
    doc.addEventListener('focusout', (ev) => this._note({ type: 'blur' }, watched(ev.target)), true);
  }

  /** Watches a select; closed() is called when its list is found shut. */
  watch(select, closed) {
    this.closed.set(select, closed);
  }

  isOpen(select) {
    return this.open === select;
  }

  _note(ev, select) {
    const was = this.open;
    const about = (onSelect) => ({
      type: ev.type, onSelect, button: ev.button, key: ev.key, altKey: ev.altKey, prevented: ev.defaultPrevented,
    });
    let now = null;
    if (was && listOpenAfter(true, about(select === was))) now = was;
    else if (select && select !== was && listOpenAfter(false, about(true))) now = select;
    this.open = now;
    if (was && was !== now) this.closed.get(was)();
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

/** Fills a range's track up to its value (the track's gradient reads --level). */
export function showLevel(input) {
  const min = Number(input.min) || 0;
  const max = Number(input.max) || 100;
  const share = max > min ? (Number(input.value) - min) / (max - min) : 0;
  input.style.setProperty('--level', share * 100 + '%');
}

/** The keys that press a focused hold-to-act control while held. */
export const HOLD_KEYS = new Set(PRESS_KEYS);

/**
 * For a hold-to-act control: between press() and release(), lost() is
 * called once if the window loses the focus. Its blur is not always sent
 * (see focus-watch), so the focus itself is watched while pressed.
 * @param {Window} win
 * @param {() => void} lost
 */
export function focusGuard(win, lost) {
  let pressed = false;
  let stop = null;
  return {
    press() {
      pressed = true;
      stop ??= watchWindowFocusLoss(win, () => pressed, () => {
        stop = null;
        pressed = false;
        lost();
      });
    },
    release() {
      pressed = false;
      stop?.();
      stop = null;
    },
  };
}

/**
 * A hold-to-run button. A primary press or Space/Enter held on it starts
 * the hold; every way of letting go ends it — the pointer coming up,
 * leaving the button or being cancelled (it is never captured, so dragging
 * off ends it), the key coming up, the button losing focus, the window
 * losing focus (its blur, or the focus found gone while pressed), the page
 * being hidden. Each of those ends only a hold this button started: the
 * pointer passing over it, or the window losing the focus while the machine
 * is held by its key, is nobody letting go of the button. The window's
 * listeners go with the button once it has left the page.
 * @param {Document} doc
 * @param {HTMLButtonElement} button
 * @param {() => void} start
 * @param {() => void} end
 */
export function wireHold(doc, button, start, end) {
  const win = doc.defaultView;
  const guard = focusGuard(win, () => letGo());
  let held = false;
  const letGo = () => {
    if (!held) return;
    held = false;
    guard.release();
    end();
  };
  const press = () => {
    held = true;
    start();
    guard.press();
  };
  button.addEventListener('pointerdown', (ev) => {
    if (ev.button !== 0) return;
    // No text selection, no focus moving, and a touch does not keep the pointer.
    ev.preventDefault();
    if (button.hasPointerCapture?.(ev.pointerId)) button.releasePointerCapture(ev.pointerId);
    press();
  });
  for (const type of ['pointerup', 'pointerleave', 'pointercancel', 'blur']) button.addEventListener(type, letGo);
  // A long touch would open the context menu and cancel the pointer mid-hold.
  button.addEventListener('contextmenu', (ev) => ev.preventDefault());
  button.addEventListener('keydown', (ev) => {
    // A key the show's key handler took (Space as GO) is not a press here.
    if (!HOLD_KEYS.has(ev.key) || ev.defaultPrevented) return;
    ev.preventDefault();
    if (!ev.repeat) press();
  });
  button.addEventListener('keyup', (ev) => {
    if (!HOLD_KEYS.has(ev.key)) return;
    ev.preventDefault();
    letGo();
  });
  const away = () => {
    if (!button.isConnected) {
      win.removeEventListener('blur', away);
      doc.removeEventListener('visibilitychange', hidden);
      return;
    }
    letGo();
  };
  const hidden = () => {
    if (doc.visibilityState === 'hidden') away();
  };
  win.addEventListener('blur', away);
  doc.addEventListener('visibilitychange', hidden);
}
