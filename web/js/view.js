// The controller's drawing hooks. NullView draws nothing: it is what the
// controller uses with no page (node, tests), and the list of every hook the
// DOM view implements.

export class NullView {
  /** Redraws one fixture's cards and marks the stage view for redrawing. */
  renderFixture(i) {}

  /** Redraws every fixture's cards. */
  renderAll() {}

  /** Shows the fixture count in the count box. */
  renderCount(count) {}

  /** The patch summary line under the count box; red and bold when warn. */
  renderSummary({ text, warn }) {}

  /** Marks the selected fixtures on their cards and on the stage view. */
  renderSelection(selected) {}

  /** Sets the master fader to level (0-255) and its label to text ("50%"). */
  renderMaster(level, text) {}

  /** The Setup panel's rig buttons, for a rig that is or is not configured. */
  renderSetupActions(configured) {}

  /** Adds one command-log entry {id, direction, text}; drops the `dropped` oldest lines. */
  renderLog(entry, dropped) {}

  /** The link line from {status, connected, sent, replies}. */
  renderLink(link) {}

  /** Shows the busy chip with a spinner and label. */
  showBusy(label) {}

  /** Hides the busy chip. */
  hideBusy() {}
}
