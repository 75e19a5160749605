// The System section: the "Minimise to system tray" switch and its message
// line. The switch calls the controller's SystemPanel (`c.system`), which
// exists only in the desktop app.

export class SystemView {
  constructor(doc) {
    this.section = doc.getElementById('settings-system');
    this.switch = doc.getElementById('system-tray');
    this.message = doc.getElementById('system-msg');
  }

  bind(c) {
    this.switch?.addEventListener('change', () => c.system?.setTray(this.switch.checked));
  }

  // Un-hiding the section gives it its entry in the Settings dialog.
  showSystem() {
    if (this.section) this.section.hidden = false;
  }

  renderSystem({ on, enabled }) {
    if (!this.switch) return;
    this.switch.checked = on;
    this.switch.disabled = !enabled;
  }

  renderSystemMsg({ text, kind }) {
    if (!this.message) return;
    this.message.textContent = text;
    this.message.dataset.kind = kind === 'error' || kind === 'success' ? kind : '';
  }
}
