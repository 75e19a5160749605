// MovingHeadController: the single owner of the live state (fixture records,
// master, selection, stage order). Its methods are written one file per area;
// each area file exports a plain object of methods (getters included) that is
// added to the class at the bottom of this file.

import { DEFAULT_FIXTURES, DEFAULT_MODE, LEGACY_MODES, MAX_FIXTURES, isMode, newFixture } from './rig/fixture.js';
import {
  ADDRS_KEY, AIM_KEY, COUNT_KEY, FLIP_KEY, MODE_KEY, MODES_KEY, MOUNT_KEY, ORDER_KEY, ORIENT_KEY, POS_KEY,
} from './rig/rig-keys.js';
import { localStore, sessionStore } from './core/store.js';
import { realTimeWith } from './core/time.js';
import { loadInt } from './core/util.js';
import { NullView } from './views/view.js';
import { patchMethods } from './rig/controller-patch.js';
import { stateMethods } from './rig/controller-state.js';
import { lookMethods } from './rig/controller-look.js';
import { roomMethods } from './rig/controller-room.js';
import { aimMethods } from './rig/controller-aim.js';
import { logMethods } from './shell/controller-log.js';
import { shellMethods } from './shell/controller-shell.js';
import { BridgeLink } from './link/bridge-link.js';
import { OlaLink } from './link/ola-link.js';
import { namesMethods } from './shell/controller-names.js';
import { libraryMethods } from './show/controller-library.js';
import { Playback } from './show/playback.js';
import { liveEffectMethods } from './show/controller-effects.js';
import { machineMethods } from './show/controller-machines.js';
import { desktopMethods } from './desktop/controller-desktop.js';
import { browserMethods } from './files/controller-browser.js';
import { browserPage as plainBrowserPage } from './files/browser-page.js';
import { configMethods } from './rig/controller-config.js';
import { saveMethods } from './shell/controller-save.js';
import { settingsMethods } from './shell/controller-settings.js';
import { helpMethods } from './shell/controller-help.js';
import { scenesTabMethods } from './show/controller-scenes.js';
import { keyMethods } from './show/controller-keys.js';
import { programmerMethods } from './program/controller-programmer.js';
import { matchMethods } from './match/controller-match.js';
import { setupMethods } from './setup/controller-setup.js';
import { sheetMethods } from './setup/controller-sheet.js';
import { recordMethods } from './program/controller-record.js';
import { editorMethods } from './program/controller-editor.js';
import { StageArea } from './stage/stage-area.js';
import { stageDelegates } from './stage/stage-delegates.js';

/**
 * A stored start address, read by the same rule as one typed in: rounded and
 * capped at 512; anything below 1 or not a finite number is automatic.
 */
function storedAddr(v) {
  if (typeof v !== 'number' || !Number.isFinite(v) || v < 1) return null;
  return Math.min(512, Math.round(v));
}

function storedMode(v) {
  const id = Object.hasOwn(LEGACY_MODES, v) ? LEGACY_MODES[v] : v;
  return isMode(id) ? id : null;
}

