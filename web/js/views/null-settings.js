// The null twins of the Settings dialog's views and the page's files: the
// dialog, the welcome, files, updates, remote control, the FTC Live feed,
// autosave and the system settings. They draw nothing.

// ---- the Settings dialog, names and first run ----

export class NullSettingsView {
  /**
   * Opens the Settings dialog showing section.
   * @param {string} section
   */
  openMenu(section) {}

  /** Closes the Settings dialog. */
  closeMenu() {}

  /**
   * Marks section's entry selected and shows the section; with focus, its entry takes the keyboard focus.
   * @param {string} section
   * @param {boolean} focus
   */
  renderMenuSection(section, focus) {}

  /**
   * The sections that can be chosen, in list order: the others and their entries are hidden.
   * @param {string[]} sections
   */
  renderMenuSections(sections) {}

  /**
   * The Rig files message line {text, kind: 'error'|'success'|''}.
   * @param {{text: string, kind: string}} msg
   */
  renderMenuMsg(msg) {}

  /**
   * The Scene files message line {text, kind: 'error'|'success'|''} and whether its Undo button shows.
   * @param {{text: string, kind: string, undo?: boolean}} msg
   */
  renderSceneMsg(msg) {}

  /**
   * Fills Reset to defaults while its hold runs (true), or lets the fill ease back (false).
   * @param {boolean} holding
   */
  renderResetHold(holding) {}

  /**
   * A name ('rig' or 'scenes') in its Settings field (unless being typed in)
   * and on its chip: {text, unnamed, title}.
   * @param {string} kind
   * @param {string} name
   * @param {{text: string, unnamed: boolean, title: string}} chip
   */
  renderName(kind, name, chip) {}

  /**
   * Focuses and selects a name field.
   * @param {string} kind
   */
  focusName(kind) {}

  /** Opens the rig-file picker; the chosen file goes to importConfig. */
  pickRigFile() {}

  /**
   * Opens the scene-file picker; the chosen file goes to importScenes with how ('add' or 'replace').
   * @param {string} how
   */
  pickSceneFile(how) {}
}

export class NullWelcomeView {
  /** Shows the first-run welcome dialog. */
  showWelcome() {}

  /** Closes the first-run welcome dialog. */
  hideWelcome() {}
}

// ---- files ----

export class NullFilesView {
  /**
   * Offers the browser's save-file picker for text. Resolves to {name} (the
   * chosen file's name) once written, {cancelled: true} when the user backs
   * out, or null when the browser has no picker; rejects when writing fails.
   * @param {string} name suggested file name
   * @param {string} text
   * @param {{description: string, accept: object}} type
   */
  pickSaveFile(name, text, type) {
    return Promise.resolve(null);
  }

  /**
   * Hands text to the browser as a downloaded file.
   * @param {string} name
   * @param {string} text
   * @param {string} mime
   */
  downloadFile(name, text, mime) {}
}

// ---- updates (desktop app) ----

export class NullUpdatesView {
  /**
   * Shows the Updates section's controls: the running version and the start-up check switch.
   * @param {{version: string, auto: boolean}} settings
   */
  showUpdates(settings) {}

  /**
   * The note that this copy is the system's package manager's to update (empty text: hidden).
   * @param {string} text
   */
  renderUpdateSystemNote(text) {}

  /**
   * The Updates message line {text, kind: 'error'|'success'|''}.
   * @param {{text: string, kind: string}} msg
   */
  renderUpdateMessage(msg) {}

  /**
   * Enables or disables "Check for updates".
   * @param {boolean} enabled
   */
  renderUpdateCheck(enabled) {}

  /**
   * The Install button: shown, its label (null keeps the label it has) and whether it can be pressed.
   * @param {{shown: boolean, text: string|null, enabled: boolean}} install
   */
  renderUpdateInstall(install) {}

  /**
   * The download's bar: shown, and its value and maximum (null value: no value yet, indeterminate).
   * @param {{shown: boolean, value: number|null, max: number|null}} progress
   */
  renderUpdateProgress(progress) {}
}

