// The cue editor: a scene's draft edited in place of the Scenes list, so the
// visualiser and the Programmer stay in reach. It never puts an unsaved cue
// on the rig — its preview is always blind — and no single press throws
// work away: leaving a draft with unsaved changes takes a second press.
// It drives the controller only through its public operations and draws
// through the view's renderEditor.

import { cloneJson, slugify } from '../show/scene-file.js';
import { capturePress } from './key-capture.js';
import { editCue, newCue, readDraft, readValuesText, valuesText } from './cue-edit.js';
import { RecordDialog } from './record-dialog.js';
import * as T from './editor-texts.js';

/** How long the first press of Delete scene waits for the second. */
export const DELETE_CONFIRM_MS = 4000;

const FIELDS = new Set(['name', 'section', 'desc', 'button', 'color', 'loop']);

export class SceneEditor {
  /** @param {object} host the controller */
  constructor(host) {
    this.host = host;
    this.draft = null;
    this.isNew = false;
    this.dirty = false;
    this._leaveAsked = false;
    /** Cue indices whose values are open as text. */
    this.openValues = new Set();
    /** Cue index → {text, error|null, warning}: the values box as typed, and what reading it said. */
    this.texts = new Map();
    this.message = { text: '', kind: '' };
    this._capturing = false;
    this._deleteTimer = null;
    this._changes = 0;
    this.record = new RecordDialog(host);
  }

  get view() {
    return this.host.view;
  }

  get isOpen() {
    return this.draft !== null;
  }

  /** Whether the scene key button is waiting for a key. */
  get capturing() {
    return this._capturing;
  }

  // ---- opening and leaving ----

  /** Opens a library scene's copy, if leaving the draft open now is allowed. */
  open(id) {
    const scene = this.host.sceneById(id);
    if (!scene || !this._leave()) return false;
    this._start(cloneJson(scene), false);
    return true;
  }

  /** A new scene, unsaved from the start. */
  openNew() {
    if (!this._leave()) return false;
    this._start({ id: null, name: T.NEW_NAME, desc: '', section: 'general', button: 'card', cues: [newCue()] }, true);
    this.message = { text: T.NOT_SAVED_YET, kind: '' };
    this.render();
    return true;
  }

  /** Back to the Scenes list, if leaving is allowed; a running preview stops. */
  close() {
    if (!this.isOpen) return true;
    if (!this._leave()) return false;
    this._shut();
    return true;
  }

  _shut() {
    this._disarmDelete();
    this._capturing = false;
    this.draft = null;
    if (this.host.blinding) this.host.stopBlind();
    this.view.editor.render(null);
  }

  /**
   * Whether the draft may be left: with unsaved changes the first attempt
   * warns and refuses, the next goes ahead.
   */
  _leave() {
    if (!this.isOpen || !this.dirty || this._leaveAsked) return true;
    this._leaveAsked = true;
    this._say(T.UNSAVED, 'error');
    return false;
  }

  _start(draft, isNew) {
    this._disarmDelete();
    this._capturing = false;
    this.draft = { ...draft, sectionName: this._sectionName(draft.section) };
    this.isNew = isNew;
    this.dirty = isNew;
    this._leaveAsked = false;
    this.openValues.clear();
    this.texts.clear();
    this.message = { text: '', kind: '' };
    this.host.setTab('scenes');
    this.render();
  }

  _sectionName(id) {
    return this.host.library.sections.find((sec) => sec.id === id)?.name ?? id ?? '';
  }

  /** An edit: unsaved from now, and a leave needs asking again. */
  _edited() {
    this.dirty = true;
    this._leaveAsked = false;
  }

  _say(text, kind = '') {
    this.message = { text, kind };
    this.render();
  }

  // ---- the form ----

  /** One of the scene's fields as typed or chosen: name, section, desc, button, color, loop. */
  setField(field, value) {
    if (!this.isOpen || !FIELDS.has(field)) return;
    const d = this.draft;
    if (field === 'section') d.sectionName = String(value ?? '');
    else if (field === 'loop') {
      if (value) d.loop = true;
      else delete d.loop;
    } else d[field] = String(value ?? '');
    this._edited();
    this.render();
  }

