// The host bridge: the page's first script. In the desktop host it turns the
// page interface (`window.__rvHost`, installed by the host before any page
// script) into the page-global hooks the rest of the page uses. In a plain
// browser there is no page interface and it does nothing.

import { createClockHook } from './clock-hook.js';
import { createFileHooks, createSystemHook } from './host-files.js';
import { installHostSerial } from '../link/host-serial.js';
import { createRemoteHook } from '../remote/remote-hook.js';
import { createUpdaterHook } from '../desktop/updater-hook.js';

function installClock(host) {
  window.__rvClock = createClockHook({
    invoke: host.invoke,
    listen: host.listen,
    now: () => performance.now(),
    setInterval: (fn, ms) => setInterval(fn, ms),
    clearInterval: (id) => clearInterval(id),
    logError: (err) => console.error('A steady-clock subscriber failed:', err),
  });
}

function installPopoutClose(host) {
  window.__rvClosePopout = () => host.invoke('popout_close').then(
    () => {},
    () => {},
  );
}

function installFilesAndSystem(host) {
  const { files, saveFile } = createFileHooks(host.invoke);
  window.__rvFiles = files;
  window.__rvSaveFile = saveFile;
  window.__rvSystem = createSystemHook(host.invoke);
}

const host = window.__rvHost;
if (host) {
  // One installer per hook; the other desktop hooks are added here beside
  // these.
  installHostSerial(host);
  installClock(host);
  installPopoutClose(host);
  window.__rvRemote = createRemoteHook(host);
  installFilesAndSystem(host);
  window.__rvOla = Object.freeze({ invoke: host.invoke, listen: host.listen });
  // The match feed's own connections to the scoring computer: the web view's clients.
  window.__rvFtcLive = { WebSocket: window.WebSocket, fetch: window.fetch.bind(window) };
  // Only when the host was built or started with an update endpoint.
  if (host.updater) window.__rvUpdater = createUpdaterHook(host.updater);
}
