// The controller's drawing hooks, by area. NullView draws nothing: it is what
// the controller uses with no page (node, tests). Each area of the page is
// one view object on it (view.scenes, view.stage, view.link …); each area's
// null twin (null-shell.js, null-show.js, null-rig.js, null-stage.js,
// null-settings.js) is the list of the hooks its DOM view implements. Only
// what fans out over several areas (the cards of every fixture, the mode and
// the tabs) stays on the view itself.

import { NullTopView, NullLinkView, NullRailView, NullLayoutView, NullConsoleView } from './null-shell.js';
import { NullScenesView, NullCueKeysView, NullEditorView, NullRecordView } from './null-show.js';
import { NullRigView, NullRoomView, NullProgrammerView, NullWizardView } from './null-rig.js';

export {
  NullTopView,
  NullLinkView,
  NullRailView,
  NullLayoutView,
  NullConsoleView,
  NullScenesView,
  NullCueKeysView,
  NullEditorView,
  NullRecordView,
  NullRigView,
  NullRoomView,
  NullProgrammerView,
  NullWizardView,
};

// ---- the whole page ----

export class NullView {
  constructor() {
    this.top = new NullTopView();
    this.link = new NullLinkView();
    this.rail = new NullRailView();
    this.layout = new NullLayoutView();
    this.scenes = new NullScenesView();
    this.cueKeys = new NullCueKeysView();
    this.editor = new NullEditorView();
    this.record = new NullRecordView();
    this.rig = new NullRigView();
    this.room = new NullRoomView();
    this.programmer = new NullProgrammerView();
    this.console = new NullConsoleView();
    this.wizard = new NullWizardView();
  }

  /**
   * Finds the page's controls and wires them to the controller's operations (start-up step 1).
   * @param {object} controller
   */
  bind(controller) {}

  /**
   * Marks the document with the mode, lights its button and hides the tab buttons not in tabs.
   * @param {string} mode
   * @param {string[]} tabs
   */
  renderMode(mode, tabs) {}

  /**
   * Marks the open tab's rail button and shows its panel.
   * @param {string} tab
   */
  renderTab(tab) {}

  /**
   * Folds or unfolds the side panel and sets the fold button's label and tooltip.
   * @param {boolean} collapsed
   */
  renderCollapsed(collapsed) {}

  // ---- every fixture's cards (the Rig tab's, the Programmer's strip) and the stage ----

  /**
   * (Re)builds both cards of every fixture (count of them), keeping the ones that exist.
   * @param {number} count
   */
  buildFixtureCards(count) {}

  /**
   * Redraws one fixture's cards and marks the stage view for redrawing.
   * @param {number} i
   */
  renderFixture(i) {}

  /** Redraws every fixture's cards. */
  renderAll() {}

  /**
   * The patch summary line under the count box; red and bold when warn.
   * @param {{text: string, warn: boolean}} summary
   */
  renderSummary(summary) {}

  /**
   * Marks the selected fixtures on their cards and on the stage view.
   * @param {Set<number>} selected
   */
  renderSelection(selected) {}

  /**
   * Shows the Programmer's blocks (`selection`) or its strip of fixture cards (`each`).
   * @param {string} view
   */
  renderProgView(view) {}

  /** Asks for a display frame of the stage picture, which redraws it from what each fixture shows (visOf). */
  renderStage() {}

  /** Builds the stage drawing's elements for count fixtures. */
  buildStage(count) {}

  /** Redraws the stage shell (room, truss, legs, performer) from the controller's camera. */
  drawStageShell() {}

  /** Redraws every fixture, the drop marker, the smoke and the haze veil now. */
  drawStageFixtures() {}

  /** Opens the Settings dialog showing section. */
  openMenu(section) {}

  /** Closes the Settings dialog. */
  closeMenu() {}

  /** Marks section's entry selected and shows the section; with focus, its entry takes the keyboard focus. */
  renderMenuSection(section, focus) {}

  /** The sections that can be chosen, in list order: the others and their entries are hidden. */
  renderMenuSections(sections) {}

  /** The Rig files message line {text, kind: 'error'|'success'|''}. */
  renderMenuMsg(msg) {}

  /** Fills Reset to defaults while its hold runs (true), or lets the fill ease back (false). */
  renderResetHold(holding) {}

  /**
   * A name ('rig' or 'scenes') in its Settings field (unless being typed in)
   * and on its chip: {text, unnamed, title}.
   */
  renderName(kind, name, chip) {}

  /** Focuses and selects a name field. */
  focusName(kind) {}

  /** Opens the rig-file picker; the chosen file goes to importConfig. */
  pickRigFile() {}

  /** Opens the scene-file picker; the chosen file goes to importScenes with how ('add' or 'replace'). */
  pickSceneFile(how) {}

  /** Shows the first-run welcome dialog. */
  showWelcome() {}

  /** Closes the first-run welcome dialog. */
  hideWelcome() {}

