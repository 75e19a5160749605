// The Programmer on a recording view: the record of hand changes, the
// blocks a selection gets, select-then-set through the blocks' controls and
// the read-back that lights touched blocks and says "mixed".

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rigOf, sceneOf } from '../lib/scenes.js';

const MIXED = ['small-9', 'medium-11', 'large-11', 'slimpar64-8', 'lcb14-12', 'lcb14-6', 'geyser-p7', 'bubblehaze-4'];

/** A controller with its Programmer mounted; frames run only when the test calls flush. */
function programmer(modes = MIXED, opts = {}) {
  const rig = rigOf(modes, opts);
  const frames = [];
  rig.c._mountProgrammer({ frame: (fn) => frames.push(fn) });
  const flush = () => {
    for (const fn of frames.splice(0)) fn();
  };
  const panel = rig.c.programmerPanel;
  const model = () => rig.view.last('programmer.build')[0];
  const block = (id) => model().blocks.find((b) => b.id === id);
  const read = () => rig.view.last('programmer.sync')[0];
  return { ...rig, panel, flush, model, block, read, frames };
}

const countText = (view) => view.last('programmer.renderChangeCount')[0].text;

test('the record: aim stands for pan and tilt with a copy of the point, a plain pan drops it; fog and the pump are never noted', () => {
  const { c, view, panel } = programmer(['small-9', 'geyser-p7', 'bubblehaze-4']);
  assert.equal(countText(view), '');
  const point = { x: 0, y: 0, z: 3 };
  c.aimAt(0, point);
  point.x = 9;
  assert.deepEqual([...c.programmer.get(0).attrs], ['pan', 'tilt']);
  assert.deepEqual(c.programmer.get(0).aim, { x: 0, y: 0, z: 3 }, 'a copy, not the caller’s object');

  c.setSelection([0]);
  panel.act('position:pan', 20);
  assert.equal(c.programmer.get(0).aim, null, 'moving the pan fader drops the aim');
  assert.deepEqual([...c.programmer.get(0).attrs], ['pan', 'tilt']);

  c._setAttrs(1, { fog: 255, mix: { r: 1, g: 2, b: 3, a: 0, uv: 0 } });
  c._setAttrs(2, { clean: 1, haze: 60 });
  assert.deepEqual([...c.programmer.get(1).attrs], ['color'], 'fog is not a change; an exact mix counts as colour');
  assert.deepEqual([...c.programmer.get(2).attrs], ['haze']);
  assert.equal(c.programmerSize, 4);
  assert.equal(countText(view), '4 changes · 3 fixtures');
  assert.equal(view.last('programmer.renderChangeCount')[0].canClear, true);

  const rig = c.state.fixtures;
  c.clearProgrammer();
  assert.equal(c.programmerSize, 0);
  assert.deepEqual(view.last('programmer.renderChangeCount')[0], { text: '', canClear: false });
  assert.equal(c.state.fixtures, rig, 'the rig stays as it is');
});

test('the blocks a selection gets, in order, each only when something selected can use it', () => {
  const { c, model } = programmer();
  const ids = () => model().blocks.map((b) => b.id);
  const rows = [
    // [selection, blocks]
    [[], ['select', 'intro']],
    [[7], ['select', 'hint']],
    [[0, 7], ['select', 'intensity', 'strobe', 'pulse', 'colour', 'gobo', 'position', 'move']],
    [[5], ['select', 'intensity', 'pulse', 'colour', 'beam', 'bulbs']],
    [[4, 6], ['select', 'intensity', 'strobe', 'pulse', 'colour', 'beam', 'bulbs']],
    [[3], ['select', 'intensity', 'strobe', 'pulse', 'colour']],
  ];
  for (const [selection, want] of rows) {
    c.setSelection(selection);
    assert.deepEqual(ids(), want, `selection ${selection}`);
  }
  const labels = (modes) => {
    const p = programmer(modes);
    return p.model().blocks[0].rows[0].map((b) => b.label);
  };
  assert.deepEqual(labels(['small-9', 'slimpar64-8']), ['All', 'Heads', 'Pars', 'Left half', 'Right half', 'Clear']);
  assert.deepEqual(labels(MIXED),
    ['All', 'Heads', 'Bars', 'Pars', 'Foggers', 'Hazers', 'Left half', 'Right half', 'Clear']);
  c.setSelection([7, 0]);
  assert.equal(model().blocks[0].tags, 'H1 · Z8');
  c.clearSelection();
  assert.equal(model().blocks[0].tags, 'Nothing selected');
  assert.equal(model().blocks[0].rows[0].at(-1).disabled, true, 'Clear is off with nothing selected');
});

