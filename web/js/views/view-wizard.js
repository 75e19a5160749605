// The setup wizard's dialog: title, pips, the step's body, and a footer with
// Back, the message line and the forward button. It draws the model the
// wizard hands it and sends every answer back to the wizard (the
// controller's `wizard`); a step's body is built when the step is entered
// and brought up to date after that, so a box being typed in keeps its
// focus. Layout rows are dragged here; where they land is the wizard's.

import { SCROLL_EVERY_MS, dropPlace, scrollStep, slides } from '../setup/wizard-drag.js';
import {
  BACK, COPY_LIST, DOWN, DOWN_TIP, EXPORT_CONFIG, FIRST_ADDRESS, GRIP, GRIP_TIP, SETUP_SHEET, TABLE_HEADS, UNDO, UP,
  UP_TIP,
} from '../setup/wizard-texts.js';
import { el, renderMsg, setIdleValue } from './view-kit.js';

const para = (doc, cls, text) => el(doc, 'p', { class: cls, text });

/** The patch table: place, fixture with its profile beneath, the address to set, the channels it uses. */
function patchTable(doc, rows) {
  return el(doc, 'table', { class: 'wiz-table' }, [
    el(doc, 'thead', {}, [el(doc, 'tr', {}, TABLE_HEADS.map((text) => el(doc, 'th', { text, scope: 'col' })))]),
    el(doc, 'tbody', {}, rows.map((r) => el(doc, 'tr', { class: r.warn ? 'is-warn' : undefined }, [
      el(doc, 'td', { class: 'mono', text: String(r.place) }),
      el(doc, 'td', {}, [el(doc, 'span', { class: 'wiz-name', text: r.name }), el(doc, 'span', { class: 'wiz-sub', text: r.label })]),
      el(doc, 'td', { class: 'wiz-addr mono', text: r.addr }),
      el(doc, 'td', { class: 'wiz-uses mono', text: r.uses }),
    ]))),
  ]);
}

export class WizardView {
  constructor(doc) {
    this.doc = doc;
    this.dialog = doc.getElementById('wizard');
    this.box = this.dialog.querySelector('.wizard-box');
    this.title = doc.getElementById('wizard-title');
    this.pips = doc.getElementById('wizard-pips');
    this.body = doc.getElementById('wizard-body');
    this.backButton = doc.getElementById('wizard-back');
    this.nextButton = doc.getElementById('wizard-next');
    this.msg = doc.getElementById('wizard-msg');
    this.c = null;
    /** The step whose body is built, and that body's live parts. */
    this.step = null;
    this.parts = null;
    /** The last model drawn. */
    this.model = null;
    /** The row being dragged, while it is. */
    this.drag = null;
  }

  /** The wizard the controller mounted; null before. */
  get w() {
    return this.c?.wizard ?? null;
  }

  bind(c) {
    this.c = c;
    this.backButton.textContent = BACK;
    this.backButton.addEventListener('click', () => this.w?.back());
    this.nextButton.addEventListener('click', () => this.w?.next());
    this.dialog.querySelector('[data-close-wizard]').addEventListener('click', () => this.w?.close());
    this.dialog.addEventListener('cancel', (ev) => {
      ev.preventDefault();
      this.w?.close();
    });
    // Whatever else closed it, the wizard follows.
    this.dialog.addEventListener('close', () => this.w?.close());
    // The box fills the dialog, so a press on the dialog element itself is on the backdrop; one that
    // only ends there (a row dragged out of the box) is not.
    let downOnBackdrop = false;
    this.dialog.addEventListener('pointerdown', (ev) => {
      downOnBackdrop = ev.target === this.dialog;
    });
    this.dialog.addEventListener('click', (ev) => {
      if (ev.target === this.dialog && downOnBackdrop) this.w?.close();
      downOnBackdrop = false;
    });
  }

