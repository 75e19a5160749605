import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newFixture } from '../../js/rig/fixture.js';
import { makeRig } from '../lib/rig.js';

const rigOf = (modes, opts = {}) => makeRig({
  connected: true, ...opts, stored: { dmxFixtureCount: String(modes.length), dmxFixtureModes: modes, ...opts.stored },
});

test('an unchanged fixture is pushed once; a changed one again', () => {
  const { c, sent } = rigOf(['small-9', 'small-9']);
  c._pushFixture(1);
  c._pushFixture(1);
  c._pushFixture(2);
  assert.deepEqual(sent, ['B10:128,128,0,0,255,255,0,0,0'], 'once, and nothing for a fixture that does not exist');
  c._setAttr(1, 'pan', 10);
  assert.deepEqual(sent.slice(1), ['B10:10,128,0,0,255,255,0,0,0']);
});

test('nothing is pushed while no port is open', () => {
  const { c, sent } = rigOf(['small-9'], { connected: false });
  c._pushAll();
  c._setAttr(0, 'pan', 3);
  c._sendFrameLen();
  assert.deepEqual(sent, []);
  assert.deepEqual(c.link._txCache, []);
});

test('_pushAll resends everything once TX_REFRESH_MS has passed', () => {
  const { c, sent, clock } = rigOf(['small-9', 'geyser-p7']);
  c._pushAll();
  assert.equal(sent.length, 2);
  c.link.out._onWire[5] = 200;
  clock.advance(1000);
  c._pushAll();
  assert.equal(sent.length, 2, 'within 2 s the cache holds');
  assert.equal(c.link.out._onWire[5], 200);
  clock.advance(1001);
  c._pushAll();
  assert.equal(sent.length, 4, 'after 2 s every fixture again, unchanged or not');
  assert.deepEqual(c.link.out._onWire, [], 'the wire record is forgotten with the cache');
});

test('a line that is not a bulk line forgets the per-fixture cache', () => {
  const { c, sent } = rigOf(['small-9']);
  c._pushAll();
  c._send('X');
  c._pushFixture(0);
  assert.deepEqual(sent, ['B1:128,128,0,0,255,255,0,0,0', 'X', 'B1:128,128,0,0,255,255,0,0,0']);
  assert.equal(c.link._txCount, 3);
  assert.deepEqual(c.logs.map((e) => [e.direction, e.text]).at(-2), ['tx', '→ X']);
});

test('_sendFrameLen sends Z and the frame end, and the next push resends every fixture', () => {
  const { c, sent } = rigOf(['small-9', 'small-11']);
  c._pushAll();
  c._sendFrameLen();
  c._pushAll();
  assert.deepEqual(sent.slice(2), ['Z20', 'B1:128,128,0,0,255,255,0,0,0', 'B10:128,0,128,0,0,0,255,255,0,0,0']);
});

test('_clearSegs', () => {
  const { c } = makeRig();
  const cases = [
    [{ dimmer: 3 }, { dimmer: 3 }],
    [{ color: 'Red' }, { color: 'Red', segs: null, mix: null, dotsMix: null }],
    [{ segs: [{ color: 'Red' }] }, { segs: [{ color: 'Red' }], mix: null, dotsMix: null }],
    [{ mix: { r: 1 } }, { mix: { r: 1 }, segs: null, dotsMix: null }],
    [{ beam2: 9, pan: 1 }, { beam2: 9, pan: 1, segs: null, mix: null, dotsMix: null }],
  ];
  for (const [patch, want] of cases) {
    const copy = structuredClone(patch);
    assert.deepEqual(c._clearSegs(patch), want, JSON.stringify(patch));
    assert.deepEqual(patch, copy, 'the caller’s patch is left alone');
  }
  const plain = { pan: 4 };
  assert.equal(c._clearSegs(plain), plain);
});

