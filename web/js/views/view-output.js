// The Output section of Settings (where the rig's universe goes: the Arduino
// bridge, an OLA universe, or both), and the OLA road's status in the top bar
// and its lost banner. The controls call the controller's OlaLink (`c.ola`).

import { LINK_STATUS } from '../shell/shell-rules.js';

export class OutputView {
  /** @param {Document} doc */
  constructor(doc) {
    this.section = doc.getElementById('settings-output');
    this.road = /** @type {HTMLSelectElement} */ (doc.getElementById('output-road'));
    this.universe = /** @type {HTMLInputElement} */ (doc.getElementById('output-universe'));
    this.address = /** @type {HTMLInputElement} */ (doc.getElementById('output-address'));
    this.olaFields = doc.getElementById('output-ola');
    this.missing = doc.getElementById('output-missing');
    this.line = doc.getElementById('output-state');
    this.message = doc.getElementById('output-msg');
    this.status = doc.getElementById('ola-status');
    this.statusWord = doc.getElementById('ola-word');
    this.banner = doc.getElementById('ola-lost-banner');
  }

  bind(c) {
    this.road.addEventListener('change', () => c.ola.setRoad(this.road.value));
    this.universe.addEventListener('change', () => c.ola.setUniverse(this.universe.value));
    this.address.addEventListener('change', () => c.ola.setAddress(this.address.value));
  }

  showOutput() {
    this.section.hidden = false;
  }

  renderOutput({ road, universe, address, available, missing, line, tone }) {
    this.road.value = available ? road : 'bridge';
    for (const option of this.road.options) option.disabled = !available && option.value !== 'bridge';
    this.road.disabled = !available;
    this.universe.value = String(universe);
    this.address.value = address;
    this.universe.disabled = !available;
    this.address.disabled = !available;
    this.missing.textContent = missing;
    this.missing.hidden = available || missing === '';
    this.olaFields.hidden = !available;
    this.line.textContent = line;
    this.line.dataset.tone = tone;
  }

  renderOutputMsg({ text, kind }) {
    this.message.textContent = text;
    this.message.dataset.kind = kind === 'error' || kind === 'success' ? kind : '';
  }

  renderOlaStatus({ shown, status }) {
    const look = LINK_STATUS[status] ?? LINK_STATUS.idle;
    this.status.hidden = !shown;
    this.status.dataset.tone = look.tone;
    this.status.classList.toggle('is-pulsing', look.pulse);
    this.statusWord.textContent = look.text;
  }

  renderOlaBanner(shown) {
    this.banner.hidden = !shown;
  }
}
