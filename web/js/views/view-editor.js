// The scene editor in the Scenes panel, in place of the scene list: the
// form, one card per cue, the footer. Built once per number of cues and
// then brought up to date from the editor's model, never overwriting a box
// the operator is typing in. Every input goes to the editor.

import * as T from '../program/editor-texts.js';
import { pressOf, showCapture, wireCaptureButton } from './view-capture.js';
import { el, setIdleChoice, setIdleValue } from './view-kit.js';

const SECS = { type: 'number', min: '0', step: '0.1', inputmode: 'decimal', class: 'mono' };

const setText = (node, text) => {
  if (node.textContent !== text) node.textContent = text;
};

export class EditorView {
  constructor(doc) {
    this.doc = doc;
    this.listBody = doc.getElementById('scene-list')?.closest('.panel-body') ?? null;
    this.root = doc.getElementById('scene-editor');
    this.c = null;
    this.form = null;
    this.cards = [];
  }

  bind(c) {
    this.c = c;
    const ed = () => this.editor;
    this.root.addEventListener('input', (ev) => {
      const t = ev.target;
      if (t.dataset.field) ed().setField(t.dataset.field, t.type === 'checkbox' ? t.checked : t.value);
      const card = t.closest('[data-cue]');
      if (!card || !t.dataset.cueField) return;
      const k = Number(card.dataset.cue);
      if (t.dataset.cueField === 'values') ed().setValuesText(k, t.value);
      else if (t.dataset.cueField === 'block') ed().setCue(k, 'block', t.value === 'block');
      else ed().setCue(k, t.dataset.cueField, t.value);
    });
    this.root.addEventListener('click', (ev) => {
      const button = ev.target.closest?.('button');
      if (!button || button.disabled) return;
      const card = button.closest('[data-cue]');
      if (card && button.dataset.cueAct) this._cueAct(Number(card.dataset.cue), button.dataset.cueAct);
      else if (button.dataset.act) this._act(button.dataset.act);
    });
  }

  get editor() {
    return this.c.editor;
  }

  render(model) {
    const open = model !== null;
    this.root.hidden = !open;
    if (this.listBody) this.listBody.hidden = open;
    if (!open) {
      this.root.replaceChildren();
      this.form = null;
      this.cards = [];
      return;
    }
    if (!this.form) this._build();
    this._fill(model);
  }

  // ---- building ----

  _build() {
    const doc = this.doc;
    const f = {};
    const input = (field, attrs = {}) => el(doc, 'input', { type: 'text', autocomplete: 'off', ...attrs, dataset: { field } });
    f.title = el(doc, 'h3', { class: 'sed-title' });
    f.name = input('name', { maxlength: '80', spellcheck: 'false' });
    f.section = input('section', { list: 'sed-sections', maxlength: '40', spellcheck: 'false' });
    f.sections = el(doc, 'datalist', { id: 'sed-sections' });
    f.desc = input('desc', { maxlength: '200', placeholder: T.DESC_PLACEHOLDER });
    f.button = el(doc, 'select', { dataset: { field: 'button' } },
      T.SED_BUTTONS.map((b) => el(doc, 'option', { value: b.id, text: b.label })));
    f.color = input('color', { type: 'color' });
    f.key = el(doc, 'button', { type: 'button', class: 'btn btn-small sed-key', 'aria-pressed': 'false' });
    f.keyClear = el(doc, 'button', { type: 'button', class: 'btn btn-small', text: 'Clear' });
    f.loop = input('loop', { type: 'checkbox' });
    f.cues = el(doc, 'div', { class: 'sed-cues' });
    f.scene = el(doc, 'div', { class: 'sed-row sed-scene-acts' }, [
      el(doc, 'button', { type: 'button', class: 'btn btn-small', dataset: { act: 'duplicate' }, text: T.DUPLICATE }),
      f.del = el(doc, 'button', { type: 'button', class: 'btn btn-small btn-danger', dataset: { act: 'delete' }, text: T.DELETE_SCENE }),
    ]);
    f.msg = el(doc, 'p', { class: 'msg-line sed-msg', 'aria-live': 'polite' });
    f.preview = el(doc, 'button', { type: 'button', class: 'btn', dataset: { act: 'preview' }, text: T.PREVIEW });
    const field = (label, control, note) => el(doc, 'label', { class: 'field' }, [
      el(doc, 'span', { class: 'field-label', text: label }), control, ...(note ? [el(doc, 'span', { class: 'sed-note', text: note })] : []),
    ]);
    this.root.replaceChildren(
      el(doc, 'header', { class: 'sed-head' }, [f.title]),
      el(doc, 'div', { class: 'sed-body' }, [
        field('Name', f.name),
        field('Section', f.section, T.SECTION_HINT), f.sections,
        field('Description', f.desc),
        el(doc, 'div', { class: 'sed-row' }, [field('Button', f.button), field('Colour', f.color)]),
        el(doc, 'div', { class: 'field' }, [
          el(doc, 'span', { class: 'field-label', text: 'Keyboard key' }),
          el(doc, 'div', { class: 'sed-row' }, [f.key, f.keyClear]),
          el(doc, 'span', { class: 'sed-note', text: T.KEY_NOTE }),
        ]),
        el(doc, 'label', { class: 'sed-check' }, [f.loop, el(doc, 'span', { text: T.LOOP_LABEL })]),
        el(doc, 'h4', { class: 'section-title', text: 'Cues' }),
        el(doc, 'p', { class: 'sed-note', text: T.CUES_HELP }),
        f.cues,
        el(doc, 'div', { class: 'sed-row' }, [
          el(doc, 'button', { type: 'button', class: 'btn btn-small', title: T.CUE_FROM_STAGE_TIP, dataset: { act: 'cue-from-stage' }, text: T.CUE_FROM_STAGE }),
          el(doc, 'button', { type: 'button', class: 'btn btn-small', dataset: { act: 'empty-cue' }, text: T.EMPTY_CUE }),
        ]),
        f.scene,
      ]),
      el(doc, 'footer', { class: 'sed-foot' }, [
        f.msg,
        el(doc, 'div', { class: 'sed-row' }, [
          el(doc, 'button', { type: 'button', class: 'btn', dataset: { act: 'done' }, text: T.DONE }),
          f.preview,
          el(doc, 'button', { type: 'button', class: 'btn btn-go', dataset: { act: 'save' }, text: T.SAVE }),
        ]),
      ]),
    );
    this.form = f;
    this.cards = [];
    this._wire(f);
  }

