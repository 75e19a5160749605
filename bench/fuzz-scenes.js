#!/usr/bin/env node
// Not a benchmark: a long run of the scene-file sweep. Hostile files from a
// seeded generator go through the reader until the time is up; the first
// file that throws, leaves the model or is refused wrongly stops the run and
// is written out for a look.
//
//   node bench/fuzz-scenes.js [seconds = 600] [seed = the time]

import { makeHostile, readAndCheck } from '../web/test/lib/hostile-shows.js';
import { runFuzz } from './fuzz-run.js';

runFuzz({ kind: 'scene', makeGenerator: makeHostile, check: readAndCheck });
