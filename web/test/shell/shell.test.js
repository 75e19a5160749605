import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeRig } from '../lib/rig.js';

const texts = (c) => c.logs.map((e) => e.text);

/** A rig whose view answers the questions the shell asks it. */
function shellRig({ stored = {}, applied = null, system = null, raw = '' } = {}) {
  const rig = makeRig({ stored });
  rig.view.top.appliedTheme = () => applied;
  rig.view.top.systemTheme = () => system;
  rig.view.console.rawCommand = () => raw;
  rig.c._hasSerialApi = () => true;
  return rig;
}

test('a first start opens Setup on the Rig tab; a rig set up here opens Program', () => {
  const fresh = shellRig();
  fresh.c.mount();
  assert.equal(fresh.c.uiMode, 'setup');
  assert.equal(fresh.c.tab, 'setup');
  assert.deepEqual(texts(fresh.c), ['Ready (ui v5-scenes). Connect your Arduino to begin.']);
  assert.equal(fresh.storage.getItem('dmxUiMode'), 'setup', 'the start-up mode is stored like any other');

  const setUp = shellRig({ stored: { dmxFixtureCount: '6' } });
  setUp.c.mount();
  assert.equal(setUp.c.uiMode, 'program');
  assert.equal(setUp.c.tab, 'scenes');

  const stored = shellRig({ stored: { dmxFixtureCount: '6', dmxUiMode: 'show', dmxActiveTab: 'console' } });
  stored.c.mount();
  assert.equal(stored.c.uiMode, 'show');
  assert.equal(stored.c.tab, 'scenes', 'Show does not allow the Console');
});

test('mount runs its steps in order and mentions a restored look', () => {
  const { c, view } = shellRig({ stored: { dmxLiveLook: { at: Date.UTC(2026, 4, 1, 17, 5), master: 200, fixtures: [] } } });
  const order = [];
  c._initDiagnostics = () => order.push('diagnostics');
  c._wirePorts = () => order.push('ports');
  c._autoConnect = () => order.push('reconnect');
  const addLog = c._addLog;
  c._addLog = (dir, text) => {
    order.push('log: ' + text.split(' (')[0]);
    return addLog.call(c, dir, text);
  };
  c.mount();
  c.mount(); // a second call does nothing
  assert.deepEqual(order, [
    'diagnostics', 'log: Ready', 'log: Restored the look from before the reload',
    'ports', 'reconnect',
  ]);
  const names = view.calls.map((call) => call.name);
  assert.equal(names[0], 'bind', 'the controls are found first');
  assert.ok(names.indexOf('renderMode') < names.indexOf('rig.renderCount'), 'modes before the rig');
  assert.ok(names.indexOf('buildFixtureCards') < names.indexOf('link.renderStatus'), 'cards before the link status');
  assert.deepEqual(view.last('rail.renderMaster'), [200, '78%']);
  assert.match(texts(c)[1], /^Restored the look from before the reload \(.+\) — connecting puts it back on the rig\./);
});

test('the Web Serial notice shows only where the page has no serial port interface', () => {
  const without = shellRig();
  without.c._hasSerialApi = () => false;
  without.c.mount();
  assert.deepEqual(without.view.argsOf('link.showSerialNotice'), [[true]]);

  const withApi = shellRig();
  withApi.c.mount();
  assert.deepEqual(withApi.view.argsOf('link.showSerialNotice'), []);
});

test('a mode change stores, logs, and lands on the mode’s first tab without unfolding', () => {
  const { c, view, storage } = shellRig({ stored: { dmxFixtureCount: '4' } });
  c.mount();
  c.setSideCollapsed(true);
  c.setTab('console', false);
  assert.equal(c.sideCollapsed, true);
  c.setUiMode('show');
  assert.equal(c.uiMode, 'show');
  assert.equal(c.tab, 'scenes');
  assert.equal(c.sideCollapsed, true, 'the landing tab does not unfold the panel');
  assert.equal(storage.getItem('dmxUiMode'), 'show');
  assert.equal(storage.getItem('dmxActiveTab'), 'scenes');
  assert.deepEqual(view.last('renderMode'), ['show', ['scenes']]);
  assert.equal(texts(c).at(-1), '■ SHOW mode — playback only. Hold Program or Setup to leave it.');

  const before = c.logs.length;
  assert.equal(c.setUiMode('show'), false, 'the current mode does nothing');
  assert.equal(c.setUiMode('stage'), false, 'nor does a mode not in the list');
  assert.equal(c.logs.length, before);

  c.setUiMode('setup');
  assert.equal(c.tab, 'setup');
  assert.equal(texts(c).at(-1), 'Setup mode — the rig, its addresses and diagnostics.');
  c.setUiMode('program');
  assert.equal(texts(c).at(-1), 'Program mode — set fixtures by hand, record and edit scenes.');
  assert.equal(c.tab, 'scenes');
});

