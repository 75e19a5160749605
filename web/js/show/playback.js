// Playing scenes: the two scene players and the operations everything else
// calls — play a scene, GO, BACK, Stop, Release all — and the blind preview,
// which plays a scene on a private copy of the rig that only the stage
// picture draws while the cards and the DMX carry on with the live state.

import { ScenePlayer } from './scene-player.js';
import * as T from './scene-texts.js';
import { BLACKOUT } from '../link/bridge-lines.js';

/** What Release all puts on every fixture, besides its home pan and tilt. */
const RELEASED = Object.freeze({
  color: 'White', gobo: 'Open', strobe: 255, dimmer: 0, speed: 0, fog: 0, haze: 0, bubble: 0, clean: 0, blower: 0,
});

/**
 * @typedef {Map<number, object>} Frame fixture index → the attributes a frame writes
 * @typedef {{id: string, name: string, cues: object[]}} SceneRecord a scene as the library holds it
 *
 * @typedef {object} PlaybackDeps
 * @property {object} host what the players sum cues on (the rig's questions, solveAim, isHead, kindOf, …)
 * @property {Pick<import('../core/time.js').Time,
 *   'now' | 'setTimeout' | 'clearTimeout' | 'setInterval' | 'clearInterval' | 'beat'>} time the clock and timers
 *   the players' beats run on (the host's beat when it carries one)
 * @property {() => object[]} fixtures the live fixture records
 * @property {(id: string) => SceneRecord|null} sceneById a scene of the library, or null
 * @property {(frame: Frame, fixtures?: object[]) => void} applyPatch the patch rule, into the live
 *   records or into the given copy
 * @property {(patch: object|((f: object) => object)) => void} patchEvery a patch on every fixture, redrawn and pushed
 * @property {(f: object) => {pan: number, tilt: number}} homeOf a fixture's home position
 * @property {(i: number) => object} outOf fixture i as sent (live effects and the flash on top)
 * @property {() => void} renderAll every fixture card redrawn
 * @property {() => void} pushAll the whole rig pushed to the output
 * @property {(line: string) => void} send one line to the bridge
 * @property {(direction: string, text: string) => void} log the command log
 * @property {{renderStage: () => void, renderPlayback: () => void, renderBlind: () => void}} view the stage
 *   picture, the playbar (for the live player) and the blind bar (for the preview)
 * @property {() => void} stopSweep stops the diagnostics movement sweep
 * @property {() => void} clearLive ends every live Programmer effect
 * @property {{fogClear: () => void, flashOff: () => void, rememberHaze: () => void,
 *   updateHazeSwitch: () => void}} machines the fog hold, the flash and the haze switch
 */

export class Playback {
  /** @param {PlaybackDeps} deps */
  constructor({
    host, time, fixtures, sceneById, applyPatch, patchEvery, homeOf, outOf, renderAll, pushAll, send, log, view,
    stopSweep, clearLive, machines,
  }) {
    this.fixtures = fixtures;
    this.sceneById = sceneById;
    this.applyPatch = applyPatch;
    this.patchEvery = patchEvery;
    this.homeOf = homeOf;
    this.outOf = outOf;
    this.renderAll = renderAll;
    this.pushAll = pushAll;
    this.send = send;
    this.log = log;
    this.view = view;
    this.stopSweep = stopSweep;
    this.clearLive = clearLive;
    this.machines = machines;

    // The blind copy of the rig exists only during a preview.
    /** @type {object[]|null} */
    this._blindFixtures = null;
    /** @type {string|null} */
    this._blindName = null;
    this.player = new ScenePlayer({
      host,
      live: true,
      time,
      log,
      sink: { fixtures: () => this.fixtures(), commit: (frame) => this._commitLive(frame) },
      onChange: () => view.renderPlayback(),
    });
    this.blindPlayer = new ScenePlayer({
      host,
      time,
      log,
      sink: { fixtures: () => this._blindFixtures ?? this.fixtures(), commit: (frame) => this._commitBlind(frame) },
      onChange: () => view.renderBlind(),
    });
  }

