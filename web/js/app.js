// The bootstrap: builds the one controller, mounts it once the document is
// ready, and tells the loading splash how start-up went. The controller stays
// reachable as `window.controller` (the console and end-to-end tests use it).

import { MovingHeadController } from './controller.js';
import { DomView } from './views/dom-view.js';
import { watchUpdates } from './shell/app-update.js';

// The inline start-up script in index.html provides this; a stand-in keeps
// the bootstrap working if the page is opened without it.
const boot = window.__rvBoot ?? { started() {}, fail(message) { console.error(message); } };

const messageOf = (err) => (err ? String(err) : '');

let controller = null;
try {
  controller = new MovingHeadController({ view: new DomView(document) });
  window.controller = controller;
  // A scene ends with the page (a reload never resumes one, and fog it turned
  // on is cut), and a look changed in the last moments is written before the
  // page goes.
  const leaving = () => {
    controller.player.stop();
    controller._flushLook();
  };
  window.addEventListener('pagehide', leaving);
  window.addEventListener('beforeunload', leaving);
} catch (err) {
  console.error(err);
  boot.fail(messageOf(err));
}

function mount() {
  try {
    controller.mount();
    boot.started();
    // The browser edition keeps itself for offline use and offers newer versions.
    watchUpdates({
      win: window,
      edition: controller.edition,
      show: () => ({
        playing: controller.player.active,
        link: controller.state.status,
        connected: controller.state.connected,
      }),
      log: (direction, text) => controller._addLog(direction, text),
    });
  } catch (err) {
    console.error(err);
    boot.fail(messageOf(err));
  }
}

if (controller) {
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', mount, { once: true });
  else mount();
}
