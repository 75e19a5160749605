// The Updates section: the running version, the start-up check switch,
// Check and Install, the download's bar and the message line. Its buttons
// call the controller's UpdatePanel (`c.updates`), which exists only in the
// desktop app.

export class UpdatesView {
  constructor(doc) {
    this.section = doc.getElementById('settings-updates');
    this.version = doc.getElementById('update-version');
    this.auto = doc.getElementById('update-auto');
    this.checkButton = doc.getElementById('update-check');
    this.installButton = doc.getElementById('update-install');
    this.progress = doc.getElementById('update-progress');
    this.message = doc.getElementById('update-msg');
    this.systemNote = doc.getElementById('update-system-note');
  }

  bind(c) {
    this.checkButton.addEventListener('click', () => c.updates?.check({ manual: true }));
    this.installButton.addEventListener('click', () => c.updates?.install());
    this.auto.addEventListener('change', () => c.updates?.setAutoCheck(this.auto.checked));
  }

  // Un-hiding the section gives it its entry in the Settings dialog.
  showUpdates({ version, auto }) {
    this.section.hidden = false;
    this.version.textContent = version;
    this.auto.checked = auto;
  }

  renderUpdateSystemNote(text) {
    this.systemNote.textContent = text;
    this.systemNote.hidden = !text;
  }

  renderUpdateMessage({ text, kind }) {
    this.message.textContent = text;
    this.message.dataset.kind = kind;
  }

  renderUpdateCheck(enabled) {
    this.checkButton.disabled = !enabled;
  }

  renderUpdateInstall({ shown, text, enabled }) {
    this.installButton.hidden = !shown;
    if (text !== null) this.installButton.textContent = text;
    this.installButton.disabled = !enabled;
  }

  renderUpdateProgress({ shown, value, max }) {
    this.progress.hidden = !shown;
    if (value === null) {
      // A progress bar without a value attribute is indeterminate.
      this.progress.removeAttribute('value');
    } else {
      this.progress.max = max;
      this.progress.value = value;
    }
  }
}
