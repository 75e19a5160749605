#!/usr/bin/env node
// The setup sheet's cost: building the PDF of a 32-fixture mixed rig (heads,
// pixel bars, pars on the floor, fixtures up both legs, a fogger and a hazer)
// from the controller's record of it, and that record itself. Prints medians
// in ms, with the file's size and page count.
//
//   node bench/setup-sheet.js

import { buildSetupSheet } from '../web/js/setup/setup-sheet.js';
import { measure, pageController } from './page-bench.js';

const MODES = ['large-13', 'lcb14-60', 'slimpar64-8', 'geyser-p7', 'bubblehaze-4', 'small-11', 'lcb14c-11', 'par12x12l-6'];
const COUNT = 32;

const c = pageController({
  dmxFixtureCount: String(COUNT),
  dmxFixtureModes: Array.from({ length: COUNT }, (_, i) => MODES[i % MODES.length]),
  dmxFixtureAddrs: Array.from({ length: COUNT }, (_, i) => (i % 3 === 0 ? 1 + i * 15 : null)),
  dmxFixtureMounts: Array.from({ length: COUNT }, (_, i) => ['truss', 'truss', 'floor', 'truss', 'floor', 'legR',
    'truss', 'legL'][i % 8]),
  dmxFixtureOrients: Array.from({ length: COUNT }, (_, i) => (i % 8 === 2 ? 'up' : null)),
  dmxFixtureAims: Array.from({ length: COUNT }, (_, i) => (i % 8 === 2 ? { tilt: 30, turn: -45 } : null)),
  dmxRoom: { width: 16, depth: 10, height: 7, truss: 14, trussHeight: 6 },
});

const data = c.setupSheetData();
const pdf = buildSetupSheet(data);
const pages = pdf.match(/\/Type \/Page /g).length;

const ms = (ns) => (ns / 1e6).toFixed(2);
const build = measure(() => buildSetupSheet(data), { samples: 51, batch: 5 });
const whole = measure(() => buildSetupSheet(c.setupSheetData()), { samples: 51, batch: 5 });
const record = measure(() => c.setupSheetData(), { samples: 101, batch: 50 });

console.log(`setup sheet of ${data.fixtures.length} fixtures: ${pages} pages, ${(pdf.length / 1024).toFixed(1)} KiB`);
console.log(`  buildSetupSheet from the record   ${ms(build)} ms  (median of 51 × 5)`);
console.log(`  setupSheetData + buildSetupSheet  ${ms(whole)} ms`);
console.log(`  setupSheetData alone              ${ms(record)} ms`);
