// The file and system hooks over the page interface: each passes the
// command's arguments by name, answers with the host's result, and passes
// the host's error text on unchanged; exports carry their suggested name in
// a header that only ever holds plain ASCII.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createFileHooks, createSystemHook, nameHeader } from '../../js/core/host-files.js';

function recorder(answer = () => null) {
  const calls = [];
  const invoke = (name, args, options) => {
    calls.push({ name, args, options });
    try {
      return Promise.resolve(answer(name, args));
    } catch (text) {
      return Promise.reject(text);
    }
  };
  return { calls, invoke };
}

test('each files hook calls its command with the arguments by name', async () => {
  const host = recorder((name) => (name === 'files_list' ? [{ name: 'A.json', modified: 5 }] : null));
  const { files } = createFileHooks(host.invoke);
  await files.pickFolder('/r');
  await files.pickFolder();
  await files.defaultDirs();
  assert.deepEqual(await files.list('/r'), [{ name: 'A.json', modified: 5 }]);
  await files.read('/r', 'A.json');
  await files.write('/r', 'A.json', '{}');
  await files.rename('/r', 'A.json', 'B.json');
  assert.deepEqual(host.calls.map(({ name, args }) => [name, args]), [
    ['files_pick_folder', { start: '/r' }],
    ['files_pick_folder', { start: null }],
    ['files_default_dirs', {}],
    ['files_list', { dir: '/r' }],
    ['files_read', { dir: '/r', name: 'A.json' }],
    ['files_write', { dir: '/r', name: 'A.json', data: '{}' }],
    ['files_rename', { dir: '/r', from: 'A.json', to: 'B.json' }],
  ]);
});

test('the host’s error text reaches the caller unchanged', async () => {
  const host = recorder(() => {
    throw 'there is already a file called B.json';
  });
  const { files } = createFileHooks(host.invoke);
  await assert.rejects(files.rename('/r', 'A.json', 'B.json'), (err) => err === 'there is already a file called B.json');
  await assert.rejects(createSystemHook(host.invoke).setMinimizeToTray(true), (err) => err.startsWith('there is'));
});

test('save file sends text as UTF-8 and bytes as they are, with the name in x-name', async () => {
  const host = recorder(() => '/home/op/rig.json');
  const { saveFile } = createFileHooks(host.invoke);
  assert.equal(await saveFile('rig.json', '{"n":"é"}'), '/home/op/rig.json');
  const bytes = new Uint8Array([0, 255, 10]);
  await saveFile('sheet.pdf', bytes);
  const [text, raw] = host.calls;
  assert.equal(text.name, 'save_file');
  assert.deepEqual([...text.args], [...new TextEncoder().encode('{"n":"é"}')]);
  assert.deepEqual(text.options, { headers: { 'x-name': 'rig.json' } });
  assert.equal(raw.args, bytes);
  assert.deepEqual(raw.options, { headers: { 'x-name': 'sheet.pdf' } });
});

test('a name outside plain ASCII travels as an encoded word of its UTF-8', () => {
  const cases = [
    ['Main hall.json', 'Main hall.json'],
    ['Scène d’été.json', `=?UTF-8?B?${Buffer.from('Scène d’été.json', 'utf8').toString('base64')}?=`],
    ['tab\there.json', `=?UTF-8?B?${Buffer.from('tab\there.json', 'utf8').toString('base64')}?=`],
    ['🎉.json', `=?UTF-8?B?${Buffer.from('🎉.json', 'utf8').toString('base64')}?=`],
  ];
  for (const [name, header] of cases) {
    assert.equal(nameHeader(name), header, name);
    assert.match(nameHeader(name), /^[\x20-\x7e]*$/);
  }
});

test('the system hook reads and sets the tray setting', async () => {
  const host = recorder((name, args) => ({ minimizeToTray: name === 'system_settings' ? false : args.on }));
  const system = createSystemHook(host.invoke);
  assert.deepEqual(await system.settings(), { minimizeToTray: false });
  assert.deepEqual(await system.setMinimizeToTray(true), { minimizeToTray: true });
  assert.deepEqual(host.calls.map(({ name, args }) => [name, args]), [
    ['system_settings', {}],
    ['system_set_minimize_to_tray', { on: true }],
  ]);
});
