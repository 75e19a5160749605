// The shared command log: every area writes to it, the Console shows it and
// the link (link/bridge-link.js) counts its replies.

/** How many entries the log keeps; older ones are dropped. */
const LOG_MAX = 200;

export const logMethods = {
  /**
   * Appends {id, direction, text}; direction is `tx`, `rx`, `sys` or `err`.
   * An `rx` entry also counts a reply and refreshes the link line.
   */
  _addLog(direction, text) {
    const entry = { id: ++this._logId, direction, text: String(text) };
    this.logs.push(entry);
    const dropped = Math.max(0, this.logs.length - LOG_MAX);
    if (dropped > 0) this.logs.splice(0, dropped);
    this.view.console.renderLog(entry, dropped);
    if (direction === 'rx') {
      this.link.countReply();
    }
    return entry;
  },
};
