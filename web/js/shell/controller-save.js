// The save step the Settings exports share: the host's save dialog in the
// desktop app, a download in a browser, and one report of how it went in the
// Settings message line and the command log.

import { reasonOf } from '../core/util.js';

export const SAVE_CANCELLED = 'Save cancelled.';
export const saveFailed = (reason) => 'Couldn’t save the file — ' + reason;

export const saveMethods = {
  /**
   * Saves data as a file and reports it: "{what} saved to {path}." (or
   * "… saved." for a download), "Save cancelled.", or the save's error.
   * @param {{name: string, data: string|Uint8Array, mime: string, what: string, done: string,
   *   say?: (text: string, kind: string) => void}} file
   *   `what` names the file in the messages; `done` is the log line of a completed save; `say`
   *   shows the outcome where the save was asked for (the Settings message line by default)
   * @returns {Promise<boolean>} whether the file was saved
   */
  async _saveAndReport({ name, data, mime, what, done, say = (text, kind) => this._menuMsg(text, kind) }) {
    try {
      if (this.saveFile) {
        const path = await this.saveFile(name, data);
        if (path === null || path === undefined) {
          say(SAVE_CANCELLED, '');
          return false;
        }
        const where = typeof path === 'string' && path !== '' ? ' to ' + path : '';
        say(what + ' saved' + where + '.', 'success');
      } else {
        this.view.files.downloadFile(name, data, mime);
        say(what + ' saved.', 'success');
      }
    } catch (err) {
      this._addLog('err', '! ' + what + ' could not be saved: ' + reasonOf(err));
      say(saveFailed(reasonOf(err)), 'error');
      return false;
    }
    this._addLog('sys', done);
    return true;
  },
};
