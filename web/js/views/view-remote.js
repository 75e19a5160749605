// The Remote control section: the switch, the PIN and Port fields with New
// PIN, the address block (QR code, the address as a link, the count of
// connected phones), the line that says PIN sign-ins wait, and the message
// line. Its controls call the controller's
// RemoteHost (`c.remote`), which exists only in the desktop app.

export class RemoteView {
  constructor(doc) {
    this.doc = doc;
    this.section = doc.getElementById('settings-remote');
    this.toggle = doc.getElementById('remote-on');
    this.pin = doc.getElementById('remote-pin');
    this.port = doc.getElementById('remote-port');
    this.newPinButton = doc.getElementById('remote-new-pin');
    this.info = doc.getElementById('remote-info');
    this.qr = doc.getElementById('remote-qr');
    this.link = doc.getElementById('remote-url');
    this.clients = doc.getElementById('remote-clients');
    this.pins = doc.getElementById('remote-pins');
    this.message = doc.getElementById('remote-msg');
  }

  bind(c) {
    this.toggle.addEventListener('change', () => {
      if (this.toggle.checked) c.remote?.start();
      else c.remote?.stop();
    });
    // Only digits go in, as the phone's own PIN field does.
    const digitsOnly = (field, max) => field.addEventListener('input', () => {
      const kept = field.value.replace(/[^0-9]/g, '').slice(0, max);
      if (kept !== field.value) field.value = kept;
    });
    digitsOnly(this.pin, 4);
    digitsOnly(this.port, 5);
    this.pin.addEventListener('change', () => c.remote?.setPin(this.pin.value));
    this.port.addEventListener('change', () => c.remote?.setPort(this.port.value));
    this.newPinButton.addEventListener('click', () => c.remote?.newPin());
  }

  // Un-hiding the section gives it its entry in the Settings dialog.
  showRemote({ on, port, pin }) {
    this.section.hidden = false;
    this.toggle.checked = on;
    this.pin.value = pin;
    this.port.value = port;
  }

  renderRemoteSwitch(on) {
    this.toggle.checked = on;
  }

  renderRemotePin(pin) {
    this.pin.value = pin;
  }

  renderRemotePort(port) {
    this.port.value = port;
  }

  renderRemoteInfo({ shown, url, qr }) {
    this.link.textContent = url;
    this.link.href = url || '#';
    this.qr.replaceChildren();
    const svg = qr ? this._svgOf(qr) : null;
    if (svg) this.qr.append(svg);
    this.info.hidden = !shown;
  }

  /** A copy of the QR code's SVG document for this page, or null when the text is not one. */
  _svgOf(text) {
    const parsed = new this.doc.defaultView.DOMParser().parseFromString(text, 'image/svg+xml');
    const root = parsed.documentElement;
    if (!root || root.localName !== 'svg' || root.namespaceURI !== 'http://www.w3.org/2000/svg') return null;
    return this.doc.importNode(root, true);
  }

  renderRemoteClients(text) {
    this.clients.textContent = text;
  }

  renderRemotePins(text) {
    this.pins.textContent = text;
    this.pins.hidden = !text;
  }

  renderRemoteMessage({ text, kind }) {
    this.message.textContent = text;
    this.message.dataset.kind = kind === 'error' || kind === 'success' ? kind : '';
  }
}
