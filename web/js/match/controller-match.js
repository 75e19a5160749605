// The match feed on the controller: the FTC Live link, mounted at start-up
// when the page has clients for it (the desktop app's, or a plain browser's,
// which over https is blocked from the scoring computer and says why).

import { FtcLiveLink } from './ftclive-link.js';

/**
 * @typedef {ConstructorParameters<typeof FtcLiveLink>[0]} FtcDeps
 * @typedef {import('./ftclive-link.js').FtcApp & Pick<FtcDeps, 'view' | 'store' | 'time'>
 *   & {ftcNet: FtcDeps['net'], ftcBlocked: string|null, ftclive: FtcLiveLink|null}} MatchHost the controller as
 *   the feed's mount reads it
 */

export const matchMethods = {
  /**
   * The FTC Live section and its link, when the page has clients for it (`this.ftcNet`).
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
      blocked: this.ftcBlocked,
    });
    this.ftclive.mount();
  },
};
