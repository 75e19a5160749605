// The page's view: one view object per area of the page (top bar, link,
// rail, layout, Scenes tab, Rig tab, stage, Programmer, console, the Settings
// dialog, the welcome, the setup wizard …), each drawing its NullView twin's
// hooks into the document, and the show's keys. Only what spans areas is
// drawn here: every fixture's cards (the Rig tab's and the Programmer's
// strip, with the stage), and the mode and tab, which the rail and the layout
// share. It reads the controller to draw and calls its operations on input;
// it never changes the controller's state itself.

import { ConsoleView } from './view-console.js';
import { ControlStrip } from './view-control-cards.js';
import { CueKeysView } from './view-cue-keys.js';
import { DiagnosticsView } from './view-diagnostics.js';
import { FtcLiveView } from './view-ftclive.js';
import { EditorView } from './view-editor.js';
import { FilesView } from './view-files.js';
import { HelpView } from './view-help.js';
import { PointerUse, dialogOpen, isTyping } from './view-kit.js';
import { LayoutView } from './view-layout.js';
import { LinkView } from './view-link.js';
import { ProgrammerView } from './view-programmer.js';
import { RecordView } from './view-record.js';
import { RailView } from './view-rail.js';
import { RigView } from './view-rig.js';
import { RoomView } from './view-room.js';
import { SettingsView } from './view-settings.js';
import { ScenesView } from './view-scenes.js';
import { wireShowKeys } from './view-keys.js';
import { StageView } from './view-stage.js';
import { RemoteView } from './view-remote.js';
import { TopBarView } from './view-topbar.js';
import { UpdatesView } from './view-updates.js';
import { AutosaveView } from './view-autosave.js';
import { EditionView } from './view-edition.js';
import { SystemView } from './view-system.js';
import { OutputView } from './view-output.js';
import { WelcomeView } from './view-welcome.js';
import { WizardView } from './view-wizard.js';
import { NullView } from './view.js';
import { isDiagKey, isFoldKey } from '../shell/shell-rules.js';
import { isHelpKey } from '../shell/key-map.js';

export class DomView extends NullView {
  /** @param {Document} doc */
  constructor(doc) {
    super();
    this.doc = doc;
    this.pointerUse = new PointerUse(doc);
    this.top = new TopBarView(doc);
    this.rail = new RailView(doc, this.pointerUse);
    this.layout = new LayoutView(doc);
    this.scenes = new ScenesView(doc);
    this.rig = new RigView(doc);
    this.room = new RoomView(doc);
    this.stage = new StageView(doc);
    this.programmer = new ProgrammerView(doc, this.pointerUse);
    this.strip = new ControlStrip(doc, this.pointerUse);
    this.console = new ConsoleView(doc);
    this.diag = new DiagnosticsView(doc);
    this.link = new LinkView(this.top, this.diag);
    this.updates = new UpdatesView(doc);
    this.remote = new RemoteView(doc);
    this.ftclive = new FtcLiveView(doc);
    this.autosave = new AutosaveView(doc);
    this.edition = new EditionView(doc);
    this.system = new SystemView(doc);
    this.output = new OutputView(doc);
    this.settings = new SettingsView(doc);
    this.welcome = new WelcomeView(doc);
    this.wizard = new WizardView(doc);
    this.editor = new EditorView(doc);
    this.record = new RecordView(doc);
    this.cueKeys = new CueKeysView(doc);
    this.files = new FilesView(doc);
    this.help = new HelpView(doc);
    this.tab = null;
    this.collapsed = false;
    // The setup cards and the card strip are drawn only while they are
    // shown (a scene redraws every fixture on every beat); showing them
    // draws them whole.
    this.progView = null;
  }

  bind(c) {
    const parts = [
      this.top, this.rail, this.layout, this.scenes, this.rig, this.room, this.stage, this.programmer, this.strip,
      this.console, this.diag, this.updates, this.remote, this.ftclive, this.settings, this.welcome, this.wizard,
      this.autosave, this.system, this.output, this.editor, this.record, this.cueKeys, this.stage.popout, this.stage.vis3d,
      this.help,
    ];
    for (const part of parts) part.bind(c);
    wireShowKeys(this.doc.defaultView, c);
    this.doc.addEventListener('keydown', (ev) => {
      if (isFoldKey(ev, { typing: isTyping(this.doc), dialogOpen: dialogOpen(this.doc) })) {
        ev.preventDefault();
        c.setSideCollapsed(!c.sideCollapsed);
      } else if (isDiagKey(ev)) {
        ev.preventDefault();
        c.toggleDiagnostics();
      } else if (isHelpKey(ev) && !ev.defaultPrevented && !ev.target?.closest?.('[data-capturing]')) {
        // A scene or a GO/Back key given F1 has taken it already.
        ev.preventDefault();
        c.openHelp();
      }
    });
  }

  // ---- the mode and the tabs: the top bar, the rail and the layout ----

  renderMode(mode, tabs) {
    this.top.renderMode(mode);
    this.rail.renderMode(tabs);
  }

  renderTab(tab) {
    const shown = this.rigShown;
    this.tab = tab;
    this.rail.renderTab(tab, this.collapsed);
    this.layout.renderTab(tab);
    if (this.rigShown && !shown) this.rig.renderAll();
  }

  renderCollapsed(collapsed) {
    const shown = this.rigShown;
    this.collapsed = collapsed;
    this.rail.renderCollapsed(collapsed);
    this.layout.renderCollapsed(collapsed);
    if (this.tab) this.rail.renderTab(this.tab, collapsed);
    if (this.rigShown && !shown) this.rig.renderAll();
  }

  /** Whether the Rig tab, with the setup cards, is on screen. */
  get rigShown() {
    return this.tab === 'setup' && !this.collapsed;
  }

  // ---- every fixture's cards and the stage ----

  buildFixtureCards(count) {
    this.rig.build(count);
    this.strip.build();
  }

  renderFixture(i) {
    if (this.rigShown) this.rig.renderFixture(i);
    if (this.progView === 'each') this.strip.renderFixture(i);
    this.stage.requestFrame();
  }

  renderAll() {
    if (this.rigShown) this.rig.renderAll();
    if (this.progView === 'each') this.strip.renderAll();
    this.stage.requestFrame();
  }

  renderSummary(summary) {
    this.rig.renderSummary(summary);
    if (this.progView === 'each') this.strip.renderAll();
  }

  renderSelection(selected) {
    this.rig.renderSelection(selected);
    this.strip.renderSelection(selected);
    this.stage.renderSelection(selected);
  }

  renderProgView(view) {
    this.progView = view;
    this.programmer.renderProgView(view);
    if (view === 'each') this.strip.renderAll();
  }
}