test('the group buttons select on the whole rig in stage order; Shift adds', () => {
  const { c, panel, view } = programmer(['small-9', 'lcb14-6', 'small-9', 'lcb14-6', 'small-9', 'slimpar64-8']);
  c.order = [5, 4, 3, 2, 1, 0];
  panel.act('select:heads');
  assert.deepEqual([...c.selected].sort(), [0, 2, 4]);
  panel.act('select:bars', null, { shift: true });
  assert.deepEqual([...c.selected].sort(), [0, 1, 2, 3, 4]);
  panel.act('select:left');
  assert.deepEqual([...c.selected].sort(), [3, 4, 5], 'the left half in stage order');
  assert.deepEqual(view.last('programmer.renderSelectionLine')[0],
    { text: '3 selected: Bar 4, Head 5, Par 6 — scenes still play the whole rig', any: true });
  panel.act('select:clear');
  assert.deepEqual(view.last('programmer.renderSelectionLine')[0],
    { text: 'nothing selected — click fixtures to set them by hand', any: false });
});

test('two heads and Red: both red and nothing else; the Colour block lit; 2 changes · 2 fixtures', () => {
  const { c, view, panel, read, sent } = programmer(['small-9', 'small-9', 'small-9', 'slimpar64-8'], { connected: true });
  c.setSelection([0, 2]);
  const before = c.state.fixtures;
  panel.act('colour:Red');
  assert.deepEqual(c.state.fixtures.map((f) => f.color), ['Red', 'White', 'Red', 'White']);
  assert.equal(c.state.fixtures[1], before[1]);
  assert.equal(c.state.fixtures[3], before[3]);
  assert.deepEqual(sent.map((line) => line.split(':')[0]), ['B1', 'B19']);
  assert.equal(countText(view), '2 changes · 2 fixtures');
  const back = read();
  assert.deepEqual(back.blocks.colour, { lit: true, value: 'Red' });
  assert.equal(back.blocks.intensity.lit, false);
  assert.equal(back.controls['colour:Red'].mark, 'on');
  assert.equal(back.controls['colour:White'].mark, '');
});

test('a colour some lights lack: the others take the nearest they can make; Custom the same for any colour', () => {
  // The medium wheel has no pink; the par mixes any colour.
  const { c, panel, block } = programmer(['medium-11', 'slimpar64-8']);
  c.setSelection([0, 1]);
  const pink = block('colour').rows[0].find((b) => b.label === 'Pink');
  assert.equal(pink.tip, "Pink — 1 of these can't make it and take the nearest colour");
  assert.equal(block('colour').rows[0].find((b) => b.label === 'Red').tip, 'Red');
  assert.ok(block('colour').rows[0].every((b) => !b.label.includes('+') && b.label !== 'Auto cycle'));
  assert.deepEqual(block('colour').rows[0].slice(0, 4).map((b) => b.label), ['White', 'Red', 'Orange', 'Amber']);

  panel.act('colour:Pink');
  const [head, par] = c.state.fixtures;
  assert.deepEqual([par.color, par.mix], ['Pink', null], 'the par by name');
  assert.deepEqual([head.color, head.mix], ['Purple', null], 'the head the nearest wheel slot to the swatch');

  panel.act('colour:custom', '#FF8000');
  assert.deepEqual([c.state.fixtures[0].color, c.state.fixtures[0].mix], ['Orange', null]);
  assert.deepEqual(c.state.fixtures[1].mix, { r: 255, g: 128, b: 0, a: 0, uv: 0 }, 'exact on the LED fixture');
  assert.equal(c.state.fixtures[1].color, 'Orange');
  panel.act('colour:custom', 'orange');
  assert.deepEqual(c.state.fixtures[1].mix, { r: 255, g: 128, b: 0, a: 0, uv: 0 }, 'not a colour: nothing');
});

