import { test } from 'node:test';
import assert from 'node:assert/strict';

import { DEFAULT_ROOM } from '../../js/rig/room.js';
import { setupActions } from '../../js/shell/settings-rules.js';
import { makeRig } from '../lib/rig.js';

/** A controller with its wizard mounted, as the page has it. */
function wizardRig(options) {
  const rig = makeRig(options);
  rig.c._mountWizard();
  return { ...rig, w: rig.c.wizard };
}

const shown = (view) => view.last('wizard.renderWizard')?.[0];
const logTexts = (c) => c.logs.map((l) => l.text);

/** A rig set up by hand: three profiles, addresses pinned out of order, placed, named, its own stage order. */
function handRig(rig) {
  const { c } = rig;
  c.setRoom('width', 14);
  c.setCount(4);
  c.setFixtureMode(1, 'lcb14-8');
  c.setFixtureMode(3, 'slimpar64-8');
  c.setFixtureAddr(0, 200);
  c.setFixtureAddr(1, 7);
  c.setFixtureAddr(2, 100);
  c.setFixtureMount(3, 'floor');
  c.setFixturePos(3, 'x', 2);
  c.setFixturePos(3, 'z', 3);
  c.setFixturePos(0, 'x', -4);
  c.setFixturePos(0, 'y', 5);
  c.setFixtureFlip(1, true);
  c.order = [2, 0, 3, 1];
  c._saveOrder();
  c.setName('rig', 'Main hall');
  return rig;
}

/** Walks a fresh wizard to the addressing step with these profile counts. */
function answer(w, counts, { room = {} } = {}) {
  for (const [field, value] of Object.entries(room)) w.setRoom(field, String(value));
  w.next();
  for (const [mode, n] of Object.entries(counts)) w.setCount(mode, n);
  w.next();
  w.next();
}

test('the dialog: titles, pips, Back and the forward button through every step', () => {
  const { w, view } = wizardRig();
  w.open('fresh');
  const seen = [];
  const look = () => {
    const m = shown(view);
    seen.push([m.title, m.pips.join(' '), m.back, m.forward]);
  };
  look();
  w.next();
  w.setCount('small-9', 2);
  look();
  w.next();
  look();
  w.next();
  look();
  w.next();
  look();
  assert.deepEqual(seen, [
    ['1. The room', 'current todo todo todo todo', false, 'Next'],
    ['2. Fixtures', 'done current todo todo todo', true, 'Next'],
    ['3. Layout', 'done done current todo todo', true, 'Next'],
    ['4. Addressing', 'done done done current todo', true, 'Finish'],
    ['5. Patch sheet', 'done done done done current', false, 'Done'],
  ]);
  w.next();
  assert.equal(w.isOpen, false, 'Done closes it');
  assert.equal(view.argsOf('wizard.closeWizard').length, 1);

  const edit = wizardRig();
  edit.w.open('edit');
  assert.equal(shown(edit.view).title, '1. The room — editing');
  edit.w.next();
  edit.w.back();
  assert.equal(shown(edit.view).title, '1. The room — editing');
});

test('nothing reaches the live rig, its store or the bridge until Finish', () => {
  const rig = handRig(wizardRig({ connected: true }));
  const { c, w, storage, sent } = rig;
  const before = c.configSnapshot();
  const writes = storage.writes.length;
  const lines = sent.length;
  const logs = c.logs.length;

  w.open('edit');
  w.setRoom('width', '20');
  w.setRoom('trussHeight', '4');
  w.next();
  w.setCount('small-9', 5);
  w.setCount('slimpar64-8', 0);
  w.next();
  w.setMount(0, 'legR');
  w.move(3, 0);
  w.next();
  w.setPack('block');
  w.setStart('33');
  w.back();
  w.next();
  assert.equal(shown(rig.view).step, 4);
  assert.deepEqual(c.configSnapshot(), before, 'the rig is as it was');
  assert.equal(storage.writes.length, writes, 'nothing stored');
  assert.equal(sent.length, lines, 'nothing sent');
  assert.equal(c.logs.length, logs, 'nothing logged');

  w.close();
  assert.deepEqual(c.configSnapshot(), before, 'closing applies nothing');
  assert.equal(storage.writes.length, writes);
  assert.equal(sent.length, lines);
});

