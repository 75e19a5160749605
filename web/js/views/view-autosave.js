// The Autosave section (its switch, each kind's folder, Change… button and
// status line, its message line), the folder lists under Rig files and
// Scene files, and the desktop-only clauses of those sections' notes. Its
// controls call the controller's AutosavePanel (`c.autosave`), which exists
// only in the desktop app.

import { el } from './view-kit.js';

const KINDS = ['rig', 'scenes'];

function renderMsg(node, { text, kind }) {
  node.textContent = text;
  node.dataset.kind = kind === 'error' || kind === 'success' ? kind : '';
}

export class AutosaveView {
  constructor(doc) {
    this.doc = doc;
    this.section = doc.getElementById('settings-autosave');
    this.switch = doc.getElementById('autosave-on');
    this.message = doc.getElementById('autosave-msg');
    /** kind → {dir, change, status} */
    this.kinds = new Map();
    for (const box of this.section?.querySelectorAll('[data-autosave-kind]') ?? []) {
      this.kinds.set(box.dataset.autosaveKind, {
        dir: box.querySelector('[data-autosave-dir]'),
        change: box.querySelector('[data-autosave-change]'),
        status: box.querySelector('[data-autosave-status]'),
      });
    }
    this.lists = { rig: doc.getElementById('rig-folder-list'), scenes: doc.getElementById('scenes-folder-list') };
    this.c = null;
  }

  bind(c) {
    this.c = c;
    this.switch?.addEventListener('change', () => c.autosave?.setOn(this.switch.checked));
    for (const [kind, parts] of this.kinds) {
      parts.change.addEventListener('click', () => c.autosave?.chooseFolder(kind));
    }
    for (const kind of KINDS) {
      this.lists[kind]?.addEventListener('click', (ev) => {
        const button = ev.target.closest?.('button[data-folder-file]');
        if (!button || button.disabled) return;
        c.autosave?.open(kind, button.dataset.folderFile);
      });
    }
  }

  // Un-hiding the section gives it its entry in the Settings dialog.
  // A plain browser with files of its own shows them too: they stop being desktop-only parts.
  showAutosave() {
    const parts = [this.section, ...Object.values(this.lists), ...this.doc.querySelectorAll('[data-autosave-part]')];
    for (const part of parts) {
      if (!part) continue;
      part.hidden = false;
      part.removeAttribute('data-desktop');
    }
  }

  renderAutosave({ on, kinds }) {
    if (this.switch) this.switch.checked = on;
    for (const [kind, parts] of this.kinds) {
      const k = kinds[kind];
      if (!k) continue;
      parts.dir.textContent = k.folder;
      parts.dir.title = k.chosen ? k.folder : '';
      parts.dir.classList.toggle('is-unset', !k.chosen);
      renderMsg(parts.status, k.status);
    }
  }

  renderAutosaveMsg(msg) {
    if (this.message) renderMsg(this.message, msg);
  }

  /** One folder list: its heading, then its note or one row per file with its button. */
  renderFolderList(kind, { title, note, tone, rows }) {
    const box = this.lists[kind];
    if (!box) return;
    const doc = this.doc;
    const children = [el(doc, 'h4', { class: 'folder-list-title', text: title })];
    if (rows.length === 0) {
      children.push(el(doc, 'p', { class: 'folder-list-note', text: note, dataset: { kind: tone } }));
    } else {
      const list = el(doc, 'div', { class: 'folder-rows', role: 'list' });
      for (const row of rows) {
        const button = el(doc, 'button', {
          type: 'button',
          class: 'btn btn-small' + (row.button === 'replace' ? ' is-recording' : ''),
          text: row.text,
          title: row.title || undefined,
          disabled: row.button === 'current',
          dataset: { folderFile: row.file, folderButton: row.button },
        });
        list.append(el(doc, 'div', {
          class: 'folder-row' + (row.button === 'current' ? ' is-current' : ''),
          role: 'listitem',
          dataset: { folderRow: row.file },
        }, [
          el(doc, 'span', { class: 'folder-row-name', text: row.name, title: row.file }),
          el(doc, 'span', { class: 'folder-row-time mono', text: row.time }),
          button,
        ]));
      }
      children.push(list);
    }
    box.classList.add('folder-list');
    box.replaceChildren(...children);
  }
}
