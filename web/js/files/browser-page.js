// What a plain browser page (no desktop host) has of its own: where it was
// served from, the browser's files where it has the File System Access API,
// and its own clients for the FTC Live feed. Null in the desktop app.

import { BrowserFiles } from './browser-files.js';
import { openHandleStore } from './handle-store.js';

/**
 * @param {object} [win] the window
 * @returns {{protocol: string, files: BrowserFiles, net: {WebSocket: Function, fetch: Function}|null}|null}
 */
export function browserPage(win = globalThis) {
  if (!win.document || win.__rvHost) return null;
  const bound = (fn) => (typeof fn === 'function' ? fn.bind(win) : undefined);
  return {
    protocol: String(win.location?.protocol ?? ''),
    files: new BrowserFiles({
      showSaveFilePicker: bound(win.showSaveFilePicker),
      showOpenFilePicker: bound(win.showOpenFilePicker),
      showDirectoryPicker: bound(win.showDirectoryPicker),
      store: win.indexedDB ? openHandleStore(win.indexedDB) : null,
    }),
    net: typeof win.WebSocket === 'function' && typeof win.fetch === 'function'
      ? { WebSocket: win.WebSocket, fetch: win.fetch.bind(win) }
      : null,
  };
}
