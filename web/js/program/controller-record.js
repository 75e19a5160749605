// The controller's side of recording: the look on stage as picks (what the
// operator changed by hand, or the whole look of the selection or the rig),
// turned into cue entries over the whole rig.

import { recordAttrsFor, recordEntries } from './record.js';

export const recordMethods = {
  /**
   * The look as cue entries.
   * @param {'changes'|'all'} mode `changes`: the hand changes in the programmer
   *   record; `all`: every recordable attribute of the selection (in fixture
   *   order), or of every fixture with nothing selected or when wholeRig
   * @param {boolean} [wholeRig]
   * @returns {object[]}
   */
  recordLook(mode, wholeRig = false) {
    const fixtures = this.state.fixtures;
    const picks = [];
    if (mode === 'changes') {
      for (const [i, entry] of this.programmer ?? []) {
        if (fixtures[i]) picks.push({ i, attrs: [...entry.attrs], aim: entry.aim });
      }
    } else {
      const list = wholeRig || this.selected.size === 0
        ? fixtures.map((_, i) => i)
        : [...this.selected].filter((i) => fixtures[i]).sort((a, b) => a - b);
      for (const i of list) picks.push({ i, attrs: recordAttrsFor(this, i), aim: this.programmer?.get(i)?.aim ?? null });
    }
    return recordEntries(this, picks, fixtures.map((_, i) => i));
  },
};
