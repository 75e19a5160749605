// The one way end-to-end tests start the desktop host.
//
//   const session = await openSession(t);         // own Xvfb and folders
//   const app = await session.startApp();         // host up, CDP attached, page mounted
//   await app.page.evaluate(...);                 // the main page
//   await app.quit();                             // SIGTERM, waits for the end
//   const again = await session.startApp();       // same folders
//   await app.reattach();                          // after the app restarted itself
//   session.spawn('bridge', cmd, args);           // more processes, same cleanup
//
// A fresh profile greets its user with the first-run welcome, a modal dialog
// that would take every press: startApp() dismisses it for the run, as
// "Not now" does; startApp({ welcome: true }) leaves it up for the tests that
// are about it.
// openSession(t, { windowManager: true }) adds jwm, whose system tray holds
// the app's tray icon; { windowManagerConfig } starts it with that .jwmrc.
// Everything a session started is stopped when the test ends, pass or fail.
// Outside a test (a benchmark), createSession() gives the same and the caller
// closes it.

import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

import { ProcessSet } from './processes.js';
import { startXvfb } from './xvfb.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

/** The main page's address. */
export const APP_URL = 'ravelle://app/index.html';

/** The host binary: $RAVELLE_DMX_BIN, else build/ravelle-dmx of this checkout. */
export function hostBinary() {
  return process.env.RAVELLE_DMX_BIN ?? path.join(REPO, 'build', 'ravelle-dmx');
}

