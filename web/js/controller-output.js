// The way out to the bridge. Only the no-port road for now: every line is
// counted and logged; a line that is not a bulk line forgets the per-fixture
// cache, since it may change channels behind the fixtures' backs.

export const outputMethods = {
  /** Hands one line towards the bridge. */
  _send(cmd) {
    if (cmd[0] !== 'B') this._txCache = [];
    this._txCount++;
    this._addLog('tx', '→ ' + cmd);
    this._updateLink();
  },
};
