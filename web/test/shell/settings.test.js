import { test } from 'node:test';
import assert from 'node:assert/strict';
import { stepSection } from '../../js/shell/settings-rules.js';
import { makeRig } from '../lib/rig.js';

const lastMsg = (view) => view.last('renderMenuMsg')?.[0];
const names = (view, hook) => view.calls.map((c) => c.name).filter((n) => n === hook);

test('moving through the section list with the keyboard, over the sections shown', () => {
  const base = ['rig', 'scenes', 'reset'];
  const desktop = ['rig', 'scenes', 'autosave', 'updates', 'reset'];
  const cases = [
    // [shown, from, key, to]
    [base, 'rig', 'ArrowDown', 'scenes'],
    [base, 'scenes', 'ArrowRight', 'reset'],
    [base, 'reset', 'ArrowDown', 'rig'],
    [base, 'rig', 'ArrowUp', 'reset'],
    [base, 'scenes', 'ArrowLeft', 'rig'],
    [base, 'scenes', 'Home', 'rig'],
    [base, 'rig', 'End', 'reset'],
    [desktop, 'scenes', 'ArrowDown', 'autosave'],
    [desktop, 'autosave', 'ArrowDown', 'updates'],
    [desktop, 'reset', 'ArrowUp', 'updates'],
    // The order is the list's, whatever order the sections were revealed in.
    [['reset', 'updates', 'rig', 'scenes'], 'scenes', 'ArrowDown', 'updates'],
    [base, 'rig', 'Tab', null],
    [base, 'rig', 'a', null],
  ];
  for (const [shown, from, key, to] of cases) assert.equal(stepSection(shown, from, key), to, `${from} ${key}`);
});

test('openMenu: hold cancelled, lists refreshed, message cleared, section shown, dialog opened', () => {
  const { c, view } = makeRig();
  const order = [];
  c.autosave = { refreshLists: () => order.push('autosave lists') };
  c.ftclive = { refresh: () => order.push('trigger scenes') };
  c.pressReset();
  view.calls.length = 0;

  c.openMenu();
  assert.equal(c.resetHolding, false);
  assert.deepEqual(order, ['autosave lists', 'trigger scenes']);
  assert.deepEqual(lastMsg(view), { text: '', kind: '' });
  assert.deepEqual(view.last('openMenu'), ['rig'], 'the first time at Rig files');
  assert.equal(c.menuOpen, true);

  c.showMenuSection('scenes');
  c.closeMenu();
  assert.equal(c.menuOpen, false);
  c.openMenu();
  assert.deepEqual(view.last('openMenu'), ['scenes'], 'afterwards where it was left');
  c.openMenu('reset');
  assert.deepEqual(view.last('openMenu'), ['reset']);
  c.openMenu('updates');
  assert.deepEqual(view.last('openMenu'), ['reset'], 'a section this page does not show cannot be chosen');
  assert.equal(c.showMenuSection('nonsense'), false);
});

test('desktop sections join the list when their module reveals them, and leave it again', () => {
  const { c, view } = makeRig();
  assert.deepEqual(c.menuSections, ['rig', 'scenes', 'reset']);
  c.revealMenuSection('updates');
  c.revealMenuSection('autosave');
  c.revealMenuSection('reset', false);
  c.revealMenuSection('bogus');
  assert.deepEqual(c.menuSections, ['rig', 'scenes', 'autosave', 'updates', 'reset']);
  assert.deepEqual(view.last('renderMenuSections'), [['rig', 'scenes', 'autosave', 'updates', 'reset']]);
  assert.equal(c.showMenuSection('updates'), true);
  assert.equal(c.stepMenuSection('ArrowDown'), true);
  assert.equal(c.menuSection, 'reset');
  assert.deepEqual(view.last('renderMenuSection'), ['reset', true], 'the keyboard moves the focus with it');
  c.showMenuSection('updates');
  c.revealMenuSection('updates', false);
  assert.equal(c.menuSection, 'rig', 'the section shown went: back to the first');
});