  /**
   * A live frame: into the live state, every card redrawn, the whole rig
   * pushed (unchanged lines stay off the link); a frame that sets haze brings
   * the rail's haze switch in line.
   * @param {Frame} frame
   */
  _commitLive(frame) {
    this.applyPatch(frame);
    this.renderAll();
    this.pushAll();
    for (const patch of frame.values()) {
      if (Object.hasOwn(patch, 'haze')) {
        this.machines.updateHazeSwitch();
        break;
      }
    }
  }

  /**
   * A blind frame: into the blind copy only, and the stage picture redrawn; nothing without a copy.
   * @param {Frame} frame
   */
  _commitBlind(frame) {
    if (!this._blindFixtures) return;
    this.applyPatch(frame, this._blindFixtures);
    this.view.renderStage();
  }

  // ---- the live player ----

  /**
   * Plays the scene from its first cue on the whole rig, whatever is
   * selected. The movement sweep and the live Programmer effects stop first:
   * either would add its own values to what the scene does.
   * @param {string} id
   */
  play(id) {
    const scene = this.sceneById(id);
    if (!scene) return;
    this.stopSweep();
    this.clearLive();
    this.player.play(scene, 0);
    this.log('sys', T.playingLog(scene.name, scene.cues.length, T.cueLabel(scene.cues[0])));
  }

  // GO and BACK log the cue they went to, read before they run: a cue with
  // follow 0 moves the player on within the same beat.
  go() {
    const player = this.player;
    if (!player.active) return;
    const scene = player.scene;
    const to = player.nextIdx;
    if (!player.go()) {
      this.log('sys', T.lastCueLog(scene.name));
      return;
    }
    this.log('sys', T.goLog(scene.name, to + 1, scene.cues.length, T.cueLabel(scene.cues[to])));
  }

  back() {
    const player = this.player;
    if (!player.active) return;
    const scene = player.scene;
    const to = player.idx - 1;
    if (!player.back()) return;
    this.log('sys', T.backLog(scene.name, to + 1, T.cueLabel(scene.cues[to])));
  }

  /** Stop: the scene ends and every dimmer goes to 0; colours and positions stay as they are. */
  stop() {
    if (!this.player.active) return;
    this.player.stop();
    this.patchEvery({ dimmer: 0 });
    this.log('sys', T.STOPPED_LOG);
  }

  /**
   * The panic button: everything that drives the rig stops, the bridge is
   * blacked out at once, and every fixture is released to dark, open white at
   * home with fog, haze and bubbles off — in the app's own state too, so the
   * next frame cannot push them back on.
   */
  releaseAll() {
    this.player.stop();
    this.stopSweep();
    this.machines.fogClear();
    this.machines.flashOff();
    this.clearLive();
    this.machines.rememberHaze();
    this.send(BLACKOUT);
    this.patchEvery((f) => {
      const home = this.homeOf(f);
      return { ...RELEASED, pan: home.pan, tilt: home.tilt };
    });
    this.machines.updateHazeSwitch();
    this.log('sys', T.RELEASE_ALL_LOG);
  }

  // ---- the blind preview ----

  /**
   * Plays scene blind from cue index: on a copy of the rig made from the live
   * fixtures, or on the copy a preview already running has left.
   * @param {SceneRecord} scene
   * @param {number} [index]
   */
  startBlind(scene, index = 0) {
    if (!scene || !Array.isArray(scene.cues) || scene.cues.length === 0) return;
    this._blindFixtures ??= [...this.fixtures()];
    this._blindName = scene.name;
    this.blindPlayer.play(scene, index);
    this.view.renderStage();
  }

  /** Ends the preview: the copy is dropped and the stage picture shows the rig again. */
  stopBlind() {
    if (!this._blindFixtures) return;
    this.blindPlayer.stop(true);
    this._blindFixtures = null;
    this._blindName = null;
    this.view.renderStage();
    this.view.renderBlind();
  }

  get blinding() {
    return this._blindFixtures !== null;
  }

  /** The name of the scene being previewed, or null. */
  get blindName() {
    return this._blindName;
  }

  /**
   * What the stage picture draws for fixture i: the blind copy during a preview, else the fixture as sent.
   * @param {number} i
   */
  visOf(i) {
    return this._blindFixtures ? this._blindFixtures[i] : this.outOf(i);
  }
}