test('leaving Show takes a 700 ms hold; a quick press only hints, for 1.8 s', () => {
  const { c, clock, view } = shellRig({ stored: { dmxUiMode: 'show' } });
  c.mount();

  c.pressMode('program');
  clock.advance(300);
  c.releaseMode();
  assert.equal(c.uiMode, 'show');
  assert.deepEqual(view.last('top.renderHint'), ['Hold to leave Show mode']);
  clock.advance(1799);
  assert.deepEqual(view.last('top.renderHint'), ['Hold to leave Show mode']);
  clock.advance(1);
  assert.deepEqual(view.last('top.renderHint'), ['']);

  c.pressMode('setup');
  clock.advance(200);
  c.cancelModeHold('setup'); // the pointer left the button
  clock.advance(1000);
  assert.equal(c.uiMode, 'show');
  assert.deepEqual(view.last('top.renderHint'), [''], 'a cancelled hold says nothing');

  c.pressMode('setup');
  c.pressMode('setup'); // key repeat
  c.cancelModeHold('program'); // the focus left another button: this hold goes on
  clock.advance(699);
  assert.equal(c.uiMode, 'show');
  clock.advance(1);
  assert.equal(c.uiMode, 'setup');
  assert.deepEqual(view.last('top.renderHold'), [null]);
  c.releaseMode();
  assert.deepEqual(view.last('top.renderHint'), [''], 'letting go after the change is no early release');

  c.pressMode('program'); // outside Show a press is enough
  assert.equal(c.uiMode, 'program');
});

test('a mode button activated without a press changes mode outside Show, and in Show only hints', () => {
  const rows = [
    { what: 'Program to Setup', from: 'program', to: 'setup', mode: 'setup', hint: null, log: 'Setup mode — the rig, its addresses and diagnostics.' },
    { what: 'Setup to Show', from: 'setup', to: 'show', mode: 'show', hint: null, log: '■ SHOW mode — playback only. Hold Program or Setup to leave it.' },
    { what: 'Show to Program', from: 'show', to: 'program', mode: 'show', hint: 'Hold to leave Show mode', log: null },
    { what: 'Show to Setup', from: 'show', to: 'setup', mode: 'show', hint: 'Hold to leave Show mode', log: null },
    { what: 'the mode it is in', from: 'show', to: 'show', mode: 'show', hint: null, log: null },
  ];
  for (const row of rows) {
    const { c, clock, view } = shellRig({ stored: { dmxFixtureCount: '4', dmxUiMode: row.from } });
    c.mount();
    const logged = c.logs.length;
    c.activateMode(row.to);
    assert.equal(c.uiMode, row.mode, row.what);
    assert.deepEqual(texts(c).slice(logged), row.log ? [row.log] : [], row.what);
    assert.deepEqual(view.argsOf('top.renderHint'), row.hint ? [[row.hint]] : [], row.what);
    assert.deepEqual(view.argsOf('top.renderHold'), [], `${row.what}: no hold is started`);
    clock.advance(2000);
    assert.equal(c.uiMode, row.mode, `${row.what}: nothing changes later either`);
  }
});

test('tabs: a tab the mode lacks asks for its mode; the open tab’s button folds and unfolds', () => {
  const { c, storage } = shellRig({ stored: { dmxUiMode: 'show' } });
  c.mount();
  c.setTab('console');
  assert.deepEqual([c.uiMode, c.tab], ['program', 'console']);
  c.setUiMode('show');
  c.setTab('setup');
  assert.deepEqual([c.uiMode, c.tab], ['setup', 'setup']);
  c.setTab('nonsense');
  assert.deepEqual([c.uiMode, c.tab], ['program', 'scenes'], 'an unknown tab means Scenes');

  c.pressTab('scenes');
  assert.equal(c.sideCollapsed, true);
  assert.deepEqual(JSON.parse(storage.getItem('dmxLayout')), { collapsed: true });
  c.pressTab('scenes');
  assert.equal(c.sideCollapsed, false);
  c.setSideCollapsed(true);
  c.pressTab('console');
  assert.deepEqual([c.sideCollapsed, c.tab], [false, 'console'], 'any tab brings the panel back');
  assert.deepEqual(JSON.parse(storage.getItem('dmxLayout')), {});
});

