#!/usr/bin/env node
// Rig-file cost: reading a 32-fixture mixed rig file (the JSON parse an
// import does, then the reader) and replacing the rig with it on a connected
// controller (every fixture rebuilt, stored and pushed). Prints medians in µs.
//
//   node bench/rig-file.js

import { readRigFile } from '../web/js/rig/rig-file.js';
import { DEFAULT_ROOM } from '../web/js/rig/room.js';
import { BEAT_MS, measure, pageController } from './page-bench.js';

const MODES = ['large-13', 'lcb14-60', 'slimpar64-8', 'geyser-p7', 'bubblehaze-4', 'small-11', 'lcb14c-11', 'par12x12l-6'];

function rigText() {
  const heads = Array.from({ length: 32 }, (_, i) => ({
    mode: MODES[i % MODES.length],
    addr: i % 3 === 0 ? 1 + i * 15 : null,
    mount: i % 8 === 3 ? 'trussTop' : i % 8 === 2 ? 'floor' : 'truss',
    pos: { x: i % 4 === 0 ? -5 + i * 0.3 : null, y: null, z: i % 8 === 2 ? 3.2 : null },
    flip: i % 5 === 0,
    orient: i % 8 === 2 ? 'up' : null,
    aim: i % 8 === 2 ? { tilt: 30, turn: -45 } : null,
  }));
  const order = Array.from({ length: 32 }, (_, i) => 31 - i);
  const file = { app: 'ravelle-dmx', version: 3, exported: new Date(0).toISOString(), name: 'Bench hall',
    rig: { count: 32, defaultMode: 'small-9', room: { ...DEFAULT_ROOM, width: 16 }, heads, order } };
  return JSON.stringify(file, null, 2);
}

const text = rigText();
const check = readRigFile(JSON.parse(text), DEFAULT_ROOM);
if (check.error || check.notes.length > 0) throw new Error('the bench file should read cleanly');

const c = pageController({});
c.state.connected = true;
// Like the link's real send, a line other than a bulk line (the frame length Z that
// applyConfig sends first) forgets what was pushed, so every call pushes the
// whole rig again rather than finding it all cached.
const lines = [];
c.link.send = (line) => {
  if (line[0] !== 'B') c.link.forgetSent();
  lines.push(line);
};
c.applyConfig(check);
lines.length = 0;
c.applyConfig(check);
const pushed = lines.filter((line) => line[0] === 'B').length;
if (lines[0]?.[0] !== 'Z' || pushed !== check.count) {
  throw new Error(`applyConfig sent ${lines.length} lines (${pushed} bulk lines) on a second call; the bench would time no push`);
}

const us = (ns) => (ns / 1000).toFixed(1);
const read = measure(() => readRigFile(JSON.parse(text), DEFAULT_ROOM), { samples: 101, batch: 50 });
const apply = measure(() => c.applyConfig(check), { samples: 51, batch: 10 });
const snapshot = measure(() => JSON.stringify(c.configSnapshot(), null, 2), { samples: 101, batch: 50 });
console.log(`rig file: 32 fixtures of ${MODES.length} profiles, ${(text.length / 1024).toFixed(1)} KiB of JSON`);
console.log(`parse + read:          median ${us(read)} µs`);
console.log(`applyConfig (rig rebuilt, Z + ${pushed} fixture lines sent): median ${us(apply)} µs (${((apply / 1e6 / BEAT_MS) * 100).toFixed(1)}% of a ${BEAT_MS} ms beat)`);
console.log(`snapshot as JSON text: median ${us(snapshot)} µs`);
