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
import {
  NullSettingsView, NullWelcomeView, NullFilesView, NullUpdatesView, NullRemoteView, NullFtcLiveView, NullAutosaveView,
  NullSystemView,
} from './null-settings.js';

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
  NullSettingsView,
  NullWelcomeView,
  NullFilesView,
  NullUpdatesView,
  NullRemoteView,
  NullFtcLiveView,
  NullAutosaveView,
  NullSystemView,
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
    this.settings = new NullSettingsView();
    this.welcome = new NullWelcomeView();
    this.wizard = new NullWizardView();
    this.files = new NullFilesView();
    this.updates = new NullUpdatesView();
    this.remote = new NullRemoteView();
    this.ftclive = new NullFtcLiveView();
    this.autosave = new NullAutosaveView();
    this.system = new NullSystemView();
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
}
