// Not a benchmark: the aim solver's round trip on a fine grid (the page's
// tests run a 2 m one). Prints the counts and the worst miss; exits non-zero
// with the failures listed when any point misses.
//
//   node bench/aim-sweep.js [step in metres, default 0.5]

import { ROUNDING_DEG, roomPoints, sweepAim } from '../web/test/lib/aim-sweep.js';

const step = Number(process.argv[2] ?? 0.5);
if (!(step >= 0.05)) {
  console.error('usage: node bench/aim-sweep.js [step in metres, at least 0.05]');
  process.exit(2);
}
const t0 = Date.now();
const { solved, unreachable, worstDeg, failures } = sweepAim(step);
console.log(`Aim round trip on a ${step} m grid (${roomPoints(step).length} floor and wall points per head placement)`);
console.log(`  solved:       ${solved}, worst miss ${worstDeg.toFixed(3)}° (rounding allows ${ROUNDING_DEG.toFixed(3)}°)`);
console.log(`  unreachable:  ${unreachable}, each confirmed against all 256 × 256 pan/tilt pairs`);
console.log(`  failures:     ${failures.length}`);
console.log(`  took ${((Date.now() - t0) / 1000).toFixed(1)} s`);
for (const line of failures.slice(0, 50)) console.log('  ' + line);
process.exit(failures.length > 0 ? 1 : 0);