export class MovingHeadController {
  /**
   * @param {object} [deps]
   * @param {object} [deps.store] persistent store wrapper (store.js)
   * @param {object} [deps.session] per-tab store wrapper
   * @param {NullView} [deps.view] everything the controller draws goes through it
   * @param {import('./core/time.js').Time} [deps.time] clocks and timers, with the host's beat (`__rvClock`)
   *   when there is one
   * @param {object|null} [deps.serial] the serial port interface (Web Serial's, or the host's); null for none
   * @param {((name: string, text: string) => Promise<string|null>)|null} [deps.saveFile] the desktop app's
   *   save dialog (resolves to the path written, or null when cancelled); null in a browser
   * @param {object|null} [deps.updater] the desktop app's updater (`__rvUpdater`); null in a browser
   * @param {object|null} [deps.remoteHook] the desktop app's remote server (`__rvRemote`); null in a browser
   * @param {object|null} [deps.files] the desktop app's named files (`__rvFiles`); null in a browser
   * @param {object|null} [deps.system] the desktop app's own settings (`__rvSystem`); null in a browser
   * @param {import('./link/ola-link.js').OlaHost|null} [deps.olaHost] the desktop app's OLA output (`__rvOla`);
   *   null in a browser
   * @param {{edition: string, version: string}|null} [deps.edition] the edition record
   * @param {{WebSocket: Function, fetch: Function}|null} [deps.ftcNet] the desktop app's clients for the
   *   FTC Live feed (`__rvFtcLive`); null in a browser
   * @param {ReturnType<typeof plainBrowserPage>} [deps.browserPage] what a plain browser page has of its own
   *   (its files, its clients, where it was served from); null in the desktop app
   */
  constructor({
    store = localStore(), session = sessionStore(), view = new NullView(),
    time = realTimeWith(globalThis.__rvClock),
    serial = globalThis.navigator?.serial ?? null, saveFile = globalThis.__rvSaveFile ?? null,
    updater = globalThis.__rvUpdater ?? null, remoteHook = globalThis.__rvRemote ?? null,
    edition = globalThis.RV_EDITION ?? null, ftcNet = globalThis.__rvFtcLive ?? null,
    files = globalThis.__rvFiles ?? null, system = globalThis.__rvSystem ?? null,
    olaHost = globalThis.__rvOla ?? null,
    browserPage = plainBrowserPage(),
  } = {}) {
    this.store = store;
    this.session = session;
    this.view = view;
    this.time = time;
    this.saveFile = saveFile;
    this.updater = updater;
    this.remoteHook = remoteHook;
    this.edition = edition;
    /** The Updates section's logic, once mounted with an updater. */
    this.updates = null;
    /** Remote control (RemoteHost), once mounted with the host's remote server. */
    this.remote = null;
    this.ftcNet = ftcNet;
    /** The FTC Live feed (FtcLiveLink), once mounted in the desktop app. */
    this.ftclive = null;
    this.hostFiles = files;
    this.hostSystem = system;
    this.browserPage = browserPage;
    /** Why the FTC Live feed cannot be reached from this page, or null. */
    this.ftcBlocked = null;
    /** Autosave and the System section, once mounted with the host's hooks. */
    this.autosave = null;
    this.system = null;

    // The command log and its counters come first: every later step may log.
    this.logs = [];
    this._logId = 0;

    this.count = loadInt(COUNT_KEY, DEFAULT_FIXTURES, 1, MAX_FIXTURES, store);
    const mode = store.get(MODE_KEY);
    this.mode = isMode(mode) ? mode : DEFAULT_MODE;

    const list = (key) => store.getJSON(key, [], Array.isArray);
    const modes = list(MODES_KEY);
    const addrs = list(ADDRS_KEY);
    const mounts = list(MOUNT_KEY);
    const positions = list(POS_KEY);
    const flips = list(FLIP_KEY);
    const orients = list(ORIENT_KEY);
    const aims = list(AIM_KEY);
    const fixtures = [];
    for (let i = 0; i < this.count; i++) {
      fixtures.push(newFixture(
        storedMode(modes[i]) ?? this.mode, storedAddr(addrs[i]), mounts[i], positions[i], flips[i], orients[i], aims[i],
      ));
    }

    this.state = { fixtures, master: 255, connected: false, status: 'idle' };

    this.link = new BridgeLink({
      store, time, serial, view: view.link, state: this.state,
      log: (direction, text) => this._addLog(direction, text),
      frameEnd: () => this.frameEnd,
      pushAll: () => this._pushAll(),
      starts: () => this.starts,
      startOf: (i) => this._startOf(i),
      channels: (f) => this._channels(f),
      nameOf: (i) => this.nameOf(i),
      overMax: () => this.overMax,
      redrawRig: () => {
        this._renderSummary();
        this._renderAll();
        // An open setup wizard checks its plan against the new ceiling.
        this.wizard?.refresh();
      },
      stopScene: () => this.onStopScene(),
      fogRelease: () => this._fogRelease(),
      flashOff: () => this._flashOff(),
      patchEvery: (patch) => this._patchEvery(patch),
      uiMode: () => this.uiMode,
      setTab: (tab) => this.setTab(tab),
      mirror: (line) => this.ola.send(line),
    });
    this.ola = new OlaLink({
      host: olaHost, store, view: view.output,
      log: (direction, text) => this._addLog(direction, text),
      resend: () => {
        this.link.forgetSent();
        this._pushAll();
      },
    });
    this._loadNames();
    this._loadRoom();
    // The stage (the visualiser): its camera, drawing, picking, pop-out and 3D render.
    this.stage = new StageArea({
      time: this.time,
      view: this.view.stage,
      room: () => this._vis3d,
      fixtures: () => this.state.fixtures,
      master: () => this.state.master,
      visOf: (i) => this.visOf(i),
      placeOf: (i) => this._placeOf(i),
      kindOf: (f) => this.kindOf(f),
      orientOf: (f) => this.orientOf(f),
      selected: () => this.selected,
      toggleSelect: (i) => this.toggleSelect(i),
      markSelection: () => this.view.renderSelection(this.selected),
      placeByHand: (i, at) => this.placeByHand(i, at),
      snapFloor: (i, x, z, free) => this._snapFloor(i, x, z, free),
      aimAt: (i, target) => this.aimAt(i, target),
      nameOf: (i) => this.nameOf(i),
      pickable: () => this.uiMode !== 'show',
      blinding: () => this.blinding,
      haze: () => this.roomHaze,
      stepSmoke: (dt) => this._stepSmoke(dt),
      log: (direction, text) => this._addLog(direction, text),
      keys: this,
    });

    this.selected = new Set();
    this.order = this._normaliseOrder(list(ORDER_KEY));

    this._lookTimer = null;
    this._restoredLook = null;
    this._restoreLook();

    this._loadLibrary();
    this._loadCueKeys();
    this.playback = new Playback({
      host: this,
      time: this.time,
      fixtures: () => this.state.fixtures,
      sceneById: (id) => this.sceneById(id),
      applyPatch: (frame, fixtures) => this._applyPatch(frame, fixtures),
      patchEvery: (patch) => this._patchEvery(patch),
      homeOf: (f) => this.homeOf(f),
      outOf: (i) => this.outOf(i),
      renderAll: () => this._renderAll(),
      pushAll: () => this._pushAll(),
      send: (line) => this._send(line),
      log: (direction, text) => this._addLog(direction, text),
      view: {
        renderStage: () => this.view.stage.requestFrame(),
        renderPlayback: () => this._renderPlayback(),
        renderBlind: () => this._renderBlind(),
      },
      stopSweep: () => this._sweepStop(),
      clearLive: () => this.clearLive(),
      machines: {
        fogClear: () => this._fogClear(),
        flashOff: () => this._flashOff(),
        rememberHaze: () => this._rememberHaze(),
        updateHazeSwitch: () => this._updateHazeSwitch(),
      },
    });
    this._loadProgrammer();
    this._initLive();
    this._initMachines();
  }