test('Finish applies the plan in one step: pinned addresses, running order, placement, room', () => {
  const rig = handRig(wizardRig());
  const { c, w } = rig;
  w.open('edit');
  const draft = w.draft.items.map((it) => [it.mode, it.mount, it.pos]);
  assert.deepEqual(draft, [
    ['small-9', 'truss', { x: null, y: null, z: null }],
    ['small-9', 'truss', { x: -4, y: 5, z: null }],
    ['slimpar64-8', 'floor', { x: 2, y: null, z: 3 }],
    ['lcb14-8', 'truss', { x: null, y: null, z: null }],
  ], 'the draft holds the rig in stage order, placement unchanged, no addresses');
  w.setRoom('width', '12.34');
  w.setRoom('height', 'abc');
  w.next();
  w.setCount('geyser-p7', 1);
  w.next();
  w.setMount(1, 'floor');
  w.setMount(3, 'trussTop');
  w.next();
  w.setPack('tight');
  w.setStart('5');
  w.next();

  assert.equal(shown(rig.view).step, 5);
  assert.equal(c.count, 5);
  assert.deepEqual(c.room, { ...DEFAULT_ROOM, width: 12.3, truss: 11 }, 'the room tidied; a box that was not a number ignored');
  assert.deepEqual(c.order, [0, 1, 2, 3, 4], 'fixtures numbered in running order');
  const heads = c.configSnapshot().rig.heads.map((h) => [h.mode, h.addr, h.mount, h.pos, h.flip]);
  assert.deepEqual(heads, [
    ['small-9', 5, 'truss', { x: null, y: null, z: null }, false],
    ['small-9', 14, 'floor', { x: -4, y: null, z: null }, false],
    ['slimpar64-8', 23, 'floor', { x: 2, y: null, z: 3 }, false],
    ['lcb14-8', 31, 'truss', { x: null, y: null, z: null }, true],
    ['geyser-p7', 39, 'floor', { x: null, y: null, z: null }, false],
  ], 'old hand addresses replaced and pinned; a head on top of the truss lands on the truss');
  assert.equal(c.mode, 'small-9', 'the first fixture’s profile becomes the default');
  assert.equal(c.names.rig, 'Main hall', 'an edited rig keeps its name');
  assert.ok(logTexts(c).includes('Configuration set up by the wizard — 5 fixtures, stage order 1 · 2 · 3 · 4 · 5.'));
  assert.equal(c.configured, true);
  assert.deepEqual(shown(rig.view).body.rows.map((r) => r.addr), ['005', '014', '023', '031', '039']);
  assert.equal(shown(rig.view).body.lead.slice(0, 28), 'Done — 5 fixtures patched. N');
});

test('Undo after Finish puts back exactly the rig there was, once', () => {
  for (const mode of ['edit', 'fresh']) {
    const rig = handRig(wizardRig({ connected: true }));
    const { c, w } = rig;
    const detached = [];
    c.autosave = { detach: (kind) => detached.push(kind) };
    const before = c.configSnapshot();
    w.open(mode);
    answer(w, { 'lcb14-60': 3, 'bubblehaze-4': 1 }, { room: { depth: 20 } });
    w.next();
    assert.equal(c.count, mode === 'fresh' ? 4 : 8, mode);
    assert.notDeepEqual(c.configSnapshot(), before, mode);
    assert.equal(c.names.rig, mode === 'fresh' ? '' : 'Main hall', `${mode}: a fresh rig starts unnamed`);
    assert.deepEqual(detached, mode === 'fresh' ? ['rig'] : [], `${mode}: away from the old autosave file`);
    assert.equal(shown(rig.view).body.undo, true);

    rig.sent.length = 0;
    w.undoApply();
    assert.deepEqual(c.configSnapshot(), before, `${mode}: the old rig, room, order and name`);
    assert.equal(w.isOpen, false, 'the dialog closes');
    assert.ok(logTexts(c).includes('Configuration put back — 4 fixtures, stage order 3 · 1 · 4 · 2.'), mode);
    assert.ok(rig.sent.length > 0, `${mode}: the old rig is sent to the bridge`);

    const applied = c.logs.length;
    w.undoApply();
    assert.equal(c.logs.length, applied, `${mode}: a second undo does nothing`);
  }
});

test('opening again forgets the undo', () => {
  const { c, w } = handRig(wizardRig());
  w.open('edit');
  answer(w, { 'small-9': 1 });
  w.next();
  assert.equal(w.canUndo, true);
  w.open('edit');
  assert.equal(w.canUndo, false);
  const count = c.count;
  w.undoApply();
  assert.equal(c.count, count);
});

