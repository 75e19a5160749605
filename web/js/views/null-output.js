// The null twin of the Output section and the top bar's OLA status (tests
// record through it).

export class NullOutputView {
  showOutput() {}
  /**
   * @param {{road: string, universe: number, address: string, available: boolean, missing: string,
   *   line: string, tone: string}} output
   */
  renderOutput(output) {}
  /** @param {{text: string, kind: string}} msg */
  renderOutputMsg(msg) {}
  /** @param {{shown: boolean, status: string}} ola the top bar's OLA status, in the bridge's LINK_STATUS words */
  renderOlaStatus(ola) {}
  /** @param {boolean} shown */
  renderOlaBanner(shown) {}
}
