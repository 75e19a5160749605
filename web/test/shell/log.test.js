import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeRig } from '../lib/rig.js';

test('the command log keeps the newest 200 entries and tells the view about each', () => {
  const { c, view } = makeRig();
  for (let n = 1; n <= 205; n++) c._addLog('sys', `note ${n}`);
  assert.equal(c.logs.length, 200);
  assert.deepEqual(c.logs[0], { id: 6, direction: 'sys', text: 'note 6' });
  assert.deepEqual(c.logs.at(-1), { id: 205, direction: 'sys', text: 'note 205' });
  const calls = view.argsOf('console.renderLog');
  assert.equal(calls.length, 205);
  assert.deepEqual(calls[199], [{ id: 200, direction: 'sys', text: 'note 200' }, 0]);
  assert.deepEqual(calls[200], [{ id: 201, direction: 'sys', text: 'note 201' }, 1]);
});

test('a reply counts and refreshes the link line; other entries do not', () => {
  const { c, view } = makeRig();
  c._addLog('err', '! write failed: gone');
  c._addLog('sys', 'note');
  assert.equal(c.link._rxCount, 0);
  assert.equal(view.argsOf('link.renderLink').length, 0);
  c._addLog('rx', '← ok');
  c._addLog('rx', '← ok');
  assert.equal(c.link._rxCount, 2);
  assert.deepEqual(view.last('link.renderLink'), [{ status: 'idle', connected: false, sent: 0, replies: 2 }]);
});

test('with no port open a line is counted, logged and goes nowhere', () => {
  const { c, view } = makeRig();
  c._send('?');
  c._send('B1:0,0');
  assert.equal(c.link._txCount, 2);
  assert.deepEqual(c.logs.map((e) => [e.direction, e.text]), [['tx', '→ ?'], ['tx', '→ B1:0,0']]);
  assert.deepEqual(view.last('link.renderLink'), [{ status: 'idle', connected: false, sent: 2, replies: 0 }]);
});
