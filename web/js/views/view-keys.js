// The show's keyboard in one window: every key-down and key-up goes to the
// controller, which decides (GO/BACK, a scene's key, the fog and flash hold
// keys); the key's default is cancelled when it did something. Listening in
// the capture phase lets a GO taken here win over the focused control's own
// key handling (a mode button, a hold button), which looks at defaultPrevented.
// For the same reason a control that captures a key to bind (GO/BACK, a
// scene's key) cannot stop keys reaching this handler from its own listener:
// it marks itself with a data-capturing attribute while it waits, and this
// handler leaves its keys alone. Keys the show does not take may walk the
// visualiser's camera (over the stage only, and never the arrows from a
// focused slider or list); a walking key taken here, its
// repeats and its release go no further, so Space cannot also press the
// focused button. The main window wires it now; the stage pop-out wires the
// same.

import { dialogOpen, focusGuard, isTyping } from './view-kit.js';

/** A focused slider, number box or list answers the arrow keys itself. */
function focusTakesArrows(doc) {
  const a = doc.activeElement;
  if (!a) return false;
  return a.tagName === 'SELECT' || (a.tagName === 'INPUT' && (a.type === 'range' || a.type === 'number'));
}

const pressOf = (ev) => ({
  key: ev.key, code: ev.code, ctrlKey: ev.ctrlKey, metaKey: ev.metaKey, altKey: ev.altKey, repeat: ev.repeat,
});

/**
 * @param {Window} win
 * @param {{keyDown: Function, keyUp: Function, releaseHoldKeys: Function, flyKeyDown: Function,
 *   flyKeyUp: Function, releaseFlyKeys: Function, flashing: boolean, fogging: boolean}} c the controller
 */
export function wireShowKeys(win, c) {
  const doc = win.document;
  // A fog or flash key held here ends when this window loses the focus, blur event or not.
  const guard = focusGuard(win, () => c.releaseHoldKeys());
  const letGoIfNothingHeld = () => {
    if (!c.flashing && !c.fogging) guard.release();
  };
  win.addEventListener('keydown', (ev) => {
    // A capture button waiting for a key takes every key itself.
    if (ev.target?.closest?.('[data-capturing]')) return;
    const press = pressOf(ev);
    const where = { typing: isTyping(doc), dialogOpen: dialogOpen(doc) };
    const action = c.keyDown(press, where);
    if (action) {
      ev.preventDefault();
      if (action === 'fog' || action === 'flash') guard.press();
    } else if (c.flyKeyDown(press, { ...where, focusTakesArrows: focusTakesArrows(doc) })) {
      ev.preventDefault();
      ev.stopPropagation();
    }
  }, true);
  win.addEventListener('keyup', (ev) => {
    const press = pressOf(ev);
    const walked = c.flyKeyUp(press);
    if (c.keyUp(press) || walked) ev.preventDefault();
    letGoIfNothingHeld();
    if (walked) ev.stopPropagation();
  }, true);
  // A key held here is let go when the window is left or hidden: its key-up goes to another window.
  const away = () => {
    c.releaseHoldKeys();
    guard.release();
  };
  win.addEventListener('blur', () => {
    c.releaseFlyKeys();
    away();
  });
  doc.addEventListener('visibilitychange', () => {
    if (doc.visibilityState === 'hidden') away();
  });
  doc.addEventListener('focusin', () => {
    if (isTyping(doc)) away();
  });
}
