// The null twin of the help panel: draws nothing.

export class NullHelpView {
  /**
   * Opens the help panel, loads page (relative to the page's folder) and shows it.
   * @param {string} page
   */
  openHelp(page) {}

  /** Closes the help panel. */
  closeHelp() {}
}
