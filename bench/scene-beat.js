// The scene player's worst beat: a 32-fixture mixed rig (heads of three
// travels, pixel bars, dot bars, pars, a fogger, a hazer) with every fixture
// fading at once — levels, LED colour mixes blended emitter by emitter, and
// every head's beam gliding along the floor (a fresh aim solve per head per
// beat). One beat is the player's tick with its commit: the patch applied,
// the cards redrawn (no page here) and the whole rig pushed to a connected
// port whose writer only collects lines. Then the same with every fixture
// running the costliest effect for its kind on top (a rainbow along each
// 60-channel bar, movements on the heads, pulses on the pars), both while
// fading and once settled; and the live output stage: movements, pulses
// and bar patterns from the Programmer under a full flash. Prints medians.
//
//   node bench/scene-beat.js

import { readScene } from '../web/js/show/scene-file.js';
import { BEAT_MS, measure, median, pageController } from './page-bench.js';

const FADE_S = 20;
const BEATS_PER_FADE = (FADE_S * 1000) / BEAT_MS;

// A clock the benchmark moves by hand; timers never fire (the beats are driven below).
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

function rig() {
  const c = pageController({ dmxFixtureCount: String(modes.length), dmxFixtureModes: modes }, time);
  c.state.connected = true;
  c.sent = 0;
  c.link.send = () => {
    c.sent++;
  };
  return c;
}

// The costliest effect for each kind of fixture.
const EFFECTS = [
  { target: 'heads', fx: [{ type: 'move', shape: 'figure8', size: 40, period: 6, spread: 'index', jitter: 0.3 }] },
  { target: 'bars', fx: [{ type: 'rainbow', period: 8, spread: 'position' }] },
  { target: 'pars', fx: [{ type: 'pulse', shape: 'swell', period: 2, low: 40, spread: 'position' }] },
  { target: 'foggers', fx: [{ type: 'pulse', shape: 'bump', period: 1 }] },
  { target: 'hazers', fx: [{ type: 'sine', attr: 'haze', min: 20, max: 100, period: 10 }] },
];

// Two looks a whole fade apart, each following the other: heads sweep their
// beams across the floor, the LED fixtures cross-fade between two colours.
const look = (dimmer, color, from, to, effects) => ({
  fade: FADE_S,
  follow: FADE_S,
  set: [
    { target: 'all', dimmer, color, beam: 255 - dimmer, beam2: dimmer, haze: dimmer >> 1 },
    { target: 'heads', aim: { fan: { from, to } } },
    ...(effects ? EFFECTS : []),
  ],
});
const sceneOf = (effects) => readScene({
  id: 'bench',
  name: 'Bench',
  loop: true,
  cues: [
    look(255, 'Blue', { x: -4, z: 1 }, { x: 4, z: 6 }, effects),
    look(20, 'Orange', { x: 4, z: 2 }, { x: -4, z: 6 }, effects),
  ],
}, []);

const share = (v) => ((v / 1e6 / BEAT_MS) * 100).toFixed(3);
const line = (label, ns, extra = '') =>
  console.log(`  ${label.padEnd(40)} ${(ns / 1000).toFixed(1).padStart(7)} µs median = ${share(ns)} % of the ${BEAT_MS} ms beat${extra}`);

/** Median ns of one beat, and lines sent per beat, for the player in its current state. */
function beats(c, step) {
  const before = c.sent;
  const ns = measure(step, { samples: 301, batch: 40 });
  // measure runs 20 batches to warm up, then the samples.
  return { ns, perBeat: (c.sent - before) / (40 * (301 + 20)) };
}

function playerBench(effects) {
  const c = rig();
  const player = c.player;
  player.play(sceneOf(effects));
  // Past the first fade, so every head has a remembered aim to glide from.
  for (let k = 0; k < BEATS_PER_FADE + 2; k++) {
    clock.t += BEAT_MS;
    player.tick();
  }
  const beat = () => {
    clock.t += BEAT_MS;
    player.tick();
  };
  const fading = beats(c, beat);
  const size = player.run.state.size;

  // The beats that activate a cue (the tracking sum, solving every head's aim) apart.
  const activations = [];
  for (let k = 0; k < 9; k++) {
    while (!player._pending) beat();
    clock.t = Math.max(clock.t + BEAT_MS, player._pending.at);
    const t0 = process.hrtime.bigint();
    player.tick();
    activations.push(Number(process.hrtime.bigint() - t0));
  }

  // Settled on a cue (no follow): only the effects write.
  let settled = null;
  if (effects) {
    const still = sceneOf(true);
    for (const cue of still.cues) delete cue.follow;
    player.play(still);
    for (let k = 0; k < BEATS_PER_FADE + 2; k++) beat();
    settled = beats(c, beat);
  }
  return { fading, size, activation: median(activations), settled };
}

/** The Programmer's live effects on every fixture that can run one, under a full flash: one live step and one flash step. */
function liveBench() {
  const c = rig();
  const all = c.state.fixtures.map((_, i) => i);
  c.setLive('move', all, { shape: 'figure8', size: 40, period: 6, spread: 'index' });
  c.setLive('pulse', all, { shape: 'swell', period: 2, low: 40 });
  c.setLive('bulbs', all, { pattern: 'chase', size: 3, period: 3, target: 'all', spread: 'position' });
  c.flashAll(true);
  clock.t += 400;
  c._flashStep();
  const step = () => {
    clock.t += BEAT_MS;
    c._liveStep();
    c._flashStep();
  };
  return beats(c, step);
}

const plain = playerBench(false);
const fx = playerBench(true);
const live = liveBench();

console.log(`Scene beat, ${modes.length}-fixture mixed rig, all ${plain.size} fading (heads gliding, LED mixes blending)\n`);
line('one beat (tick + commit + _pushAll):', plain.fading.ns);
console.log(`  lines sent per beat:                     ${plain.fading.perBeat.toFixed(1)} of ${modes.length}`);
line('a beat that activates a cue:', plain.activation);
console.log('\nThe same with every fixture running its costliest effect (rainbow along each bar, movement on');
console.log('heads, pulses on pars and the fogger, a wave on the hazer)\n');
line('one beat, fading with effects:', fx.fading.ns, `, ${fx.fading.perBeat.toFixed(1)} lines`);
line('one beat, settled, effects only:', fx.settled.ns, `, ${fx.settled.perBeat.toFixed(1)} lines`);
line('a beat that activates a cue:', fx.activation);
console.log('\nLive effects at the output stage (movement, pulse and bar pattern on every fixture that takes');
console.log('one) under a full flash\n');
line('one live step and one flash step:', live.ns, `, ${live.perBeat.toFixed(1)} lines`);
