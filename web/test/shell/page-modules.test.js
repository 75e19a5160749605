// index.html asks for every module its entry scripts import up front
// (modulepreload), so they arrive side by side instead of one import level
// after another; the list names nothing that is not loaded.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const html = readFileSync(path.join(WEB, 'index.html'), 'utf8');

const attributeList = (pattern) => [...html.matchAll(pattern)].map((m) => m[1]);

/** Every module reached from the entries by static imports and re-exports, as paths under web/. */
function moduleGraph(entries) {
  const seen = new Set();
  const visit = (file) => {
    if (seen.has(file)) return;
    seen.add(file);
    const source = readFileSync(path.join(WEB, file), 'utf8');
    for (const [, spec] of source.matchAll(/^\s*(?:import|export)\b[^'"]*?\bfrom\s*['"](\.{1,2}\/[^'"]+)['"]/gm)) {
      visit(path.posix.normalize(path.posix.join(path.posix.dirname(file), spec)));
    }
    for (const [, spec] of source.matchAll(/^\s*import\s*['"](\.{1,2}\/[^'"]+)['"]/gm)) {
      visit(path.posix.normalize(path.posix.join(path.posix.dirname(file), spec)));
    }
  };
  entries.forEach(visit);
  return seen;
}

test('every module the page loads is preloaded, and nothing else', () => {
  const entries = attributeList(/<script type="module" src="([^"]+)"><\/script>/g);
  assert.ok(entries.length > 0, 'the page has module entry scripts');
  const preloaded = attributeList(/<link rel="modulepreload" href="([^"]+)">/g);
  assert.equal(new Set(preloaded).size, preloaded.length, 'each module preloaded once');
  assert.deepEqual(new Set(preloaded), moduleGraph(entries));
});
