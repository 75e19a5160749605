// Aiming heads at places in the room: each fixture's frame and lens point,
// the forward map the visualisers draw beams with, the aim solver the scene
// engine and drag-to-aim use, and drag-to-aim itself. The maths is aim.js.

import { posNum } from './fixture.js';
import { beamDir, frameOf, lensOf, solveAimFrom } from './aim.js';

export const aimMethods = {
  /** The fixture's axes {ex, ey, ez} and rest direction, by its effective orientation. */
  _frameOf(f) {
    return frameOf(this.orientOf(f));
  },

  /** Where the beam leaves a fixture standing at W with frame F. */
  _lensOf(W, F) {
    return lensOf(W, F);
  },

  /**
   * The unit direction, in the room, of fixture f's beam at these pan and
   * tilt values (its own by default).
   */
  _beamDirOf(f, pan = f.pan, tilt = f.tilt) {
    return beamDir(pan, tilt, this.homeOf(f), this.panFlipOf(f), this._frameOf(f));
  },

  /**
   * Pan and tilt (0-255) that put fixture i's beam on a room point, or null
   * when there is no such fixture or point, or the point is out of its
   * travel. Changes nothing.
   * @param {number} i
   * @param {{x:number, y?:number, z:number}} target a missing or blank y is the floor
   * @param {{pan:number, tilt:number}} [cur] the state least movement is measured from; the live fixture by default
   */
  solveAim(i, target, cur) {
    return this._solveAim(i, target, cur);
  },

  _solveAim(i, target, cur) {
    const f = this.state.fixtures[i];
    if (!f || !target || typeof target !== 'object') return null;
    const x = posNum(target.x);
    const z = posNum(target.z);
    if (x === null || z === null) return null;
    const F = this._frameOf(f);
    const o = lensOf(this._placeOf(i), F);
    return solveAimFrom(o, F, this.homeOf(f), this.panFlipOf(f), { x, y: posNum(target.y) ?? 0, z }, cur ?? f);
  },

  /**
   * Drag-to-aim: points head i at the room point by hand, shown where it
   * was dropped at once and sent. A point it cannot reach changes nothing.
   */
  aimAt(i, target) {
    const solved = this._solveAim(i, target);
    if (!solved) return;
    this._touch(i, 'aim', target);
    this.state.fixtures[i] = { ...this.state.fixtures[i], pan: solved.pan, tilt: solved.tilt };
    this._visSnap(i, solved);
    this._renderFixture(i);
    this._pushFixture(i);
  },
};
