import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  HOLD_HINT, HoldMachine, MODE_TABS, isDoublePress, isFoldKey, masterText, modeForTab, modePress, repairLayout,
  resolveTab, restoredLookLine, sideWidthFor, startState, startTheme, tabAllowed, visShareFor,
} from '../../js/shell/shell-rules.js';
import { VirtualClock } from '../lib/clock.js';

test('each mode allows its tabs; asking for another tab asks for the mode that has it', () => {
  // [mode, tab, allowed, mode the request needs]
  const rows = [
    ['show', 'scenes', true, null],
    ['show', 'console', false, 'program'],
    ['show', 'setup', false, 'setup'],
    ['program', 'scenes', true, null],
    ['program', 'console', true, null],
    ['program', 'setup', false, 'setup'],
    ['setup', 'setup', true, null],
    ['setup', 'console', true, null],
    ['setup', 'scenes', false, 'program'],
  ];
  for (const [mode, tab, allowed, need] of rows) {
    assert.equal(tabAllowed(mode, tab), allowed, `${mode}/${tab} allowed`);
    assert.equal(modeForTab(mode, tab), need, `${mode}/${tab} needs`);
  }
  assert.deepEqual(Object.fromEntries(Object.entries(MODE_TABS).map(([m, t]) => [m, t[0]])),
    { show: 'scenes', program: 'scenes', setup: 'setup' }, 'where a mode change lands');
  for (const name of ['rig', '', null, undefined, 'toString', 'constructor']) assert.equal(resolveTab(name), 'scenes', String(name));
});

test('pressing a mode button: holds out of Show, plain elsewhere, nothing for the current mode', () => {
  const rows = [
    ['show', 'program', 'hold'],
    ['show', 'setup', 'hold'],
    ['show', 'show', 'none'],
    ['program', 'show', 'set'],
    ['program', 'setup', 'set'],
    ['setup', 'setup', 'none'],
    ['setup', 'stage', 'none'],
    [null, 'program', 'set'],
  ];
  for (const [current, target, action] of rows) assert.equal(modePress(current, target), action, `${current} → ${target}`);
});

test('start-up mode and tab', () => {
  const rows = [
    // a fresh machine: Setup on the Rig tab
    [{ storedMode: null, storedTab: null, configured: false }, { mode: 'setup', tab: 'setup' }],
    // a rig set up here and no mode stored: Program
    [{ storedMode: null, storedTab: null, configured: true }, { mode: 'program', tab: 'scenes' }],
    [{ storedMode: 'nonsense', storedTab: 'console', configured: true }, { mode: 'program', tab: 'console' }],
    // the stored mode wins over the rig, and a tab it does not allow gives way
    [{ storedMode: 'show', storedTab: 'setup', configured: true }, { mode: 'show', tab: 'scenes' }],
    [{ storedMode: 'setup', storedTab: 'scenes', configured: true }, { mode: 'setup', tab: 'setup' }],
    [{ storedMode: 'setup', storedTab: 'console', configured: false }, { mode: 'setup', tab: 'console' }],
  ];
  for (const [given, want] of rows) assert.deepEqual(startState(given), want, JSON.stringify(given));
});

test('the side gap holds the panel between 280 px and what leaves the stage usable', () => {
  const at = (pointerX, railWidth = 112, shellWidth = 1440) => sideWidthFor({ pointerX, panelLeft: 124, shellWidth, railWidth });
  assert.equal(at(500.4), 370, 'pointer less the panel edge less 6, rounded');
  assert.equal(at(0), 280, 'dragged far left');
  assert.equal(at(5000), 1440 - 112 - 24 - 420, 'dragged far right');
  assert.equal(at(5000, 0), 1440 - 112 - 24 - 420, 'an unmeasured rail counts as 112');
  assert.equal(at(5000, 200), 1440 - 200 - 24 - 420);
  assert.equal(at(700, 112, 800), 280, 'a window too small for both keeps the minimum');
});

test('the stage gap sets the visualiser share, held to 0.25-0.85 at three decimals', () => {
  const share = (pointerY) => visShareFor({ pointerY, columnTop: 100, columnHeight: 612 });
  assert.equal(share(406), 0.5);
  assert.equal(share(346), 0.4, '(346 - 100 - 6) / (612 - 12)');
  assert.equal(share(347), 0.402);
  assert.equal(share(348), 0.403);
  assert.equal(share(0), 0.25);
  assert.equal(share(10000), 0.85);
});

