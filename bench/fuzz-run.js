// The long-run loop the file fuzzers share: hostile files from a seeded
// generator, each from JSON text or as raw JavaScript values, through a
// check, until the time is up. The first file that fails stops the run and is
// written out for a look.

import { writeFileSync } from 'node:fs';
import { makeRandom } from '../web/test/lib/hostile-shows.js';

/**
 * Runs for the seconds and with the seed given on the command line.
 * @param {{kind: string, makeGenerator: Function, check: (file: *) => {error?: string}}} fuzz
 *   kind names a failing file written out; makeGenerator(random, {raw}) gives a function that makes one file
 */
export function runFuzz({ kind, makeGenerator, check }) {
  const seconds = Number(process.argv[2] ?? 600);
  const seed = Number(process.argv[3] ?? Date.now() % 2 ** 32);
  const r = makeRandom(seed);
  const raw = makeGenerator(r, { raw: true });
  const json = makeGenerator(r, { raw: false });

  const end = Date.now() + seconds * 1000;
  let files = 0;
  let refused = 0;
  while (Date.now() < end) {
    for (let i = 0; i < 200; i++, files++) {
      const fromJson = files % 2 === 0;
      const file = fromJson ? JSON.parse(JSON.stringify(json()) ?? 'null') : raw();
      try {
        if (check(file).error) refused++;
      } catch (err) {
        const out = `${kind}-fuzz-${seed}-${files}.json`;
        writeFileSync(out, JSON.stringify(file, null, 2) ?? 'undefined');
        console.log(`seed ${seed}, file ${files} (${fromJson ? 'JSON' : 'raw'}) failed: ${err.message}\nwritten to ${out}`);
        process.exit(1);
      }
    }
  }
  console.log(`seed ${seed}: ${files} files in ${seconds} s, ${refused} refused, all inside the model`);
}