  renderWizard(m) {
    const opening = !this.dialog.open;
    this.model = m;
    this.title.textContent = m.title;
    this.pips.replaceChildren(...m.pips.map((state, k) => el(this.doc, 'li', {
      class: 'wiz-pip is-' + state, 'aria-current': state === 'current' ? 'step' : undefined, text: String(k + 1),
    })));
    const backHadFocus = this.doc.activeElement === this.backButton;
    this.backButton.hidden = !m.back;
    this.nextButton.textContent = m.forward;
    renderMsg(this.msg, m.msg);

    const entering = opening || this.step !== m.step;
    if (entering) this._endDrag(false);
    if (entering || m.body.kind === 'layout') this._build(m.body, entering);
    else this._update(m.body);
    this.step = m.step;

    if (opening) {
      this.dialog.showModal();
      this.body.querySelector('input, button, select')?.focus();
    } else if (backHadFocus && !m.back) {
      this.nextButton.focus();
    }
  }

  closeWizard() {
    this._endDrag(false);
    this.step = null;
    this.parts = null;
    if (this.dialog.open) this.dialog.close();
  }

  /** The clipboard, or failing that the document's copy command; rejects when neither takes the text. */
  async copyText(text) {
    const clipboard = this.doc.defaultView.navigator.clipboard;
    if (clipboard?.writeText) {
      try {
        await clipboard.writeText(text);
        return;
      } catch {
        // Refused: the copy command below may still reach it.
      }
    }
    const had = this.doc.activeElement;
    // Inside the dialog: a modal dialog leaves everything outside it out of reach.
    const area = el(this.doc, 'textarea', { class: 'wiz-copy', readOnly: true, 'aria-hidden': 'true' });
    area.value = text;
    this.box.append(area);
    area.select();
    let copied = false;
    try {
      copied = this.doc.execCommand('copy');
    } finally {
      area.remove();
      had?.focus?.();
    }
    if (!copied) throw new Error('the clipboard refused the text');
  }

  // ---- the steps' bodies ----

  _build(b, entering) {
    const scroll = entering ? 0 : this.body.scrollTop;
    const focus = entering ? null : this._focusKey();
    const builders = {
      room: () => this._buildRoom(b),
      fixtures: () => this._buildFixtures(b),
      layout: () => this._buildLayout(b),
      addressing: () => this._buildAddressing(b),
      sheet: () => this._buildSheet(b),
    };
    this.parts = {};
    this.body.replaceChildren(...builders[b.kind]());
    this.body.dataset.step = b.kind;
    this._update(b);
    this.body.scrollTop = scroll;
    if (focus) this.body.querySelector(focus)?.focus();
  }

  _update(b) {
    const updaters = {
      room: () => this._updateRoom(b),
      fixtures: () => this._updateFixtures(b),
      layout: () => {},
      addressing: () => this._updateAddressing(b),
      sheet: () => this._updateSheet(b),
    };
    updaters[b.kind]();
  }

  /** A selector that finds the focused control again in a rebuilt body. */
  _focusKey() {
    const a = this.doc.activeElement;
    const row = a?.closest?.('[data-place]');
    if (!row || !this.body.contains(row) || !a.dataset.role) return null;
    return `[data-place="${row.dataset.place}"] [data-role="${a.dataset.role}"]`;
  }

  // ---- step 1: the room ----

  _buildRoom(b) {
    const doc = this.doc;
    this.parts.boxes = new Map();
    const fields = b.boxes.map((roomBox) => {
      const input = el(doc, 'input', {
        type: 'number', class: 'mono', min: String(roomBox.min), max: String(roomBox.max), step: '0.1',
        inputmode: 'decimal', dataset: { wizRoom: roomBox.field },
      });
      input.addEventListener('input', () => this.w?.setRoom(roomBox.field, input.value));
      // Once committed, the box shows what the draft kept (the last good number).
      input.addEventListener('change', () => {
        const kept = this.model?.body.boxes?.find((x) => x.field === roomBox.field);
        if (kept) input.value = String(kept.value);
      });
      this.parts.boxes.set(roomBox.field, input);
      return el(doc, 'label', { class: 'field wiz-room-field' }, [
        el(doc, 'span', { class: 'field-label', text: roomBox.label }), input,
      ]);
    });
    return [
      para(doc, 'wiz-lead', b.lead),
      el(doc, 'div', { class: 'wiz-room' }, fields),
      para(doc, 'wiz-closing', b.closing),
    ];
  }

