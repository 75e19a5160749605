// The browser edition's offline shell, seen from the page: registers the
// service worker that keeps every file of this version for offline use, and
// when a newer version has been cached beside it, says so on the update line
// with a Reload button. The page never takes the new version by itself: only
// the operator's Reload does, and only while no scene plays and the bridge
// is not connected (a reload would stop the one and drop the other). The
// desktop app loads its page from its own resources and has no worker.

import { RELOAD_LABEL, UPDATE_READY_TEXT, reloadHold } from './app-update-rules.js';

/** How often a page that stays open asks whether a newer version was published. */
export const UPDATE_CHECK_MS = 30 * 60 * 1000;
const WORKER = 'sw.js';

/**
 * @typedef {object} UpdateDeps
 * @property {Window} win the page's window
 * @property {{edition?: string}|null} edition the page's edition record
 * @property {() => {playing: boolean, link: string, connected: boolean}} show what is under way now
 * @property {(direction: string, text: string) => void} log the command log
 */

/**
 * Starts the worker and the update line in the browser edition; does
 * nothing elsewhere. Returns the watcher, or null when there is none.
 * @param {UpdateDeps} deps
 */
export function watchUpdates({ win, edition, show, log }) {
  if (edition?.edition !== 'browser') return null;
  const workers = win.navigator.serviceWorker;
  if (!workers) {
    log('sys', 'This browser cannot keep the app for offline use: it has no service workers. '
      + 'Open it in Chrome or Edge to use it without internet.');
    return null;
  }
  const watcher = new UpdateWatch(win, workers, show, log);
  watcher.start();
  return watcher;
}

class UpdateWatch {
  /**
   * @param {Window} win
   * @param {ServiceWorkerContainer} workers
   * @param {UpdateDeps['show']} show
   * @param {UpdateDeps['log']} log
   */
  constructor(win, workers, show, log) {
    this.win = win;
    this.workers = workers;
    this.show = show;
    this.log = log;
    /** @type {ServiceWorkerRegistration|null} */
    this.registration = null;
    // Set once the operator's Reload asked the waiting worker to take over:
    // only then does a change of worker reload this page.
    this.taking = false;
    this.line = win.document.getElementById('update-line');
    if (!this.line) throw new Error('the page has no update line');
  }

  start() {
    this.workers.addEventListener('controllerchange', () => {
      if (this.taking) this.win.location.reload();
    });
    this.workers.register(WORKER, { scope: './' }).then(
      (registration) => this._watch(registration),
      (err) => this.log('err', `! The app could not be kept for offline use: ${messageOf(err)}`),
    );
  }

  /** @param {ServiceWorkerRegistration} registration */
  _watch(registration) {
    this.registration = registration;
    if (registration.waiting && this.workers.controller) this._ready();
    registration.addEventListener('updatefound', () => {
      const incoming = registration.installing;
      if (!incoming) return;
      incoming.addEventListener('statechange', () => {
        // The first worker of a fresh visit installs with nothing before it: no news.
        if (incoming.state === 'installed' && this.workers.controller) this._ready();
      });
    });
    this.win.setInterval(() => this.check(), UPDATE_CHECK_MS);
    // A laptop that finds the internet again asks at once.
    this.win.addEventListener('online', () => this.check());
  }

  /** Asks the server whether a newer version was published; offline, the next check asks again. */
  check() {
    const registration = this.registration;
    if (!registration) return Promise.resolve();
    return registration.update().catch((err) => {
      console.info('The check for a newer version did not reach the server:', messageOf(err));
    });
  }

  /** A newer version waits: the update line says so. */
  _ready() {
    const doc = this.win.document;
    const line = /** @type {HTMLElement} */ (this.line);
    if (!line.hidden) return;
    const text = doc.createElement('p');
    text.className = 'update-line-text';
    text.append(UPDATE_READY_TEXT);
    const button = doc.createElement('button');
    button.type = 'button';
    button.id = 'update-reload';
    button.className = 'btn';
    button.textContent = RELOAD_LABEL;
    text.append(button);
    const hold = doc.createElement('p');
    hold.id = 'update-hold';
    hold.className = 'update-line-hold';
    line.replaceChildren(text, hold);
    button.addEventListener('click', () => this.reload(hold));
    line.hidden = false;
  }

  /**
   * The operator's Reload: the waiting version takes over and the page
   * reloads into it, unless a scene plays or the bridge is connected.
   * @param {HTMLElement} hold where the reason not to goes
   */
  reload(hold) {
    const reason = reloadHold(this.show());
    hold.textContent = reason ?? '';
    if (reason) return;
    const waiting = this.registration?.waiting;
    if (!waiting) {
      // Another tab of the app took the new version already: this page only needs reloading.
      this.win.location.reload();
      return;
    }
    this.taking = true;
    waiting.postMessage({ type: 'take-over' });
  }
}

/** @param {unknown} err */
function messageOf(err) {
  return (err && typeof err === 'object' && 'message' in err && String(err.message)) || String(err);
}
