// The scene library: one scene file held by the controller and written to the
// local store on every change. Storing and deleting scenes, import (add or
// replace), export, restoring the built-ins and one level of undo.

import { BUILT_IN_SCENES } from './default-scenes.js';
import { SCENES_KEY, SCENE_SECTIONS, SECTION_NAME_MAX, cloneJson, readShow, showFile, slugify } from './scene-file.js';
import { dedupeSceneKeys } from './scene-keys.js';
import * as T from './scene-texts.js';
import { freeId, trimCut } from './scene-values.js';

const DEFAULT_SECTION_IDS = new Set(SCENE_SECTIONS.map((sec) => sec.id));
const SCENE_FILE_TYPE = Object.freeze({ description: 'Scene file', accept: { 'application/json': ['.json'] } });

const reasonOf = (err) => (err && typeof err.message === 'string' && err.message) || (typeof err === 'string' && err)
  || 'unknown error';

/** The show a file holds, or the error that refuses it; JSON that cannot be parsed is its own case. */
function parseShow(text) {
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    return { error: T.NOT_JSON, notJson: true };
  }
  return { data, ...readShow(data) };
}

export const libraryMethods = {
  // ---- load and save ----

  /** Reads the stored library; the built-ins only when nothing readable is stored. */
  _loadLibrary() {
    const stored = this.store.get(SCENES_KEY);
    const read = stored === null ? null : parseShow(stored);
    const show = read && !read.error ? read.show : readShow(BUILT_IN_SCENES).show;
    this.library = show;
    this._undoLibrary = null;
    this._undoName = null;
  },

  /** Writes the library to the store; a refusal is logged and loses nothing in memory. */
  _saveLibrary() {
    const reason = this.store.trySet(SCENES_KEY, JSON.stringify(showFile(this.library, this.time.wallNow())));
    if (reason !== null) this._addLog('err', T.storeRefused(reason));
  },

  /** After every change: store it, redraw the list, and stop a player whose scene is gone. */
  _libraryChanged() {
    this._saveLibrary();
    this._buildScenes();
    const playing = this.player?.scene;
    if (playing && !this.sceneById(playing.id)) this.player.stop();
  },

  // ---- scenes and sections ----

  sceneById(id) {
    return this.library.scenes.find((scene) => scene.id === id) ?? null;
  },

  /** The name's slug (or "scene"), with "-2", "-3", … until no scene has it. */
  uniqueSceneId(name) {
    const ids = new Set(this.library.scenes.map((scene) => scene.id));
    return freeId(slugify(name) || 'scene', (id) => ids.has(id));
  },

  /**
   * The id of the section named name (case-insensitively) or whose id is its
   * slug; otherwise a new section, appended. A blank name means General.
   */
  ensureSection(name) {
    const typed = typeof name === 'string' && name.trim() !== '' ? name.trim() : 'General';
    const slug = slugify(typed);
    const lower = typed.toLowerCase();
    const found = this.library.sections.find((sec) => sec.name.toLowerCase() === lower || (slug && sec.id === slug));
    if (found) return found.id;
    const ids = new Set(this.library.sections.map((sec) => sec.id));
    const id = freeId(slug || 'section', (candidate) => ids.has(candidate));
    const section = { id, name: trimCut(typed, SECTION_NAME_MAX) };
    this.library = { ...this.library, sections: [...this.library.sections, section] };
    this._saveLibrary();
    return id;
  },

  /** Stores a scene: in place of the one with its id, or appended. A playing copy takes it at its next GO. */
  saveScene(scene) {
    const copy = cloneJson(scene);
    const scenes = [...this.library.scenes];
    const at = scenes.findIndex((s) => s.id === copy.id);
    if (at >= 0) scenes[at] = copy;
    else scenes.push(copy);
    this.library = { ...this.library, scenes };
    this._libraryChanged();
    this.player?.replaceScene(copy);
  },

  /** Removes a scene (stopping it first if it plays) and any section left empty but the three defaults. */
  deleteScene(id) {
    if (!this.sceneById(id)) return false;
    if (this.player?.scene?.id === id) this.player.stop();
    const scenes = this.library.scenes.filter((scene) => scene.id !== id);
    const used = new Set(scenes.map((scene) => scene.section));
    const sections = this.library.sections.filter((sec) => used.has(sec.id) || DEFAULT_SECTION_IDS.has(sec.id));
    this.library = { sections, scenes };
    this._libraryChanged();
    return true;
  },

  // ---- files ----

  /** The library as a scene file, with the scene set's name when it has one. */
  sceneFileData() {
    const data = showFile(this.library, this.time.wallNow());
    const name = this.names?.scenes ?? '';
    return name !== '' ? { ...data, name } : data;
  },

  /**
   * Merges a read show into the library. "replace" swaps the library for it;
   * "add" appends new sections, replaces scenes with the same id in place and
   * appends the rest, the library's own scenes keeping their keys. The
   * library as it was becomes the undo copy.
   * @returns {{added: number, updated: number, notes: string[]}}
   */
  _mergeScenes(show, how) {
    this._undoLibrary = cloneJson(this.library);
    this._undoName = null;
    const incoming = cloneJson(show);
    const notes = [];
    let added = 0;
    let updated = 0;
    if (how === 'replace') {
      this.library = { sections: incoming.sections, scenes: incoming.scenes };
      added = incoming.scenes.length;
    } else {
      const sections = [...this.library.sections];
      const sectionIds = new Set(sections.map((sec) => sec.id));
      for (const sec of incoming.sections) {
        if (sectionIds.has(sec.id)) continue;
        sectionIds.add(sec.id);
        sections.push(sec);
      }
      const scenes = [...this.library.scenes];
      const at = new Map(scenes.map((scene, i) => [scene.id, i]));
      for (const scene of incoming.scenes) {
        if (at.has(scene.id)) {
          scenes[at.get(scene.id)] = scene;
          updated++;
        } else {
          at.set(scene.id, scenes.length);
          scenes.push(scene);
          added++;
        }
      }
      this.library = { sections, scenes: dedupeSceneKeys(scenes, notes) };
    }
    this._afterReplace();
    return { added, updated, notes };
  },

  /** The library changed wholesale: the usual step, the live player's copy, the editor. */
  _afterReplace() {
    this._libraryChanged();
    const playing = this.player?.scene;
    if (playing) this.player.replaceScene(this.sceneById(playing.id) ?? playing);
    this.editor?.libraryReplaced();
  },

  /** Import — add or Import — replace: the scene-file picker, whose file goes to importScenes. */
  chooseSceneFile(how) {
    if (this._refuseInShow('importScenes', (text, kind) => this._sceneMsg(text, kind, true))) return false;
    this.view.settings.pickSceneFile(how === 'replace' ? 'replace' : 'add');
    return true;
  },

  /**
   * Imports a scene file chosen by the user. Refused in Show mode.
   * @param {{name?: string, text(): Promise<string>}} file
   * @param {'add'|'replace'} [how]
   */
  async importScenes(file, how = 'add') {
    if (this._refuseInShow('importScenes', (msg, kind) => this._sceneMsg(msg, kind, true))) return;
    let text;
    try {
      text = await this.withBusy('Reading the file…', () => file.text());
    } catch (err) {
      this._sceneMsg(T.readFailed(reasonOf(err)), 'error');
      return;
    }
    const read = parseShow(text);
    if (read.notJson) {
      this._sceneMsg(T.NOT_JSON, 'error');
      return;
    }
    if (read.error) {
      this._addLog('err', T.importFailed(read.error));
      this._sceneMsg(read.error, 'error');
      return;
    }
    const replace = how === 'replace';
    const previousName = this.names.scenes;
    const merged = this._mergeScenes(read.show, replace ? 'replace' : 'add');
    if (replace) {
      this._rebind('scenes', this._nameFrom(read.data, file));
      this._undoName = previousName;
    }
    const summary = replace ? T.replaced(read.show.scenes.length) : T.addedUpdated(merged.added, merged.updated);
    this._sceneMsg([summary, ...read.notes, ...merged.notes].join(' '), 'success', true);
    this._addLog('sys', T.importedLog(replace ? 'replace' : 'add', summary));
  },

  /**
   * Puts the built-in scenes back: deleted ones return, edited ones as
   * shipped, the user's own untouched. Refused in Show mode.
   */
  restoreScenes() {
    if (this._refuseInShow('restoreScenes', (text, kind) => this._sceneMsg(text, kind, true))) return;
    const { show } = readShow(BUILT_IN_SCENES);
    const merged = this._mergeScenes(show, 'add');
    this._sceneMsg([T.restored(merged.added, merged.updated), ...merged.notes].join(' '), 'success', true);
    this._addLog('sys', T.RESTORED_LOG);
  },

  /** Takes the library back to before the last import or restore; one level only. Refused in Show mode. */
  undoScenes() {
    if (!this._undoLibrary) return;
    if (this._refuseInShow('undoScenes', (text, kind) => this._sceneMsg(text, kind, true))) return;
    this.library = this._undoLibrary;
    this._undoLibrary = null;
    if (this._undoName !== null) {
      this._rebind('scenes', this._undoName);
      this._undoName = null;
    }
    this._afterReplace();
    this._sceneMsg(T.UNDONE, 'success');
    this._addLog('sys', T.UNDONE_LOG);
  },

  /**
   * Saves the library as a file: the host's save dialog in the desktop app;
   * in a browser its save picker where it has one, else a download.
   */
  async exportScenes() {
    const data = this.sceneFileData();
    const text = JSON.stringify(data, null, 2);
    const n = data.scenes.length;
    const fileName = this._exportName('scenes', 'ravelle-scenes');
    try {
      if (this.saveFile) {
        const path = await this.saveFile(fileName, text);
        if (path === null) {
          this._sceneMsg(T.SAVE_CANCELLED, '');
          return;
        }
        this._sceneMsg(T.savedTo(n, typeof path === 'string' ? path : ''), 'success');
      } else {
        const picked = await this.view.files.pickSaveFile(fileName, text, SCENE_FILE_TYPE);
        if (picked?.cancelled) return;
        if (picked) {
          this._sceneMsg(T.exportedTo(n, picked.name || fileName), 'success');
        } else {
          this.view.files.downloadFile(fileName, text, 'application/json');
          this._sceneMsg(T.exported(n), 'success');
        }
      }
    } catch (err) {
      this._addLog('err', T.exportFailedLog(n, reasonOf(err)));
      this._sceneMsg(T.saveFailed(reasonOf(err)), 'error');
      return;
    }
    this._addLog('sys', T.exportedLog(n));
  },

  /** The Scene files message line; Undo shows only when offered and there is something to undo. */
  _sceneMsg(text, kind, undo = false) {
    this.view.settings.renderSceneMsg({ text, kind, undo: undo && this._undoLibrary !== null });
  },
};