test('the read-back: averages, "mixed", strobe rates, partly marked buttons, degrees from each head’s home', () => {
  const { c, panel, read, flush } = programmer(['lcb14-12', 'lcb14-12', 'lcb14-12', 'small-9', 'medium-11']);
  c.setSelection([0, 1, 2]);
  c._applyPatch({ 2: { strobe: 130 } });
  panel.sync();
  assert.equal(read().blocks.strobe.value, 'mixed · ~50%');
  assert.equal(read().controls['strobe:rate'].value, 50, 'the fader at the first running rate');
  assert.equal(read().controls['strobe:Off'].mark, 'part');
  assert.equal(read().controls['strobe:Medium'].mark, 'part');

  panel.act('strobe:rate', 100);
  assert.deepEqual(c.state.fixtures.slice(0, 3).map((f) => f.strobe), [240, 240, 240]);
  assert.equal(read().blocks.strobe.value, '100%');
  panel.act('strobe:Off');
  assert.equal(read().blocks.strobe.value, 'off');

  panel.act('intensity:50%');
  assert.equal(read().blocks.intensity.value, '50%');
  c._applyPatch({ 0: { dimmer: 255, color: 'Blue' } });
  c._renderAll();
  flush();
  assert.equal(read().blocks.intensity.value, 'mixed · ~67%');
  assert.equal(read().controls['intensity:level'].value, 67);
  assert.equal(read().blocks.colour.value, 'mixed');
  assert.equal(read().controls['colour:White'].mark, 'part');

  panel.act('beam:level', 40);
  assert.deepEqual(c.state.fixtures.slice(0, 3).map((f) => [f.beam, f.beam2]), [[102, 102], [102, 102], [102, 102]]);
  assert.deepEqual(read().blocks.beam, { lit: true, value: '40%' });

  c.setSelection([3, 4]);
  assert.deepEqual(read().controls['position:pan'], { value: -44, readout: '~-44°' }, 'both at 128: one is home, the other 89° off');
  panel.act('position:pan', 0);
  assert.deepEqual(read().controls['position:pan'], { value: 0, readout: '0°' }, 'both at their own home');
  c._applyPatch({ 3: { pan: 128 + 64 } });
  panel.sync();
  assert.deepEqual(read().controls['position:pan'], { value: 68, readout: '~68°' }, 'half of 135° on one of two heads');
  assert.equal(read().blocks.gobo.value, 'Open');
  assert.equal(read().blocks.gobo.lit, false);
  assert.equal(read().blocks.position.lit, true);
});

test('Position: one number from each head’s own home; Home puts each back', () => {
  const { c, panel, read } = programmer(['small-9', 'medium-11', 'large-11']);
  c.setSelection([0, 1, 2]);
  const pans = () => c.state.fixtures.map((f) => [f.pan, f.tilt]);
  panel.act('position:pan', 0);
  assert.deepEqual(pans(), [[128, 128], [170, 128], [90, 128]]);
  panel.act('position:pan', 135);
  panel.act('position:tilt', -103);
  assert.deepEqual(pans(), [[192, 0], [234, 0], [154, 0]]);
  panel.act('position:pan', 270);
  assert.deepEqual(pans().map((p) => p[0]), [255, 255, 218], 'held to 255');
  assert.deepEqual(read().controls['position:tilt'], { value: -102, readout: '-102°' }, 'tilt 0 is 102.5° down');
  panel.act('position:home');
  assert.deepEqual(pans(), [[128, 128], [170, 128], [90, 128]]);
  assert.equal(read().blocks.position.lit, true);
});

