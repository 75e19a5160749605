// Aim-solving cost: solveAim for one head, as the scene engine calls it for
// a gliding aim (the head's place, frame and lens worked out each call), and
// the closed-form solve alone; then re-aiming all 32 heads of a full rig as a
// share of the 50 ms beat. Prints medians.
//
//   node bench/aim.js

import { ORIENTS } from '../web/js/rig/fixture.js';
import { frameOf, lensOf, solveAimFrom } from '../web/js/rig/aim.js';
import { BEAT_MS, measure, pageController } from './page-bench.js';

const HEADS = 32;

/** A full rig of heads of the three travels, in every orientation, on the truss, a leg and the floor. */
function headRig() {
  const modes = Array.from({ length: HEADS }, (_, i) => ['small-9', 'medium-13', 'large-13'][i % 3]);
  const orients = Object.keys(ORIENTS);
  return pageController({
    dmxFixtureCount: String(HEADS),
    dmxFixtureModes: modes,
    dmxFixtureMounts: modes.map((_, i) => ['truss', 'truss', 'legL', 'floor'][i % 4]),
    dmxFixtureOrients: modes.map((_, i) => orients[i % orients.length]),
  });
}

// Targets walk the floor and the back wall, so every branch of the solver is taken.
const TARGETS = Array.from({ length: 256 }, (_, k) => ({
  x: -5 + ((k * 37) % 100) / 10,
  y: k % 4 === 0 ? ((k * 13) % 60) / 10 : 0,
  z: k % 4 === 0 ? 8 : ((k * 53) % 80) / 10,
}));

const ONE_CALL = { samples: 301, batch: 256 };
const c = headRig();
const one = measure((k) => c.solveAim(0, TARGETS[k % TARGETS.length]), ONE_CALL);
const F = frameOf('down');
const lens = lensOf(c._placeOf(0), F);
const home = c.homeOf(c.state.fixtures[0]);
const cur = { pan: 128, tilt: 128 };
const bare = measure((k) => solveAimFrom(lens, F, home, 0, TARGETS[k % TARGETS.length], cur), ONE_CALL);
const rig = measure((k) => {
  for (let i = 0; i < HEADS; i++) c.solveAim(i, TARGETS[(k + i) % TARGETS.length]);
}, { samples: 201, batch: 16 });

const share = (ns) => ((ns / 1e6 / BEAT_MS) * 100).toFixed(3);
console.log('Aim solving, median of many runs\n');
console.log(`  solveAim, one head:          ${(one / 1000).toFixed(2)} µs per call`);
console.log(`  the closed-form solve alone: ${(bare / 1000).toFixed(2)} µs per call`);
console.log(`  all ${HEADS} heads re-aimed:       ${(rig / 1000).toFixed(1)} µs = ${share(rig)} % of the ${BEAT_MS} ms beat`);