  /** Starts or stops waiting for the scene's key. */
  setCapturing(on) {
    if (!this.isOpen || this._capturing === Boolean(on)) return;
    this._capturing = Boolean(on);
    if (this._capturing) this.message = { text: '', kind: '' };
    this.render();
  }

  /**
   * A key-down while the key button waits. Returns what the button does
   * next: `stop` (Tab keeps its default and moves on), `ignore`, or nothing
   * to go on waiting.
   * @returns {{stop?: true, ignore?: true}}
   */
  captureKey(press) {
    if (!this._capturing) return { stop: true };
    const step = capturePress(press, this.host.library.scenes, this.isNew ? null : this.draft.id, this.host.cueKeys);
    if (step.ignore) return step;
    if (step.stop) {
      this._capturing = false;
      if (step.clear) this.message = { text: '', kind: '' };
      this.render();
      return step;
    }
    if (step.error) {
      this._say(step.error, 'error');
      return {};
    }
    this.draft.key = step.key;
    this._capturing = false;
    this._edited();
    this.message = { text: '', kind: '' };
    this.render();
    return { stop: true };
  }

  clearKey() {
    if (!this.isOpen) return;
    this._capturing = false;
    if (this.draft.key !== undefined) {
      delete this.draft.key;
      this._edited();
    }
    this.render();
  }

  // ---- cues ----

  /** A cue's label, fade, delay, follow or mode as typed. */
  setCue(k, field, value) {
    const cue = this.draft?.cues[k];
    if (!cue) return;
    this.draft.cues[k] = editCue(cue, field, value);
    this._edited();
    this.render();
  }

  /** Opens or hides a cue's values as text. */
  toggleValues(k) {
    if (!this.draft?.cues[k]) return;
    if (this.openValues.has(k)) this.openValues.delete(k);
    else this.openValues.add(k);
    this.render();
  }

  /**
   * The values box typed into: text that reads replaces the cue's entries
   * (with the reader's notes as a warning); text that does not stays with its
   * reason, and the cue keeps its last good entries.
   */
  setValuesText(k, text) {
    const cue = this.draft?.cues[k];
    if (!cue) return;
    const read = readValuesText(String(text));
    if (read.error) this.texts.set(k, { text: String(text), error: read.error, warning: '' });
    else {
      this.draft.cues[k] = { ...cue, set: read.entries };
      this.texts.set(k, { text: String(text), error: null, warning: read.notes.join(' ') });
    }
    this._edited();
    this.render();
  }

  /**
   * Take stage look (`all`) replaces cue k's entries with the look on stage;
   * Add my changes (`changes`) appends the hand changes. An override cue
   * takes the whole rig, since whatever it leaves out goes dark.
   */
  takeStage(k, mode = 'all') {
    const cue = this.draft?.cues[k];
    if (!cue) return;
    const entries = this.host.recordLook(mode, cue.block === true);
    const set = mode === 'changes' ? [...cue.set, ...entries] : entries;
    this.draft.cues[k] = { ...cue, set };
    this.texts.delete(k);
    this.host.clearProgrammer();
    this._edited();
    this._say(mode === 'changes' ? T.changesAdded(k + 1) : T.replacedWithStage(k + 1), 'success');
  }

  /** "+ Cue from stage": an override cue holding the whole look of the whole rig. */
  addCueFromStage() {
    if (!this.isOpen) return;
    this.draft.cues.push(newCue(this.host.recordLook('all', true)));
    this.host.clearProgrammer();
    this._edited();
    this.render();
  }

  /** "+ Empty cue": an override cue with nothing in it. */
  addEmptyCue() {
    if (!this.isOpen) return;
    this.draft.cues.push(newCue());
    this._edited();
    this.render();
  }

