// The keyboard of a show: the GO and BACK keys (bound, checked and stored
// here for the settings to call), the scenes' own keys and the rail's hold
// keys, decided in one place for every window that has keys. The view hands
// each key-down and key-up over and cancels the key's default when told to.

import { CUE_KEYS_KEY, boundMessage, capturePress, cueActionOf, readCueKeys } from './cue-keys.js';
import { sceneKeyOf, sceneWithKey } from './scene-keys.js';
import { HOLD_MACHINE_KEYS } from '../shell/key-map.js';

const HOLD_KEYS = HOLD_MACHINE_KEYS;
/** The kind of fixture each hold needs; without one its button is disabled and its key does nothing. */
const HOLD_NEEDS = Object.freeze({ fog: 'fogger', flash: 'bar' });

const isAction = (action) => action === 'go' || action === 'back';
const lower = (press) => (typeof press?.key === 'string' ? press.key.toLowerCase() : '');
/** Which physical key a press is, so its key-up is known whatever Shift did to its character. */
const keyId = (press) => (typeof press?.code === 'string' && press.code !== '' ? press.code : lower(press));
/** An editor flag, whether it is a getter or a method. */
const flag = (owner, name) => {
  const value = owner?.[name];
  return typeof value === 'function' ? Boolean(value.call(owner)) : Boolean(value);
};

export const keyMethods = {
  /** The GO/BACK keys from the store, made safe (start-up). */
  _loadCueKeys() {
    this._cueKeys = readCueKeys(this.store.getJSON(CUE_KEYS_KEY, null));
    this._heldCueKeys = new Set();
  },

  /** {go?, back?}: the keys bound now. */
  get cueKeys() {
    return { ...this._cueKeys };
  },

  /**
   * One key-down while a capture button waits for action's key. A good key
   * is bound and saved. Returns what the capture does next — `stop` (with
   * `clear` the message line is emptied; a Tab keeps its default and moves
   * on), `ignore`, or go on waiting — and the message to show, if any.
   * @returns {{stop?: true, clear?: true, ignore?: true, bound?: string, message?: {text: string, kind: string}}}
   */
  captureCueKey(action, press) {
    const step = capturePress(press, action, this._cueKeys, this.library.scenes);
    if (step.error) return { message: { text: step.error, kind: 'error' } };
    if (!step.key) return step;
    this.setCueKey(action, step.key);
    return { stop: true, bound: step.key, message: { text: boundMessage(step.key, action), kind: 'success' } };
  },

  /** Binds a checked key to GO or BACK and saves. */
  setCueKey(action, key) {
    if (!isAction(action) || typeof key !== 'string' || key === '') return;
    this._cueKeys = { ...this._cueKeys, [action]: key };
    this._saveCueKeys();
  },

  /** Unbinds GO or BACK and saves. */
  clearCueKey(action) {
    if (!isAction(action) || !this._cueKeys[action]) return;
    const { [action]: _gone, ...rest } = this._cueKeys;
    this._cueKeys = rest;
    this._saveCueKeys();
  },

  /** Stored in this browser; the capture buttons and the playbar's tooltips follow. */
  _saveCueKeys() {
    this.store.setJSON(CUE_KEYS_KEY, this._cueKeys);
    this.view.cueKeys.render(this.cueKeys);
    this._renderPlayback();
  },

  // ---- the key handler ----

  /**
   * Scene keys (and GO/BACK keys) are live only where the Scenes tab can be
   * shown — Show and Program mode — with no dialog open and the scene
   * editor neither open nor waiting for a key.
   */
  sceneKeysLive(dialogOpen = false) {
    const mode = this.uiMode;
    if ((mode !== 'show' && mode !== 'program') || dialogOpen) return false;
    return !(flag(this.editor, 'isOpen') || flag(this.editor, 'capturing'));
  },

  /**
   * A key-down in a window that takes the show's keys. In order: a GO/BACK
   * key while a scene plays; a scene's key (never F or J); the fog and
   * flash hold keys. Nothing with Ctrl, Meta or Alt held, nor an auto-repeat
   * (a held GO/BACK key's repeats are still cancelled, so they never reach
   * the control under them).
   * @param {{key: string, code?: string, ctrlKey?: boolean, metaKey?: boolean, altKey?: boolean, repeat?: boolean}} press
   * @param {{typing?: boolean, dialogOpen?: boolean}} [where] keys going into a text field; a dialog open
   * @returns {'go'|'back'|'scene'|'fog'|'flash'|'repeat'|null} what the key did; anything but null cancels its default
   */
  keyDown(press, { typing = false, dialogOpen = false } = {}) {
    if (!press || press.ctrlKey || press.metaKey || press.altKey) return null;
    if (press.repeat) return this._heldCueKeys.has(keyId(press)) ? 'repeat' : null;
    const live = !typing && this.sceneKeysLive(dialogOpen);

    const action = cueActionOf(press, this._cueKeys);
    if (action && live && this.player.active) {
      if (action === 'go') this.sceneGo();
      else this.sceneBack();
      this._heldCueKeys.add(keyId(press));
      return action;
    }

    const hold = HOLD_KEYS[lower(press)];
    if (!hold) {
      const key = live ? sceneKeyOf(press) : null;
      const scene = key ? sceneWithKey(this.library.scenes, key) : null;
      if (!scene) return null;
      this.pressScene(scene.id);
      return 'scene';
    }

    if (typing || !this.state.fixtures.some((f) => this.kindOf(f) === HOLD_NEEDS[hold])) return null;
    this.holdMachine(hold, 'key', true);
    return hold;
  },

  /**
   * A key-up checks nothing but what the key was holding: a key can always
   * be let go (a hold the rail's button still has goes on). Returns whether
   * its default is cancelled (a GO/BACK key's is: Space presses a focused
   * button as it comes up).
   */
  keyUp(press) {
    const hold = HOLD_KEYS[lower(press)];
    if (hold) this.holdMachine(hold, 'key', false);
    return this._heldCueKeys.delete(keyId(press));
  },

  /** Focus went into a text field or left the window: the hold keys let go, as their key-ups may now never come. */
  releaseHoldKeys() {
    this.holdMachine('flash', 'key', false);
    this.holdMachine('fog', 'key', false);
  },
};
