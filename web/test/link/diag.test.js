import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SWEEP_MS, hasDiagParam, sweepAt } from '../../js/link/link-diag.js';
import { makeRig } from '../lib/rig.js';

const texts = (c) => c.logs.map((e) => e.text);
const logOf = (c) => c.logs.map((e) => [e.direction, e.text]);

/** A rig whose view answers the diagnostics panel's inputs with the given values. */
function diagRig({ stored = {}, inputs = {}, connected = false } = {}) {
  const rig = makeRig({ stored, connected });
  const values = { walkCh: '', walkValue: 0, probeFixture: 0, probeWheel: 'color', probeValue: 0, probeStep: 4, ...inputs };
  rig.view.link.diagInputs = () => ({ ...values });
  rig.view.link.showProbe = (probe) => {
    values.probeValue = probe.value;
    rig.view.calls.push({ name: 'link.showProbe', args: [probe] });
  };
  return { ...rig, values };
}

test('a page address asks for diagnostics only with a parameter named exactly diag', () => {
  const cases = [
    ['?diag', true], ['?x=1&diag=1', true], ['diag=0', true], ['?diag&x', true],
    ['', false], ['?diagnostics', false], ['?x=diag', false], ['?xdiag=1', false], [undefined, false],
  ];
  for (const [search, want] of cases) assert.equal(hasDiagParam(search), want, String(search));
});

test('at start the panel follows the store or the address, and what is applied is stored', () => {
  const cases = [
    { name: 'nothing', stored: null, query: '', shown: false },
    { name: 'stored shown', stored: '1', query: '', shown: true },
    { name: 'stored hidden', stored: '0', query: '', shown: false },
    { name: 'address asks', stored: '0', query: '?x=1&diag=1', shown: true },
    { name: 'longer name', stored: null, query: '?diagnostics', shown: false },
  ];
  for (const { name, stored, query, shown } of cases) {
    const { c, view, storage } = makeRig({ stored: stored === null ? {} : { dmxDiagVisible: stored } });
    c.link.diag._pageQuery = () => query;
    c._initDiagnostics();
    assert.deepEqual(view.argsOf('link.setDiagVisible'), [[shown]], name);
    assert.equal(storage.map.get('dmxDiagVisible'), shown ? '1' : '0', name);
    assert.equal(c.diagVisible, shown, name);
    assert.deepEqual(c.logs, [], name + ': start-up does not log it');
  }
});

test('toggling shows the panel on the Console tab and logs each way', () => {
  const { c, view, storage } = makeRig({ stored: { dmxFixtureCount: '4' } });
  c.link.diag._pageQuery = () => '';
  c.mount();
  assert.equal(c.tab, 'scenes');
  c.toggleDiagnostics();
  assert.equal(c.tab, 'console');
  assert.equal(c.sideCollapsed, false);
  assert.deepEqual(view.last('link.setDiagVisible'), [true]);
  assert.equal(storage.map.get('dmxDiagVisible'), '1');
  c.toggleDiagnostics();
  assert.deepEqual(view.last('link.setDiagVisible'), [false]);
  assert.equal(storage.map.get('dmxDiagVisible'), '0');
  assert.deepEqual(texts(c).slice(-2), ['Diagnostics shown.', 'Diagnostics hidden (Ctrl/Cmd+Shift+D to show).']);
});

test('in Show mode the shortcut toggles the panel without leaving Show', () => {
  const { c, view } = makeRig({ stored: { dmxFixtureCount: '4', dmxUiMode: 'show' } });
  c.link.diag._pageQuery = () => '';
  c.mount();
  c.toggleDiagnostics();
  assert.equal(c.uiMode, 'show');
  assert.equal(c.tab, 'scenes');
  assert.deepEqual(view.last('link.setDiagVisible'), [true]);
});

