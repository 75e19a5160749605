// The setup sheet's side of the controller: a plain record of the rig as it
// stands (all the sheet builder ever reads), and the export that builds the
// file and saves it.

import { MODES, kindInfo } from '../rig/fixture.js';
import { reasonOf } from '../core/util.js';
import { buildSetupSheet } from './setup-sheet.js';
import {
  SHEET_FAILED, sheetDoneLog, sheetFailedLog, sheetFileName, sheetWhat,
} from './sheet-rules.js';

export const sheetMethods = {
  /**
   * The rig for the setup sheet, built fresh: the room, the fixtures in
   * stage order with the addresses actually used and where each one really
   * is, the clashing fixtures' numbers and the bridge's ceiling.
   */
  setupSheetData() {
    const fixtures = this.state.fixtures;
    const starts = this.starts;
    const rows = this.order.filter((i) => fixtures[i]).map((i) => {
      const f = fixtures[i];
      const kind = this.kindOf(f);
      const channels = this.chansOf(f);
      const place = this._placeOf(i);
      const aimed = this.canAim(f) && f.aim && f.aim.tilt > 0;
      return {
        n: i + 1,
        name: this.nameOf(i),
        kind,
        tag: kindInfo(kind).tag,
        profile: MODES[f.mode]?.label || String(f.mode),
        channels,
        addr: starts[i],
        end: starts[i] + channels - 1,
        pinned: f.addr !== null,
        mount: f.mount ?? 'truss',
        x: place.x,
        y: place.y,
        z: place.z,
        orient: f.orient ?? null,
        aim: aimed ? { tilt: f.aim.tilt, turn: f.aim.turn } : null,
      };
    });
    return {
      room: { ...this.room },
      trussZ: this._vis3d.trussZ,
      created: this.time.wallNow(),
      fixtures: rows,
      clashes: [...this.overlaps].map((i) => i + 1).sort((a, b) => a - b),
      bridgeMax: this.bridgeMax ?? null,
    };
  },

  /**
   * Builds the setup sheet and saves it (the save dialog in the desktop app,
   * a download in a browser), reporting through say (the Settings message
   * line unless told otherwise). A sheet that cannot be built is logged and
   * nothing is saved.
   * @param {(text: string, kind: string) => void} [say]
   * @returns {Promise<boolean>} whether a file was saved
   */
  async exportSetupSheet(say) {
    const tell = say ?? ((text, kind) => this._menuMsg(text, kind));
    let data;
    let pdf;
    try {
      data = this.setupSheetData();
      pdf = buildSetupSheet(data);
    } catch (err) {
      this._addLog('err', sheetFailedLog(reasonOf(err)));
      tell(SHEET_FAILED, 'error');
      return false;
    }
    const n = data.fixtures.length;
    return this._saveAndReport({
      name: sheetFileName(data.created),
      data: pdf,
      mime: 'application/pdf',
      what: sheetWhat(n),
      done: sheetDoneLog(n),
      say: tell,
    });
  },
};

/**
 * The setup sheet offered from outside Settings (the setup wizard's last
 * step): builds and saves it, reporting through say.
 * @param {{exportSetupSheet: (say?: (text: string, kind: string) => void) => Promise<boolean>}} ctrl
 * @param {(text: string, kind: string) => void} [say]
 */
export function offerSetupSheet(ctrl, say) {
  return ctrl.exportSetupSheet(say);
}