  _updateRoom(b) {
    for (const roomBox of b.boxes) setIdleValue(this.parts.boxes.get(roomBox.field), roomBox.value);
  }

  // ---- step 2: what fixtures there are ----

  _buildFixtures(b) {
    const doc = this.doc;
    this.parts.counts = new Map();
    const groups = b.groups.map((group) => el(doc, 'section', { class: 'wiz-group' }, [
      el(doc, 'h3', { class: 'wiz-group-title', text: group.label }),
      ...group.rows.map((row) => {
        const minus = el(doc, 'button', {
          type: 'button', class: 'btn btn-small btn-step', text: '−', 'aria-label': `Fewer — ${row.label}`,
          dataset: { role: 'minus' },
        });
        const plus = el(doc, 'button', {
          type: 'button', class: 'btn btn-small btn-step', text: '+', 'aria-label': `More — ${row.label}`,
          dataset: { role: 'plus' },
        });
        const count = el(doc, 'output', { class: 'wiz-count mono', 'aria-live': 'polite' });
        minus.addEventListener('click', () => this.w?.stepCount(row.mode, -1));
        plus.addEventListener('click', () => this.w?.stepCount(row.mode, 1));
        this.parts.counts.set(row.mode, { minus, count });
        return el(doc, 'div', { class: 'wiz-count-row', dataset: { mode: row.mode } }, [
          el(doc, 'div', { class: 'wiz-count-name' }, [
            el(doc, 'span', { class: 'wiz-name', text: row.label }),
            el(doc, 'span', { class: 'wiz-sub', text: row.channels }),
          ]),
          el(doc, 'div', { class: 'wiz-stepper' }, [minus, count, plus]),
        ]);
      }),
    ]));
    this.parts.total = para(doc, 'wiz-total mono', '');
    return [para(doc, 'wiz-lead', b.lead), ...groups, this.parts.total];
  }

  _updateFixtures(b) {
    for (const group of b.groups) {
      for (const row of group.rows) {
        const part = this.parts.counts.get(row.mode);
        part.count.textContent = String(row.count);
        part.minus.disabled = row.count === 0;
      }
    }
    this.parts.total.textContent = b.total;
  }

  // ---- step 3: layout ----

  _buildLayout(b) {
    const doc = this.doc;
    if (b.empty) return [para(doc, 'wiz-lead', b.empty)];
    const list = el(doc, 'ol', { class: 'wiz-rows' }, b.rows.map((row, k) => this._layoutRow(b, row, k)));
    this.parts.list = list;
    return [para(doc, 'wiz-lead', b.lead), list, para(doc, 'wiz-closing', b.closing)];
  }

  _layoutRow(b, row, k) {
    const doc = this.doc;
    const grip = el(doc, 'span', { class: 'wiz-grip', text: GRIP, title: GRIP_TIP, 'aria-hidden': 'true' });
    const mount = el(doc, 'select', { class: 'wiz-mount', 'aria-label': `Mount — ${row.name}`, dataset: { role: 'mount' } },
      b.mounts.map((m) => el(doc, 'option', { value: m.id, text: m.label })));
    mount.value = row.mount;
    mount.addEventListener('change', () => this.w?.setMount(k, mount.value));
    const up = el(doc, 'button', {
      type: 'button', class: 'btn btn-small btn-step', text: UP, title: UP_TIP, 'aria-label': `${UP_TIP} — ${row.name}`,
      disabled: row.first, dataset: { role: 'up' },
    });
    const down = el(doc, 'button', {
      type: 'button', class: 'btn btn-small btn-step', text: DOWN, title: DOWN_TIP,
      'aria-label': `${DOWN_TIP} — ${row.name}`, disabled: row.last, dataset: { role: 'down' },
    });
    up.addEventListener('click', () => this._arrow(k, k - 1, 'up'));
    down.addEventListener('click', () => this._arrow(k, k + 1, 'down'));
    const li = el(doc, 'li', { class: 'wiz-row', dataset: { place: String(row.place) } }, [
      grip,
      el(doc, 'div', { class: 'wiz-row-name' }, [
        el(doc, 'span', { class: 'wiz-name', text: row.name }),
        el(doc, 'span', { class: 'wiz-sub', text: row.label }),
      ]),
      mount, up, down,
    ]);
    li.addEventListener('pointerdown', (ev) => this._pressRow(ev, li, k));
    return li;
  }

