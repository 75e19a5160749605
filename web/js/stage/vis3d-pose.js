// Where the 3D render poses a fixture and where a head's beam lands: exactly
// what the flat drawing shows at that moment — the drawn place (sliding home,
// or under the pointer while dragged) and the drawn pan and tilt — so every
// model sits under its hit box and every beam lands in its ring. Plain
// numbers, no GPU.

import { roomHit } from './stage-camera.js';

const num = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);

/**
 * The pose of fixture i as the flat drawing has it.
 * @param {{anim: object[], visPlace: (i: number) => {x:number, y:number, z:number}}} stage the stage
 *   (StageArea): its drawn values and places
 * @param {number} i
 * @param {object} f the fixture as drawn (visOf)
 * @returns {{at: {x:number, y:number, z:number}, pan: number, tilt: number}}
 */
export function drawnPose(stage, i, f) {
  const anim = stage.anim[i];
  return {
    at: stage.visPlace(i),
    pan: anim && Number.isFinite(anim.pan) ? anim.pan : num(f.pan),
    tilt: anim && Number.isFinite(anim.tilt) ? anim.tilt : num(f.tilt),
  };
}

/**
 * Where a head's beam lands: the stage's own centre ray, from the ideal lens
 * at its drawn place, through the room; null when it leaves the room nowhere.
 * @param {object} c the controller
 * @param {object} geo the room's geometry (`_vis3d`)
 * @param {object} stored the fixture's record
 * @param {{at: object, pan: number, tilt: number}} pose from drawnPose
 */
export function beamLanding(c, geo, stored, pose) {
  const origin = c._lensOf(pose.at, c._frameOf(stored));
  return roomHit(geo, origin, c._beamDirOf(stored, pose.pan, pose.tilt));
}
