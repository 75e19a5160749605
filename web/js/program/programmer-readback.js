// The Programmer's read-back: for the blocks built from a selection, which
// are lit as holding hand changes, their value lines ("50%", "mixed · ~50%",
// a common name or "mixed"), which swatches and buttons are on or partly on,
// and where the faders stand. Pure over the controller's state.

import { profileOf } from '../rig/fixture.js';
import { liveReadBack } from './live-blocks.js';
import {
  LIVE_KINDS, PAN_HALF, STROBE_OPEN_FROM, STROBE_QUICK, TILT_HALF, degreesFrom, levelLine, markOf, nameLine,
  percentOf, strobeLine, strobeRate,
} from './programmer-rules.js';

/** The attributes whose hand changes light each block. */
const BLOCK_ATTRS = Object.freeze({
  intensity: ['dimmer'],
  strobe: ['strobe'],
  colour: ['color'],
  beam: ['beam', 'beam2'],
  gobo: ['gobo'],
  position: ['pan', 'tilt'],
  move: ['move'],
  pulse: ['pulse'],
  bulbs: ['bulbs'],
});

const num = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

function touched(host, list, attrs) {
  for (const i of list) {
    const entry = host.programmer.get(i);
    if (entry && attrs.some((a) => entry.attrs.has(a))) return true;
  }
  return false;
}

/** Marks each button of a block by how many of the fixtures hold its value. */
function markNames(controls, block, prefix, names) {
  if (!block) return;
  const counts = new Map();
  for (const name of names) counts.set(name, (counts.get(name) ?? 0) + 1);
  for (const button of block.rows[0]) {
    controls[button.id] = { mark: markOf(counts.get(button.id.slice(prefix.length)) ?? 0, names.length) };
  }
}

/** Pan or tilt of the heads as degrees from their homes: the fader position and its readout. */
function degreesOf(host, heads, key, half) {
  const fixtures = host.state.fixtures;
  const list = heads.map((i) => degreesFrom(host.homeOf(fixtures[i])[key], num(fixtures[i][key]), half));
  if (list.length === 0) return { value: 0, readout: '—' };
  const avg = list.reduce((sum, d) => sum + d, 0) / list.length;
  const spread = Math.max(...list) - Math.min(...list);
  const d = Math.round(avg) + 0;
  return { value: d, readout: (spread >= 1 ? '~' : '') + d + '°' };
}

/**
 * @param {object} host the controller
 * @param {ReturnType<import('./programmer-panel.js').groupsOf>} g the selection's groups
 * @param {Object<string, object>} settings the live blocks' settings
 * @param {object[]} blocks the blocks as built
 * @returns {{blocks: Object<string, {lit: boolean, value?: string}>, controls: Object<string, object>}}
 */
export function readBack(host, g, settings, blocks) {
  const fixtures = host.state.fixtures;
  const built = new Map(blocks.map((b) => [b.id, b]));
  const out = { blocks: {}, controls: {} };
  const controls = out.controls;
  const lit = (id) => touched(host, g.all, BLOCK_ATTRS[id]);
  const values = (list, key) => list.map((i) => num(fixtures[i][key]));

  controls['select:clear'] = { disabled: g.all.length === 0 };

  if (built.has('intensity')) {
    const line = levelLine(values(g.lights, 'dimmer'));
    out.blocks.intensity = { lit: lit('intensity'), value: line.text };
    if (line.average !== null) controls['intensity:level'] = { value: percentOf(line.average) };
  }

  if (built.has('strobe')) {
    const list = values(g.strobers, 'strobe');
    out.blocks.strobe = { lit: lit('strobe'), value: strobeLine(list) };
    const first = list.find((v) => v < STROBE_OPEN_FROM);
    controls['strobe:rate'] = { value: first === undefined ? 0 : strobeRate(first) };
    for (const [label, v] of STROBE_QUICK) {
      const open = v >= STROBE_OPEN_FROM;
      const have = list.filter((x) => (open ? x >= STROBE_OPEN_FROM : x === v)).length;
      controls[`strobe:${label}`] = { mark: markOf(have, list.length) };
    }
  }

  if (built.has('colour')) {
    const names = g.lights.map((i) => fixtures[i].color);
    out.blocks.colour = { lit: lit('colour'), value: nameLine(names) };
    markNames(controls, built.get('colour'), 'colour:', names);
  }

  if (built.has('beam')) {
    const list = [];
    for (const i of g.beams) {
      list.push(num(fixtures[i].beam));
      if (profileOf(fixtures[i].mode).secondSplit) list.push(num(fixtures[i].beam2));
    }
    const line = levelLine(list);
    out.blocks.beam = { lit: lit('beam'), value: line.text };
    if (line.average !== null) controls['beam:level'] = { value: percentOf(line.average) };
  }

  if (built.has('gobo')) {
    const names = g.heads.map((i) => host.goboOf(fixtures[i]).name);
    out.blocks.gobo = { lit: lit('gobo'), value: nameLine(names) };
    markNames(controls, built.get('gobo'), 'gobo:', names);
  }

  if (built.has('position')) {
    out.blocks.position = { lit: lit('position') };
    controls['position:pan'] = degreesOf(host, g.heads, 'pan', PAN_HALF);
    controls['position:tilt'] = degreesOf(host, g.heads, 'tilt', TILT_HALF);
  }

  for (const kind of LIVE_KINDS) {
    if (!built.has(kind)) continue;
    const list = kind === 'move' ? g.heads : kind === 'bulbs' ? g.bars : g.lights;
    const live = liveReadBack(host, kind, list, settings[kind]);
    out.blocks[kind] = { lit: lit(kind), value: live.value };
    Object.assign(controls, live.controls);
  }
  return out;
}