  /** An arrow: the fixture moves, and the same arrow on its new row keeps the focus while it can. */
  _arrow(from, to, role) {
    this.w?.move(from, to);
    const rows = this.parts?.list?.children;
    const row = rows?.[to];
    if (!row) return;
    const same = row.querySelector(`[data-role="${role}"]`);
    (same && !same.disabled ? same : row.querySelector(`[data-role="${role === 'up' ? 'down' : 'up'}"]`))?.focus();
  }

  // ---- dragging a layout row ----

  /**
   * A mouse picks a row up anywhere but its list and buttons; a finger or a
   * pen only by the grip, so the rest of the row scrolls the list.
   */
  _pressRow(ev, row, from) {
    if (ev.button !== 0 || this.drag) return;
    const picked = ev.pointerType === 'mouse' ? !ev.target.closest('select, button') : Boolean(ev.target.closest('.wiz-grip'));
    if (!picked) return;
    const rows = [...this.parts.list.children];
    if (rows.length < 2) return;
    ev.preventDefault();
    const body = this.body;
    const boxes = rows.map((r) => r.getBoundingClientRect());
    const win = this.doc.defaultView;
    this.drag = {
      from,
      to: from,
      row,
      rows,
      pitch: boxes[1].top - boxes[0].top,
      // Middles in the list's own coordinates, so scrolling while dragging does not move them.
      middles: boxes.map((box) => box.top + box.height / 2 + body.scrollTop),
      startY: ev.clientY,
      startScroll: body.scrollTop,
      // The dragged row's offset makes the body's content taller; scrolling stops where the list really ends.
      maxScroll: body.scrollHeight - body.clientHeight,
      lastY: ev.clientY,
      pointerId: ev.pointerId,
      timer: win.setInterval(() => this._autoScroll(), SCROLL_EVERY_MS),
    };
    row.setPointerCapture(ev.pointerId);
    row.classList.add('is-dragging');
    this.parts.list.classList.add('is-sorting');
    const move = (e) => {
      if (e.pointerId === this.drag?.pointerId) this._dragTo(e.clientY);
    };
    const up = (e) => {
      if (e.pointerId === this.drag?.pointerId) this._endDrag(e.type === 'pointerup');
    };
    row.addEventListener('pointermove', move);
    row.addEventListener('pointerup', up);
    row.addEventListener('pointercancel', up);
    this.drag.unlisten = () => {
      row.removeEventListener('pointermove', move);
      row.removeEventListener('pointerup', up);
      row.removeEventListener('pointercancel', up);
    };
  }

  _dragTo(y) {
    const d = this.drag;
    d.lastY = y;
    const dy = y - d.startY + (this.body.scrollTop - d.startScroll);
    d.row.style.transform = `translateY(${dy}px)`;
    d.to = dropPlace(d.middles.filter((_, k) => k !== d.from), d.middles[d.from] + dy);
    slides(d.rows.length, d.from, d.to).forEach((s, k) => {
      if (k !== d.from) d.rows[k].style.transform = s ? `translateY(${s * d.pitch}px)` : '';
    });
  }

  /** While the pointer is held near the top or bottom of the body, the body scrolls. */
  _autoScroll() {
    const d = this.drag;
    if (!d) return;
    const box = this.body.getBoundingClientRect();
    const step = scrollStep(d.lastY, box.top, box.bottom);
    if (step === 0) return;
    const before = this.body.scrollTop;
    this.body.scrollTop = Math.max(0, Math.min(d.maxScroll, before + step));
    if (this.body.scrollTop !== before) this._dragTo(d.lastY);
  }