// ---- remote control (desktop app) ----

export class NullRemoteView {
  /**
   * Shows the Remote control section with its switch, port and PIN ({on, port, pin}).
   * @param {{on: boolean, port: string, pin: string}} settings
   */
  showRemote(settings) {}

  /**
   * Ticks or unticks "Allow remote control".
   * @param {boolean} on
   */
  renderRemoteSwitch(on) {}

  /**
   * Puts a PIN in the PIN field.
   * @param {string} pin
   */
  renderRemotePin(pin) {}

  /**
   * Puts a port in the Port field.
   * @param {string} port
   */
  renderRemotePort(port) {}

  /**
   * The address block: shown or hidden, the address (a link) and the QR code's SVG text.
   * @param {{shown: boolean, url: string, qr: string}} info
   */
  renderRemoteInfo(info) {}

  /**
   * The connected phones line.
   * @param {string} text
   */
  renderRemoteClients(text) {}

  /**
   * The line that says PIN sign-ins wait after too many wrong PINs; empty hides it.
   * @param {string} text
   */
  renderRemotePins(text) {}

  /**
   * The Remote control message line {text, kind: 'error'|'success'|''}.
   * @param {{text: string, kind: string}} msg
   */
  renderRemoteMessage(msg) {}
}

// ---- the FTC Live feed and match triggers (desktop app) ----

export class NullFtcLiveView {
  /**
   * Shows the FTC Live section with the saved settings ({host, event, field}).
   * @param {{host: string, event: string, field: number|string}} settings
   */
  showFtcLive(settings) {}

  /**
   * Puts an address in the Address box.
   * @param {string} host
   */
  renderFtcHost(host) {}

  /**
   * The Event list: {options: [{value, text}], selected}.
   * @param {{options: {value: string, text: string}[], selected: string}} list
   */
  renderFtcEvents(list) {}

  /**
   * Ticks or unticks "Connected".
   * @param {boolean} on
   */
  renderFtcSwitch(on) {}

  /**
   * The status line beside the switch {text, kind: 'muted'|'amber'|'green'}.
   * @param {{text: string, kind: string}} status
   */
  renderFtcStatus(status) {}

  /**
   * The FTC Live message line {text, kind: 'error'|'success'|''}.
   * @param {{text: string, kind: string}} msg
   */
  renderFtcMessage(msg) {}

  /**
   * The trigger list: [{heading, rows}], each row {id, label, note, name, tip,
   * bound, selected, options: [{value, text}], groups: [{label, options}]}.
   * @param {object[]} groups
   */
  renderFtcTriggers(groups) {}

  /**
   * One trigger row again, after its binding changed.
   * @param {object} row
   */
  renderFtcTrigger(row) {}
}

// ---- autosave and system settings (desktop app) ----

export class NullAutosaveView {
  /** Reveals the Autosave section, the folder lists and the autosave clauses of the name notes. */
  showAutosave() {}

  /**
   * The switch and, per kind, the folder line and the status line:
   * {on, kinds: {rig|scenes: {folder, chosen, status: {text, kind}}}}.
   * @param {object} state
   */
  renderAutosave(state) {}

  /**
   * The Autosave section's message line {text, kind: 'error'|'success'|''}.
   * @param {{text: string, kind: string}} msg
   */
  renderAutosaveMsg(msg) {}

  /**
   * A folder list under Rig files or Scene files: {title, note, rows}, each
   * row {file, name, time, button: 'open'|'current'|'replace', text, title}.
   * @param {string} kind
   * @param {object} list
   */
  renderFolderList(kind, list) {}
}

export class NullSystemView {
  /** Reveals the System section. */
  showSystem() {}

  /**
   * The "Minimise to system tray" switch: checked and enabled.
   * @param {{on: boolean, enabled: boolean}} state
   */
  renderSystem(state) {}

  /**
   * The System message line {text, kind: 'error'|'success'|''}.
   * @param {{text: string, kind: string}} msg
   */
  renderSystemMsg(msg) {}
}
