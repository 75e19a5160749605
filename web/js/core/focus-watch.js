// Noticing that a window has lost the keyboard focus while something is held
// in it. The window's blur event is not always sent when another window is
// activated (the web engine may only mark the page inactive), so a hold
// that must end with the focus also looks at document.hasFocus() while it
// runs. Only a loss counts: a hold that began in a window without the focus
// ends when that window has had the focus and lost it again.

/** How often a running hold looks at the focus, ms. */
export const FOCUS_CHECK_MS = 100;

/**
 * Starts watching. Every FOCUS_CHECK_MS while holding() is true, looks at
 * hasFocus(); the first time it turns false after being true, calls lost()
 * once and stops. Stops by itself once holding() is false.
 * @param {{hasFocus: () => boolean, holding: () => boolean, lost: () => void,
 *   setInterval: Function, clearInterval: Function}} hooks
 * @returns {() => void} stops the watch
 */
export function watchFocusLoss({ hasFocus, holding, lost, setInterval, clearInterval }) {
  let had = hasFocus();
  /** @type {any} */
  let id = null;
  const stop = () => {
    if (id === null) return;
    clearInterval(id);
    id = null;
  };
  id = setInterval(() => {
    if (!holding()) {
      stop();
      return;
    }
    const has = hasFocus();
    if (had && !has) {
      stop();
      lost();
      return;
    }
    had = has;
  }, FOCUS_CHECK_MS);
  return stop;
}

/**
 * The same for a window: watches its document while holding() is true.
 * @param {Window} win
 * @param {() => boolean} holding
 * @param {() => void} lost
 */
export function watchWindowFocusLoss(win, holding, lost) {
  return watchFocusLoss({
    hasFocus: () => win.document.hasFocus(),
    holding,
    lost,
    setInterval: (/** @type {() => void} */ fn, /** @type {number} */ ms) => win.setInterval(fn, ms),
    clearInterval: (/** @type {number} */ handle) => win.clearInterval(handle),
  });
}
