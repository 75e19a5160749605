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
import { NullStageView } from './null-stage.js';
import { NullHelpView } from './null-help.js';
import { NullEditionView } from './view-edition.js';
import {
  NullSettingsView, NullWelcomeView, NullFilesView, NullUpdatesView, NullRemoteView, NullFtcLiveView, NullAutosaveView,
  NullSystemView,
} from './null-settings.js';
import { NullOutputView } from './null-output.js';

export * from './null-shell.js';
export * from './null-show.js';
export * from './null-rig.js';
export * from './null-stage.js';
export * from './null-settings.js';
export * from './null-help.js';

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
    this.stage = new NullStageView();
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
    this.edition = new NullEditionView();
    this.system = new NullSystemView();
    this.output = new NullOutputView();
    this.help = new NullHelpView();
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
}
