// A view that records every hook the controller calls, in order: each
// area's hooks by their reach from the view ('scenes.renderPlayback',
// 'stage.popout.openPopout'), the hooks that span areas by their own name
// ('renderAll').

import { NullView } from '../../js/views/view.js';

/**
 * Replaces every hook of part (those its null class, proto, declares) and of
 * the area views it holds with one that records under prefix.
 */
function record(part, proto, prefix, calls) {
  for (const name of Object.getOwnPropertyNames(proto)) {
    if (name === 'constructor') continue;
    const reach = prefix + name;
    part[name] = (...args) => calls.push({ name: reach, args });
  }
  for (const [key, inner] of Object.entries(part)) {
    if (inner && typeof inner === 'object' && key !== 'calls') record(inner, Object.getPrototypeOf(inner), prefix + key + '.', calls);
  }
}

export class RecordingView extends NullView {
  constructor() {
    super();
    this.calls = [];
    record(this, NullView.prototype, '', this.calls);
  }

  /** The argument lists of every call of one hook ('renderAll', 'scenes.renderPlayback'). */
  argsOf(name) {
    return this.calls.filter((c) => c.name === name).map((c) => c.args);
  }

  last(name) {
    return this.argsOf(name).at(-1);
  }
}
