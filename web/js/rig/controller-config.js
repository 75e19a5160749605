// The rig as a whole: its file (snapshot, reading, export, import), the one
// operation that replaces it, and Reset to defaults.

import { DEFAULT_MODE, MAX_FIXTURES, isMode, newFixture } from './fixture.js';
import { CONFIGURED_KEY, COUNT_KEY, MODE_KEY, RIG_KEYS, ROOM_KEY } from './rig-keys.js';
import {
  NOT_JSON, appliedLog, defaultRig, exportWhat, exportedLog, importFailedLog, imported, readRigFile, resetDone,
  rigFile,
} from './rig-file.js';
import { normaliseRoom } from './room.js';
import { clampNum, reasonOf } from '../core/util.js';

export const configMethods = {
  /** The rig file of the live patch: the rig as patched, never as lit. */
  configSnapshot() {
    return rigFile({
      count: this.count,
      mode: this.mode,
      room: this.room,
      fixtures: this.state.fixtures,
      order: this.order,
      name: this.names.rig,
      at: this.time.wallNow(),
    });
  },

  /** What autosave writes: the same record as an export. */
  rigFileData() {
    return this.configSnapshot();
  },

  /** {error} for a file that is not a rig file, else the repaired rig with its notes. */
  _readConfig(data) {
    return readRigFile(data, this.room);
  },

  /**
   * Replaces the rig: patch, room and stage order; every live attribute starts
   * fresh and the master is left alone. The selection and the hand changes
   * belong to the rig that went, so both are cleared.
   * @param {{count:number, defaultMode:string, room:object, heads:object[], order:number[]}} rig
   *   as `_readConfig` gives it
   * @param {string} [how] the word the log uses: "imported", "reset to defaults", "opened from …"
   */
  applyConfig(rig, how = 'imported') {
    this.player?.stop();
    this._sweepStop();

    const heads = Array.isArray(rig.heads) ? rig.heads : [];
    const count = clampNum(Math.round(Number(rig.count)) || heads.length || 1, 1, MAX_FIXTURES);
    this.count = count;
    this.mode = isMode(rig.defaultMode) ? rig.defaultMode : DEFAULT_MODE;
    this.room = normaliseRoom(rig.room);
    this.store.setJSON(ROOM_KEY, this.room);
    this._updateCam();

    const fixtures = [];
    for (let i = 0; i < count; i++) {
      const h = heads[i] ?? {};
      const mode = isMode(h.mode) ? h.mode : this.mode;
      fixtures.push(newFixture(mode, h.addr ?? null, h.mount, h.pos, h.flip, h.orient, h.aim));
    }
    this.state.fixtures = fixtures;
    this.selected = new Set();
    this.order = this._normaliseOrder(rig.order);

    this.store.set(COUNT_KEY, String(count));
    this.store.set(MODE_KEY, this.mode);
    this._saveFixtures();
    this._saveOrder();
    this._markConfigured();

    this.view.rig.renderCount(count);
    this.view.room.renderRoom(this.room);
    this._rebuildFixtures();
    this._drawStage();
    this.clearProgrammer();

    this._sendFrameLen();
    this._pushAll();
    this._addLog('sys', appliedLog(how, count, this.order));
  },

  /**
   * Saves the rig as a file named after it (or the dated fallback) and
   * reports how that went: in the Settings message line, or through `say`.
   * @param {{say?: (text: string, kind: string) => void}} [options]
   */
  exportConfig({ say } = {}) {
    const n = this.count;
    return this._saveAndReport({
      name: this._exportName('rig', 'ravelle-rig'),
      data: JSON.stringify(this.configSnapshot(), null, 2),
      mime: 'application/json',
      what: exportWhat(n),
      done: exportedLog(n),
      ...(say && { say }),
    });
  },

  /**
   * Imports a rig file the user chose, reporting in the Rig files message
   * line. A file that cannot be read, is not JSON or is not a rig file
   * changes nothing; nor does any file in Show mode.
   * @param {{name?: string, text(): Promise<string>}} file
   * @returns {Promise<boolean>} whether the rig was replaced
   */
  async importConfig(file) {
    // A file picked from the welcome: its outcome is still read in Settings.
    if (!this.menuOpen) this.openMenu('rig');
    if (this._refuseInShow('importConfig', (msg, kind) => this._menuMsg(msg, kind))) return false;
    let text;
    try {
      text = await this.withBusy('Reading the file…', () => file.text());
    } catch (err) {
      this._menuMsg('Couldn’t read the file — ' + reasonOf(err), 'error');
      return false;
    }
    let data;
    try {
      data = JSON.parse(text);
    } catch {
      this._menuMsg(NOT_JSON, 'error');
      return false;
    }
    const rig = this._readConfig(data);
    if (rig.error) {
      this._addLog('err', importFailedLog(rig.error));
      this._menuMsg(rig.error, 'error');
      return false;
    }
    this.applyConfig(rig, 'imported');
    this._rebind('rig', this._nameFrom(data, file));
    this._menuMsg(imported(rig.count, rig.notes), 'success');
    return true;
  },

  /**
   * Throws the rig setup away: four default heads in the default room, no
   * name, and the rig counted as never set up. Scenes, keys, theme and the
   * other preferences stay. Refused in Show mode.
   * @returns {boolean} whether the rig was reset
   */
  resetConfig() {
    if (this._refuseInShow('resetConfig', (msg, kind) => this._menuMsg(msg, kind))) return false;
    for (const key of [...RIG_KEYS, MODE_KEY]) this.store.remove(key);
    const rig = defaultRig();
    this.applyConfig(rig, 'reset to defaults');
    this._rebind('rig', '');
    // After applyConfig, which marked the rig set up.
    this.store.set(CONFIGURED_KEY, '0');
    this.view.rig.renderSetupActions(this.configured);
    this._menuMsg(resetDone(rig.count, rig.defaultMode, rig.room), 'success');
    return true;
  },
};
