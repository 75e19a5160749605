// The null twins of the show's views: the Scenes tab, the GO/BACK keys,
// the cue editor and the Record dialog. They draw nothing.

// ---- the Scenes tab, the show's keys, the cue editor and the Record dialog ----

export class NullScenesView {
  /**
   * Rebuilds the scene list from {editing, empty, groups: [{id, title, buttons}]}
   * (each button as scene-list.js's sceneButton shapes it).
   * @param {object} list
   */
  renderScenes(list) {}

  /**
   * The playing state: {shown, playing (the scene id or null), name, cue,
   * back: {enabled, tip}, go: {enabled, tip}} — the playbar, Stop, and the
   * playing scene's button marked.
   * @param {object} bar
   */
  renderPlayback(bar) {}

  /**
   * The Edit toggle on or off.
   * @param {boolean} on
   */
  renderSceneEditing(on) {}

  /**
   * The blind bar over the stage with its text, or hidden (null).
   * @param {string|null} text
   */
  renderBlind(text) {}
}

export class NullCueKeysView {
  /**
   * The GO/BACK capture buttons for the bound keys {go?, back?}.
   * @param {{go?: string, back?: string}} keys
   */
  render(keys) {}
}

export class NullEditorView {
  /**
   * The scene editor in place of the scene list (SceneEditor.model shapes
   * it), or null to show the list again.
   * @param {object|null} model
   */
  render(model) {}
}

export class NullRecordView {
  /**
   * The Record dialog open with its choices (RecordDialog.model shapes it), or null to close it.
   * @param {object|null} model
   */
  render(model) {}
}
