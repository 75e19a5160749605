// The Record dialog: what to record (the hand changes, or the whole look of
// the selection or the rig) and where it goes (a new scene, a new cue at the
// end of a scene, or into an existing cue, where it wins over what the cue
// already says). It draws through the view's renderRecord.

import { CONFIG_APP } from '../rig/fixture.js';
import { cloneJson, readShow } from '../show/scene-file.js';
import { newCue } from './cue-edit.js';
import * as T from './editor-texts.js';

const INTO = new Set(['new', 'cue', 'into']);

export class RecordDialog {
  /** @param {object} host the controller */
  constructor(host) {
    this.host = host;
    this.isOpen = false;
    this.form = null;
    this.message = { text: '', kind: '' };
  }

  /** Opens the dialog with its choices preset; never in Show mode. */
  open() {
    const host = this.host;
    if (host.uiMode === 'show') return;
    const playing = host.player?.scene ?? null;
    const scenes = host.library.scenes;
    const scene = playing && host.sceneById(playing.id) ? playing.id : scenes[0]?.id ?? null;
    this.form = {
      mode: host.programmerSize > 0 ? 'changes' : 'all',
      into: 'new',
      name: T.NEW_NAME,
      section: 'General',
      scene,
      cue: this._cueFor(scene),
    };
    this.message = { text: '', kind: '' };
    this.isOpen = true;
    this.render();
  }

  close() {
    if (!this.isOpen) return;
    this.isOpen = false;
    this.form = null;
    this.host.view.record.render(null);
  }

  /** The cue preset for a scene: the playing cue when that scene plays, else the first. */
  _cueFor(id) {
    const player = this.host.player;
    return player?.scene?.id === id ? player.idx : 0;
  }

  /** One choice changed: mode, into, name, section, scene or cue. */
  set(field, value) {
    if (!this.isOpen) return;
    const form = this.form;
    if (field === 'mode') form.mode = value === 'changes' && this.host.programmerSize > 0 ? 'changes' : 'all';
    else if (field === 'into') form.into = INTO.has(value) && (value === 'new' || this._hasScenes) ? value : 'new';
    else if (field === 'name' || field === 'section') form[field] = String(value ?? '');
    else if (field === 'scene') {
      if (!this.host.sceneById(value)) return;
      form.scene = value;
      form.cue = this._cueFor(value);
    } else if (field === 'cue') {
      const n = this.host.sceneById(form.scene)?.cues.length ?? 0;
      const k = Math.trunc(Number(value));
      if (k >= 0 && k < n) form.cue = k;
    } else return;
    this.render();
  }

  get _hasScenes() {
    return this.host.library.scenes.length > 0;
  }

  /** "● Record": stores the look where chosen, clears the programmer record and closes. */
  record() {
    if (!this.isOpen) return false;
    const host = this.host;
    const form = this.form;
    const entries = host.recordLook(form.mode);
    if (entries.length === 0) {
      this.message = { text: T.NOTHING_TO_RECORD, kind: 'error' };
      this.render();
      return false;
    }
    let scene;
    let where;
    if (form.into === 'new') {
      const name = form.name.trim() || T.NEW_NAME;
      const id = host.uniqueSceneId(name);
      ({ show: { scenes: [scene] } } = readShow({ app: CONFIG_APP, scenes: [{ id, name, cues: [newCue(entries)] }] }));
      scene.id = id;
      scene.section = host.ensureSection(form.section);
      where = T.whereNewScene(scene.name);
    } else {
      const stored = host.sceneById(form.scene);
      if (!stored) return false;
      scene = cloneJson(stored);
      if (form.into === 'cue') {
        scene.cues.push(newCue(entries));
        where = T.whereNewCue(scene.name, scene.cues.length);
      } else {
        const k = Math.min(form.cue, scene.cues.length - 1);
        scene.cues[k].set.push(...entries);
        where = T.whereCue(scene.name, k + 1);
      }
    }
    host.saveScene(scene);
    host.clearProgrammer();
    host._addLog('sys', T.recordedLog(entries.length, where));
    this.close();
    host.editor?.sceneRecorded(scene.id);
    return true;
  }

  onProgrammerChange() {
    if (!this.isOpen) return;
    if (this.form.mode === 'changes' && this.host.programmerSize === 0) this.form.mode = 'all';
    this.render();
  }

  libraryChanged() {
    if (!this.isOpen) return;
    const form = this.form;
    if (!this.host.sceneById(form.scene)) {
      form.scene = this.host.library.scenes[0]?.id ?? null;
      form.cue = this._cueFor(form.scene);
    }
    if (!this._hasScenes) form.into = 'new';
    this.render();
  }

  render() {
    if (this.isOpen) this.host.view.record.render(this.model());
  }

  model() {
    const host = this.host;
    const form = this.form;
    const n = host.programmerSize;
    const k = host.programmer?.size ?? 0;
    const selected = host.selected.size;
    const chosen = host.sceneById(form.scene);
    return {
      mode: form.mode,
      changes: { text: n > 0 ? T.myChanges(n, k) : T.NO_CHANGES, enabled: n > 0 },
      whole: { text: selected > 0 ? T.wholeOfSelected(selected) : T.WHOLE_LOOK },
      into: form.into,
      intoEnabled: this._hasScenes,
      name: form.name,
      section: form.section,
      sections: host.library.sections.map((sec) => sec.name),
      scenes: host.library.scenes.map((s) => ({ id: s.id, name: s.name })),
      scene: form.scene,
      cues: (chosen?.cues ?? []).map((cue, i) => ({ index: i, text: T.cueChoice(i + 1, cue.label) })),
      cue: form.cue,
      message: this.message,
    };
  }
}
