import { test } from 'node:test';
import assert from 'node:assert/strict';
import { offerSetupSheet } from '../../js/setup/controller-sheet.js';
import { makeRig } from '../lib/rig.js';

const lastMsg = (view) => view.last('settings.renderMenuMsg')?.[0];
const logTexts = (c) => c.logs.map((l) => l.text);

/** Four fixtures in a stage order of their own: auto and pinned addresses, a leg, a tipped floor par. */
function placedRig() {
  const rig = makeRig();
  const { c } = rig;
  c.setCount(4);
  ['small-9', 'lcb14c-8', 'slimpar64-8', 'bubblehaze-4'].forEach((m, i) => c.setFixtureMode(i, m));
  c.setFixtureAddr(1, 40);
  c.setFixtureMount(2, 'floor');
  c.setFixturePos(2, 'x', -2);
  c.setFixturePos(2, 'z', 3);
  c.setFixtureAim(2, { tilt: 30, turn: 90 });
  c.setFixtureMount(0, 'legL');
  c.setFixtureOrient(1, 'fs');
  c.order = [2, 0, 3, 1];
  c._saveOrder();
  return rig;
}

test('the sheet’s record: the rig in stage order, addresses as used, where each fixture really is', () => {
  const { c, clock } = placedRig();
  const data = c.setupSheetData();
  assert.deepEqual(data.room, c.room);
  assert.notEqual(data.room, c.room, 'a copy, never the controller’s own');
  assert.equal(data.trussZ, 8 * 0.6875);
  assert.equal(data.created, clock.wallNow());
  assert.deepEqual(data.fixtures.map((f) => [f.n, f.name, f.kind, f.tag, f.addr, f.end, f.pinned, f.mount]), [
    [3, 'Par 3', 'par', 'P', 48, 55, false, 'floor'],
    [1, 'Head 1', 'head', 'H', 1, 9, false, 'legL'],
    [4, 'Hazer 4', 'hazer', 'Z', 56, 59, false, 'floor'],
    [2, 'Bar 2', 'bar', 'B', 40, 47, true, 'truss'],
  ]);
  const [par, head, hazer, bar] = data.fixtures;
  assert.equal(par.profile, 'SlimPAR 64 RGBA — 8 ch');
  assert.equal(par.channels, 8);
  assert.deepEqual([par.x, par.y, par.z], [-2, 0, 3]);
  assert.deepEqual(par.aim, { tilt: 30, turn: 90 });
  assert.deepEqual(c._placeOf(0), { x: head.x, y: head.y, z: head.z });
  assert.equal(bar.orient, 'fs');
  assert.equal(hazer.aim, null, 'only a par that can be tipped has an aim');
  assert.deepEqual(data.clashes, []);
  assert.equal(data.bridgeMax, null);

  c.setFixtureAddr(3, 44); // the hazer now sits inside the bar's block
  c.bridgeMax = 256;
  c.setFixtureOrient(2, 'sl'); // a par on its side can no longer be tipped
  const later = c.setupSheetData();
  assert.deepEqual(later.clashes, [2, 4]);
  assert.equal(later.bridgeMax, 256);
  assert.equal(later.fixtures[0].aim, null);
});

test('export: the sheet is saved as a dated PDF through the save path, and how it went is said', async () => {
  const cases = [
    // [road, message, kind, log line]
    [{ answer: '/home/op/sheet.pdf' }, 'Setup sheet (4 fixtures) saved to /home/op/sheet.pdf.', 'success',
      'Setup sheet exported (4 fixtures).'],
    [{ answer: null }, 'Save cancelled.', '', null],
    [{ error: new Error('could not write /x/s.pdf: Permission denied') },
      'Couldn’t save the file — could not write /x/s.pdf: Permission denied', 'error',
      '! Setup sheet (4 fixtures) could not be saved: could not write /x/s.pdf: Permission denied'],
    [{ download: true }, 'Setup sheet (4 fixtures) saved.', 'success', 'Setup sheet exported (4 fixtures).'],
  ];
  const { c, view } = placedRig();
  for (const [road, msg, kind, log] of cases) {
    const saved = [];
    c.saveFile = road.download ? null : async (name, data) => {
      saved.push([name, data]);
      if (road.error) throw road.error;
      return road.answer;
    };
    const logs = c.logs.length;
    assert.equal(await c.exportSetupSheet(), log !== null && !road.error, JSON.stringify(road));
    const [name, pdf, mime] = road.download ? view.last('files.downloadFile') : saved[0];
    assert.equal(name, 'ravelle-setup-sheet-2026-05-01.pdf');
    assert.match(pdf, /^%PDF-1\.4\n[\s\S]*\n%%EOF\n$/);
    assert.match(pdf, /\(Hazer 4\) Tj/);
    if (road.download) assert.equal(mime, 'application/pdf');
    assert.deepEqual(lastMsg(view), { text: msg, kind }, JSON.stringify(road));
    assert.deepEqual(logTexts(c).slice(logs), log ? [log] : []);
  }
});

test('a sheet that cannot be built is logged and reported, and nothing is saved', async () => {
  const { c, view } = placedRig();
  let saves = 0;
  c.saveFile = async () => {
    saves++;
    return '/x.pdf';
  };
  c.room = { ...c.room, width: Number.NaN };
  assert.equal(await c.exportSetupSheet(), false);
  assert.equal(saves, 0);
  assert.deepEqual(lastMsg(view), { text: 'Couldn’t make the setup sheet — see the Console log.', kind: 'error' });
  assert.deepEqual(c.logs.at(-1), { id: c.logs.at(-1).id, direction: 'err', text: '! Setup sheet failed: not a number: NaN' });
});

test('offered from outside Settings, the outcome is said where it was asked for', async () => {
  const { c, view } = placedRig();
  c.setCount(1);
  c.saveFile = async () => '/home/op/one.pdf';
  const said = [];
  const menuMsgs = view.argsOf('settings.renderMenuMsg').length;
  assert.equal(await offerSetupSheet(c, (text, kind) => said.push([text, kind])), true);
  assert.deepEqual(said, [['Setup sheet (1 fixture) saved to /home/op/one.pdf.', 'success']]);
  assert.equal(view.argsOf('settings.renderMenuMsg').length, menuMsgs, 'the Settings line is left alone');
  assert.equal(c.logs.at(-1).text, 'Setup sheet exported (1 fixture).');
});
