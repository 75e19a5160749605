// The rail's machines held from two hands: a machine stops when the last
// hand holding it lets go, and never for a hand that was not holding it.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { HoldOwners } from '../../js/show/hold-owners.js';

test('a machine stops only when a hand that held it lets go and no other hand still does', () => {
  const cases = [
    // [what, steps: [take|drop|clear, machine, hand], what each drop answers]
    ['one hand: its letting go stops the machine', [['take', 'fog', 'key'], ['drop', 'fog', 'key']], [true]],
    ['the button passed over while the key holds', [['take', 'fog', 'key'], ['drop', 'fog', 'button'],
      ['drop', 'fog', 'key']], [false, true]],
    ['the button pressed and let go while the key holds', [['take', 'fog', 'key'], ['take', 'fog', 'button'],
      ['drop', 'fog', 'button'], ['drop', 'fog', 'key']], [false, true]],
    ['the key let go while the button holds', [['take', 'flash', 'button'], ['take', 'flash', 'key'],
      ['drop', 'flash', 'key'], ['drop', 'flash', 'button']], [false, true]],
    ['a hand letting go twice stops it once', [['take', 'fog', 'key'], ['drop', 'fog', 'key'],
      ['drop', 'fog', 'key']], [true, false]],
    ['a hand on one machine does not hold the other', [['take', 'flash', 'key'], ['drop', 'fog', 'key'],
      ['drop', 'flash', 'key']], [false, true]],
    ['a machine stopped some other way is held by nobody', [['take', 'fog', 'key'], ['clear', 'fog'],
      ['take', 'fog', 'button'], ['drop', 'fog', 'button'], ['drop', 'fog', 'key']], [true, false]],
    ['letting go of a machine nobody held', [['drop', 'flash', 'button']], [false]],
  ];
  for (const [what, steps, answers] of cases) {
    const owners = new HoldOwners();
    const got = [];
    for (const [step, machine, hand] of steps) {
      if (step === 'drop') got.push(owners.drop(machine, hand));
      else owners[step](machine, hand);
    }
    assert.deepEqual(got, answers, what);
  }
});
