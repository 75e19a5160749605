// The Settings dialog (which section shows, the Rig files message line), the
// press-and-hold of Reset to defaults, the first-run welcome and the Setup
// actions at the top of the Rig tab. The dialog's desktop-only sections are
// revealed by their own modules once they find the host's services.

import { WELCOME_SKIP_KEY } from './shell-keys.js';
import { HoldMachine } from './shell-rules.js';
import {
  ALWAYS_SHOWN, DEFAULT_SECTION, LEAVE_SHOW, MENU_ORDER, RESET_CANCELLED, RESET_HOLD_MS, isMenuSection, resetHolding,
  stepSection,
} from './settings-rules.js';

export const settingsMethods = {
  _menuState() {
    this._menu ??= { open: false, section: DEFAULT_SECTION, shown: new Set(ALWAYS_SHOWN), hold: null };
    return this._menu;
  },

  get menuOpen() {
    return this._menu?.open ?? false;
  },

  /** The section shown (where the dialog opens next). */
  get menuSection() {
    return this._menu?.section ?? DEFAULT_SECTION;
  },

  /** The sections that can be chosen, in list order. */
  get menuSections() {
    const shown = this._menuState().shown;
    return MENU_ORDER.filter((name) => shown.has(name));
  },

  /**
   * Opens Settings, at section when given (else where it was left). Folder
   * lists and the match triggers' scene lists are brought up to date first.
   */
  openMenu(section) {
    const s = this._menuState();
    this.releaseReset();
    this.autosave?.refreshLists();
    this.ftclive?.refresh();
    this._menuMsg('', '');
    if (section !== undefined) this.showMenuSection(section);
    s.open = true;
    this.view.settings.openMenu(s.section);
  },

  /** The × button, Escape or a click outside the dialog. */
  closeMenu() {
    const s = this._menuState();
    this.releaseReset();
    if (!s.open) return;
    s.open = false;
    this.view.settings.closeMenu();
  },

  /**
   * Shows one section; a section that is not shown on this page cannot be
   * chosen. With focus, its entry in the list takes the keyboard focus.
   * @returns {boolean} whether the section is now the one shown
   */
  showMenuSection(name, focus = false) {
    const s = this._menuState();
    if (!s.shown.has(name)) return false;
    this.releaseReset();
    s.section = name;
    this.view.settings.renderMenuSection(name, focus);
    return true;
  },

  /** An arrow, Home or End key in the section list. */
  stepMenuSection(key) {
    const next = stepSection(this.menuSections, this.menuSection, key);
    if (next === null) return false;
    return this.showMenuSection(next, true);
  },

  /**
   * A desktop module found its host service (or lost it): its section joins
   * the list, or leaves it. The section shown falls back to the first when
   * its own goes.
   */
  revealMenuSection(name, shown = true) {
    const s = this._menuState();
    if (!isMenuSection(name) || ALWAYS_SHOWN.includes(name) || s.shown.has(name) === shown) return;
    if (shown) s.shown.add(name);
    else s.shown.delete(name);
    this.view.settings.renderMenuSections(this.menuSections);
    if (!shown && s.section === name) this.showMenuSection(DEFAULT_SECTION);
  },

  /** The Rig files message line: kind 'error', 'success' or '' (muted). */
  _menuMsg(text, kind) {
    this.view.settings.renderMenuMsg({ text, kind });
  },

  /**
   * In Show mode nothing that changes the rig's setup or a scene runs: the
   * action's refusal goes to say (the message line where it was pressed).
   * @param {keyof LEAVE_SHOW} action
   * @param {(text: string, kind: string) => void} say
   * @returns {boolean} whether the action is refused
   */
  _refuseInShow(action, say) {
    if (!Object.hasOwn(LEAVE_SHOW, action)) throw new Error(`No Show-mode refusal for "${action}"`);
    if (this.uiMode !== 'show') return false;
    say(LEAVE_SHOW[action], 'error');
    return true;
  },

  /** Import configuration: the rig-file picker, whose file goes to importConfig. */
  chooseRigFile() {
    if (this._refuseInShow('importConfig', (text, kind) => this._menuMsg(text, kind))) return false;
    this.view.settings.pickRigFile();
    return true;
  },

  // ---- Reset to defaults: press and hold ----

  _resetHold() {
    const s = this._menuState();
    s.hold ??= new HoldMachine({
      time: this.time,
      ms: RESET_HOLD_MS,
      onDone: () => this.resetConfig(),
      onHint: () => this._menuMsg(RESET_CANCELLED, ''),
      onChange: (target) => this.view.settings.renderResetHold(target !== null),
    });
    return s.hold;
  },

  /** Primary pointer button or Space/Enter down on Reset to defaults (key repeat is not a press). */
  pressReset() {
    if (this._refuseInShow('resetConfig', (text, kind) => this._menuMsg(text, kind))) return;
    if (this._resetHold().start('reset')) this._menuMsg(resetHolding(this.count), 'error');
  },

  /**
   * Any sign of letting go before the bar is full (released, left the
   * button, pointer cancelled, focus or window lost; the dialog opened,
   * closed or moved to another section) ends the hold with the cancelled
   * message. Nothing happens when no hold runs.
   */
  releaseReset() {
    this._menu?.hold?.release();
  },

  get resetHolding() {
    return this._menu?.hold?.holding ?? false;
  },

  // ---- first run ----

  /** At start-up: the welcome, unless a rig was set up here or it was dismissed since the app started. */
  _startWelcome() {
    if (this.configured || this.session.get(WELCOME_SKIP_KEY) === '1') return;
    this._welcomeOpen = true;
    this.view.welcome.showWelcome();
  },

  get welcomeOpen() {
    return this._welcomeOpen === true;
  },

  /** "Not now", Escape, or on the way to one of the ways in. Remembered until the app is closed. */
  dismissWelcome() {
    this.session.set(WELCOME_SKIP_KEY, '1');
    if (!this._welcomeOpen) return;
    this._welcomeOpen = false;
    this.view.welcome.hideWelcome();
  },

  /**
   * "Import a configuration": the same rig-file picker as Settings. Refused
   * in Show mode, where the refusal is read in Settings at Rig files.
   */
  welcomeImport() {
    this.dismissWelcome();
    if (this.uiMode === 'show' && !this.menuOpen) this.openMenu('rig');
    this.chooseRigFile();
  },

  /** "Set up my rig — step by step": the Rig tab, and the wizard for a fresh rig. */
  welcomeSetup() {
    this.dismissWelcome();
    this.setTab('setup');
    this.openWizard('fresh');
  },

  /** A Setup action: the setup wizard, editing the rig there is ('edit') or from nothing ('fresh'). */
  openWizard(mode) {
    this.wizard?.open(mode);
  },
};
