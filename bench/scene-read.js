// Scene-file reading cost: readShow of a 200-scene file (10 cues of 8
// entries each, with aims and effects), on its own and with the JSON parse
// an import does first. Prints medians in ms.
//
//   node bench/scene-read.js

import { readShow } from '../web/js/show/scene-file.js';

const SCENES = 200;
const CUES = 10;
const ENTRIES = 8;
const RUNS = 51;

const TARGETS = ['all', 'heads', 'heads left', 'heads right', 'bars', ['pars', 'foggers'], 'lights centre', '#3'];
const COLORS = ['Red', '#ff8000', ['Purple', 'Pink'], 'Blue'];

function entry(s, c, e) {
  const out = { target: TARGETS[e], dimmer: (s + c + e) % 256, strobe: 255, color: COLORS[e % 4], gobo: 'Open' };
  if (e % 2 === 0) out.pan = '50%';
  if (e % 3 === 0) out.aim = e % 2 ? 'home' : { fan: { from: { x: -4, z: 1 }, to: { x: 4, z: 1 } } };
  if (e % 4 === 0) {
    out.fx = [
      { type: 'sine', attr: 'tilt', size: 40, period: 8, spread: 'index', width: 1 },
      { type: 'pulse', shape: 'bump', period: 1, low: '8%' },
    ];
  }
  return out;
}

function bigFile() {
  const scenes = [];
  for (let s = 0; s < SCENES; s++) {
    const cues = [];
    for (let c = 0; c < CUES; c++) {
      cues.push({
        label: `Cue ${c + 1}`, fade: c % 3, ...(c % 4 === 1 && { delay: 0.5 }), ...(c % 5 === 2 && { follow: 2 }),
        set: Array.from({ length: ENTRIES }, (_, e) => entry(s, c, e)),
      });
    }
    scenes.push({ id: `scene-${s}`, name: `Scene ${s}`, desc: 'A generated scene', section: s % 2 ? 'fillers' : 'general', button: 'card', cues });
  }
  return { app: 'ravelle-dmx', kind: 'scenes', version: 1, sections: [], scenes };
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s[s.length >> 1];
}

function timeMs(fn) {
  for (let i = 0; i < 5; i++) fn(); // warm-up for the JIT
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = process.hrtime.bigint();
    fn();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return { median: median(times), min: Math.min(...times) };
}

const file = bigFile();
const text = JSON.stringify(file);
const check = readShow(file);
if (check.error || check.notes.length > 0) throw new Error('the bench file should read cleanly');

const read = timeMs(() => readShow(file));
const parsed = timeMs(() => readShow(JSON.parse(text)));
const fmt = (r) => `median ${r.median.toFixed(2)} ms (min ${r.min.toFixed(2)})`;
console.log(`scene file: ${SCENES} scenes × ${CUES} cues × ${ENTRIES} entries, ${(text.length / 1024).toFixed(0)} KiB of JSON`);
console.log(`readShow:               ${fmt(read)}`);
console.log(`JSON.parse + readShow:  ${fmt(parsed)}`);
