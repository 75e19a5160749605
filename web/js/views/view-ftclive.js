// The FTC Live section: the Address box, the Event list with Refresh, the
// Field list, the Connected switch with its status line, the trigger list
// (a list of actions and a Test button per trigger) and the message line.
// Its controls call the controller's FtcLiveLink (`c.ftclive`), which exists
// only in the desktop app.

import { el } from './view-kit.js';

export class FtcLiveView {
  constructor(doc) {
    this.doc = doc;
    this.section = doc.getElementById('settings-ftclive');
    this.host = doc.getElementById('ftc-host');
    this.event = doc.getElementById('ftc-event');
    this.refresh = doc.getElementById('ftc-refresh');
    this.field = doc.getElementById('ftc-field');
    this.toggle = doc.getElementById('ftc-on');
    this.status = doc.getElementById('ftc-status');
    this.triggers = doc.getElementById('ftc-triggers');
    this.message = doc.getElementById('ftc-msg');
  }

  bind(c) {
    this.host.addEventListener('change', () => c.ftclive?.setHost(this.host.value));
    this.event.addEventListener('change', () => c.ftclive?.setEvent(this.event.value));
    this.refresh.addEventListener('click', () => c.ftclive?.loadEvents(true));
    this.field.addEventListener('change', () => c.ftclive?.setField(this.field.value));
    this.toggle.addEventListener('change', () => {
      if (this.toggle.checked) c.ftclive?.start();
      else c.ftclive?.stop();
    });
    this.triggers.addEventListener('change', (ev) => {
      const id = ev.target.dataset?.trigger;
      if (id) c.ftclive?.triggers.setTrigger(id, ev.target.value);
    });
    this.triggers.addEventListener('click', (ev) => {
      const id = ev.target.closest?.('[data-test-trigger]')?.dataset.testTrigger;
      if (id) c.ftclive?.triggers.fire(id, { test: true });
    });
  }

  // Un-hiding the section gives it its entry in the Settings dialog.
  showFtcLive({ host, field }) {
    this.section.hidden = false;
    this.host.value = host;
    // A field saved beyond the list's own keeps its entry, so the choice stays visible.
    if (![...this.field.options].some((o) => o.value === String(field))) {
      this.field.append(this._option(String(field), `Field ${field}`));
    }
    this.field.value = String(field);
  }

  renderFtcHost(host) {
    this.host.value = host;
  }

  renderFtcEvents({ options, selected }) {
    this.event.replaceChildren(...options.map((o) => this._option(o.value, o.text)));
    this.event.value = selected;
  }

  renderFtcSwitch(on) {
    this.toggle.checked = on;
  }

  renderFtcStatus({ text, kind }) {
    this.status.textContent = text;
    this.status.dataset.kind = kind;
  }

  renderFtcMessage({ text, kind }) {
    this.message.textContent = text;
    this.message.dataset.kind = kind === 'error' || kind === 'success' ? kind : '';
  }

  renderFtcTriggers(groups) {
    const nodes = [];
    for (const group of groups) {
      nodes.push(el(this.doc, 'h5', { class: 'ftc-group', text: group.heading }));
      for (const row of group.rows) nodes.push(this._row(row));
    }
    this.triggers.replaceChildren(...nodes);
  }

  renderFtcTrigger(row) {
    const old = this.triggers.querySelector(`[data-trigger-row="${row.id}"]`);
    if (old) old.replaceWith(this._row(row));
  }

  _row(row) {
    const doc = this.doc;
    const select = el(doc, 'select', { 'aria-label': row.name, dataset: { trigger: row.id } }, [
      ...row.options.map((o) => this._option(o.value, o.text)),
      ...row.groups.map((g) => el(doc, 'optgroup', { label: g.label }, g.options.map((o) => this._option(o.value, o.text)))),
    ]);
    select.value = row.selected;
    return el(doc, 'div', { class: 'ftc-trigger', dataset: { triggerRow: row.id } }, [
      el(doc, 'div', {}, [
        el(doc, 'div', { class: 'ftc-trigger-label' + (row.bound ? ' is-bound' : ''), text: row.label }),
        el(doc, 'div', { class: 'ftc-trigger-note', text: row.note }),
      ]),
      select,
      el(doc, 'button', { type: 'button', class: 'btn btn-small', title: row.tip, dataset: { testTrigger: row.id }, text: 'Test' }),
    ]);
  }

  _option(value, text) {
    return el(this.doc, 'option', { value, text });
  }
}
