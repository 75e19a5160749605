// Playing scenes: the two scene players and the operations everything else
// calls — play a scene, GO, BACK, Stop, Release all — and the blind preview,
// which plays a scene on a private copy of the rig that only the stage
// picture draws while the cards and the DMX carry on with the live state.

import { ScenePlayer } from './scene-player.js';
import * as T from './scene-texts.js';

/** What Release all puts on every fixture, besides its home pan and tilt. */
const RELEASED = Object.freeze({
  color: 'White', gobo: 'Open', strobe: 255, dimmer: 0, speed: 0, fog: 0, haze: 0, bubble: 0, clean: 0, blower: 0,
});

export const playbackMethods = {
  /** Builds the live and the blind player; the blind copy of the rig exists only during a preview. */
  _initPlayers() {
    this._blindFixtures = null;
    this._blindName = null;
    const log = (direction, text) => this._addLog(direction, text);
    this.player = new ScenePlayer({
      host: this,
      live: true,
      time: this.time,
      log,
      sink: { fixtures: () => this.state.fixtures, commit: (frame) => this._commitLive(frame) },
      onChange: () => this._renderPlayback(),
    });
    this.blindPlayer = new ScenePlayer({
      host: this,
      time: this.time,
      log,
      sink: { fixtures: () => this._blindFixtures ?? this.state.fixtures, commit: (frame) => this._commitBlind(frame) },
      onChange: () => this._renderBlind(),
    });
  },

  /**
   * A live frame: into the live state, every card redrawn, the whole rig
   * pushed (unchanged lines stay off the link); a frame that sets haze brings
   * the rail's haze switch in line.
   */
  _commitLive(frame) {
    this._applyPatch(frame);
    this._renderAll();
    this._pushAll();
    for (const patch of frame.values()) {
      if (Object.hasOwn(patch, 'haze')) {
        this._updateHazeSwitch();
        break;
      }
    }
  },

  /** A blind frame: into the blind copy only, and the stage picture redrawn; nothing without a copy. */
  _commitBlind(frame) {
    if (!this._blindFixtures) return;
    this._applyPatch(frame, this._blindFixtures);
    this._markVis();
  },

  /** The stage picture draws visOf, so a preview or its end shows there. */
  _markVis() {
    this.view.renderStage();
  },

  // ---- the live player ----

  /**
   * Plays the scene from its first cue on the whole rig, whatever is
   * selected. The movement sweep and the live Programmer effects stop first:
   * either would add its own values to what the scene does.
   */
  playScene(id) {
    const scene = this.sceneById(id);
    if (!scene) return;
    this._sweepStop();
    this.clearLive();
    this.player.play(scene, 0);
    this._addLog('sys', T.playingLog(scene.name, scene.cues.length, T.cueLabel(scene.cues[0])));
  },

  // GO and BACK log the cue they went to, read before they run: a cue with
  // follow 0 moves the player on within the same beat.
  sceneGo() {
    const player = this.player;
    if (!player.active) return;
    const scene = player.scene;
    const to = player.nextIdx;
    if (!player.go()) {
      this._addLog('sys', T.lastCueLog(scene.name));
      return;
    }
    this._addLog('sys', T.goLog(scene.name, to + 1, scene.cues.length, T.cueLabel(scene.cues[to])));
  },

  sceneBack() {
    const player = this.player;
    if (!player.active) return;
    const scene = player.scene;
    const to = player.idx - 1;
    if (!player.back()) return;
    this._addLog('sys', T.backLog(scene.name, to + 1, T.cueLabel(scene.cues[to])));
  },

  /** Stop: the scene ends and every dimmer goes to 0; colours and positions stay as they are. */
  onStopScene() {
    if (!this.player.active) return;
    this.player.stop();
    this._patchEvery({ dimmer: 0 });
    this._addLog('sys', T.STOPPED_LOG);
  },

  /**
   * The panic button: everything that drives the rig stops, the bridge is
   * blacked out at once, and every fixture is released to dark, open white at
   * home with fog, haze and bubbles off — in the app's own state too, so the
   * next frame cannot push them back on.
   */
  releaseAll() {
    this.player.stop();
    this._sweepStop();
    this._fogClear();
    this._flashOff();
    this.clearLive();
    this._rememberHaze();
    this._send('X');
    this._patchEvery((f) => {
      const home = this.homeOf(f);
      return { ...RELEASED, pan: home.pan, tilt: home.tilt };
    });
    this._updateHazeSwitch();
    this._addLog('sys', T.RELEASE_ALL_LOG);
  },

  /**
   * Each hazer's haze and fan levels above 0, kept (for the life of the page)
   * so that switching haze on again brings them back.
   */
  _rememberHaze() {
    this._hazeMemory ??= new Map();
    for (const i of this.hazers) {
      const f = this.state.fixtures[i];
      const kept = { ...this._hazeMemory.get(i) };
      if (f.haze > 0) kept.haze = f.haze;
      if (f.blower > 0) kept.blower = f.blower;
      this._hazeMemory.set(i, kept);
    }
  },

  // ---- the blind preview ----

  /**
   * Plays scene blind from cue index: on a copy of the rig made from the live
   * fixtures, or on the copy a preview already running has left.
   */
  startBlind(scene, index = 0) {
    if (!scene || !Array.isArray(scene.cues) || scene.cues.length === 0) return;
    this._blindFixtures ??= [...this.state.fixtures];
    this._blindName = scene.name;
    this.blindPlayer.play(scene, index);
    this._markVis();
  },

  /** Ends the preview: the copy is dropped and the stage picture shows the rig again. */
  stopBlind() {
    if (!this._blindFixtures) return;
    this.blindPlayer.stop(true);
    this._blindFixtures = null;
    this._blindName = null;
    this._markVis();
    this._renderBlind();
  },

  /** A rebuilt rig or Show mode ends any preview. */
  _stopBlind() {
    this.stopBlind();
  },

  get blinding() {
    return this._blindFixtures !== null;
  },

  /** The name of the scene being previewed, or null. */
  get blindName() {
    return this._blindName;
  },

  /** What the stage picture draws for fixture i: the blind copy during a preview, else the fixture as sent. */
  visOf(i) {
    return this._blindFixtures ? this._blindFixtures[i] : this.outOf(i);
  },
};