  /**
   * Loads the 3D render and makes it in the visualiser's panel, drawing the
   * rig as the stage object (StageArea) shows it: resolves to
   * {render}, or {error} — 'gpu' when no WebGL context can be had,
   * 'software' (with `renderer`, its name) when WebGL draws on the CPU and
   * options.software is not set, else why the module did not load.
   */
  startVis3d(stage, options) {
    return Promise.resolve({ error: 'no display' });
  }

  /** Starts the display frames that drive the 3D render, on the window showing the stage. */
  runVisFrames(stage) {}

  /** Restarts them on the window showing the stage now (the pop-out, or the main window). */
  restartVisFrames(stage) {}

  /** Opens the pop-out window; null when it is refused. */
  openPopout() {
    return null;
  }

  /** Empties and dresses the pop-out, moves the panel into it; returns where the panel lived. */
  movePanelOut(win) {
    return null;
  }

  /** Puts the panel back where it lived. */
  movePanelHome(home) {}

  /** The panel's pop-out button {label, tip}, and whether the panel is out. */
  renderPopout(button, out) {}

  focusPopout(win) {}

  /** Calls gone when the pop-out's page goes (closed, reloaded, navigated away). */
  watchPopout(win, gone) {}

  /** True when the pop-out window is closed. */
  popoutClosed(win) {
    return true;
  }

  /** Closes the pop-out window; failures are ignored. */
  closePopout(win) {}

  /** The show's keys in the pop-out (keys: what they drive), with fog and flash let go when it loses the focus. */
  wirePopoutKeys(win, keys) {}

  /** The Scene files message line {text, kind: 'error'|'success'|''} and whether its Undo button shows. */
  renderSceneMsg(msg) {}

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

  /** Hands text to the browser as a downloaded file. */
  downloadFile(name, text, mime) {}

  /** Shows the Updates section's controls: the running version and the start-up check switch. */
  showUpdates({ version, auto }) {}

  /** The Updates message line {text, kind: 'error'|'success'|''}. */
  renderUpdateMessage(msg) {}

  /** Enables or disables "Check for updates". */
  renderUpdateCheck(enabled) {}

  /** The Install button: shown, its label (null keeps the label it has) and whether it can be pressed. */
  renderUpdateInstall({ shown, text, enabled }) {}

  /** The download's bar: shown, and its value and maximum (null value: no value yet, indeterminate). */
  renderUpdateProgress({ shown, value, max }) {}

  /** Shows the Remote control section with its switch, port and PIN ({on, port, pin}). */
  showRemote(settings) {}

  /** Ticks or unticks "Allow remote control". */
  renderRemoteSwitch(on) {}

  /** Puts a PIN in the PIN field. */
  renderRemotePin(pin) {}

  /** Puts a port in the Port field. */
  renderRemotePort(port) {}

  /** The address block: shown or hidden, the address (a link) and the QR code's SVG text. */
  renderRemoteInfo({ shown, url, qr }) {}

  /** The connected phones line. */
  renderRemoteClients(text) {}

  /** The Remote control message line {text, kind: 'error'|'success'|''}. */
  renderRemoteMessage(msg) {}

  /** Shows the FTC Live section with the saved settings ({host, event, field}). */
  showFtcLive(settings) {}

  /** Puts an address in the Address box. */
  renderFtcHost(host) {}

  /** The Event list: {options: [{value, text}], selected}. */
  renderFtcEvents(list) {}

  /** Ticks or unticks "Connected". */
  renderFtcSwitch(on) {}

  /** The status line beside the switch {text, kind: 'muted'|'amber'|'green'}. */
  renderFtcStatus(status) {}

  /** The FTC Live message line {text, kind: 'error'|'success'|''}. */
  renderFtcMessage(msg) {}

  /**
   * The trigger list: [{heading, rows}], each row {id, label, note, name, tip,
   * bound, selected, options: [{value, text}], groups: [{label, options}]}.
   */
  renderFtcTriggers(groups) {}

  /** One trigger row again, after its binding changed. */
  renderFtcTrigger(row) {}

  /** Reveals the Autosave section, the folder lists and the autosave clauses of the name notes. */
  showAutosave() {}

  /**
   * The switch and, per kind, the folder line and the status line:
   * {on, kinds: {rig|scenes: {folder, chosen, status: {text, kind}}}}.
   */
  renderAutosave(state) {}

  /** The Autosave section's message line {text, kind: 'error'|'success'|''}. */
  renderAutosaveMsg(msg) {}

  /**
   * A folder list under Rig files or Scene files: {title, note, rows}, each
   * row {file, name, time, button: 'open'|'current'|'replace', text, title}.
   */
  renderFolderList(kind, list) {}

  /** Reveals the System section. */
  showSystem() {}

  /** The "Minimise to system tray" switch: checked and enabled. */
  renderSystem({ on, enabled }) {}

  /** The System message line {text, kind: 'error'|'success'|''}. */
  renderSystemMsg(msg) {}
}
