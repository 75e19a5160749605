// Settings › Scene files: the GO and Back key rows. Each row has a capture
// button (the bound key's name, or what to do) and Clear; which row is
// waiting for a key is this view's to know, and the controller checks,
// binds and stores each key pressed.

import { CUE_ACTIONS, CUE_KEYS_NOTE, CUE_KEYS_TITLE, CUE_KEY_ROWS, captureLabel } from '../show/cue-keys.js';
import { pressOf, showCapture, wireCaptureButton } from './view-capture.js';
import { el } from './view-kit.js';

export class CueKeysView {
  constructor(doc) {
    this.doc = doc;
    this.slot = doc.getElementById('scene-keys-slot');
    this.rows = new Map();
    this.capturing = null;
    this.keys = {};
    this.msg = null;
  }

  bind(c) {
    if (!this.slot) return;
    const doc = this.doc;
    const rows = CUE_ACTIONS.map((action) => {
      const capture = el(doc, 'button', { type: 'button', class: 'btn btn-small cue-key-capture', dataset: { cueKey: action } });
      const clear = el(doc, 'button', { type: 'button', class: 'btn btn-small', dataset: { cueKeyClear: action }, text: 'Clear' });
      this.rows.set(action, { capture, clear });
      wireCaptureButton(capture, {
        toggle: () => this._capture(this.capturing === action ? null : action),
        press: (ev) => {
          const step = c.captureCueKey(action, pressOf(ev));
          if (step.message) this._say(step.message);
          else if (step.clear) this._say({ text: '', kind: '' });
          if (step.stop) this._capture(null);
          return step;
        },
        stop: () => {
          if (this.capturing === action) this._capture(null);
        },
      });
      clear.addEventListener('click', () => {
        this._capture(null);
        c.clearCueKey(action);
      });
      return el(doc, 'div', { class: 'settings-key-row' }, [
        el(doc, 'span', { class: 'field-label', text: CUE_KEY_ROWS[action] }), capture, clear,
      ]);
    });
    this.msg = el(doc, 'p', { class: 'settings-msg', 'aria-live': 'polite' });
    this.slot.replaceChildren(
      el(doc, 'h4', { class: 'section-title', text: CUE_KEYS_TITLE }),
      el(doc, 'p', { class: 'settings-note', text: CUE_KEYS_NOTE }),
      ...rows,
      this.msg,
    );
    this.render(c.cueKeys);
  }

  _capture(action) {
    this.capturing = action;
    if (action) this._say({ text: '', kind: '' });
    this.render(this.keys);
  }

  _say({ text, kind }) {
    this.msg.textContent = text;
    this.msg.dataset.kind = kind;
  }

  render(keys) {
    this.keys = { ...keys };
    for (const [action, { capture, clear }] of this.rows) {
      const waiting = this.capturing === action;
      showCapture(capture, captureLabel(this.keys[action], waiting), waiting);
      clear.disabled = !this.keys[action];
    }
  }
}