test('a problem holds the forward button with its message, and Finish applies nothing', () => {
  const cases = [
    // [what, steps to take, step it stays on, message]
    ['a truss longer than the room', (w) => w.setRoom('truss', '12'), 1,
      'The truss can’t be longer than the room is wide.'],
    ['no fixtures', (w) => w.next(), 2, 'Add at least one fixture.'],
    ['33 fixtures', (w) => { w.next(); w.setCount('lcb14-6', 33); }, 2, 'That is 33 fixtures — this app tops out at 32.'],
    ['a plan past 512', (w) => answer(w, { 'lcb14-60': 8, 'small-9': 4, 'bubblehaze-4': 1 }), 4,
      'Doesn’t fit: the last fixture would end at channel 524, past the 512 in a universe. Pack tighter or drop a fixture.'],
    ['a plan past what the bridge transmits', (w) => { answer(w, { 'lcb14-60': 5 }); w.setPack('tight'); }, 4,
      'Doesn’t fit: this ends at channel 300, but the bridge only transmits 1–256. Pack tighter, or reflash the firmware '
      + 'with a higher MAX_CHANNELS.'],
  ];
  for (const [what, steps, stays, message] of cases) {
    const { c, w, view } = wizardRig({ stored: { dmxBridgeMax: '256' } });
    const before = c.configSnapshot();
    w.open('fresh');
    steps(w);
    assert.deepEqual(shown(view).msg, { text: message, kind: 'error' }, `${what}: shown as it is caused`);
    w.next();
    w.next();
    assert.equal(shown(view).step, stays, what);
    assert.deepEqual(shown(view).msg, { text: message, kind: 'error' }, what);
    assert.deepEqual(c.configSnapshot(), before, `${what}: nothing applied`);
  }
  // A bridge that says what it transmits while the plan is on show: the plan is checked against it there and then.
  const late = wizardRig();
  late.w.open('fresh');
  answer(late.w, { 'lcb14-60': 5 });
  assert.deepEqual(shown(late.view).msg, { text: '', kind: '' }, 'ends at 300 of 512');
  late.c.link._noteBridge('ID Ravelle-DMX-bridge frame=512 max=256');
  assert.equal(shown(late.view).msg.kind, 'error');
  assert.match(shown(late.view).msg.text, /^Doesn’t fit: this ends at channel 300, but the bridge only transmits 1–256\./);

  const { w, view } = wizardRig();
  w.open('fresh');
  answer(w, { 'lcb14-60': 8, 'small-9': 4, 'bubblehaze-4': 1 });
  assert.equal(shown(view).body.rows.at(-1).uses, 'ch 521–524 — past 512!', 'the table marks the row');
  w.setPack('tight');
  assert.equal(shown(view).msg.text.includes('channel 520,'), true, 'packed tight it ends at 520');
});

test('Copy the list: the clipboard, or the Console log when it refuses', async () => {
  const { c, w, view } = wizardRig();
  w.open('fresh');
  answer(w, { 'small-9': 1, 'bubblehaze-4': 1 });
  w.next();
  const text = 'Ravelle rig — 2 fixtures\n'
    + '1. Head 1 — Small head — 9 ch — address 001 (ch 1–9) — truss\n'
    + '2. Hazer 2 — Hurricane Bubble Haze — 4 ch — address 011 (ch 11–14) — floor';
  await w.copySheet();
  assert.deepEqual(view.last('wizard.copyText'), [text]);
  assert.deepEqual(shown(view).msg, { text: 'Patch sheet copied.', kind: 'success' });

  view.wizard.copyText = () => Promise.reject(new Error('denied'));
  await w.copySheet();
  assert.deepEqual(shown(view).msg, {
    text: 'Couldn’t reach the clipboard — the list is in the Console log instead.', kind: 'error',
  });
  assert.deepEqual(c.logs.at(-1), { id: c.logs.at(-1).id, direction: 'sys', text: 'Patch sheet:\n' + text });
});

test('the patch sheet’s exports report in the wizard', async () => {
  const { c, w, view } = wizardRig();
  c.exportSetupSheet = undefined;
  w.open('fresh');
  answer(w, { 'small-9': 3 });
  w.next();
  assert.equal(shown(view).body.setupSheet, false, 'no setup sheet to offer on this page');

  const saved = [];
  c.saveFile = async (name, data) => {
    saved.push([name, JSON.parse(data).rig.count]);
    return '/home/crew/rig.json';
  };
  const menu = view.argsOf('settings.renderMenuMsg').length;
  await w.exportConfig();
  assert.deepEqual(saved, [['ravelle-rig-2026-05-01.json', 3]]);
  assert.deepEqual(shown(view).msg, { text: 'Configuration (3 fixtures) saved to /home/crew/rig.json.', kind: 'success' });
  assert.equal(view.argsOf('settings.renderMenuMsg').length, menu, 'not in the Settings dialog behind it');

  c.saveFile = async () => {
    throw new Error('disk full');
  };
  await w.exportConfig();
  assert.deepEqual(shown(view).msg, { text: 'Couldn’t save the file — disk full', kind: 'error' });

  const asked = [];
  c.exportSetupSheet = (say) => {
    asked.push('sheet');
    say('Setup sheet (3 fixtures) saved.', 'success');
  };
  w.open('fresh');
  answer(w, { 'small-9': 1 });
  w.next();
  assert.equal(shown(view).body.setupSheet, true);
  w.exportSetupSheet();
  assert.deepEqual(asked, ['sheet']);
  assert.deepEqual(shown(view).msg, { text: 'Setup sheet (3 fixtures) saved.', kind: 'success' });
});