test('Movement: the first row starts it, a slider retunes it, and with nothing running a slider changes nothing', () => {
  const { c, panel, read, sent } = programmer(['small-9', 'small-9', 'small-9', 'slimpar64-8'], { connected: true });
  c.setSelection([0, 1, 2, 3]);
  panel.act('move:size', 50);
  panel.act('move:direction:reverse');
  assert.deepEqual(sent, [], 'nothing set off');
  assert.equal(c.programmerSize, 0);
  assert.equal(read().blocks.move.value, 'off');
  assert.equal(read().controls['move:stop'].disabled, true);
  assert.equal(read().controls['move:direction:reverse'].mark, 'on', 'what a start would use');

  panel.act('move:shape:figure8');
  const inst = c._live.get(1).get('move');
  assert.deepEqual([inst.fx.shape, inst.fx.size, inst.fx.direction, inst.fx.spread, inst.j, inst.n],
    ['figure8', 50, 'reverse', 'index', 1, 3], 'a chase along the three heads');
  assert.equal(c.liveOf('move', 3), null);
  assert.deepEqual(read().blocks.move, { lit: true, value: 'Figure 8 · 3/3' });
  assert.equal(read().controls['move:shape:figure8'].mark, 'on');

  panel.act('move:size', 10);
  assert.equal(c._live.get(1).get('move'), inst, 'retuned, not restarted');
  assert.equal(inst.fx.size, 10);
  assert.deepEqual(read().controls['move:size'], { value: 10, readout: '10°', hidden: false });

  c.stopLive('move', [0]);
  panel.sync();
  assert.equal(read().blocks.move.value, 'Figure 8 · 2/3');
  panel.act('move:spread:none');
  assert.equal(c.liveOf('move', 0), null, 'a retune never sets a standing head off');
  assert.equal(c.liveOf('move', 2).spread, 'none');
  panel.act('move:stop');
  assert.equal(c._live.size, 0);
});

test('a live effect stopped, or cleared by a scene, is no longer a change: the count, Record’s offer and what it records agree', () => {
  const cases = [
    // [how the effect ends, count after, Record's offer, the entries recorded as target and keys]
    ['Stop', (c) => c.programmerPanel.act('move:stop'), '1 change · 1 fixture', 'My changes — 1 value on 1 fixture',
      [['#1', ['color']]]],
    ['a scene', (c) => c.playScene('dim'), '1 change · 1 fixture', 'My changes — 1 value on 1 fixture',
      [['#1', ['color']]]],
    ['Stop on the red head only', (c) => c.stopLive('move', [0]), '2 changes · 2 fixtures', 'My changes — 2 values on 2 fixtures',
      [['#1', ['color']], ['#2', ['pan', 'tilt', 'fx']]]],
  ];
  for (const [how, end, after, offer, entries] of cases) {
    const { c, view } = rigOf(['small-9', 'small-9', 'slimpar64-8']);
    c.mount();
    c.setUiMode('program');
    c.saveScene(sceneOf([{ block: false, set: [{ target: 'pars', dimmer: 9 }] }], { id: 'dim', name: 'Dim' }));
    c.setSelection([0, 1]);
    c._setAttrs(0, { color: 'Red' });
    c.programmerPanel.act('move:shape:circle');
    assert.equal(countText(view), '3 changes · 2 fixtures', how);
    end(c);
    assert.equal(countText(view), after, how);
    c.programmerPanel.sync();
    const running = [0, 1].some((i) => c.liveOf('move', i) !== null);
    assert.equal(view.last('programmer.sync')[0].blocks.move.lit, running, `${how}: Movement lit only while it runs`);

    c.openRecord();
    const dialog = view.last('record.render')[0];
    assert.deepEqual([dialog.mode, dialog.changes.text], ['changes', offer], how);
    assert.equal(c.editor.record.record(), true, `${how}: what is offered records`);
    const set = c.sceneById('new-scene').cues[0].set;
    assert.deepEqual(set.map((e) => [e.target, Object.keys(e).filter((k) => k !== 'target')]), entries, how);
    assert.equal(set[0].color, 'Red', how);
  }
});