  /** The form's own controls: the key capture button and its Clear. */
  _wire(f) {
    const ed = () => this.editor;
    wireCaptureButton(f.key, {
      toggle: () => ed().setCapturing(!ed().capturing),
      press: (ev) => ed().captureKey(pressOf(ev)),
      stop: () => ed().setCapturing(false),
    });
    f.keyClear.addEventListener('click', () => ed().clearKey());
  }

  _act(act) {
    const ed = this.editor;
    if (act === 'done') ed.close();
    else if (act === 'save') ed.save();
    else if (act === 'preview') ed.togglePreview();
    else if (act === 'duplicate') ed.duplicate();
    else if (act === 'delete') ed.deleteScene();
    else if (act === 'cue-from-stage') ed.addCueFromStage();
    else if (act === 'empty-cue') ed.addEmptyCue();
  }

  _cueAct(k, act) {
    const ed = this.editor;
    if (act === 'preview') ed.preview(k);
    else if (act === 'up') ed.moveCue(k, -1);
    else if (act === 'down') ed.moveCue(k, 1);
    else if (act === 'delete') ed.deleteCue(k);
    else if (act === 'values') ed.toggleValues(k);
    else if (act === 'take') ed.takeStage(k, 'all');
    else if (act === 'changes') ed.takeStage(k, 'changes');
  }

