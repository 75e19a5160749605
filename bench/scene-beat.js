// The scene player's worst beat: a 32-fixture mixed rig (heads of three
// travels, pixel bars, dot bars, pars, a fogger, a hazer) with every fixture
// fading at once — levels, LED colour mixes blended emitter by emitter, and
// every head's beam gliding along the floor (a fresh aim solve per head per
// beat). One beat is the player's tick with its commit: the patch applied,
// the cards redrawn (no page here) and the whole rig pushed to a connected
// port whose writer only collects lines. Prints medians.
//
//   node bench/scene-beat.js

import { readScene } from '../web/js/show/scene-file.js';
import { BEAT_MS, measure, median, pageController } from './page-bench.js';

const FADE_S = 20;
const BEATS_PER_FADE = (FADE_S * 1000) / BEAT_MS;

// A clock the benchmark moves by hand; timers never fire (the beat is driven below).
const clock = { t: 1 };
const time = {
  now: () => clock.t,
  wallNow: () => 0,
  setTimeout: () => 1,
  clearTimeout: () => {},
  setInterval: () => 1,
  clearInterval: () => {},
};

const modes = [
  ...Array(4).fill('small-9'), ...Array(3).fill('medium-13'), ...Array(3).fill('large-11'),
  ...Array(4).fill('lcb14-60'), ...Array(4).fill('lcb14c-11'),
  ...Array(6).fill('slimpar64-8'), ...Array(6).fill('par12x12l-11'),
  'geyser-p7', 'bubblehaze-4',
];
const c = pageController({ dmxFixtureCount: String(modes.length), dmxFixtureModes: modes }, time);
c.state.connected = true;
let sent = 0;
c._send = () => {
  sent++;
};

// Two looks a whole fade apart, each following the other: heads sweep their
// beams across the floor, the LED fixtures cross-fade between two colours.
const look = (dimmer, color, from, to) => ({
  fade: FADE_S,
  follow: FADE_S,
  set: [
    { target: 'all', dimmer, color, beam: 255 - dimmer, beam2: dimmer, haze: dimmer >> 1 },
    { target: 'heads', aim: { fan: { from, to } } },
  ],
});
const scene = readScene({
  id: 'bench',
  name: 'Bench',
  loop: true,
  cues: [
    look(255, 'Blue', { x: -4, z: 1 }, { x: 4, z: 6 }),
    look(20, 'Orange', { x: 4, z: 2 }, { x: -4, z: 6 }),
  ],
}, []);

const player = c.player;
player.play(scene);
// Past the first fade, so every head has a remembered aim to glide from.
for (let k = 0; k < BEATS_PER_FADE + 2; k++) {
  clock.t += BEAT_MS;
  player.tick();
}

const beat = () => {
  clock.t += BEAT_MS;
  player.tick();
};
const sentBefore = sent;
const ns = measure(beat, { samples: 301, batch: 40 });
// measure runs 20 batches to warm up, then the samples.
const perBeat = (sent - sentBefore) / (40 * (301 + 20));
const fading = player.run.state.size;

// The beats that activate a cue (the tracking sum, solving every head's aim) apart.
const activations = [];
for (let k = 0; k < 9; k++) {
  while (!player._pending) beat();
  clock.t = Math.max(clock.t + BEAT_MS, player._pending.at);
  const t0 = process.hrtime.bigint();
  player.tick();
  activations.push(Number(process.hrtime.bigint() - t0));
}

const share = (v) => ((v / 1e6 / BEAT_MS) * 100).toFixed(3);
console.log(`Scene beat, ${modes.length}-fixture mixed rig, all ${fading} fading (heads gliding, LED mixes blending)\n`);
console.log(`  one beat (tick + commit + _pushAll): ${(ns / 1000).toFixed(1)} µs median = ${share(ns)} % of the ${BEAT_MS} ms beat`);
console.log(`  lines sent per beat:                 ${perBeat.toFixed(1)} of ${modes.length}`);
const act = median(activations);
console.log(`  a beat that activates a cue:         ${(act / 1000).toFixed(1)} µs median of ${activations.length} = ${share(act)} %`);