  /** Swaps cue k with its neighbour (by = -1 earlier, +1 later); its open box and text go with it. */
  moveCue(k, by) {
    const cues = this.draft?.cues;
    const j = k + by;
    if (!cues || !cues[k] || !cues[j]) return;
    [cues[k], cues[j]] = [cues[j], cues[k]];
    const swap = (set) => {
      const hasK = set.has(k);
      const hasJ = set.has(j);
      set.delete(k);
      set.delete(j);
      if (hasK) set.add(j);
      if (hasJ) set.add(k);
    };
    swap(this.openValues);
    const tk = this.texts.get(k);
    const tj = this.texts.get(j);
    this.texts.delete(k);
    this.texts.delete(j);
    if (tk) this.texts.set(j, tk);
    if (tj) this.texts.set(k, tj);
    this._edited();
    this.render();
  }

  /** Removes cue k (never the last one); every open values box closes. */
  deleteCue(k) {
    const cues = this.draft?.cues;
    if (!cues || cues.length <= 1 || !cues[k]) return;
    cues.splice(k, 1);
    this.openValues.clear();
    this.texts.clear();
    this._edited();
    this.render();
  }

  // ---- reading, saving, previewing ----

  /** The draft read as a file would be, or null after saying why it cannot be. */
  _readable() {
    for (const [k, t] of [...this.texts].sort((a, b) => a[0] - b[0])) {
      if (t.error) {
        this._say(T.cueUnread(k + 1), 'error');
        return null;
      }
    }
    if (this.draft.name.trim() === '') {
      this._say(T.NEEDS_NAME, 'error');
      return null;
    }
    const { sectionName, ...draft } = this.draft;
    return readDraft({ ...draft, id: this.isNew ? slugify(draft.name) || 'scene' : draft.id });
  }

  save() {
    if (!this.isOpen) return false;
    const scene = this._readable();
    if (!scene) return false;
    const other = scene.key ? this.host.library.scenes.find((s) => s.key === scene.key && s.id !== this.draft.id) : null;
    if (other) {
      this._say(T.keyNowPlays(scene.key, other.name), 'error');
      return false;
    }
    scene.section = this.host.ensureSection(this.draft.sectionName);
    scene.id = this.isNew ? this.host.uniqueSceneId(scene.name) : this.draft.id;
    this.host.saveScene(scene);
    this.host._addLog('sys', T.savedLog(scene.name, scene.cues.length));
    this._adopt(this.host.sceneById(scene.id) ?? scene);
    this._say(T.SAVED, 'success');
    return true;
  }

  /** The draft becomes a copy of a stored scene: no longer new, nothing unsaved. */
  _adopt(scene) {
    const open = this.openValues;
    this.draft = { ...cloneJson(scene), sectionName: this._sectionName(scene.section) };
    this.isNew = false;
    this.dirty = false;
    this._leaveAsked = false;
    for (const k of [...open]) if (!this.draft.cues[k]) open.delete(k);
    this.texts.clear();
  }

  /** Duplicate: the draft as it stands, saved as a new scene with no key, and opened. */
  duplicate() {
    if (!this.isOpen || this.isNew) return false;
    const scene = this._readable();
    if (!scene) return false;
    delete scene.key;
    scene.name = (scene.name + T.COPY_SUFFIX).slice(0, 80);
    scene.section = this.host.ensureSection(this.draft.sectionName);
    scene.id = this.host.uniqueSceneId(scene.name);
    this.host.saveScene(scene);
    this.host._addLog('sys', T.savedLog(scene.name, scene.cues.length));
    this._disarmDelete();
    this.openValues.clear();
    this._adopt(this.host.sceneById(scene.id) ?? scene);
    this._say(T.THE_COPY, 'success');
    return true;
  }

  /** Delete scene: the first press arms it for 4 s, the second deletes and closes. */
  deleteScene() {
    if (!this.isOpen || this.isNew) return;
    if (this._deleteTimer === null) {
      this._deleteTimer = this.host.time.setTimeout(() => {
        this._deleteTimer = null;
        this.render();
      }, DELETE_CONFIRM_MS);
      this.render();
      return;
    }
    this._disarmDelete();
    const { id, name } = this.draft;
    this.host.deleteScene(id);
    this.host._addLog('sys', T.deletedLog(name));
    this._shut();
  }

  _disarmDelete() {
    if (this._deleteTimer === null) return;
    this.host.time.clearTimeout(this._deleteTimer);
    this._deleteTimer = null;
  }

