import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeRig } from '../lib/rig.js';

test('names are cleaned, stored, logged when they change, and read back at start', () => {
  const { c, storage } = makeRig({ stored: { dmxRigName: '  Main\thall ' } });
  assert.deepEqual(c.names, { rig: 'Main hall', scenes: '' });

  c.setName('scenes', 'Finals\n\nday  ' + 'x'.repeat(70));
  assert.equal(c.names.scenes, ('Finals day ' + 'x'.repeat(70)).slice(0, 60));
  assert.equal(c.logs.at(-1).text, `Scene set named “${c.names.scenes}”.`);
  const logs = c.logs.length;
  c.setName('scenes', c.names.scenes);
  c.setName('scenes', '');
  c.setName('lights', 'nope');
  assert.equal(c.logs.length, logs, 'no log for the same name, a cleared name or an unknown kind');
  c.setName('rig', 'Arena');
  assert.equal(c.logs.at(-1).text, 'Rig named “Arena”.');

  const { c: again } = makeRig({ backing: storage });
  assert.deepEqual(again.names, { rig: 'Arena', scenes: '' });
});

test('_rebind renames and detaches autosave from the old file', () => {
  const { c } = makeRig();
  const detached = [];
  c.autosave = { detach: (kind) => detached.push(kind) };
  c._rebind('scenes', 'Qualifiers');
  assert.equal(c.names.scenes, 'Qualifiers');
  assert.deepEqual(detached, ['scenes']);
});

test('_exportName: the name made file-safe, else the fallback with today\'s UTC date', () => {
  const cases = [
    ['Main hall: 2024/25', 'Main hall- 2024-25.json'],
    ['con', '_con.json'],
    ['...', 'ravelle-rig-2026-05-01.json'],
    ['', 'ravelle-rig-2026-05-01.json'],
  ];
  for (const [name, file] of cases) {
    const { c } = makeRig({ stored: { dmxRigName: name } });
    assert.equal(c._exportName('rig', 'ravelle-rig'), file, name);
  }
});