export function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** Polls check() until it returns something truthy; throws after timeoutMs. */
export async function waitFor(check, { timeoutMs = 15000, intervalMs = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await delay(intervalMs);
  }
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function devtoolsUp(port) {
  try {
    const res = await fetch(`http://127.0.0.1:${port}/json/version`);
    return res.ok;
  } catch {
    return false;
  }
}

/** A running host with the debugger attached. */
export class App {
  constructor(session, handle, port) {
    this.session = session;
    this.handle = handle;
    this.port = port;
    this.browser = null;
    /** @type {import('puppeteer-core').Page} */
    this.page = null;
  }

  get pid() {
    return this.handle.pid;
  }

  async _attach() {
    await waitFor(async () => !this.handle.running || (await devtoolsUp(this.port)), {
      timeoutMs: 30000,
      what: 'the host to offer its debugging port',
    });
    if (!this.handle.running) throw new Error(`the host ended at start:\n${this.handle.output()}`);
    this.browser = await puppeteer.connect({
      browserURL: `http://127.0.0.1:${this.port}`,
      defaultViewport: null,
      protocolTimeout: 30000,
    });
    const target = await this.browser.waitForTarget((t) => t.type() === 'page' && t.url() === APP_URL, {
      timeout: 30000,
    });
    this.page = await target.page();
    await waitFor(() => this.page.evaluate(() => document.readyState === 'complete'), {
      what: 'the main page to load',
    });
  }

  /**
   * Waits until the page has mounted (the bootstrap marks the document ready)
   * and the loading splash, which would take the first presses, is gone.
   */
  async shellReady() {
    const up = () => 'ready' in document.documentElement.dataset && !document.getElementById('splash');
    await waitFor(() => this.page.evaluate(up), {
      timeoutMs: 30000,
      what: 'the page to be mounted',
    });
  }

  /** Puts the first-run welcome away for this run, if it is up, as its "Not now" does. */
  async dismissWelcome() {
    await this.shellReady();
    await this.page.evaluate(() => window.controller.dismissWelcome());
  }

  /** Page targets other than the main page (pop-outs). */
  async otherPages() {
    const targets = this.browser.targets().filter((t) => t.type() === 'page' && t.url() !== APP_URL);
    return Promise.all(targets.map((t) => t.page()));
  }

  /**
   * Attaches again after the host replaced itself (an update restarts the
   * program in the same process, on the same debugging port). A new run
   * greets a machine with no rig again, so unless `welcome` the welcome is
   * put away as at start.
   */
  async reattach({ timeoutMs = 30000, welcome = false } = {}) {
    if (this.browser) {
      const browser = this.browser;
      await waitFor(() => !browser.connected, { timeoutMs, what: 'the host to let go of its debugging connection' });
    }
    await this.detach();
    await this._attach();
    if (!welcome) await this.dismissWelcome();
  }

  async detach() {
    if (this.browser) {
      await this.browser.disconnect().catch(() => {});
      this.browser = null;
      this.page = null;
    }
  }

  /** Ends the host in order (SIGTERM) and waits; returns how it ended. */
  async quit({ graceMs = 15000 } = {}) {
    await this.detach();
    return this.session.processes.stop(this.handle, { graceMs });
  }

  /** Waits for the host to end by itself; null on time-out. */
  async waitForExit(timeoutMs = 15000) {
    const result = await this.handle.waitForExit(timeoutMs);
    if (result) await this.detach();
    return result;
  }

  output() {
    return this.handle.output();
  }
}

export class Session {
  constructor(root) {
    this.root = root;
    this.processes = new ProcessSet();
    this.display = null;
    this.apps = [];
  }

  /** The environment every process of this session gets: its own X display, HOME and XDG folders. */
  env(extra = {}) {
    const env = {
      PATH: process.env.PATH,
      LANG: process.env.LANG ?? 'C.UTF-8',
      HOME: path.join(this.root, 'home'),
      XDG_CONFIG_HOME: path.join(this.root, 'config'),
      XDG_DATA_HOME: path.join(this.root, 'data'),
      XDG_CACHE_HOME: path.join(this.root, 'cache'),
      XDG_RUNTIME_DIR: path.join(this.root, 'runtime'),
      DISPLAY: this.display,
      QT_QPA_PLATFORM: 'xcb',
      QTWEBENGINE_CHROMIUM_FLAGS: '--ignore-gpu-blocklist',
      // No update checks leave the machine, whatever endpoint the build
      // carries; a test that wants the updater names its own local server.
      RAVELLE_UPDATE_ENDPOINT: '',
      ...extra,
    };
    if (process.getuid?.() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
    return env;
  }

  /**
   * Makes the folders and starts the display (and the window manager, when
   * asked: jwm, with its own configuration when one is given, else its
   * system one, which has a tray).
   */
  async start({ windowManager = false, windowManagerConfig = null } = {}) {
    for (const dir of ['home', 'config', 'data', 'cache']) await mkdir(path.join(this.root, dir));
    await mkdir(path.join(this.root, 'runtime'), { mode: 0o700 });
    const xvfb = await startXvfb(this.processes);
    this.display = xvfb.display;
    if (windowManagerConfig) await writeFile(path.join(this.root, 'home', '.jwmrc'), windowManagerConfig);
    if (windowManager || windowManagerConfig) {
      this.spawn('window manager', 'jwm', []);
      await delay(500);
    }
  }

  /**
   * Starts another process of this session (the virtual bridge, a helper
   * tool) with the session's environment; it is stopped with the rest.
   */
  spawn(name, command, args, { env = {}, stdio } = {}) {
    return this.processes.spawn(name, command, args, { env: this.env(env), stdio });
  }

  /**
   * Starts the host without attaching to it: for a launch that is expected
   * to end by itself (a second copy).
   */
  launchHost(name = 'host') {
    const binary = hostBinary();
    if (!existsSync(binary)) throw new Error(`no host binary at ${binary}; build it first`);
    return this.spawn(name, binary, []);
  }

  /**
   * Starts the host and attaches to its main page; unless `welcome`, waits
   * for the page to mount and dismisses the first-run welcome.
   * @param {{binary?: string, env?: object, welcome?: boolean}} [options] another program to start (an
   *   installed copy's launcher), more environment, and whether to leave the welcome up
   */
  async startApp({ binary = hostBinary(), env = {}, welcome = false } = {}) {
    if (!existsSync(binary)) throw new Error(`no host binary at ${binary}; build it first`);
    const port = await freePort();
    const handle = this.spawn('host', binary, [], { env: { ...env, QTWEBENGINE_REMOTE_DEBUGGING: String(port) } });
    const app = new App(this, handle, port);
    this.apps.push(app);
    await app._attach();
    if (!welcome) await app.dismissWelcome();
    return app;
  }

  async close() {
    for (const app of this.apps) await app.detach();
    await this.processes.stopAll();
    // The web engine's helper processes may still be letting go of their
    // files for a moment after the host has gone.
    await rm(this.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

/**
 * A session outside a test (a benchmark): the caller closes it.
 * @param {{windowManager?: boolean, windowManagerConfig?: string}} [options]
 */
export async function createSession(options = {}) {
  const session = new Session(await mkdtemp(path.join(os.tmpdir(), 'ravelle-e2e-')));
  try {
    await session.start(options);
  } catch (err) {
    await session.close();
    throw err;
  }
  return session;
}

/**
 * Opens a session for one test: a throw-away folder tree, its own Xvfb and,
 * when asked, a window manager. Closed (everything stopped, the folders
 * removed) when the test ends, pass or fail. What the processes printed is
 * kept in $TMPDIR/ravelle-e2e-logs-<uid>/<test>.log, named in the test's
 * diagnostics.
 * @param {import('node:test').TestContext} t
 * @param {{windowManager?: boolean, windowManagerConfig?: string}} [options]
 */
export async function openSession(t, options = {}) {
  const session = new Session(await mkdtemp(path.join(os.tmpdir(), 'ravelle-e2e-')));
  t.after(async () => {
    await session.close();
    // One folder per user, so runs by different users never share one.
    const logs = path.join(os.tmpdir(), `ravelle-e2e-logs-${process.getuid()}`);
    await mkdir(logs, { recursive: true, mode: 0o700 });
    const file = path.join(logs, `${t.name.replace(/[^\w.-]+/g, '_').slice(0, 100)}.log`);
    await writeFile(file, session.processes.outputs());
    t.diagnostic(`process output: ${file}`);
  });
  await session.start(options);
  return session;
}
