import { test } from 'node:test';
import assert from 'node:assert/strict';
import { MODE_IDS, kindOfMode } from '../../js/rig/fixture.js';
import { addrRange, outputLevel, profileGroups, swatchColor } from '../../js/rig/rig-rules.js';

const TIP_PLAIN = 'DMX start address set on the fixture. Blank = auto.';
const TIP_CLASH = 'This fixture overlaps another fixture’s channel range — fix the addresses.';
const TIP_OVER = 'This fixture sits above channel 128, which is the highest the bridge transmits — nothing sent to it '
  + 'reaches the rig. Re-address it lower, or reflash with a higher MAX_CHANNELS.';

test('a setup card’s channel range, warning and tooltip', () => {
  const base = { start: 10, chans: 9, auto: false, over: false, clash: false, bridgeMax: 128 };
  const rows = [
    [{ auto: true }, { text: 'ch 10–18 (auto)', warn: false, tip: TIP_PLAIN }],
    [{}, { text: 'ch 10–18', warn: false, tip: TIP_PLAIN }],
    [{ clash: true }, { text: '⚠ ch 10–18', warn: true, tip: TIP_CLASH }],
    [{ start: 125, over: true, auto: true }, { text: '⚠ ch 125–133 (auto) — past the bridge limit', warn: true, tip: TIP_OVER }],
    // over the limit and overlapping: one warning sign, the over-limit tooltip
    [{ over: true, clash: true }, { text: '⚠ ch 10–18 — past the bridge limit', warn: true, tip: TIP_OVER }],
  ];
  for (const [given, want] of rows) assert.deepEqual(addrRange({ ...base, ...given }), want, JSON.stringify(given));
});

test('the profile pickers group every profile once, by kind, in kind order', () => {
  const groups = profileGroups();
  assert.deepEqual(groups.map((g) => g.label), ['Heads', 'Bars', 'Pars', 'Foggers', 'Hazers']);
  const listed = groups.flatMap((g) => g.options.map((o) => o.id));
  assert.deepEqual([...listed].sort(), [...MODE_IDS].sort());
  const kinds = { Heads: 'head', Bars: 'bar', Pars: 'par', Foggers: 'fogger', Hazers: 'hazer' };
  for (const g of groups) for (const o of g.options) assert.equal(kindOfMode(o.id), kinds[g.label], o.id);
  assert.equal(groups[0].options[0].label, 'Small head — 9 ch');
});

test('a hazer’s swatch shows its haze; every other fixture its colour', () => {
  assert.equal(swatchColor('head', { haze: 100 }, '#ff0000'), '#ff0000');
  assert.equal(swatchColor('hazer', { haze: 0 }, '#ff0000'), 'var(--panel)');
  assert.equal(swatchColor('hazer', { haze: 0 }, '#ff0000', 'black'), 'black');
  assert.equal(swatchColor('hazer', { haze: 126 }, '#ff0000'), 'rgba(205,213,220,1)');
  assert.equal(swatchColor('hazer', { haze: 63 }, '#ff0000'), 'rgba(205,213,220,0.625)');
});

test('output level: the dimmer under the master', () => {
  assert.equal(outputLevel({ dimmer: 255 }, 255), 1);
  assert.equal(outputLevel({ dimmer: 255 }, 0), 0);
  assert.equal(outputLevel({ dimmer: 51 }, 255), 0.2);
  assert.equal(outputLevel({}, 255), 0);
});
