// The match triggers: what the lights do at each moment of a match. Each
// trigger is bound to at most one action, stored with the feed's settings;
// an action runs through the same controller operations the operator's
// buttons use, so a triggered scene behaves exactly like a pressed one, and
// the phones are told at once.

import { reasonOf } from '../core/util.js';
import * as R from './trigger-rules.js';

/**
 * The controller operations a trigger runs, the same ones the operator's buttons use.
 * @typedef {object} TriggerApp
 * @property {(id: string) => {id: string}|null} sceneById a scene of the library, or null
 * @property {(id: string) => unknown} playScene
 * @property {() => unknown} sceneGo
 * @property {() => unknown} onStopScene
 * @property {() => unknown} releaseAll
 * @property {(on: boolean) => unknown} flashAll
 * @property {(on: boolean) => unknown} fogAll
 * @property {(on: boolean) => unknown} setHaze
 * @property {Parameters<typeof R.actionChoices>[0]|null} [library] the scene library the lists offer
 * @property {{publish: (now: boolean) => unknown}|null} [remote] the phones, told at once
 */

export class MatchTriggers {
  /**
   * @param {object} deps
   * @param {TriggerApp} deps.app the controller
   * @param {import('../views/view.js').NullView} deps.view
   * @param {{setTimeout: Function, clearTimeout: Function}} deps.time
   * @param {() => {triggers: Object<string, string>}} deps.settings the feed's settings, tidied
   * @param {(patch: object) => void} deps.save merges a patch into the feed's settings
   * @param {(text: string) => void} deps.log a line in the feed's log
   * @param {(text: string) => void} deps.logError an error line in the feed's log
   * @param {(text: string, kind: string) => void} deps.say the feed's message line
   */
  constructor({ app, view, time, settings, save, log, logError, say }) {
    this.app = app;
    this.view = view;
    this.time = time;
    this.settings = settings;
    this.save = save;
    this.log = log;
    this.logError = logError;
    this.say = say;
    // The off timers of a timed flash and fog burst: they are never cancelled
    // by the feed, so a burst that started always ends on time.
    this._off = { flash: null, fog: null };
  }

  /**
   * Does what the trigger is bound to.
   * @param {string} id
   * @param {{test?: boolean}} [options] test: the Test button, not a match
   * @returns {boolean} whether an action ran
   */
  fire(id, { test = false } = {}) {
    const row = R.triggerRow(id);
    if (!row) return false;
    const action = this.settings().triggers[id] ?? '';
    if (action === '') {
      if (test) this.say(R.nothingSet(row.label), '');
      return false;
    }
    const run = this._runner(row, action);
    if (!run) return false;
    try {
      run();
    } catch (err) {
      this.logError(R.failedLog(row.label, reasonOf(err)));
      return false;
    }
    this.log(R.firedLog(row.label, test));
    this.app.remote?.publish(true);
    return true;
  }

  /** What an action does, or null when it can do nothing (a scene since deleted, an unknown kind). */
  _runner(row, action) {
    const app = this.app;
    const { kind, arg } = R.parseAction(action);
    switch (kind) {
      case 'scene': {
        const scene = app.sceneById(arg);
        if (!scene) {
          this.logError(R.goneSceneLog(row.label));
          return null;
        }
        return () => app.playScene(scene.id);
      }
      case 'stop':
        return () => app.onStopScene();
      case 'go':
        return () => app.sceneGo();
      case 'blackout':
        return () => app.releaseAll();
      case 'flash':
        return () => this._timed('flash', (on) => app.flashAll(on), R.FTC_FLASH_MS);
      case 'fog':
        return () => this._timed('fog', (on) => app.fogAll(on), R.FTC_FOG_MS);
      case 'haze':
        return () => app.setHaze(arg === 'on');
      default:
        return null;
    }
  }

  /** On now and off after ms; a second start within the time restarts the wait rather than ending early. */
  _timed(name, turn, ms) {
    turn(true);
    if (this._off[name] !== null) this.time.clearTimeout(this._off[name]);
    this._off[name] = this.time.setTimeout(() => {
      this._off[name] = null;
      turn(false);
    }, ms);
  }

  /**
   * Binds a trigger: an unknown id is refused, an empty action removes the
   * binding, anything else is saved as it stands.
   * @returns {boolean} whether it was saved
   */
  setTrigger(id, action) {
    if (!R.triggerRow(id)) return false;
    const triggers = { ...this.settings().triggers };
    const text = typeof action === 'string' ? action : '';
    if (text === '') delete triggers[id];
    else triggers[id] = text;
    this.save({ triggers });
    this.view.ftclive.renderFtcTrigger(this._rowOf(R.triggerRow(id), triggers));
    return true;
  }

  /** The whole trigger list, with each row's choices from the library as it is now. */
  renderTriggers() {
    const triggers = this.settings().triggers;
    this.view.ftclive.renderFtcTriggers(R.FTC_TRIGGER_GROUPS.map((group) => ({
      heading: group.heading,
      rows: group.rows.map((row) => this._rowOf(row, triggers)),
    })));
  }

  /** One row as the view draws it. */
  _rowOf(row, triggers) {
    const binding = triggers[row.id] ?? '';
    const { options, groups } = R.actionChoices(this.app.library ?? { sections: [], scenes: [] }, binding);
    return {
      id: row.id,
      label: row.label,
      note: row.note,
      name: R.whenName(row.label),
      tip: R.testTip(row.label),
      bound: binding !== '',
      selected: binding,
      options,
      groups,
    };
  }
}
