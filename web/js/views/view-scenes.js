// The Scenes tab: the panel head's Edit toggle and Stop, the playbar with
// GO and Back, the scene buttons grouped by section; and the blind bar over
// the stage. Presses go to the controller; what to draw comes from it.

import { EDIT_HINT, NEW_SCENE, NO_SCENES, editLabel } from '../show/scene-list.js';
import { el, onPress } from './view-kit.js';

export class ScenesView {
  constructor(doc) {
    this.doc = doc;
    this.edit = doc.getElementById('scene-edit-btn');
    this.stop = doc.getElementById('scene-stop-btn');
    this.bar = doc.getElementById('playbar');
    this.barName = doc.getElementById('playbar-name');
    this.barCue = doc.getElementById('playbar-cue');
    this.back = doc.getElementById('scene-back-btn');
    this.go = doc.getElementById('scene-go-btn');
    this.list = doc.getElementById('scene-list');
    this.blind = doc.getElementById('blind-bar');
    this.blindText = doc.getElementById('blind-text');
    this.blindStop = doc.getElementById('blind-stop');
    this.playing = null;
  }

  bind(c) {
    this.edit.addEventListener('click', () => c.setSceneEditing(!c.sceneEditing));
    this.blindStop.addEventListener('click', () => c.stopBlind());
    // Scenes, GO, Back and Stop act on the press, not on the release.
    onPress(this.stop, () => this.stop, () => c.onStopScene());
    onPress(this.go, () => this.go, () => c.sceneGo());
    onPress(this.back, () => this.back, () => c.sceneBack());
    onPress(this.list, (target) => target.closest('[data-scene-id]'), (button) => c.pressScene(button.dataset.sceneId));
    this.list.addEventListener('click', (ev) => {
      if (ev.target.closest?.('[data-new-scene]')) c.newScene();
    });
  }

  renderSceneEditing(on) {
    this.edit.textContent = editLabel(on);
    this.edit.setAttribute('aria-pressed', String(on));
  }

  renderScenes({ editing, empty, groups }) {
    const doc = this.doc;
    const nodes = [];
    if (editing) {
      nodes.push(el(doc, 'button', { type: 'button', class: 'btn scene-new', dataset: { newScene: '' }, text: NEW_SCENE }));
      nodes.push(el(doc, 'p', { class: 'scene-hint', text: EDIT_HINT }));
    }
    if (empty) nodes.push(el(doc, 'p', { class: 'empty-note', text: NO_SCENES }));
    for (const group of groups) {
      nodes.push(el(doc, 'section', { class: 'scene-group', dataset: { section: group.id } }, [
        el(doc, 'h3', { class: 'section-title scene-group-title', text: group.title }),
        el(doc, 'div', { class: 'scene-grid' }, group.buttons.map((b) => this._button(b))),
      ]));
    }
    this.list.classList.toggle('is-editing', editing);
    this.list.replaceChildren(...nodes);
    this._markPlaying(this.playing);
  }

  _button(b) {
    const doc = this.doc;
    const tags = [];
    if (b.badge) tags.push(el(doc, 'span', { class: 'scene-badge', text: b.badge }));
    if (b.key) tags.push(el(doc, 'kbd', { class: 'scene-key', text: b.key }));
    const parts = [el(doc, 'span', { class: 'scene-name', text: b.name })];
    if (b.desc) parts.push(el(doc, 'span', { class: 'scene-desc', text: b.desc }));
    if (tags.length > 0) parts.push(el(doc, 'span', { class: 'scene-tags' }, tags));
    const button = el(doc, 'button', {
      type: 'button', class: `scene-btn scene-${b.look}`, title: b.tip, dataset: { sceneId: b.id, look: b.look },
    }, parts);
    if (b.color) button.style.setProperty('--scene-color', b.color);
    return button;
  }

  renderPlayback(bar) {
    this.bar.hidden = !bar.shown;
    this.barName.textContent = bar.name;
    this.barCue.textContent = bar.cue;
    for (const [button, state] of [[this.back, bar.back], [this.go, bar.go]]) {
      button.disabled = !state.enabled;
      button.title = state.tip;
    }
    this.stop.classList.toggle('is-live', bar.shown);
    this.playing = bar.playing;
    this._markPlaying(bar.playing);
  }

  _markPlaying(id) {
    for (const button of this.list.querySelectorAll('[data-scene-id]')) {
      const on = button.dataset.sceneId === id;
      button.classList.toggle('is-playing', on);
      if (on) button.setAttribute('aria-current', 'true');
      else button.removeAttribute('aria-current');
    }
  }

  renderBlind(text) {
    this.blind.hidden = text === null;
    this.blindText.textContent = text ?? '';
  }
}