test('a stored layout is held to its ranges and stripped of anything else', () => {
  const rows = [
    [{ vis: 0.95 }, { vis: 0.85 }],
    [{ vis: 0.1 }, { vis: 0.25 }],
    [{ side: 12 }, { side: 280 }],
    [{ side: 9000, vis: 0.5, collapsed: true }, { side: 1600, vis: 0.5, collapsed: true }],
    [{ side: 433.6 }, { side: 434 }],
    [{ side: '500', vis: null, collapsed: 'yes', other: 1 }, {}],
    [{ side: Number.NaN, vis: Infinity }, {}],
    [{ collapsed: false }, {}],
    [[1, 2], {}],
    [null, {}],
    ['{"side": 300}', {}],
  ];
  for (const [stored, want] of rows) assert.deepEqual(repairLayout(stored), want, JSON.stringify(stored));
});

test('two presses on a gap within 400 ms are a reset', () => {
  assert.equal(isDoublePress(null, 1000), false);
  assert.equal(isDoublePress(1000, 1400), true);
  assert.equal(isDoublePress(1000, 1401), false);
});

function holdRig() {
  const clock = new VirtualClock();
  const events = [];
  const hold = new HoldMachine({
    time: clock,
    onDone: (t) => events.push(['done', t]),
    onHint: (t) => events.push(['hint', t]),
    onChange: (t) => events.push(['fill', t]),
  });
  return { clock, hold, events };
}

test('the hold: a full 700 ms changes mode, letting go early only hints', () => {
  const quick = holdRig();
  quick.hold.start('program');
  quick.clock.advance(699);
  quick.hold.release();
  quick.clock.advance(1000);
  assert.deepEqual(quick.events, [['fill', 'program'], ['fill', null], ['hint', HOLD_HINT]]);

  const full = holdRig();
  full.hold.start('setup');
  full.clock.advance(700);
  full.hold.release(); // the pointer comes up after the change: no hint
  assert.deepEqual(full.events, [['fill', 'setup'], ['fill', null], ['done', 'setup']]);
});

test('the hold: key repeat does not restart it; leaving or losing focus cancels silently', () => {
  const repeat = holdRig();
  repeat.hold.start('program');
  repeat.clock.advance(400);
  assert.equal(repeat.hold.start('program'), false, 'a repeated press is ignored');
  repeat.clock.advance(300);
  assert.deepEqual(repeat.events.at(-1), ['done', 'program'], 'done 700 ms after the first press');
  repeat.clock.advance(1000);
  assert.equal(repeat.events.filter((e) => e[0] === 'done').length, 1, 'and only once');

  const left = holdRig();
  left.hold.start('program');
  left.clock.advance(300);
  left.hold.cancel();
  left.clock.advance(2000);
  left.hold.release();
  assert.deepEqual(left.events, [['fill', 'program'], ['fill', null]]);
  assert.equal(left.clock.pending, 0);
});

test('the theme: a stored choice wins and stops following the system', () => {
  const rows = [
    [{ stored: 'dark', applied: 'light', system: 'light' }, { theme: 'dark', follow: false }],
    [{ stored: null, applied: 'dark', system: 'dark' }, { theme: 'dark', follow: true }],
    [{ stored: 'purple', applied: null, system: 'dark' }, { theme: 'dark', follow: true }],
    [{ stored: null, applied: null, system: null }, { theme: 'light', follow: true }],
  ];
  for (const [given, want] of rows) assert.deepEqual(startTheme(given), want, JSON.stringify(given));
});

test('Ctrl+B or Cmd+B folds, except with Shift or Alt, while typing or with a dialog open', () => {
  const key = (mods) => ({ key: 'b', ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods });
  const free = { typing: false, dialogOpen: false };
  assert.equal(isFoldKey(key({ ctrlKey: true }), free), true);
  assert.equal(isFoldKey(key({ metaKey: true, key: 'B' }), free), true);
  assert.equal(isFoldKey(key({}), free), false);
  assert.equal(isFoldKey(key({ ctrlKey: true, shiftKey: true }), free), false);
  assert.equal(isFoldKey(key({ ctrlKey: true, altKey: true }), free), false);
  assert.equal(isFoldKey(key({ ctrlKey: true }), { typing: true, dialogOpen: false }), false);
  assert.equal(isFoldKey(key({ ctrlKey: true }), { typing: false, dialogOpen: true }), false);
});

test('texts: the master percentage and the restored-look line', () => {
  assert.deepEqual([0, 128, 255, 3].map(masterText), ['0%', '50%', '100%', '1%']);
  assert.equal(restoredLookLine(1234, () => '18:05'),
    'Restored the look from before the reload (18:05) — connecting puts it back on the rig. '
    + 'A scene that was playing does not resume; press it to carry on.');
  assert.equal(restoredLookLine(null, () => 'never'),
    'Restored the look from before the reload — connecting puts it back on the rig. '
    + 'A scene that was playing does not resume; press it to carry on.');
});
