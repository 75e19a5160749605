// Whether a select's list is showing. A page cannot ask a select that, so it
// is read from the events that reach the select: a primary press on it opens
// its list or, when open, shuts it; a primary press anywhere else shuts it; a
// choice made on it or its losing the focus shuts it. While the list shows,
// the keys go to the list, so a key reaching the page means it is shut —
// unless the key itself opens it (Space, F4, Alt with an arrow) and nothing
// else took it. A redraw leaves an open list alone; a focused, shut select
// shows the rig.

/**
 * @param {{key?: string, altKey?: boolean}} press
 * @returns {boolean} whether a key opens a focused select's list
 */
function opensList({ key, altKey }) {
  if (key === ' ' || key === 'F4') return true;
  return Boolean(altKey) && (key === 'ArrowDown' || key === 'ArrowUp');
}

/**
 * The list's state after one event.
 * @param {boolean} open whether the list shows now
 * @param {{type: 'pointerdown'|'keydown'|'change'|'blur', onSelect?: boolean, button?: number,
 *   key?: string, altKey?: boolean, prevented?: boolean}} ev whether the event is on this select
 *   (a key: this select has the focus), which button, which key, whether something else took it
 * @returns {boolean}
 */
export function listOpenAfter(open, ev) {
  switch (ev.type) {
    case 'pointerdown':
      if (ev.button !== 0) return open;
      return ev.onSelect === true ? !open : false;
    case 'keydown':
      return ev.onSelect === true && !ev.prevented && opensList(ev);
    case 'change':
    case 'blur':
      return ev.onSelect === true ? false : open;
    default:
      return open;
  }
}
