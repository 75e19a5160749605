// The null twins of the shell's views: the top bar, the link's status and
// diagnostics, the rail, the layout and the console. They draw nothing.

// ---- the top bar ----

export class NullTopView {
  /**
   * Fills the mode button whose hold is running (target), or none (null).
   * @param {string|null} target
   */
  renderHold(target) {}

  /**
   * The hint line beside the mode switch; '' clears it.
   * @param {string} text
   */
  renderHint(text) {}

  /**
   * Applies the theme ("light" or "dark") and the theme button's tooltip and pressed state.
   * @param {string} theme
   */
  renderTheme(theme) {}

  /** The theme the page was painted with before start-up, or null. */
  appliedTheme() {
    return null;
  }

  /** The system's light/dark preference, or null when unknown. */
  systemTheme() {
    return null;
  }

  /**
   * The fullscreen button's label, tooltip and pressed state for the document's state.
   * @param {boolean} on
   */
  renderFullscreen(on) {}

  /**
   * Asks the document to enter or leave fullscreen; a refusal rejects with its reason.
   * @param {boolean} on
   */
  setFullscreen(on) {
    return Promise.reject(new Error('no display'));
  }

  /**
   * Shows the busy chip with a spinner and label.
   * @param {string} label
   */
  showBusy(label) {}

  /** Hides the busy chip. */
  hideBusy() {}

  /**
   * The top bar's "Update available" chip.
   * @param {boolean} shown
   */
  renderUpdateChip(shown) {}
}

// ---- the link: its status in the top bar, the lost banner, diagnostics ----

export class NullLinkView {
  /**
   * The link line from {status, connected, sent, replies}.
   * @param {{status: string, connected?: boolean, sent?: number, replies?: number}} link
   */
  renderLink(link) {}

  /**
   * The status square, its word and the Connect/Disconnect label for {status}.
   * @param {{status: string}} link
   */
  renderStatus(link) {}

  /**
   * Shows the red lost-link banner while shown is true.
   * @param {boolean} shown
   */
  renderLostBanner(shown) {}

  /**
   * Shows or hides the notice that this page has no serial port interface.
   * @param {boolean} shown
   */
  showSerialNotice(shown) {}

  /**
   * The diagnostics panel's link line: {text, tone} with tone muted, green, red or amber.
   * @param {{text: string, tone: string}} line
   */
  renderLinkLine(line) {}

  /**
   * Shows or hides the diagnostics panel (showing scrolls it into view).
   * @param {boolean} shown
   */
  setDiagVisible(shown) {}

  /**
   * The diagnostics panel's inputs: {walkCh, walkValue, probeFixture, probeWheel, probeValue, probeStep}
   * (walkCh as typed, the rest numbers; probeWheel "color" or "gobo"; probeFixture an index or null).
   */
  diagInputs() {
    return { walkCh: '', walkValue: 0, probeFixture: null, probeWheel: 'color', probeValue: 0, probeStep: 4 };
  }

  /**
   * The wheel probe's value and its text ("head 1 · color ch 3").
   * @param {{value: number, text: string}} probe
   */
  showProbe(probe) {}

  /**
   * The wheel probe's fixture list from [{index, label}]; keeps the chosen fixture when keepSelected and still listed.
   * @param {{index: number, label: string}[]} entries
   * @param {boolean} keepSelected
   */
  renderProbeList(entries, keepSelected) {}
}

// ---- the rail ----

export class NullRailView {
  /**
   * Sets the master fader to level (0-255) and its label to text ("50%").
   * @param {number} level
   * @param {string} text
   */
  renderMaster(level, text) {}

  /**
   * The rail's machine controls for this rig: {flash, fog, haze}, each
   * {enabled, tip} (a disabled one's tip says what the rig lacks).
   * @param {Record<string, {enabled: boolean, tip: string}>} controls
   */
  renderMachines(controls) {}

  /**
   * Shows whether the hold button `name` ('flash' or 'fog') is firing.
   * @param {string} name
   * @param {boolean} on
   */
  renderFiring(name, on) {}

  /**
   * The haze switch on or off.
   * @param {boolean} on
   */
  renderHaze(on) {}
}

export class NullLayoutView {
  /**
   * Applies the dragged sizes {side?, vis?}; a missing one is the default.
   * @param {{side?: number, vis?: number}} layout
   */
  renderLayout(layout) {}
}

// ---- the console ----

export class NullConsoleView {
  /**
   * Adds one command-log entry {id, direction, text}; drops the `dropped` oldest lines.
   * @param {{id: number, direction: string, text: string}} entry
   * @param {number} dropped
   */
  renderLog(entry, dropped) {}

  /** Empties the command log's lines. */
  clearLog() {}

  /** The raw command box's text. */
  rawCommand() {
    return '';
  }

  /** Empties the raw command box. */
  clearRawCommand() {}
}
