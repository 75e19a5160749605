import { test } from 'node:test';
import assert from 'node:assert/strict';
import { stepSection } from '../../js/shell/settings-rules.js';
import { makeRig } from '../lib/rig.js';

const lastMsg = (view) => view.last('settings.renderMenuMsg')?.[0];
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
  assert.deepEqual(view.last('settings.openMenu'), ['rig'], 'the first time at Rig files');
  assert.equal(c.menuOpen, true);

  c.showMenuSection('scenes');
  c.closeMenu();
  assert.equal(c.menuOpen, false);
  c.openMenu();
  assert.deepEqual(view.last('settings.openMenu'), ['scenes'], 'afterwards where it was left');
  c.openMenu('reset');
  assert.deepEqual(view.last('settings.openMenu'), ['reset']);
  c.openMenu('updates');
  assert.deepEqual(view.last('settings.openMenu'), ['reset'], 'a section this page does not show cannot be chosen');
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
  assert.deepEqual(view.last('settings.renderMenuSections'), [['rig', 'scenes', 'autosave', 'updates', 'reset']]);
  assert.equal(c.showMenuSection('updates'), true);
  assert.equal(c.stepMenuSection('ArrowDown'), true);
  assert.equal(c.menuSection, 'reset');
  assert.deepEqual(view.last('settings.renderMenuSection'), ['reset', true], 'the keyboard moves the focus with it');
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
    assert.deepEqual(view.last('settings.renderResetHold'), [true]);
    clock.advance(ms / 2);
    c.pressReset(); // a second press (key repeat) does not restart the hold
    clock.advance(ms / 2);
    if (end === 'release') c.releaseReset();
    else if (end === 'section') c.showMenuSection('rig');
    else c.closeMenu();
    clock.advance(2000);
    assert.deepEqual(view.last('settings.renderResetHold'), [false], end);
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
    assert.equal(names(view, 'welcome.showWelcome').length, want ? 1 : 0, what);
    assert.equal(c.welcomeOpen, want, what);
  }
});