  // ---- the bridge link (link/bridge-link.js) ----

  /** The serial port interface (the browser's, or the host's); null for none. */
  get serial() { return this.link.serial; }
  /** The highest channel the bridge transmits, when it has said. */
  get bridgeMax() { return this.link.bridgeMax; }
  set bridgeMax(max) { this.link.bridgeMax = max; }
  /** The one way out to the bridge. */
  _send(cmd) { this.link.send(cmd); }
  _updateLink() { this.link.updateLink(); }
  onToggleConnect() { return this.link.onToggleConnect(); }
  _autoConnect() { return this.link.autoConnect(); }
  _wirePorts() { this.link.wirePorts(); }
  get diagVisible() { return this.link.diag.visible; }
  _initDiagnostics() { this.link.diag.init(); }
  toggleDiagnostics() { this.link.diag.toggle(); }
  ping() { this.link.diag.ping(); }
  diagAllOn() { this.link.diag.allOn(); }
  diagOff() { this.link.diag.off(); }
  diagBlackout() { this.link.diag.blackout(); }
  _sweepStart() { this.link.diag.sweepStart(); }
  _sweepStop() { this.link.diag.sweepStop(); }
  get sweeping() { return this.link.diag.sweeping; }
  _channelWalk() { this.link.diag.channelWalk(); }
  _buildProbeList() { this.link.diag.buildProbeList(); }
  _probeStep(dir) { this.link.diag.probeStep(dir); }
  _probeSend(value) { this.link.diag.probeSend(value); }

  // ---- playback (show/playback.js) ----

  /** The live scene player. */
  get player() { return this.playback.player; }
  /** The blind preview's player. */
  get blindPlayer() { return this.playback.blindPlayer; }
  playScene(id) { this.playback.play(id); }
  sceneGo() { this.playback.go(); }
  sceneBack() { this.playback.back(); }
  onStopScene() { this.playback.stop(); }
  releaseAll() { this.playback.releaseAll(); }
  startBlind(scene, index = 0) { this.playback.startBlind(scene, index); }
  stopBlind() { this.playback.stopBlind(); }
  /** A rebuilt rig or Show mode ends any preview. */
  _stopBlind() { this.stopBlind(); }
  get blinding() { return this.playback.blinding; }
  get blindName() { return this.playback.blindName; }
  visOf(i) { return this.playback.visOf(i); }
}

// Each area adds its methods; defineProperties (not Object.assign) so that
// getters such as `frameEnd` and `configured` stay getters.
for (const area of [
  patchMethods, stateMethods, lookMethods, roomMethods, aimMethods, logMethods,
  shellMethods, namesMethods, libraryMethods, liveEffectMethods,
  machineMethods, desktopMethods, browserMethods, configMethods, saveMethods, settingsMethods, scenesTabMethods, keyMethods,
  programmerMethods, matchMethods, setupMethods, sheetMethods, recordMethods, editorMethods, stageDelegates, helpMethods,
]) {
  Object.defineProperties(MovingHeadController.prototype, Object.getOwnPropertyDescriptors(area));
}
