// The Scenes tab: a button per scene grouped by section, Edit mode, the
// playbar with GO and BACK, Stop, and the blind bar over the stage. What a
// press means lives here; drawing is the view's (scene-list.js shapes it).

import { blindText, playbar, sceneList } from './scene-list.js';

export const scenesTabMethods = {
  /** Whether pressing a scene opens it in the editor instead of playing it. */
  get sceneEditing() {
    return this._sceneEditing === true;
  },

  /**
   * What pressing a scene means, for its button and its key alike: in Edit
   * mode the editor opens it, otherwise it plays.
   */
  pressScene(id) {
    if (this.sceneEditing) this.editor?.open(id);
    else this.playScene(id);
  },

  /**
   * Edit mode on or off; never on in Show mode, where nothing can be edited.
   * Turning it off closes the scene editor, under its rule for unsaved work:
   * while the editor refuses, Edit mode stays on.
   */
  setSceneEditing(on) {
    const editing = Boolean(on) && this.uiMode !== 'show';
    if (editing === this.sceneEditing) return;
    if (!editing && this.editor?.isOpen && !this.editor.close()) return;
    this._sceneEditing = editing;
    this.view.scenes.renderSceneEditing(editing);
    this._buildScenes();
  },

  /** "+ New scene": a new scene in the editor. */
  newScene() {
    this.editor?.openNew();
  },

  /** Redraws the scene list from the library, then the playing state. */
  _buildScenes() {
    this.view.scenes.renderScenes(sceneList(this.library, this.sceneEditing));
    this._renderPlayback();
  },

  /** The playbar, Stop and the playing scene's button, for the live player as it is now. */
  _renderPlayback() {
    this.view.scenes.renderPlayback(playbar(this.player, this.cueKeys));
  },

  /** The blind bar over the stage; the editor hears of every start, move and stop of a preview. */
  _renderBlind() {
    const player = this.blindPlayer;
    const scene = player.scene ?? (this.blinding ? { name: this.blindName ?? '', cues: [] } : null);
    this.view.scenes.renderBlind(this.blinding ? blindText(scene, player.idx) : null);
    this.editor?.onBlindChange();
  },
};
