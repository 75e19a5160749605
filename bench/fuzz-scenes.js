#!/usr/bin/env node
// Not a benchmark: a long run of the scene-file sweep. Hostile files from a
// seeded generator go through the reader until the time is up; the first
// file that throws, leaves the model or is refused wrongly stops the run and
// is written out for a look.
//
//   node bench/fuzz-scenes.js [seconds = 600] [seed = the time]

import { writeFileSync } from 'node:fs';
import { makeHostile, makeRandom, readAndCheck } from '../web/test/lib/hostile-shows.js';

const seconds = Number(process.argv[2] ?? 600);
const seed = Number(process.argv[3] ?? Date.now() % 2 ** 32);
const r = makeRandom(seed);
const raw = makeHostile(r, { raw: true });
const json = makeHostile(r, { raw: false });

const end = Date.now() + seconds * 1000;
let files = 0;
let refused = 0;
while (Date.now() < end) {
  for (let i = 0; i < 200; i++, files++) {
    const fromJson = files % 2 === 0;
    const file = fromJson ? JSON.parse(JSON.stringify(json()) ?? 'null') : raw();
    try {
      if (readAndCheck(file).error) refused++;
    } catch (err) {
      const out = `scene-fuzz-${seed}-${files}.json`;
      writeFileSync(out, JSON.stringify(file, null, 2) ?? 'undefined');
      console.log(`seed ${seed}, file ${files} (${fromJson ? 'JSON' : 'raw'}) failed: ${err.message}\nwritten to ${out}`);
      process.exit(1);
    }
  }
}
console.log(`seed ${seed}: ${files} files in ${seconds} s, ${refused} refused, all inside the model`);
