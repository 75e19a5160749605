// The link as the page shows it: its status in the top bar, the lost banner,
// the no-serial notice, and the diagnostics panel's link line, walk and
// wheel probe.

export class LinkView {
  /**
   * @param {import('./view-topbar.js').TopBarView} top
   * @param {import('./view-diagnostics.js').DiagnosticsView} diag
   */
  constructor(top, diag) {
    this.top = top;
    this.diag = diag;
  }

  /**
   * The link facts carry the status, so the top bar follows them too.
   * @param {{status: string}} link
   */
  renderLink(link) {
    this.top.renderStatus(link);
  }

  /** @param {{status: string}} link */
  renderStatus(link) {
    this.top.renderStatus(link);
  }

  /** @param {boolean} shown */
  renderLostBanner(shown) {
    this.top.renderLostBanner(shown);
  }

  /** @param {boolean} shown */
  showSerialNotice(shown) {
    this.top.showSerialNotice(shown);
  }

  /** @param {{text: string, tone: string}} line */
  renderLinkLine(line) {
    this.diag.renderLinkLine(line);
  }

  /** @param {boolean} shown */
  setDiagVisible(shown) {
    this.diag.setDiagVisible(shown);
  }

  diagInputs() {
    return this.diag.diagInputs();
  }

  /** @param {{value: number, text: string}} probe */
  showProbe(probe) {
    this.diag.showProbe(probe);
  }

  /**
   * @param {{index: number, label: string}[]} entries
   * @param {boolean} keepSelected
   */
  renderProbeList(entries, keepSelected) {
    this.diag.renderProbeList(entries, keepSelected);
  }
}