  _card(k) {
    const doc = this.doc;
    const c = {};
    const act = (name, text, title) => el(doc, 'button', { type: 'button', class: 'btn btn-small', title, dataset: { cueAct: name }, text });
    const secs = (field, label, attrs = {}) => el(doc, 'label', { class: 'field field-inline sed-secs' }, [
      el(doc, 'span', { class: 'field-label', text: label }),
      c[field] = el(doc, 'input', { ...SECS, ...attrs, dataset: { cueField: field } }),
    ]);
    const mode = (value, text) => el(doc, 'label', { class: 'sed-mode' }, [
      c[value] = el(doc, 'input', { type: 'radio', name: `sed-mode-${k}`, value, dataset: { cueField: 'block' } }),
      el(doc, 'span', { text }),
    ]);
    c.number = el(doc, 'span', { class: 'sed-cue-num mono' });
    c.label = el(doc, 'input', { type: 'text', autocomplete: 'off', maxlength: '80', placeholder: T.CUE_LABEL_PLACEHOLDER, dataset: { cueField: 'label' } });
    c.up = act('up', '↑', T.CUE_UP_TIP);
    c.down = act('down', '↓', T.CUE_DOWN_TIP);
    c.del = act('delete', '✕', T.CUE_DELETE_TIP);
    c.hint = el(doc, 'span', { class: 'sed-note' });
    c.summary = el(doc, 'ul', { class: 'sed-summary mono' });
    c.values = act('values', T.VALUES);
    c.changes = act('changes', '', T.ADD_CHANGES_TIP);
    c.text = el(doc, 'textarea', { class: 'sed-text mono', rows: '8', spellcheck: 'false', dataset: { cueField: 'values' } });
    c.error = el(doc, 'p', { class: 'msg-line', dataset: { kind: 'error' } });
    c.warning = el(doc, 'p', { class: 'sed-warning' });
    c.box = el(doc, 'div', { class: 'sed-values' }, [c.text, c.error, c.warning, el(doc, 'p', { class: 'sed-note', text: T.VALUES_HINT })]);
    c.root = el(doc, 'article', { class: 'sed-cue', dataset: { cue: String(k) } }, [
      el(doc, 'header', { class: 'sed-row sed-cue-head' }, [c.number, c.label, act('preview', '▶', T.CUE_PREVIEW_TIP), c.up, c.down, c.del]),
      el(doc, 'div', { class: 'sed-row' }, [secs('fade', 'Fade'), secs('delay', 'Delay'), secs('follow', 'Follow', { placeholder: 'GO' })]),
      el(doc, 'div', { class: 'sed-row', role: 'radiogroup', 'aria-label': 'Cue mode' }, [mode('block', T.OVERRIDE), mode('add', T.ADDITIVE), c.hint]),
      c.summary,
      el(doc, 'div', { class: 'sed-row' }, [c.values, act('take', T.TAKE_STAGE, T.TAKE_STAGE_TIP), c.changes]),
      c.box,
    ]);
    return c;
  }

  // ---- filling ----

  _fill(m) {
    const f = this.form;
    setText(f.title, m.title);
    setIdleValue(f.name, m.name);
    setIdleValue(f.section, m.section);
    const names = m.sections.join('\n');
    if (f.sections.dataset.names !== names) {
      f.sections.dataset.names = names;
      f.sections.replaceChildren(...m.sections.map((name) => el(this.doc, 'option', { value: name })));
    }
    setIdleValue(f.desc, m.desc);
    setIdleChoice(f.button, m.button);
    setIdleValue(f.color, m.color);
    f.color.disabled = !m.colorEnabled;
    showCapture(f.key, m.key.label, m.key.capturing);
    f.keyClear.disabled = !m.key.canClear;
    f.loop.checked = m.loop;
    f.scene.hidden = !m.inLibrary;
    setText(f.del, m.deleteArmed ? T.DELETE_AGAIN : T.DELETE_SCENE);
    setText(f.preview, m.previewing ? T.STOP_PREVIEW : T.PREVIEW);
    setText(f.msg, m.message.text);
    f.msg.dataset.kind = m.message.kind;

    if (this.cards.length !== m.cues.length) {
      this.cards = m.cues.map((_, k) => this._card(k));
      f.cues.replaceChildren(...this.cards.map((c) => c.root));
    }
    m.cues.forEach((cue, k) => this._fillCard(this.cards[k], cue));
  }

  _fillCard(c, cue) {
    setText(c.number, String(cue.number));
    c.root.classList.toggle('is-live', cue.live);
    setIdleValue(c.label, cue.label);
    setIdleValue(c.fade, cue.fade);
    setIdleValue(c.delay, cue.delay);
    setIdleValue(c.follow, cue.follow);
    c.block.checked = cue.block;
    c.add.checked = !cue.block;
    setText(c.hint, cue.block ? T.OVERRIDE_HINT : T.ADDITIVE_HINT);
    c.up.disabled = cue.first;
    c.down.disabled = cue.last;
    c.del.disabled = cue.only;
    const lines = cue.summary.join('\n');
    if (c.summary.dataset.lines !== lines) {
      c.summary.dataset.lines = lines;
      c.summary.replaceChildren(...cue.summary.map((line) => el(this.doc, 'li', { text: line })));
    }
    setText(c.values, cue.open ? T.HIDE_VALUES : T.VALUES);
    c.changes.hidden = cue.changes === 0;
    setText(c.changes, T.addChanges(cue.changes));
    c.box.hidden = !cue.open;
    setIdleValue(c.text, cue.text);
    setText(c.error, cue.error);
    setText(c.warning, cue.warning);
  }
}