test('the splits: stored on drag end and reset, repaired on load', () => {
  const { c, view, storage } = shellRig({ stored: { dmxLayout: { side: 10, vis: 0.95, collapsed: true, junk: 1 } } });
  c.mount();
  assert.deepEqual(view.argsOf('layout.renderLayout')[0], [{ side: 280, vis: 0.85 }]);
  assert.equal(c.sideCollapsed, true);

  c.resizeSide(512.4);
  c.resizeVis(0.41234);
  assert.deepEqual(view.last('layout.renderLayout'), [{ side: 512, vis: 0.412 }]);
  assert.deepEqual(JSON.parse(storage.getItem('dmxLayout')), { side: 10, vis: 0.95, collapsed: true, junk: 1 },
    'nothing stored while dragging');
  c.endResize();
  assert.deepEqual(JSON.parse(storage.getItem('dmxLayout')), { side: 512, vis: 0.412, collapsed: true });
  c.resetSplit('vis');
  assert.deepEqual(JSON.parse(storage.getItem('dmxLayout')), { side: 512, collapsed: true });
  assert.deepEqual(view.last('layout.renderLayout'), [{ side: 512 }]);
});

test('the theme follows the system until the operator chooses one', () => {
  const { c, view, storage } = shellRig({ applied: 'dark', system: 'dark' });
  c.mount();
  assert.equal(c.theme, 'dark');
  c.onSystemTheme('light');
  assert.equal(c.theme, 'light');
  assert.deepEqual(view.last('top.renderTheme'), ['light']);
  assert.equal(storage.getItem('dmxTheme'), null);

  c.setTheme('dark');
  assert.equal(storage.getItem('dmxTheme'), 'dark');
  assert.equal(texts(c).at(-1), 'Theme: dark.');
  c.onSystemTheme('light');
  assert.equal(c.theme, 'dark', 'a chosen theme no longer follows');

  const chosen = shellRig({ stored: { dmxTheme: 'light' }, applied: 'light', system: 'dark' });
  chosen.c.mount();
  chosen.c.onSystemTheme('dark');
  assert.equal(chosen.c.theme, 'light');
});

test('fullscreen follows the document; a refusal is logged', async () => {
  const { c, view } = shellRig();
  c.mount();
  view.top.setFullscreen = () => Promise.reject(new TypeError('Permissions check failed'));
  await c.toggleFullscreen();
  assert.equal(texts(c).at(-1), 'Fullscreen unavailable: Permissions check failed');
  assert.equal(c.isFullscreen, false);

  const asked = [];
  view.top.setFullscreen = (on) => {
    asked.push(on);
    return Promise.resolve();
  };
  await c.toggleFullscreen();
  c.onFullscreenChange(true);
  assert.deepEqual(view.last('top.renderFullscreen'), [true]);
  c.onFullscreenChange(false); // Escape
  await c.toggleFullscreen();
  assert.deepEqual(asked, [true, true]);
});

test('the raw command box sends its trimmed text and empties; blank sends nothing', () => {
  const { c, view, sent } = shellRig({ raw: '  C5:15 ' });
  c.mount();
  c.onRawSend();
  assert.deepEqual(sent, ['C5:15']);
  assert.equal(texts(c).at(-1), '→ C5:15');
  assert.equal(view.argsOf('console.clearRawCommand').length, 1);

  view.console.rawCommand = () => '   ';
  c.onRawSend();
  assert.deepEqual(sent, ['C5:15']);
  assert.equal(view.argsOf('console.clearRawCommand').length, 1);
});

test('Clear empties the command log', () => {
  const { c, view } = shellRig();
  c.mount();
  c._addLog('sys', 'one');
  c.onClearLog();
  assert.deepEqual(c.logs, []);
  assert.equal(view.argsOf('console.clearLog').length, 1);
  c._addLog('sys', 'two');
  assert.deepEqual(texts(c), ['two']);
});
