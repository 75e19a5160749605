// The null twins of the rig's views: the Rig tab, the room, the Programmer
// and the setup wizard. They draw nothing.

// ---- the Rig tab ----

export class NullRigView {
  /**
   * Shows the fixture count in the count box.
   * @param {number} count
   */
  renderCount(count) {}

  /**
   * The Setup panel's rig buttons, for a rig that is or is not configured.
   * @param {boolean} configured
   */
  renderSetupActions(configured) {}
}

export class NullRoomView {
  /**
   * Shows the room's sizes in the Setup boxes that do not have the keyboard focus.
   * @param {object} room
   */
  renderRoom(room) {}
}

// ---- the Programmer ----

export class NullProgrammerView {
  /**
   * Builds the Programmer's blocks: each {id, title?, value?, rows?, sliders?,
   * picker?, tags?, note?, text?}; a control's id is what the page hands
   * back to the panel's `act`.
   * @param {{blocks: object[]}} model
   */
  build(model) {}

  /**
   * The read-back: {blocks: id → {lit, value}, controls: id → {mark, disabled, value, readout, hidden}}.
   * @param {object} state
   */
  sync(state) {}

  /**
   * The change count in the Programmer's head and whether Clear shows: {text, canClear}.
   * @param {{text: string, canClear: boolean}} count
   */
  renderChangeCount(count) {}

  /**
   * The selection line above the stage and whether its Clear has anything to clear: {text, any}.
   * @param {{text: string, any: boolean}} line
   */
  renderSelectionLine(line) {}
}

// ---- the setup wizard ----

export class NullWizardView {
  /**
   * Shows the wizard dialog (opening it if need be) as the wizard's model
   * describes it: {step, title, pips, back, forward, msg: {text, kind}, body}.
   * @param {object} model
   */
  renderWizard(model) {}

  /** Closes the wizard dialog. */
  closeWizard() {}

  /**
   * Puts text on the clipboard; rejects when the clipboard refuses.
   * @param {string} text
   */
  copyText(text) {
    return Promise.reject(new Error('no clipboard'));
  }
}
