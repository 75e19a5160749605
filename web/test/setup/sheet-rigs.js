// Rigs for the setup sheet's tests and benchmark, built through the
// controller's own operations so the sheet sees what an operator's rig holds.

import { makeRig } from '../lib/rig.js';

export const MIXED_MODES = ['small-9', 'medium-13', 'lcb14c-8', 'slimpar64-8', 'par12x12l-11', 'large-11',
  'lcb14-12', 'geyser-p7', 'bubblehaze-4'];

/**
 * A controller with count fixtures of the modes given in turn; pinned
 * addresses step by `step` from 1 when given (else all auto); a few placed
 * by hand: a floor par tipped at the performer, fixtures up both legs.
 */
export function sheetRig({ count, modes = MIXED_MODES, step = null, place = true } = {}) {
  const rig = makeRig();
  const { c } = rig;
  c.setCount(count);
  for (let i = 0; i < count; i++) {
    c.setFixtureMode(i, modes[i % modes.length]);
    if (step) c.setFixtureAddr(i, 1 + i * step);
  }
  if (place && count >= 6) {
    const par = c.state.fixtures.findIndex((f) => f.mode === 'slimpar64-8');
    c.setFixtureMount(par, 'floor');
    c.setFixtureAim(par, { tilt: 35, turn: 20 });
    c.setFixtureMount(1, 'legR');
    c.setFixtureMount(count - 1 - (count % 2), 'legL');
    c.setFixtureOrient(0, 'fs');
  }
  return rig;
}
