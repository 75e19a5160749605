// The match feed on the controller: the FTC Live link, mounted at start-up
// only in the desktop app (where the page may open plain connections to the
// scoring computer).

import { FtcLiveLink } from './ftclive-link.js';

/**
 * @typedef {ConstructorParameters<typeof FtcLiveLink>[0]} FtcDeps
 * @typedef {import('./ftclive-link.js').FtcApp & Pick<FtcDeps, 'view' | 'store' | 'time'>
 *   & {ftcNet: FtcDeps['net'], ftclive: FtcLiveLink|null}} MatchHost the controller as the feed's mount reads it
 */

export const matchMethods = {
  /**
   * The FTC Live section and its link, when the page has the desktop app's clients (`this.ftcNet`).
   * @this {MatchHost}
   */
  _mountFtcLive() {
    if (!this.ftcNet || this.ftclive) return;
    this.ftclive = new FtcLiveLink({
      app: this,
      net: this.ftcNet,
      view: this.view,
      store: this.store,
      time: this.time,
    });
    this.ftclive.mount();
  },
};
