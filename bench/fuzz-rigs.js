#!/usr/bin/env node
// Not a benchmark: a long run of the rig-file sweep. Hostile rig files go
// through the reader until the time is up; each refusal must be one of the
// reader's errors, and the right one, and each rig read one the controller
// can apply as it stands.
//
//   node bench/fuzz-rigs.js [seconds = 600] [seed = the time]

import { makeHostileRig, readAndCheckRig } from '../web/test/lib/hostile-rigs.js';
import { runFuzz } from './fuzz-run.js';

runFuzz({ kind: 'rig', makeGenerator: makeHostileRig, check: readAndCheckRig });
