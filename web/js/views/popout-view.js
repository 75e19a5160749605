// The visualiser's pop-out window as the page builds it: the window opened
// by name, its document emptied (a window of that name can outlive a reload
// of the main page, still holding a stage nothing drives) and dressed in the
// main page's style sheets, the panel moved in and back out, the main window
// closing up around the gap, the show's keys wired there, and the window
// closed again — through the desktop host when there is one, whose window
// would otherwise stay on screen as an empty frame.

import { setIconLabel } from './icons.js';
import { wireShowKeys } from './view-keys.js';

const NAME = 'rv-dmx-visualiser';
const TITLE = 'Visualiser · Ravelle DMX';
const MIN_W = 480;
const MIN_H = 320;
/** The main page's marks the panel's own styles read. */
const MIRRORED = ['data-theme', 'data-mode'];
const OWN_RULES = `
html, body { height: 100%; margin: 0; }
body { overflow: hidden; background: #05070A; }
body > .vis { position: absolute; inset: 0; border: 0; border-radius: 0; box-shadow: none; }
`;
/** The hold keys of the rail: released when the pop-out that holds them loses the focus. */
const HOLD_CODES = new Set(['KeyF', 'KeyJ']);

export class PopoutView {
  constructor(doc) {
    this.doc = doc;
    this.win = doc.defaultView;
    this.panel = doc.getElementById('vis');
    this.button = doc.getElementById('vis-pop');
    this.out = null;
  }

  bind(c) {
    this.button?.addEventListener('click', () => c.toggleVisPopout());
    // A pop-out left behind would be a visualiser that nothing drives.
    this.win.addEventListener('pagehide', () => {
      const win = c.stage.popout.win;
      if (win) this.closePopout(win);
    });
    const Observer = this.win.MutationObserver;
    if (Observer) {
      new Observer(() => this._mirror()).observe(this.doc.documentElement, { attributes: true, attributeFilter: MIRRORED });
    }
  }

  /** A pop-up as big as the panel is now (at least 480 × 320), or null when it is refused. */
  openPopout() {
    const box = this.panel.getBoundingClientRect();
    const w = Math.max(MIN_W, Math.round(box.width));
    const h = Math.max(MIN_H, Math.round(box.height));
    try {
      return this.win.open('', NAME, `width=${w},height=${h}`) || null;
    } catch {
      return null;
    }
  }

  /** Empties and dresses the pop-out, moves the panel in; returns where it lived. */
  movePanelOut(win) {
    const doc = win.document;
    const head = doc.createElement('head');
    const body = doc.createElement('body');
    doc.documentElement.replaceChildren(head, body);
    for (const name of [...doc.documentElement.getAttributeNames()]) doc.documentElement.removeAttribute(name);
    doc.documentElement.lang = this.doc.documentElement.lang;
    const base = doc.createElement('base');
    base.href = this.doc.baseURI;
    const viewport = doc.createElement('meta');
    viewport.name = 'viewport';
    viewport.content = 'width=device-width, initial-scale=1';
    const title = doc.createElement('title');
    title.textContent = TITLE;
    head.append(base, viewport, title);
    for (const node of this.doc.head.querySelectorAll('link[rel="stylesheet"], link[rel="preconnect"], style')) {
      head.append(doc.importNode(node, true));
    }
    const own = doc.createElement('style');
    own.textContent = OWN_RULES;
    head.append(own);
    this.out = win;
    this._mirror();
    const home = { parent: this.panel.parentNode, next: this.panel.nextSibling };
    body.append(this.panel);
    this.doc.documentElement.dataset.visOut = '';
    return home;
  }

  /** The panel back where it lived: before its old next sibling if that is still there, else at the end. */
  movePanelHome(home) {
    this.out = null;
    delete this.doc.documentElement.dataset.visOut;
    if (!home?.parent) return;
    if (home.next && home.next.parentNode === home.parent) home.parent.insertBefore(this.panel, home.next);
    else home.parent.append(this.panel);
  }

  /** The theme and mode marks copied onto the pop-out's document. */
  _mirror() {
    const doc = this.out?.document;
    if (!doc) return;
    for (const name of MIRRORED) {
      const value = this.doc.documentElement.getAttribute(name);
      if (value === null) doc.documentElement.removeAttribute(name);
      else doc.documentElement.setAttribute(name, value);
    }
  }

  renderPopout({ label, icon, tip }, out) {
    if (!this.button) return;
    setIconLabel(this.button, icon, label);
    this.button.title = tip;
    this.button.setAttribute('aria-pressed', String(out));
  }

  focusPopout(win) {
    try {
      win.focus();
    } catch {
      // A window that is going cannot take the focus; nothing to do.
    }
  }

  /** Calls gone when the pop-out's page goes: closed, reloaded or navigated away. */
  watchPopout(win, gone) {
    win.addEventListener('pagehide', gone);
  }

  popoutClosed(win) {
    try {
      return win.closed;
    } catch {
      return true;
    }
  }

  /** Closes the pop-out; in the desktop host through the host, which owns its window. Failures are ignored. */
  closePopout(win) {
    try {
      if (typeof this.win.__rvClosePopout === 'function') this.win.__rvClosePopout();
      else win.close();
    } catch {
      // Already gone.
    }
  }

  /**
   * The show's keys in the pop-out, through the one key handler; fog and
   * flash held from its keyboard are let go when it loses the focus — a
   * hold nobody can be seen holding.
   */
  wirePopoutKeys(win, c) {
    wireShowKeys(win, c);
    const held = new Set();
    win.addEventListener('keydown', (ev) => {
      if (ev.defaultPrevented && HOLD_CODES.has(ev.code)) held.add(ev.code);
    }, true);
    win.addEventListener('keyup', (ev) => held.delete(ev.code), true);
    win.addEventListener('blur', () => {
      if (held.size === 0) return;
      held.clear();
      c.releaseHoldKeys();
    });
  }
}
