// The Settings dialog: the section list and its keyboard, the sections
// themselves, the name fields and the name chips beside the panel titles,
// the Rig files and Scene files buttons with their file pickers and message
// lines, and Reset to defaults with its press-and-hold fill.

import { MENU_SECTIONS, RESET_HOLD_MS, versionLine } from '../shell/settings-rules.js';
import { SETTINGS_NAV_KEYS } from '../shell/key-map.js';
import { HOLD_KEYS, el, focusGuard, renderMsg, setIdleValue } from './view-kit.js';

const NAV_KEYS = new Set(SETTINGS_NAV_KEYS);

export class SettingsView {
  constructor(doc) {
    this.doc = doc;
    this.dialog = doc.getElementById('settings');
    this.nav = doc.getElementById('settings-nav');
    this.version = doc.getElementById('settings-version');
    this.menuMsgs = [...doc.querySelectorAll('[data-menu-msg]')];
    this.sceneMsg = doc.getElementById('scene-msg');
    this.sceneUndo = doc.getElementById('scene-undo');
    this.resetButton = doc.getElementById('reset-btn');
    this.rigInput = doc.getElementById('rig-file-input');
    this.sceneInput = doc.getElementById('scene-file-input');
    this.nameFields = new Map([...doc.querySelectorAll('[data-name-field]')].map((f) => [f.dataset.nameField, f]));
    this.chips = new Map([...doc.querySelectorAll('[data-name-chip]')].map((b) => [b.dataset.nameChip, b]));
    /** name → {entry, section}; section may be null until a module adds it. */
    this.parts = new Map();
    /** The sections listed at the last redraw of the list. */
    this.listed = null;
    this.sceneImportHow = 'add';
  }

  bind(c) {
    const doc = this.doc;
    const win = doc.defaultView;
    this.version.textContent = versionLine(win.RV_EDITION);
    this._buildNav(c);

    doc.getElementById('settings-btn').addEventListener('click', () => c.openMenu());
    this.dialog.querySelector('[data-close-settings]').addEventListener('click', () => c.closeMenu());
    // Escape closes the dialog by itself: the controller follows whatever closed it.
    this.dialog.addEventListener('close', () => c.closeMenu());
    // The dialog's own box fills it, so a press on the dialog element itself is on the backdrop.
    this.dialog.addEventListener('click', (ev) => {
      if (ev.target === this.dialog) c.closeMenu();
    });

    for (const [kind, field] of this.nameFields) {
      field.addEventListener('change', () => c.setName(kind, field.value));
    }
    for (const [kind, chip] of this.chips) chip.addEventListener('click', () => c.editName(kind));

    doc.getElementById('export-config').addEventListener('click', () => c.exportConfig());
    doc.getElementById('import-config').addEventListener('click', () => c.chooseRigFile());
    doc.getElementById('export-sheet').addEventListener('click', () => c.exportSetupSheet());
    this.rigInput.addEventListener('change', () => {
      const file = this.rigInput.files?.[0];
      if (file) c.importConfig(file);
    });

    doc.getElementById('export-scenes').addEventListener('click', () => c.exportScenes());
    doc.getElementById('import-scenes-add').addEventListener('click', () => c.chooseSceneFile('add'));
    doc.getElementById('import-scenes-replace').addEventListener('click', () => c.chooseSceneFile('replace'));
    doc.getElementById('restore-scenes').addEventListener('click', () => c.restoreScenes());
    this.sceneUndo.addEventListener('click', () => c.undoScenes());
    this.sceneInput.addEventListener('change', () => {
      const file = this.sceneInput.files?.[0];
      if (file) c.importScenes(file, this.sceneImportHow);
    });

    this._bindReset(c);
  }

  /** The list's entries, and each section's visibility followed from its hidden attribute. */
  _buildNav(c) {
    const doc = this.doc;
    for (const { name, title } of MENU_SECTIONS) {
      const section = doc.getElementById('settings-' + name);
      const entry = el(doc, 'button', {
        type: 'button',
        id: 'settings-tab-' + name,
        class: 'settings-entry' + (name === 'reset' ? ' settings-entry-reset' : ''),
        role: 'tab',
        'aria-selected': 'false',
        'aria-controls': 'settings-' + name,
        tabindex: '-1',
        dataset: { menuEntry: name },
        text: title,
      });
      entry.addEventListener('click', () => c.showMenuSection(name));
      this.nav.append(entry);
      let observer = null;
      if (section) {
        section.classList.add('settings-section');
        section.setAttribute('role', 'tabpanel');
        section.setAttribute('aria-labelledby', entry.id);
        // A desktop module reveals its section by un-hiding it (or through the controller).
        if (!section.hidden) c.revealMenuSection(name, true);
        observer = new doc.defaultView.MutationObserver(() => c.revealMenuSection(name, !section.hidden));
        observer.observe(section, { attributes: true, attributeFilter: ['hidden'] });
      }
      this.parts.set(name, { entry, section, observer });
    }
    this.renderMenuSections(c.menuSections);
    this.nav.addEventListener('keydown', (ev) => {
      if (!NAV_KEYS.has(ev.key)) return;
      ev.preventDefault();
      c.stepMenuSection(ev.key);
    });
  }

