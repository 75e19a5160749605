// The browser edition's word in a Settings section: its line (why a feature
// runs in the desktop app only, or why FTC Live is out of reach from here),
// and the section shown in a page that otherwise keeps desktop parts hidden.

export class EditionView {
  constructor(doc) {
    this.doc = doc;
  }

  /**
   * Shows a section in this page with its line (an empty note shows none);
   * with `only`, the line is all the section shows beneath its title.
   * @param {string} section
   * @param {{note: string, only: boolean}} how
   */
  showSection(section, { note, only }) {
    const node = this.doc.getElementById('settings-' + section);
    if (!node) return;
    const line = node.querySelector('[data-edition-note]');
    if (line) {
      line.textContent = note;
      line.hidden = note === '';
    }
    node.classList.toggle('is-desktop-only', only);
    node.removeAttribute('data-desktop');
    node.hidden = false;
  }
}

export class NullEditionView {
  /**
   * Shows a section with the browser edition's line ({note, only}).
   * @param {string} section
   * @param {{note: string, only: boolean}} how
   */
  showSection(section, how) {}
}