  /** Lets the row go: on release it moves to where it was dropped (nothing when that is its own place). */
  _endDrag(commit) {
    const d = this.drag;
    if (!d) return;
    this.drag = null;
    this.doc.defaultView.clearInterval(d.timer);
    d.unlisten();
    if (d.row.hasPointerCapture?.(d.pointerId)) d.row.releasePointerCapture(d.pointerId);
    d.row.classList.remove('is-dragging');
    this.parts?.list?.classList.remove('is-sorting');
    for (const r of d.rows) r.style.transform = '';
    if (commit && d.to !== d.from) this.w?.move(d.from, d.to);
  }

  // ---- step 4: addressing ----

  _buildAddressing(b) {
    const doc = this.doc;
    this.parts.packs = new Map();
    const packs = el(doc, 'div', { class: 'wiz-packs', role: 'radiogroup', 'aria-label': 'Addressing' },
      b.packs.map((p) => {
        const option = el(doc, 'button', { type: 'button', class: 'wiz-pack', role: 'radio', dataset: { pack: p.key } }, [
          el(doc, 'span', { class: 'wiz-pack-name', text: p.name }),
          el(doc, 'span', { class: 'wiz-sub', text: p.note }),
        ]);
        option.addEventListener('click', () => this.w?.setPack(p.key));
        this.parts.packs.set(p.key, option);
        return option;
      }));
    const start = el(doc, 'input', {
      type: 'number', id: 'wizard-start', class: 'mono', min: '1', max: '512', step: '1', inputmode: 'numeric',
    });
    start.addEventListener('input', () => this.w?.setStart(start.value));
    start.addEventListener('change', () => {
      start.value = String(this.model?.body.start ?? start.value);
    });
    this.parts.start = start;
    this.parts.table = el(doc, 'div', { class: 'wiz-table-wrap' });
    return [
      para(doc, 'wiz-lead', b.lead),
      packs,
      el(doc, 'label', { class: 'field wiz-start' }, [el(doc, 'span', { class: 'field-label', text: FIRST_ADDRESS }), start]),
      this.parts.table,
    ];
  }

  _updateAddressing(b) {
    for (const p of b.packs) {
      const option = this.parts.packs.get(p.key);
      option.setAttribute('aria-checked', String(p.chosen));
      option.classList.toggle('is-chosen', p.chosen);
    }
    setIdleValue(this.parts.start, b.start);
    this.parts.table.replaceChildren(patchTable(this.doc, b.rows));
  }

  // ---- step 5: the patch sheet ----

  _buildSheet(b) {
    const doc = this.doc;
    const button = (text, id, act) => {
      const node = el(doc, 'button', { type: 'button', class: 'btn', id, text });
      node.addEventListener('click', act);
      return node;
    };
    this.parts.table = el(doc, 'div', { class: 'wiz-table-wrap' });
    this.parts.lead = para(doc, 'wiz-lead', b.lead);
    this.parts.sheet = button(SETUP_SHEET, 'wizard-setup-sheet', () => this.w?.exportSetupSheet());
    this.parts.undo = button(UNDO, 'wizard-undo', () => this.w?.undoApply());
    this.parts.undo.classList.add('btn-danger-quiet');
    return [
      this.parts.lead,
      this.parts.table,
      el(doc, 'div', { class: 'wiz-actions' }, [
        button(COPY_LIST, 'wizard-copy', () => this.w?.copySheet()),
        this.parts.sheet,
        button(EXPORT_CONFIG, 'wizard-export', () => this.w?.exportConfig()),
        this.parts.undo,
      ]),
    ];
  }

  _updateSheet(b) {
    this.parts.lead.textContent = b.lead;
    this.parts.table.replaceChildren(patchTable(this.doc, b.rows));
    this.parts.sheet.hidden = !b.setupSheet;
    this.parts.undo.hidden = !b.undo;
  }
}