test('the questions as the dialog asks them: room boxes, counts per profile, layout rows, strategies', () => {
  const { w, view } = wizardRig();
  w.open('fresh');
  const room = shown(view).body;
  assert.deepEqual(room.boxes.map((b) => [b.label, b.min, b.value]), [
    ['Width — across', 2, 11], ['Depth — upstage', 2, 8], ['Height — to the roof', 2, 6.4], ['Truss length', 2, 11],
    ['Truss height', 1, 5.5],
  ]);
  w.setRoom('width', '');
  w.setRoom('depth', '9.25');
  assert.deepEqual(shown(view).body.boxes.slice(0, 2).map((b) => b.value), [11, 9.25], 'kept as typed; blank ignored');
  w.next();

  const counts = () => shown(view).body;
  assert.deepEqual(counts().groups.map((g) => g.label), ['Heads', 'Bars', 'Pars', 'Foggers', 'Hazers']);
  w.stepCount('small-9', 1);
  w.stepCount('small-9', 1);
  w.stepCount('geyser-p7', 1);
  w.stepCount('geyser-p7', -1);
  w.stepCount('geyser-p7', -1);
  w.stepCount('lcb14c-11', 1);
  const heads = counts().groups[0].rows;
  assert.deepEqual(heads[0], { mode: 'small-9', label: 'Small head — 9 ch', channels: '9 channels', count: 2 });
  assert.equal(counts().groups[3].rows[0].count, 0, 'never below 0');
  assert.equal(counts().total, '3 fixtures · 29 channels before addressing');
  w.next();

  const layout = shown(view).body;
  assert.deepEqual(layout.rows.map((r) => [r.name, r.label, r.mount, r.first, r.last]), [
    ['1. Head', 'Small head — 9 ch', 'truss', true, false],
    ['2. Head', 'Small head — 9 ch', 'truss', false, false],
    ['3. Bar', 'LCB14C beam bar — 11 ch (separate dots)', 'truss', false, true],
  ]);
  assert.equal(layout.mounts.length, 5, 'every mount is offered');
  w.move(2, 0);
  assert.deepEqual(shown(view).body.rows.map((r) => r.name), ['1. Bar', '2. Head', '3. Head']);
  w.next();

  const addressing = shown(view).body;
  assert.deepEqual(addressing.packs.map((p) => [p.key, p.chosen]), [['tight', false], ['ten', true], ['block', false]]);
  assert.deepEqual(addressing.rows.map((r) => r.uses), ['ch 1–11', 'ch 21–29', 'ch 31–39']);
  w.setStart('abc');
  assert.equal(shown(view).body.start, 1);
  w.back();
  w.back();
  w.setCount('small-9', 0);
  w.next();
  w.next();
  assert.deepEqual(shown(view).body.rows.map((r) => r.name), ['Bar 1'], 'a change two steps back shows in the plan');
});

test('every way in opens the mounted wizard as an edit or from nothing', () => {
  const open = (how) => (c) => c.openWizard(setupActions(c.configured).buttons.find((b) => b.text === how).wizard);
  const cases = [
    // [what, rig set up here before, how it is opened, title, fixtures drafted]
    ['Set up my rig on the Setup tab edits the default heads', false, open('⚙︎ Set up my rig — step by step'),
      '1. The room — editing', 4],
    ['Edit my rig setup', true, open('✎ Edit my rig setup'), '1. The room — editing', 5],
    ['Start a fresh configuration', true, open('✦ Start a fresh configuration'), '1. The room', 0],
    ['Set up my rig on the first-run welcome starts from nothing', false, (c) => c.welcomeSetup(), '1. The room', 0],
  ];
  for (const [what, setUp, how, title, items] of cases) {
    const { c, view } = makeRig();
    c.mount();
    if (setUp) c.setCount(5);
    assert.equal(c.configured, setUp, what);
    how(c);
    assert.equal(c.wizard.isOpen, true, what);
    assert.equal(shown(view).title, title, what);
    assert.equal(c.wizard.draft.items.length, items, what);
  }
});
