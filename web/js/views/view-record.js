// The Record dialog: what to record, where it goes, and "● Record". Built
// once; each model from the Record dialog's logic sets its choices, and
// every choice made goes straight back to it.

import * as T from '../program/editor-texts.js';
import { el, setIdleValue } from './view-kit.js';

export class RecordView {
  constructor(doc) {
    this.doc = doc;
    this.dialog = doc.getElementById('record-dialog');
    this.button = doc.getElementById('prog-record');
    this.c = null;
    this.f = null;
  }

  bind(c) {
    this.c = c;
    if (this.button) {
      this.button.textContent = T.RECORD;
      this.button.title = T.RECORD_TIP;
      this.button.addEventListener('click', () => c.openRecord());
    }
    if (!this.dialog) return;
    this._build();
    const rec = () => c.editor.record;
    this.dialog.addEventListener('input', (ev) => {
      const t = ev.target;
      if (t.dataset.recordField) rec().set(t.dataset.recordField, t.value);
    });
    this.dialog.addEventListener('click', (ev) => {
      const button = ev.target.closest?.('button');
      if (!button) return;
      if (button.dataset.recordAct === 'record') rec().record();
      else if (button.dataset.recordAct === 'cancel') rec().close();
    });
    // Escape, or the dialog closed any other way.
    this.dialog.addEventListener('close', () => rec().close());
  }

  _build() {
    const doc = this.doc;
    const f = {};
    const radio = (group, value, node) => el(doc, 'label', { class: 'record-choice' }, [
      f[`${group}:${value}`] = el(doc, 'input', { type: 'radio', name: `record-${group}`, value, dataset: { recordField: group } }),
      node,
    ]);
    f.changesText = el(doc, 'span');
    f.wholeText = el(doc, 'span');
    f.name = el(doc, 'input', { type: 'text', id: 'record-name', autocomplete: 'off', maxlength: '80', spellcheck: 'false', dataset: { recordField: 'name' } });
    f.section = el(doc, 'input', { type: 'text', autocomplete: 'off', maxlength: '40', list: 'record-sections', dataset: { recordField: 'section' } });
    f.sections = el(doc, 'datalist', { id: 'record-sections' });
    f.scene = el(doc, 'select', { 'aria-label': 'Scene', dataset: { recordField: 'scene' } });
    f.cue = el(doc, 'select', { 'aria-label': 'Cue', dataset: { recordField: 'cue' } });
    f.newFields = el(doc, 'div', { class: 'record-fields' }, [
      el(doc, 'label', { class: 'field' }, [el(doc, 'span', { class: 'field-label', text: 'Name' }), f.name]),
      el(doc, 'label', { class: 'field' }, [el(doc, 'span', { class: 'field-label', text: 'Section' }), f.section]), f.sections,
    ]);
    f.sceneFields = el(doc, 'div', { class: 'record-fields' }, [f.scene, f.cue]);
    f.msg = el(doc, 'p', { class: 'msg-line', 'aria-live': 'polite' });
    this.dialog.replaceChildren(el(doc, 'div', { class: 'dialog-box record-box' }, [
      el(doc, 'header', { class: 'dialog-head' }, [el(doc, 'h2', { id: 'record-title', text: T.RECORD })]),
      el(doc, 'fieldset', { class: 'record-group' }, [
        el(doc, 'legend', { class: 'field-label', text: T.WHAT_TO_RECORD }),
        radio('mode', 'changes', f.changesText), radio('mode', 'all', f.wholeText),
      ]),
      el(doc, 'fieldset', { class: 'record-group' }, [
        el(doc, 'legend', { class: 'field-label', text: T.RECORD_INTO }),
        radio('into', 'new', el(doc, 'span', { text: T.INTO_NEW })), f.newFields,
        radio('into', 'cue', el(doc, 'span', { text: T.INTO_NEW_CUE })),
        radio('into', 'into', el(doc, 'span', { text: T.INTO_CUE })), f.sceneFields,
      ]),
      f.msg,
      el(doc, 'div', { class: 'settings-actions' }, [
        el(doc, 'button', { type: 'button', class: 'btn btn-go', dataset: { recordAct: 'record' }, text: T.RECORD }),
        el(doc, 'button', { type: 'button', class: 'btn', dataset: { recordAct: 'cancel' }, text: 'Cancel' }),
      ]),
    ]));
    this.f = f;
  }

  render(m) {
    const dialog = this.dialog;
    if (!dialog) return;
    if (m === null) {
      if (dialog.open) dialog.close();
      return;
    }
    const f = this.f;
    const opening = !dialog.open;
    f['mode:changes'].disabled = !m.changes.enabled;
    f.changesText.textContent = m.changes.text;
    f.wholeText.textContent = m.whole.text;
    f[`mode:${m.mode}`].checked = true;
    f['into:cue'].disabled = !m.intoEnabled;
    f['into:into'].disabled = !m.intoEnabled;
    f[`into:${m.into}`].checked = true;
    f.newFields.hidden = m.into !== 'new';
    f.sceneFields.hidden = m.into === 'new';
    f.cue.hidden = m.into !== 'into';
    setIdleValue(f.name, m.name);
    setIdleValue(f.section, m.section);
    f.sections.replaceChildren(...m.sections.map((name) => el(this.doc, 'option', { value: name })));
    f.scene.replaceChildren(...m.scenes.map((s) => el(this.doc, 'option', { value: s.id, text: s.name })));
    f.scene.value = m.scene ?? '';
    f.cue.replaceChildren(...m.cues.map((q) => el(this.doc, 'option', { value: String(q.index), text: q.text })));
    f.cue.value = String(m.cue);
    f.msg.textContent = m.message.text;
    f.msg.dataset.kind = m.message.kind;
    if (opening) {
      dialog.showModal();
      f.name.focus();
      f.name.select();
    }
  }
}