test('Reset is a hold: let go before 1.2 s and it is cancelled; held to the end it resets', () => {
  const cases = [
    // [how the hold ends, ms held, reset?]
    ['release', 1100, false],
    ['section', 300, false],
    ['close', 300, false],
    ['release', 1200, true],
  ];
  for (const [end, ms, resets] of cases) {
    const { c, view, clock } = makeRig();
    c.setCount(3);
    c.openMenu('reset');
    c.pressReset();
    assert.deepEqual(lastMsg(view), { text: 'Keep holding to discard 3 heads and the stage order…', kind: 'error' });
    assert.deepEqual(view.last('renderResetHold'), [true]);
    clock.advance(ms / 2);
    c.pressReset(); // a second press (key repeat) does not restart the hold
    clock.advance(ms / 2);
    if (end === 'release') c.releaseReset();
    else if (end === 'section') c.showMenuSection('rig');
    else c.closeMenu();
    clock.advance(2000);
    assert.deepEqual(view.last('renderResetHold'), [false], end);
    assert.equal(c.count, resets ? 4 : 3, `${end} after ${ms} ms`);
    const want = resets ? 'Reset to 4 × Small head — 9 ch, room 11 × 8 × 6.4 m.'
      : 'Reset cancelled — hold the button to confirm.';
    assert.equal(lastMsg(view).text, want, `${end} after ${ms} ms`);
  }
  const { c, view } = makeRig();
  c.setCount(1);
  c.pressReset();
  assert.equal(lastMsg(view).text, 'Keep holding to discard 1 head and the stage order…');
});

test('the welcome shows on a first start only, until it is dismissed in this run', () => {
  const cases = [
    // [what, stored, shown this run before, welcome?]
    ['a fresh install', {}, null, true],
    ['an older version’s rig, no flag', { dmxRoom: { width: 12 } }, null, false],
    ['set up here', { dmxConfigured: '1' }, null, false],
    ['reset', { dmxConfigured: '0', dmxFixtureCount: '4' }, null, true],
    ['reset, dismissed since the app started', { dmxConfigured: '0' }, '1', false],
  ];
  for (const [what, stored, skipped, want] of cases) {
    const { c, view } = makeRig({ stored });
    if (skipped) c.session.set('dmxWelcomeSkipped', skipped);
    c.mount();
    assert.equal(names(view, 'showWelcome').length, want ? 1 : 0, what);
    assert.equal(c.welcomeOpen, want, what);
  }
});

test('the welcome’s ways in: each dismisses it for this run, then goes its way', () => {
  const cases = [
    // [the choice, view calls after hideWelcome, wizard opened, tab]
    ['dismissWelcome', [], [], 'console'],
    ['welcomeImport', ['pickRigFile'], [], 'console'],
    ['welcomeSetup', [], ['fresh'], 'setup'],
  ];
  for (const [choice, calls, wizard, tab] of cases) {
    const { c, view, session } = makeRig();
    const opened = [];
    c.wizard = { open: (mode) => opened.push(mode) };
    c.mount();
    c.setTab('console');
    view.calls.length = 0;
    c[choice]();
    const seen = view.calls.map((call) => call.name);
    assert.equal(seen[0], 'hideWelcome', choice);
    for (const hook of calls) assert.ok(seen.includes(hook), `${choice} calls ${hook}`);
    assert.deepEqual(opened, wizard, choice);
    assert.equal(c.tab, tab);
    assert.equal(session.getItem('dmxWelcomeSkipped'), '1', choice);
    assert.equal(c.welcomeOpen, false);
  }
});

test('the Setup actions follow the configured flag, and open the wizard as asked', () => {
  const { c, view } = makeRig();
  c.mount();
  assert.deepEqual(view.last('renderSetupActions'), [false]);
  c.setFixtureAddr(0, 20);
  assert.deepEqual(view.last('renderSetupActions'), [true], 'a hand edit marks the rig set up');
  const opened = [];
  c.wizard = { open: (mode) => opened.push(mode) };
  c.openWizard('edit');
  c.openWizard('fresh');
  assert.deepEqual(opened, ['edit', 'fresh']);
  delete c.wizard;
  c.openWizard('edit'); // no wizard on this page: nothing happens
});

test('names are shown on their chips and fields; a chip opens Settings at its name field', () => {
  const { c, view } = makeRig({ stored: { dmxRigName: 'Main hall' } });
  c.mount();
  assert.deepEqual(view.argsOf('renderName'), [
    ['rig', 'Main hall', { text: 'Main hall', unnamed: false, title: '“Main hall” — click to rename the rig' }],
    ['scenes', '', { text: 'Unnamed', unnamed: true, title: 'Not named yet — click to name the scene set' }],
  ]);
  c.setName('scenes', 'Finals');
  assert.deepEqual(view.last('renderName'),
    ['scenes', 'Finals', { text: 'Finals', unnamed: false, title: '“Finals” — click to rename the scene set' }]);
  c.setName('rig', '');
  assert.deepEqual(view.last('renderName'),
    ['rig', '', { text: 'Unnamed', unnamed: true, title: 'Not named yet — click to name the rig' }]);

  view.calls.length = 0;
  c.editName('scenes');
  assert.deepEqual(view.calls.map((call) => call.name).filter((n) => n === 'openMenu' || n === 'focusName'),
    ['openMenu', 'focusName']);
  assert.deepEqual(view.last('openMenu'), ['scenes']);
  assert.deepEqual(view.last('focusName'), ['scenes']);
});
