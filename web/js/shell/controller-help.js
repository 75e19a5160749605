// Help: the operator's guide in a panel over the page, from Settings or F1.
// It only reads; nothing in the show changes while it is open.

/** The guide, relative to the page: the same file in the program's resources and beside the browser edition. */
export const GUIDE_PAGE = 'docs/guide.md';

export const helpMethods = {
  /**
   * Opens the help panel on a page of the docs (the guide unless told).
   * @param {string} [page]
   */
  openHelp(page = GUIDE_PAGE) {
    this.view.help.openHelp(page);
  },

  closeHelp() {
    this.view.help.closeHelp();
  },
};