  _bindReset(c) {
    const doc = this.doc;
    const button = this.resetButton;
    button.style.setProperty('--reset-hold-ms', RESET_HOLD_MS + 'ms');
    const guard = focusGuard(doc.defaultView, () => c.releaseReset());
    const press = () => {
      c.pressReset();
      guard.press();
    };
    const release = () => {
      guard.release();
      c.releaseReset();
    };
    button.addEventListener('pointerdown', (ev) => {
      if (ev.button === 0 && ev.isPrimary) press();
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointerleave', () => c.releaseReset());
    button.addEventListener('pointercancel', () => c.releaseReset());
    button.addEventListener('blur', () => c.releaseReset());
    button.addEventListener('contextmenu', (ev) => ev.preventDefault());
    button.addEventListener('keydown', (ev) => {
      if (!HOLD_KEYS.has(ev.key)) return;
      ev.preventDefault();
      if (!ev.repeat) press();
    });
    button.addEventListener('keyup', (ev) => {
      if (!HOLD_KEYS.has(ev.key)) return;
      ev.preventDefault();
      release();
    });
    doc.defaultView.addEventListener('blur', () => c.releaseReset());
    doc.addEventListener('visibilitychange', () => {
      if (doc.visibilityState === 'hidden') c.releaseReset();
    });
  }

  // ---- the dialog ----

  openMenu(section) {
    this.renderMenuSection(section, false);
    if (!this.dialog.open) this.dialog.showModal();
    this.parts.get(section)?.entry.focus();
  }

  closeMenu() {
    if (this.dialog.open) this.dialog.close();
  }

  renderMenuSection(section, focus) {
    for (const [name, { entry, section: node }] of this.parts) {
      const on = name === section;
      entry.setAttribute('aria-selected', String(on));
      entry.tabIndex = on ? 0 : -1;
      entry.classList.toggle('is-selected', on);
      node?.classList.toggle('is-current', on);
    }
    if (focus) this.parts.get(section)?.entry.focus();
  }

  renderMenuSections(sections) {
    const listedBefore = this.listed ?? new Set();
    this.listed = new Set(sections);
    for (const [name, { entry, section }] of this.parts) {
      const shown = sections.includes(name);
      entry.hidden = !shown;
      if (!section) continue;
      // A section its module has just un-hidden may not be listed yet (its
      // observer runs later): only one that leaves the list is hidden again.
      if (shown) section.hidden = false;
      else if (listedBefore.has(name)) section.hidden = true;
    }
  }

  renderMenuMsg(msg) {
    for (const node of this.menuMsgs) renderMsg(node, msg);
  }

  renderSceneMsg({ text, kind, undo }) {
    renderMsg(this.sceneMsg, { text, kind });
    this.sceneUndo.hidden = !undo;
  }

  renderResetHold(holding) {
    // Restarting the fill needs a frame without the class.
    this.resetButton.classList.remove('is-holding');
    if (holding) {
      void this.resetButton.offsetWidth;
      this.resetButton.classList.add('is-holding');
    }
  }

  // ---- names ----

  renderName(kind, name, chip) {
    const field = this.nameFields.get(kind);
    if (field) setIdleValue(field, name);
    const button = this.chips.get(kind);
    if (!button) return;
    button.textContent = chip.text;
    button.title = chip.title;
    button.classList.toggle('is-unnamed', chip.unnamed);
  }

  focusName(kind) {
    const field = this.nameFields.get(kind);
    if (!field) return;
    field.focus();
    field.select();
  }

  // ---- file pickers ----

  pickRigFile() {
    this.rigInput.value = '';
    this.rigInput.click();
  }

  pickSceneFile(how) {
    this.sceneImportHow = how;
    this.sceneInput.value = '';
    this.sceneInput.click();
  }
}
