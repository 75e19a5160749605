// Channel-maths cost: channelsOf per profile, and a _pushAll of a 32-fixture
// mixed rig (heads, 60-channel pixel bars, pars, a fogger, a hazer) with the
// port connected and a link send that only collects lines. Prints medians.
//
//   node bench/channels.js

import { MODES, MODE_IDS, newFixture } from '../web/js/rig/fixture.js';
import { channelsOf } from '../web/js/rig/channels.js';
import { BEAT_MS, measure, pageController } from './page-bench.js';

function controller(modes) {
  const c = pageController({ dmxFixtureCount: String(modes.length), dmxFixtureModes: modes });
  c.state.connected = true;
  const lines = [];
  c.link.send = (line) => lines.push(line);
  return { c, lines };
}

function mixedRig() {
  const modes = [
    ...Array(6).fill('small-9'), ...Array(6).fill('medium-13'),
    ...Array(4).fill('lcb14-60'),
    ...Array(10).fill('slimpar64-8'),
    ...Array(4).fill('lcb14-6'),
    'geyser-p7', 'bubblehaze-4',
  ];
  const rig = controller(modes);
  const { c } = rig;
  // A lit, busy look: colours by name and by mix, per-section colours on the pixel bars.
  c.state.fixtures = c.state.fixtures.map((f, i) => ({
    ...f,
    pan: (i * 37) % 256,
    tilt: (i * 91) % 256,
    color: ['Red', 'Blue', 'Lt blue + pink', 'Amber'][i % 4],
    dimmer: 200,
    strobe: i % 5 === 0 ? 130 : 255,
    segs: f.mode === 'lcb14-60' ? Array.from({ length: 14 }, (_, k) => (k % 3 ? { color: 'Green', beam: 90 } : null)) : null,
    mix: f.mode === 'slimpar64-8' && i % 2 ? { r: 10, g: 120, b: 200, a: 30, uv: 0 } : null,
    fog: f.mode === 'geyser-p7' ? 120 : 0,
    haze: f.mode === 'bubblehaze-4' ? 70 : 0,
  }));
  return rig;
}

console.log('Channel maths, median of many runs (ns per call)\n');
console.log('profile            ch   channelsOf');
{
  for (const id of MODE_IDS) {
    const f = { ...newFixture(id), color: 'Lt blue + pink', dimmer: 180, strobe: 200,
      segs: MODES[id].pixels ? Array.from({ length: 14 }, (_, k) => (k % 2 ? { color: 'Red' } : null)) : null };
    const ns = measure(() => channelsOf(f, 255));
    console.log(`${id.padEnd(18)} ${String(MODES[id].channels).padStart(3)}  ${ns.toFixed(0).padStart(7)} ns`);
  }
}

const { c, lines } = mixedRig();
const chans = c.state.fixtures.reduce((s, f) => s + c.chansOf(f), 0);
console.log(`\n_pushAll, 32-fixture mixed rig (${chans} channels, frame 1–${c.frameEnd})`);

// Every fixture changed since the last push: all 32 lines built and sent.
const allNs = measure(() => {
  c.link.forgetSent();
  lines.length = 0;
  c._pushAll();
}, { samples: 301, batch: 20 });
// Nothing changed: every line is still built, and the cache keeps them all back.
c._pushAll();
const sameNs = measure(() => c._pushAll(), { samples: 301, batch: 20 });

const share = (ns) => ((ns / 1e6 / BEAT_MS) * 100).toFixed(3);
console.log(`  all 32 lines sent:   ${(allNs / 1000).toFixed(1)} µs per _pushAll = ${share(allNs)} % of the ${BEAT_MS} ms beat`);
console.log(`  nothing changed:     ${(sameNs / 1000).toFixed(1)} µs per _pushAll = ${share(sameNs)} % of the ${BEAT_MS} ms beat`);
