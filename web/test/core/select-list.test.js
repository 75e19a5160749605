// A select's list read from the events that reach it: a redraw leaves only an
// open list alone, never a select that merely has the focus.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { listOpenAfter } from '../../js/core/select-list.js';

const PRESS = { type: 'pointerdown', onSelect: true, button: 0 };
const PRESS_ELSEWHERE = { type: 'pointerdown', onSelect: false, button: 0 };
const key = (k, extra = {}) => ({ type: 'keydown', onSelect: true, key: k, ...extra });

test('the list opens and shuts with the events that open and shut it, and a focused shut select is shut', () => {
  const cases = [
    // [what, events in order, open after each]
    ['pressed open, then Red chosen: shut, though the select keeps the focus', [PRESS, { type: 'change', onSelect: true }],
      [true, false]],
    ['Red chosen, then a scene played from the keyboard', [PRESS, { type: 'change', onSelect: true }, key('q')],
      [true, false, false]],
    ['GO on Space, taken by the show, does not open it', [PRESS, { type: 'change', onSelect: true },
      key(' ', { prevented: true })], [true, false, false]],
    ['the same colour chosen again (no change): the next key reaching the page shows it shut', [PRESS, key('q')],
      [true, false]],
    ['pressed open, pressed again to shut', [PRESS, PRESS], [true, false]],
    ['a press elsewhere shuts it', [PRESS, PRESS_ELSEWHERE], [true, false]],
    ['a right press elsewhere leaves it open', [PRESS, { ...PRESS_ELSEWHERE, button: 2 }], [true, true]],
    ['a right press on it does not open it', [{ ...PRESS, button: 2 }], [false]],
    ['the focus leaving shuts it', [PRESS, { type: 'blur', onSelect: true }], [true, false]],
    ['another control losing the focus as it opens leaves it open', [PRESS, { type: 'blur', onSelect: false },
      { type: 'change', onSelect: false }], [true, true, true]],
    ['Space, F4 and Alt+Down open it from the keyboard', [key(' '), { type: 'change', onSelect: true }, key('F4'),
      { type: 'blur', onSelect: true }, key('ArrowDown', { altKey: true })], [true, false, true, false, true]],
    ['an arrow alone steps the choice without opening it', [key('ArrowDown')], [false]],
    ['a key while another control has the focus', [key(' ', { onSelect: false })], [false]],
  ];
  for (const [what, events, want] of cases) {
    let open = false;
    const got = events.map((ev) => (open = listOpenAfter(open, ev)));
    assert.deepEqual(got, want, what);
  }
});