test('setting a colour on a sectioned bar clears its sections and mixes', () => {
  const { c } = rigOf(['lcb14-60']);
  c._setAttrs(0, { segs: [{ color: 'Red' }], mix: { r: 1, g: 2, b: 3, a: 0, uv: 0 }, dotsMix: { r: 4 } });
  c._setAttrs(0, { color: 'Blue' });
  const f = c.state.fixtures[0];
  assert.deepEqual([f.color, f.segs, f.mix, f.dotsMix], ['Blue', null, null, null]);
  c._setAttrs(0, { mix: { r: 9, g: 9, b: 9, a: 0, uv: 0 } });
  c._setAttrs(0, { segs: [null, { color: 'Red' }] });
  const g = c.state.fixtures[0];
  assert.deepEqual([g.segs, g.mix, g.dotsMix], [[null, { color: 'Red' }], null, null]);
});

test('_setAttrs: replaces the record, tells the Programmer, redraws and pushes', () => {
  const { c, view, sent } = rigOf(['small-9', 'bubblehaze-4']);
  const touched = [];
  let hazeSynced = 0;
  c._touch = (i, key) => touched.push([i, key]);
  c._updateHazeSwitch = () => hazeSynced++;
  const before = c.state.fixtures[0];
  c._setAttrs(0, { mix: { r: 1, g: 0, b: 0, a: 0, uv: 0 }, dimmer: 9 });
  assert.notEqual(c.state.fixtures[0], before, 'records are replaced, never edited');
  assert.equal(before.dimmer, 255);
  assert.deepEqual(touched, [[0, 'color'], [0, 'dimmer']]);
  assert.deepEqual(view.argsOf('renderFixture'), [[0]]);
  assert.deepEqual(sent, ['B1:128,128,0,0,255,9,0,0,0']);
  assert.equal(hazeSynced, 0);
  c._setAttr(1, 'haze', 60);
  assert.equal(hazeSynced, 1);
  assert.equal(sent.at(-1), 'B10:0,60,0,0');
  c._setAttrs(7, { pan: 1 });
  assert.equal(sent.length, 2, 'a fixture that does not exist is ignored');
});

test('_applyPatch changes records only; _patchEvery redraws and pushes', () => {
  const { c, view, sent } = rigOf(['small-9', 'small-9', 'geyser-p7']);
  c._applyPatch(new Map([[0, { pan: 1 }], [2, { color: 'Red' }], [9, { pan: 5 }]]));
  c._applyPatch({ 1: { tilt: 2 }, x: { pan: 3 } });
  assert.deepEqual(c.state.fixtures.map((f) => [f.pan, f.tilt, f.color]),
    [[1, 128, 'White'], [128, 2, 'White'], [128, 128, 'Red']]);
  assert.equal(c.state.fixtures[2].segs, null);
  assert.deepEqual(sent, []);
  assert.equal(view.calls.length, 0);

  c._patchEvery((f) => ({ pan: c.homeOf(f).pan, dimmer: 0 }));
  assert.deepEqual(c.state.fixtures.map((f) => [f.pan, f.dimmer]), [[128, 0], [128, 0], [128, 0]]);
  assert.equal(view.argsOf('renderAll').length, 1);
  assert.equal(sent.length, 3);
  c._patchEvery({ fog: 0, haze: 0 });
  assert.equal(c.state.fixtures[2].fog, 0);
});

test('setMaster rounds and holds, shows the percentage, redraws and pushes', () => {
  const { c, view, sent } = rigOf(['small-9']);
  const cases = [[127.6, 128, '50%'], [300, 255, '100%'], [-4, 0, '0%'], ['64', 64, '25%']];
  for (const [v, level, text] of cases) {
    c.setMaster(v);
    assert.equal(c.state.master, level, String(v));
    assert.deepEqual(view.last('rail.renderMaster'), [level, text]);
  }
  c.setMaster('loud');
  assert.equal(c.state.master, 64, 'a value that is no number leaves the master as it was');
  assert.deepEqual(sent.map((l) => l.split(',')[5]), ['128', '255', '0', '64']);
});

