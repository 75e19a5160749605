// A view that records every hook the controller calls, in order.

import { NullView } from '../../js/views/view.js';

export class RecordingView extends NullView {
  constructor() {
    super();
    this.calls = [];
    for (const name of Object.getOwnPropertyNames(NullView.prototype)) {
      if (name === 'constructor') continue;
      this[name] = (...args) => this.calls.push({ name, args });
    }
  }

  /** The argument lists of every call of one hook. */
  argsOf(name) {
    return this.calls.filter((c) => c.name === name).map((c) => c.args);
  }

  last(name) {
    return this.argsOf(name).at(-1);
  }
}