test('All channels FULL drives every channel but never the fog, haze, bubble and clean channels', () => {
  // A Geyser at 20 (fog on its channel 1) and a Bubble Haze at 40 (bubble, haze, blower, clean).
  const rig = { dmxFixtureCount: '3', dmxFixtureModes: ['small-9', 'geyser-p7', 'bubblehaze-4'], dmxFixtureAddrs: [null, 20, 40] };
  const cases = [
    { name: 'no ceiling reported', stored: rig, z: 'Z512' },
    { name: 'a ceiling of 128', stored: { ...rig, dmxBridgeMax: '128' }, z: 'Z128' },
  ];
  for (const { name, stored, z } of cases) {
    const { c, sent } = diagRig({ stored });
    let stopped = 0;
    c.onStopScene = () => stopped++;
    c.diagAllOn();
    assert.deepEqual(sent, [z, 'A255', 'C20:0', 'C40:0', 'C41:0', 'C43:0'], name);
    assert.equal(stopped, 1, name);
    assert.deepEqual(logOf(c).filter(([d]) => d !== 'tx'), [
      ['sys', '▶ Diagnostic: ALL channels FULL. If nothing lights, it is power / DMX wiring / shield jumper / '
        + 'fixture mode+address — not the software.'],
      ['sys', '  (fog / bubble / clean channels held at 0: 20, 40, 41, 43 — diagnostics never fire them.)'],
    ], name);
  }

  const heads = diagRig();
  heads.c.diagAllOn();
  assert.deepEqual(heads.sent, ['Z512', 'A255']);
  assert.equal(texts(heads.c).filter((t) => !t.startsWith('→')).length, 1, 'no held-back line without machines');
});

test('the movement sweep moves every fixture until a test stops it', () => {
  const { c, clock, sent } = diagRig({ stored: { dmxFixtureCount: '2' }, connected: true });
  c._setAttr(1, 'dimmer', 0);
  c._setAttr(1, 'color', 'Red');
  sent.length = 0;
  c._sweepStart();
  assert.equal(sent[0], 'Z18');
  assert.equal(texts(c).filter((t) => !t.startsWith('→')).at(-1), '▶ Diagnostic: movement sweep (all heads, white, full).');
  assert.deepEqual(c.state.fixtures.map(({ color, gobo, strobe, dimmer, speed, pan, tilt }) => ({ color, gobo, strobe, dimmer, speed, pan, tilt })),
    Array(2).fill({ color: 'White', gobo: 'Open', strobe: 255, dimmer: 255, speed: 0, pan: 128, tilt: 128 }));
  clock.advance(SWEEP_MS * 3);
  assert.deepEqual({ pan: c.state.fixtures[0].pan, tilt: c.state.fixtures[0].tilt }, sweepAt(3));
  assert.deepEqual(sweepAt(3), { pan: 186, tilt: 157 });

  for (const stop of ['diagOff', 'diagBlackout', 'diagAllOn', '_sweepStart']) {
    c[stop]();
    const pan = c.state.fixtures[0].pan;
    clock.advance(SWEEP_MS * 2);
    if (stop === '_sweepStart') {
      assert.notEqual(c.state.fixtures[0].pan, 128, 'a new sweep starts from step 0 and moves on');
      c.diagOff();
    } else {
      assert.equal(c.state.fixtures[0].pan, pan, stop + ' stops the sweep');
    }
  }
  assert.equal(c.sweeping, false);
});

test('Blackout stops the tests and sends X', () => {
  const { c, sent } = diagRig();
  let stopped = 0;
  c.onStopScene = () => stopped++;
  c.diagBlackout();
  assert.deepEqual(sent, ['X']);
  assert.equal(stopped, 1);
  assert.deepEqual(logOf(c).at(-1), ['sys', '■ Blackout']);
  c.ping();
  assert.deepEqual(sent, ['X', '?']);
});

