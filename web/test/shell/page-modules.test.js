// index.html asks for every module its entry scripts import up front
// (modulepreload), so they arrive side by side instead of one import level
// after another; the list names nothing that is not loaded.
// `node tools/page/preloads.js --write` brings the list up to date.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { WEB, entriesOf, moduleGraph, preloadsOf } from '../../../tools/page/preloads.js';

const html = readFileSync(path.join(WEB, 'index.html'), 'utf8');

test('every module the page loads is preloaded, and nothing else', () => {
  const entries = entriesOf(html);
  assert.ok(entries.length > 0, 'the page has module entry scripts');
  const preloaded = preloadsOf(html);
  assert.equal(new Set(preloaded).size, preloaded.length, 'each module preloaded once');
  assert.deepEqual(new Set(preloaded), moduleGraph(entries), 'run node tools/page/preloads.js --write');
});
