// The first-run welcome: a modal dialog with the three ways on. Escape
// counts as "Not now".

export class WelcomeView {
  constructor(doc) {
    this.dialog = doc.getElementById('welcome');
    this.doc = doc;
  }

  bind(c) {
    const doc = this.doc;
    doc.getElementById('welcome-import').addEventListener('click', () => c.welcomeImport());
    doc.getElementById('welcome-setup').addEventListener('click', () => c.welcomeSetup());
    doc.getElementById('welcome-later').addEventListener('click', () => c.dismissWelcome());
    this.dialog.addEventListener('cancel', (ev) => {
      ev.preventDefault();
      c.dismissWelcome();
    });
  }

  showWelcome() {
    if (this.dialog.open) return;
    this.dialog.showModal();
    this.doc.getElementById('welcome-setup').focus();
  }

  hideWelcome() {
    if (this.dialog.open) this.dialog.close();
  }
}
