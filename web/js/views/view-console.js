// The Console tab: the raw command box with Send, and the command log with
// Clear. Log lines are drawn once per frame, so a burst of bulk lines costs
// one layout, and the newest line is scrolled into view.

import { SEND_KEY } from '../shell/key-map.js';

export class ConsoleView {
  constructor(doc) {
    this.doc = doc;
    this.raw = doc.getElementById('raw-cmd');
    this.send = doc.getElementById('raw-send');
    this.log = doc.getElementById('log');
    this.clear = doc.getElementById('log-clear');
    this.pending = [];
    this.toDrop = 0;
    this.frame = null;
  }

  bind(c) {
    this.send.addEventListener('click', () => c.onRawSend());
    this.raw.addEventListener('keydown', (ev) => {
      if (ev.key !== SEND_KEY || ev.isComposing) return;
      ev.preventDefault();
      c.onRawSend();
    });
    this.clear.addEventListener('click', () => c.onClearLog());
  }

  rawCommand() {
    return this.raw.value;
  }

  clearRawCommand() {
    this.raw.value = '';
  }

  renderLog(entry, dropped) {
    this.pending.push(entry);
    this.toDrop += dropped;
    // Lines dropped before they were ever drawn are forgotten at once, so a
    // hidden window (no frames) never piles them up.
    const drawn = this.log.childElementCount;
    if (this.toDrop > drawn) {
      const early = Math.min(this.toDrop - drawn, this.pending.length);
      this.pending.splice(0, early);
      this.toDrop -= early;
    }
    this.frame ??= this.doc.defaultView.requestAnimationFrame(() => this._flush());
  }

  _flush() {
    this.frame = null;
    for (; this.toDrop > 0 && this.log.firstElementChild; this.toDrop--) this.log.firstElementChild.remove();
    this.toDrop = 0;
    const lines = this.pending.map((entry) => {
      const line = this.doc.createElement('div');
      line.className = 'log-line log-' + entry.direction;
      line.textContent = entry.text;
      return line;
    });
    this.pending = [];
    this.log.append(...lines);
    this.log.scrollTop = this.log.scrollHeight;
  }

  clearLog() {
    this.pending = [];
    this.toDrop = 0;
    this.log.replaceChildren();
  }
}