test('the channel walk sets one channel, capped at the bridge ceiling, and stretches the frame to reach it', () => {
  // Four small-9 heads: the frame ends at 36.
  const cases = [
    { walkCh: '600', walkValue: 200, max: null, want: ['Z512', 'C512:200'] },
    { walkCh: '600', walkValue: 200, max: '128', want: ['Z128', 'C128:200'] },
    { walkCh: '5', walkValue: 12.5, max: null, want: ['Z36', 'C5:13'] },
    { walkCh: '40', walkValue: 300, max: null, want: ['Z40', 'C40:255'] },
    { walkCh: 'abc', walkValue: -4, max: null, want: ['Z36', 'C1:0'] },
    { walkCh: '0', walkValue: 1, max: null, want: ['Z36', 'C1:1'] },
    { walkCh: '', walkValue: 1, max: null, want: ['Z36', 'C1:1'] },
    { walkCh: '77.9', walkValue: 1, max: null, want: ['Z77', 'C77:1'] },
  ];
  for (const { walkCh, walkValue, max, want } of cases) {
    const { c, sent } = diagRig({ stored: max ? { dmxBridgeMax: max } : {}, inputs: { walkCh, walkValue } });
    c._channelWalk();
    assert.deepEqual(sent, want, JSON.stringify({ walkCh, walkValue, max }));
  }
});

test('the wheel probe steps a wheel channel and says where it is', () => {
  // Head 1 at 1 (colour ch 3, gobo ch 4), Head 2 at 10.
  const { c, sent, view, values } = diagRig({ stored: { dmxFixtureCount: '2' }, inputs: { probeFixture: 1, probeStep: 16 } });
  c._probeStep(1);
  assert.deepEqual(sent, ['Z18', 'C12:16']);
  assert.deepEqual(view.last('link.showProbe'), [{ value: 16, text: 'head 2 · color ch 12' }]);
  assert.deepEqual(logOf(c).at(-1), ['sys', 'probe: head 2 color ch12 = 16']);

  const cases = [
    { step: 4, value: 254, dir: 1, want: 255 },
    { step: 8, value: 3, dir: -1, want: 0 },
    { step: 5, value: 10, dir: 1, want: 14, why: 'an unknown step is the default 4' },
  ];
  for (const { step, value, dir, want } of cases) {
    Object.assign(values, { probeStep: step, probeValue: value });
    c._probeStep(dir);
    assert.equal(sent.at(-1), 'C12:' + want, JSON.stringify({ step, value, dir }));
  }

  values.probeWheel = 'gobo';
  values.probeFixture = 0;
  c._probeSend(0);
  assert.deepEqual(sent.slice(-2), ['Z18', 'C4:0']);
  assert.deepEqual(view.last('link.showProbe'), [{ value: 0, text: 'head 1 · gobo ch 4' }]);
});

test('the wheel probe on a fixture without that wheel logs an error and sends nothing', () => {
  const { c, sent, view } = diagRig({
    stored: { dmxFixtureCount: '2', dmxFixtureModes: ['small-9', 'slimpar64-8'] },
    inputs: { probeFixture: 1 },
  });
  c._probeStep(1);
  assert.deepEqual(sent, []);
  assert.deepEqual(logOf(c), [['err', '! Par 2 has no color channel in this profile.']]);
  assert.deepEqual(view.argsOf('link.showProbe'), []);
});

test('the probe list names every fixture and is rebuilt with the rig, keeping the choice', () => {
  const { c, view } = diagRig({ stored: { dmxFixtureCount: '2', dmxFixtureModes: ['small-9', 'geyser-p7'] } });
  c._rebuildFixtures();
  assert.deepEqual(view.last('link.renderProbeList'), [[
    { index: 0, label: 'Head 1 — Small head — 9 ch' },
    { index: 1, label: 'Fogger 2 — Geyser P7 fogger — 15 ch' },
  ], true]);
  c.setCount(3);
  assert.equal(view.last('link.renderProbeList')[0].length, 3);
});