test('a block built while its effect runs shows what runs; Pulse and Bulbs say what they drive', () => {
  const { c, panel, read, block } = programmer(['small-9', 'small-9', 'lcb14-60', 'lcb14-12', 'lcb14c-8', 'lcb14c-8']);
  c.setLive('pulse', [0, 1], { shape: 'swell', period: 2, low: 51, spread: 'alternate' });
  c.setLive('pulse', [2], { shape: 'bump', period: 1 });
  c.setSelection([0, 1, 2, 3, 4, 5]);
  assert.deepEqual(read().blocks.pulse, { lit: true, value: 'mixed · 3/6' });
  assert.equal(read().controls['pulse:shape:swell'].mark, 'part');
  assert.deepEqual(read().controls['pulse:period'], { value: 2, readout: '2.0 s', hidden: false });
  assert.deepEqual(read().controls['pulse:low'], { value: 20, readout: '20%', hidden: false });
  assert.equal(read().controls['pulse:duty'].hidden, true, 'On shows only for Blink');
  panel.act('pulse:shape:blink');
  assert.equal(read().controls['pulse:duty'].hidden, false);
  assert.equal(read().blocks.pulse.value, 'Blink · 6/6');

  assert.equal(block('bulbs').note, '1 with all 14 bulbs · 1 in two halves · 2 flash as a whole');
  c.setSelection([4]);
  assert.equal(block('bulbs').note, '1 flashes as a whole');
});

test('one sync per frame however often the rig is redrawn', () => {
  const { c, view, frames, flush } = programmer(['small-9', 'small-9']);
  c.setSelection([0]);
  const syncs = view.argsOf('programmer.sync').length;
  for (let k = 0; k < 5; k++) c._renderAll();
  c._renderFixture(1);
  assert.equal(frames.length, 1);
  assert.equal(view.argsOf('programmer.sync').length, syncs);
  flush();
  assert.equal(view.argsOf('programmer.sync').length, syncs + 1);
  c.programmerPanel.setView('each');
  assert.equal(c.store.get('dmxProgView'), 'each');
  c._renderAll();
  flush();
  assert.equal(view.argsOf('programmer.sync').length, syncs + 1, 'nothing to read back with the cards shown');
});

test('the fogger card’s hold brings dark LEDs up with a log line, and letting go ends the fog', () => {
  const { c } = programmer(['geyser-p7', 'small-9']);
  c._applyPatch({ 0: { dimmer: 0 } });
  c.fogHold(0, true);
  assert.deepEqual([c.state.fixtures[0].fog, c.state.fixtures[0].dimmer], [255, 255]);
  assert.equal(c.logs.at(-1).text, 'Fogger 1: LEDs were at zero, brought up with the fog.');
  assert.deepEqual([...c.programmer.get(0).attrs], ['dimmer'], 'fog itself is never a change');
  c.fogHold(0, false);
  assert.equal(c.state.fixtures[0].fog, 0);
  const logs = c.logs.length;
  c.fogHold(0, true);
  assert.equal(c.logs.length, logs, 'lit LEDs: no line');
  c.fogHold(1, true);
  assert.equal(c.state.fixtures[1].fog, 0, 'only a fogger');
});