  /** Plays the draft blind from cue k (the footer's Preview: from cue 1, or stops one that runs). */
  preview(k = 0) {
    if (!this.isOpen) return;
    const scene = this._readable();
    if (!scene) return;
    const at = Math.min(Math.max(0, Math.trunc(Number(k)) || 0), scene.cues.length - 1);
    this.host.startBlind(scene, at);
    this._say(T.previewing(at + 1), '');
  }

  /** The footer's button: a preview from cue 1, or the end of the one that runs. */
  togglePreview() {
    if (this.host.blinding) this.host.stopBlind();
    else this.preview(0);
  }

  /** The blind preview started, moved or stopped. */
  onBlindChange() {
    if (this.isOpen) this.render();
  }

  /**
   * The programmer record changed: Add my changes shows its count. A fader
   * dragged notes a change on every step, so only a new count redraws.
   */
  onProgrammerChange() {
    const n = this.host.programmerSize;
    if (n === this._changes) return;
    this._changes = n;
    if (this.isOpen) this.render();
    this.record.onProgrammerChange();
  }

  /**
   * The library was replaced underneath (import, restore, undo): a new draft
   * is left alone; a scene that is gone makes the draft new again; otherwise
   * a draft with nothing unsaved follows the library's copy.
   */
  libraryReplaced() {
    this.record.libraryChanged();
    if (!this.isOpen || this.isNew) return;
    const stored = this.host.sceneById(this.draft.id);
    if (!stored) {
      this.isNew = true;
      this.dirty = true;
      this._leaveAsked = false;
      this._say(T.GONE, 'error');
      return;
    }
    if (this.dirty) return;
    this._adopt(stored);
    this.render();
  }

  /** A scene was stored by Record: an open, unchanged draft of it shows the new version. */
  sceneRecorded(id) {
    if (!this.isOpen || this.isNew || this.dirty || this.draft.id !== id) return;
    const stored = this.host.sceneById(id);
    if (stored) {
      this._adopt(stored);
      this.render();
    }
  }

  // ---- the Record dialog ----

  openRecord() {
    this.record.open();
  }

  // ---- drawing ----

  render() {
    if (!this.isOpen) return;
    this.view.editor.render(this.model());
  }

  /** What the view draws: the form, the cue cards and the message line. */
  model() {
    const d = this.draft;
    const host = this.host;
    const blinding = host.blinding;
    const liveIdx = blinding ? host.blindPlayer?.idx ?? null : null;
    const changes = host.programmerSize;
    const n = d.cues.length;
    return {
      title: this.isNew ? T.NEW_TITLE : T.EDIT_TITLE,
      name: d.name,
      section: d.sectionName,
      sections: host.library.sections.map((sec) => sec.name),
      desc: d.desc,
      button: d.button,
      color: d.color ?? T.SED_COLOR_DEFAULT,
      colorEnabled: d.button === 'big' || d.button === 'medium',
      key: {
        label: this._capturing ? 'Press a key…' : d.key ? d.key.toUpperCase() : 'Click, then press a key',
        capturing: this._capturing,
        canClear: Boolean(d.key),
      },
      loop: d.loop === true,
      cues: d.cues.map((cue, k) => {
        const typed = this.texts.get(k);
        const open = this.openValues.has(k);
        return {
          number: k + 1,
          label: cue.label,
          fade: cue.fade,
          delay: cue.delay ?? '',
          follow: cue.follow ?? '',
          block: cue.block === true,
          summary: cue.set.length > 0 ? cue.set.map((e) => T.entryText(e)) : [T.EMPTY_CUE_TEXT],
          open,
          // Only an open box shows its text; a closed one is written when it opens.
          text: typed ? typed.text : open ? valuesText(cue.set) : '',
          error: typed?.error ?? '',
          warning: typed?.warning ?? '',
          first: k === 0,
          last: k === n - 1,
          only: n === 1,
          live: liveIdx === k,
          changes,
        };
      }),
      inLibrary: !this.isNew,
      deleteArmed: this._deleteTimer !== null,
      previewing: blinding,
      message: this.message,
    };
  }
}