test('the welcome’s ways in: each dismisses it for this run, then goes its way', () => {
  const cases = [
    // [the choice, view calls after hideWelcome, wizard opened, tab]
    ['dismissWelcome', [], [], 'console'],
    ['welcomeImport', ['settings.pickRigFile'], [], 'console'],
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
    assert.equal(seen[0], 'welcome.hideWelcome', choice);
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
  assert.deepEqual(view.last('rig.renderSetupActions'), [false]);
  c.setFixtureAddr(0, 20);
  assert.deepEqual(view.last('rig.renderSetupActions'), [true], 'a hand edit marks the rig set up');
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
  assert.deepEqual(view.argsOf('settings.renderName'), [
    ['rig', 'Main hall', { text: 'Main hall', unnamed: false, title: '“Main hall” — click to rename the rig' }],
    ['scenes', '', { text: 'Unnamed', unnamed: true, title: 'Not named yet — click to name the scene set' }],
  ]);
  c.setName('scenes', 'Finals');
  assert.deepEqual(view.last('settings.renderName'),
    ['scenes', 'Finals', { text: 'Finals', unnamed: false, title: '“Finals” — click to rename the scene set' }]);
  c.setName('rig', '');
  assert.deepEqual(view.last('settings.renderName'),
    ['rig', '', { text: 'Unnamed', unnamed: true, title: 'Not named yet — click to name the rig' }]);

  view.calls.length = 0;
  c.editName('scenes');
  assert.deepEqual(view.calls.map((call) => call.name).filter((n) => n === 'settings.openMenu' || n === 'settings.focusName'),
    ['settings.openMenu', 'settings.focusName']);
  assert.deepEqual(view.last('settings.openMenu'), ['scenes']);
  assert.deepEqual(view.last('settings.focusName'), ['scenes']);
});

test('in Show mode nothing in Settings changes the rig or a scene; each refusal is said where it was pressed', async () => {
  const rigFile = {
    name: 'Arena.json',
    text: async () => JSON.stringify({ app: 'ravelle-dmx', version: 3, rig: { count: 1, heads: [{ mode: 'small-9' }] } }),
  };
  const sceneFile = {
    name: 'Finals.json',
    text: async () => JSON.stringify({
      app: 'ravelle-dmx', kind: 'scenes', version: 1, scenes: [{ id: 'x', name: 'X', section: 'general', cues: [{ set: [] }] }],
    }),
  };
  const IMPORT_RIG = 'Leave Show mode to import a configuration.';
  const RESET = 'Leave Show mode to reset the rig.';
  const IMPORT_SCENES = 'Leave Show mode to import scenes.';
  const cases = [
    // [what is pressed, the message line it answers in, the sentence]
    ['Import configuration', (c) => c.chooseRigFile(), 'menu', IMPORT_RIG],
    ['a rig file picked all the same', (c) => c.importConfig(rigFile), 'menu', IMPORT_RIG],
    ['the welcome’s Import a configuration', (c) => c.welcomeImport(), 'menu', IMPORT_RIG],
    ['Reset to defaults, held to the end', (c, clock) => {
      c.pressReset();
      clock.advance(2000);
    }, 'menu', RESET],
    ['a reset asked for all the same', (c) => c.resetConfig(), 'menu', RESET],
    ['Import — add', (c) => c.chooseSceneFile('add'), 'scene', IMPORT_SCENES],
    ['Import — replace', (c) => c.chooseSceneFile('replace'), 'scene', IMPORT_SCENES],
    ['a scene file picked all the same', (c) => c.importScenes(sceneFile, 'replace'), 'scene', IMPORT_SCENES],
    ['Restore built-in scenes', (c) => c.restoreScenes(), 'scene', 'Leave Show mode to restore the built-in scenes.'],
    ['Undo', (c) => c.undoScenes(), 'scene', 'Leave Show mode to put the scenes back.'],
  ];
  for (const [what, run, line, text] of cases) {
    const { c, view, clock } = makeRig();
    c.setCount(3);
    c.setFixtureAddr(1, 40);
    // Something to undo: a deleted built-in put back.
    c.deleteScene('blue-wins');
    c.restoreScenes();
    c.playScene('house');
    c.setUiMode('show');
    const rig = JSON.stringify(c.configSnapshot().rig);
    const scenes = JSON.stringify(c.library);
    view.calls.length = 0;

    await run(c, clock);

    const said = line === 'menu' ? view.last('settings.renderMenuMsg')?.[0] : view.last('settings.renderSceneMsg')?.[0];
    assert.equal(said?.text, text, what);
    assert.equal(said.kind, 'error', what);
    if (line === 'scene') assert.equal(said.undo, true, `${what}: Undo is still offered for later`);
    assert.deepEqual(names(view, 'settings.pickRigFile').concat(names(view, 'settings.pickSceneFile')), [], `${what}: no file picker`);
    assert.equal(c.resetHolding, false, what);
    assert.equal(JSON.stringify(c.configSnapshot().rig), rig, `${what}: the rig is unchanged`);
    assert.equal(JSON.stringify(c.library), scenes, `${what}: the scenes are unchanged`);
    assert.equal(c.player.scene?.id, 'house', `${what}: the scene plays on`);
    assert.equal(c.uiMode, 'show');
  }
});

test('outside Show the same presses open their pickers, and reading-only Settings stay open in Show', async () => {
  const { c, view } = makeRig();
  c.setUiMode('program');
  assert.equal(c.chooseRigFile(), true);
  assert.equal(c.chooseSceneFile('replace'), true);
  assert.deepEqual([view.last('settings.pickRigFile'), view.last('settings.pickSceneFile')], [[], ['replace']]);

  c.setUiMode('show');
  c.saveFile = async () => '/show/out.json';
  const theme = c.theme;
  c.setTheme(theme === 'dark' ? 'light' : 'dark');
  assert.notEqual(c.theme, theme, 'the theme still changes');
  c.openMenu('scenes');
  assert.equal(c.menuSection, 'scenes');
  await c.exportConfig();
  assert.deepEqual(view.last('settings.renderMenuMsg')[0].kind, 'success', 'Export configuration still runs');
  await c.exportScenes();
  assert.deepEqual(view.last('settings.renderSceneMsg')[0].kind, 'success', 'Export scenes still runs');
});
