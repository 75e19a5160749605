// The cue editor's place in the controller: built at mount, and asked first
// whenever the app is about to enter Show mode, where nothing half-built may
// survive.

import { SAVE_OR_DISCARD } from './editor-texts.js';
import { SceneEditor } from './scene-editor.js';

export const editorMethods = {
  /** Builds the scene editor (start-up). */
  _mountEditor() {
    this.editor = new SceneEditor(this);
  },

  /** "● Record" in the Programmer's head. */
  openRecord() {
    this.editor?.openRecord();
  },

  /**
   * Before entering Show mode: the editor closes under its own rule for
   * unsaved work (the first attempt with unsaved changes refuses, with a
   * hint), and the Record dialog closes.
   * @returns {boolean} whether Show mode may be entered
   */
  _editorAllowsShow() {
    const editor = this.editor;
    if (!editor) return true;
    if (editor.isOpen && !editor.close()) {
      this.showHint(SAVE_OR_DISCARD);
      return false;
    }
    editor.record.close();
    return true;
  },
};
