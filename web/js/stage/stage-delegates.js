// The stage's names on the controller, each passed on to the stage object
// (`this.stage`, a StageArea built in the controller's constructor): the
// views, the phone, the end-to-end tests and the benchmarks call these.

export const stageDelegates = {
  // The camera and its controls.
  get visView() { return this.stage.visView; },
  get _cam() { return this.stage.cam; },
  _updateCam() { this.stage.updateCam(); },
  orbitView(dYaw, dPitch) { this.stage.orbitView(dYaw, dPitch); },
  endOrbit() { this.stage.endOrbit(); },
  zoomView(delta, deltaMode) { return this.stage.zoomView(delta, deltaMode); },
  panView(dx, dy, dz) { return this.stage.panView(dx, dy, dz); },
  panByPixels(dx, dy, k) { this.stage.panByPixels(dx, dy, k); },
  resetView() { this.stage.resetView(); },
  _p3(p) { return this.stage.p3(p); },
  _depth(p) { return this.stage.depth(p); },
  _roomHit(origin, dir) { return this.stage.roomHit(origin, dir); },

  // Walking keys.
  setStageHover(on) { this.stage.setStageHover(on); },
  flyKeyDown(press, where) { return this.stage.flyKeyDown(press, where); },
  flyKeyUp(press) { return this.stage.flyKeyUp(press); },
  releaseFlyKeys() { this.stage.releaseFlyKeys(); },

  // The drawing and its animation.
  get _visAnim() { return this.stage.anim; },
  _visPlace(i) { return this.stage.visPlace(i); },
  _visFrame(dt, requested) { return this.stage.frame(dt, requested); },
  _buildVis() { this.stage.build(); },
  _drawStage() { this.stage.drawShell(); },
  uprightLift(f) { return this.stage.uprightLift(f); },

  // Picking and dragging.
  get stagePickable() { return this.stage.pick.pickable(); },
  stagePress(i, at, how) { return this.stage.pick.press(i, at, how); },
  stageMove(at, how) { this.stage.pick.move(at, how); },
  stageRelease() { this.stage.pick.release(); },
  stageCancel() { this.stage.pick.cancel(); },

  // The pop-out.
  get visOut() { return this.stage.popout.out; },
  get _visWin() { return this.stage.popout.win; },
  toggleVisPopout() { this.stage.popout.toggle(); },
  popOutVis() { this.stage.popout.popOut(); },
  dockVis() { this.stage.popout.dock(); },

  // The 3D render.
  get vis3d() { return this.stage.render3d.render; },
  get vis3dRunning() { return this.stage.render3d.running; },
  _startVis3d() { return this.stage.render3d.start(); },
  startVis3dInSoftware() { return this.stage.render3d.startInSoftware(); },
};
