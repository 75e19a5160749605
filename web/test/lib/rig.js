// Builds a controller on a memory store, a recording view and a virtual clock.

import { MovingHeadController } from '../../js/controller.js';
import { makeStore } from '../../js/core/store.js';
import { VirtualClock } from './clock.js';
import { MemoryStorage } from './storage.js';
import { RecordingView } from './view.js';

/**
 * @param {object} [opts]
 * @param {object} [opts.stored] key → value (objects are stored as JSON) written before construction
 * @param {Storage} [opts.backing] a ready backing instead of a fresh MemoryStorage
 * @param {boolean} [opts.connected] set state.connected after construction
 * @param {object|null} [opts.updater] the desktop app's updater hook (none by default)
 * @param {object|null} [opts.remoteHook] the desktop app's remote server hook (none by default)
 * @param {object|null} [opts.ftcNet] the desktop app's clients for the FTC Live feed (none by default)
 * @param {object|null} [opts.files] the desktop app's named-files hook (none by default)
 * @param {object|null} [opts.system] the desktop app's system-settings hook (none by default)
 * @param {object|null} [opts.olaHost] the desktop app's OLA output hook (none by default)
 */
export function makeRig({
  stored = {}, backing = null, connected = false, updater = null, remoteHook = null, ftcNet = null, files = null,
  system = null, browserPage = null, olaHost = null,
} = {}) {
  const storage = backing ?? new MemoryStorage();
  if (!backing) {
    for (const [k, v] of Object.entries(stored)) storage.setItem(k, typeof v === 'string' ? v : JSON.stringify(v));
    storage.writes = [];
  }
  const clock = new VirtualClock();
  const view = new RecordingView();
  const session = new MemoryStorage();
  const c = new MovingHeadController({
    store: makeStore(storage), session: makeStore(session), view, time: clock, updater, remoteHook, ftcNet, files,
    system, browserPage, olaHost,
    edition: { edition: 'desktop', version: '0.3.6' },
  });
  c.state.connected = connected;
  // Every line handed to the link's send, in order, while send itself still runs.
  const sent = [];
  const send = c.link.send;
  c.link.send = (cmd) => {
    sent.push(cmd);
    send.call(c.link, cmd);
  };
  return { c, clock, view, storage, session, sent };
}