test('outOf leaves the stored record alone and lets an output layer sit on top', () => {
  const { c, sent } = rigOf(['small-9']);
  assert.equal(c.outOf(0), c.state.fixtures[0]);
  c._applyOutputLayers = (i, f) => ({ ...f, dimmer: 0 });
  c._pushFixture(0);
  assert.deepEqual(sent, ['B1:128,128,0,0,255,0,0,0,0']);
  assert.equal(c.state.fixtures[0].dimmer, 255);
});

test('colour and gobo resolution per fixture', () => {
  const { c } = makeRig();
  const f = (mode, attrs = {}) => ({ ...newFixture(mode), ...attrs });
  const rows = [
    ['medium head Pink falls back to White', c.colorOf(f('medium-11', { color: 'Pink' })).val, 8],
    ['medium head Auto cycle', c.colorOf(f('medium-11', { color: 'Auto cycle' })).val, 200],
    ['large head Light blue', c.colorOf(f('large-13', { color: 'Light blue' })).val, 75],
    ['unknown profile uses the small wheel', c.colorOf(f('nope', { color: 'Pink' })).val, 75],
    ['gobo on the medium wheel', c.goboOf(f('medium-13', { gobo: 'Gobo 2' })).val, 40],
    ['unknown gobo falls back to Open', c.goboOf(f('large-11', { gobo: 'Gobo 9' })).val, 8],
  ];
  for (const [what, got, want] of rows) assert.equal(got, want, what);
  assert.deepEqual(c.colorOf(f('slimpar64-8', { color: 'Red', mix: { r: 10, g: 0, b: 0, a: 100, uv: 0 } })),
    { name: 'Red', val: 0, css: 'rgb(90,45,0)' });
  assert.equal(c.colorOf(f('slimpar64-8', { color: 'Ultraviolet' })).name, 'White', 'not offered on that par');
  assert.equal(c.colorsOf(f('small-9')).length, 15);
});

test('second-colour resolution', () => {
  const { c } = makeRig();
  const bar = (attrs) => ({ ...newFixture('lcb14c-11'), ...attrs });
  assert.deepEqual(c.dotColorsOf(bar({}))[0], { name: 'Match', css: 'transparent' });
  assert.equal(c.dotColorsOf(bar({})).length, c.colorsOf(bar({})).length + 1);
  assert.equal(c.dotColorOf(bar({ color: 'Red' })).name, 'Red');
  assert.equal(c.dotColorOf(bar({ dots: 'Blue' })).name, 'Blue');
  assert.equal(c.dotColorOf(bar({ dots: 'Nonsense' })).name, 'White');
  assert.deepEqual(c.dotColorOf(bar({ mix: { r: 0, g: 0, b: 200, a: 0, uv: 0 } })),
    { name: 'Match', val: 0, css: 'rgb(0,0,200)' });
  assert.deepEqual(c.dotColorOf(bar({ dots: 'Cyan', dotsMix: { r: 1, g: 2, b: 3, a: 0, uv: 0 } })),
    { name: 'Cyan', val: 0, css: 'rgb(1,2,3)' });
});

test('nearestColor, homeOf and panFlipOf', () => {
  const { c } = makeRig();
  const medium = newFixture('medium-11');
  assert.equal(c.nearestColor(medium, ['Pink', 'Light blue', 'Purple']), 'Purple');
  assert.equal(c.nearestColor(medium, ['Pink']), 'White');
  assert.equal(c.nearestColor(medium, undefined), 'White');
  assert.equal(c.nearestColor(newFixture('slimpar64-8'), ['Ultraviolet', 'Hot pink']), 'Hot pink');
  assert.deepEqual(c.homeOf(medium), { pan: 170, tilt: 128 });
  assert.deepEqual(c.homeOf(newFixture('small-9')), { pan: 128, tilt: 128 });
  assert.equal(c.panFlipOf(newFixture('large-11')), Math.PI);
  assert.equal(c.panFlipOf(medium), 0);
});
