// The built page's index.html keeps the early inline scripts and loads the
// one module and the one stylesheet instead of the page's own files; the
// browser edition's manifest and shell version follow what they are built
// from.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { SourceMap } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { builtIndex, bundlePage } from '../../../tools/page/bundle.js';
import { buildWeb, manifestOf, shellVersion, themeColours } from '../../../tools/page/build-web.js';
import { WEB, entriesOf, preloadsOf } from '../../../tools/page/preloads.js';

const html = readFileSync(path.join(WEB, 'index.html'), 'utf8');
const inlineScripts = (text) => [...text.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);

test('the built index.html loads the bundle and keeps the early scripts', () => {
  const out = builtIndex(html, {
    edition: 'browser', version: '9.8.7', script: 'bundle/app.js', style: 'bundle/app.css',
    preloads: ['bundle/chunk-X.js'], head: ['<link rel="manifest" href="manifest.webmanifest">'],
  });
  assert.deepEqual(entriesOf(out), ['bundle/app.js']);
  assert.deepEqual(preloadsOf(out), ['bundle/chunk-X.js']);
  assert.deepEqual([...out.matchAll(/<link rel="stylesheet" href="([^"]+)">/g)].map((m) => m[1]), ['bundle/app.css']);
  assert.match(out, /window\.RV_EDITION = \{ edition: "browser", version: "9\.8\.7" \};/);
  // The theme and the start-up watch run before anything loads, as before.
  const before = inlineScripts(html);
  const after = inlineScripts(out);
  assert.equal(after.length, before.length);
  for (let i = 1; i < before.length; i++) assert.equal(after[i], before[i]);
  assert.ok(out.indexOf('window.__rvBoot = boot') < out.indexOf('bundle/app.css'), 'the watch starts before the stylesheet');
  assert.ok(out.indexOf('<link rel="manifest"') < out.indexOf('</head>'));
  // Everything of the body is still there.
  const body = (text) => text.slice(text.indexOf('<body>'), text.indexOf('<script type="module"'));
  assert.equal(body(out), body(html));
});

test('a page without what the build replaces is refused', () => {
  const parts = { edition: 'desktop', version: '1.0.0', script: 'a.js', style: 'a.css' };
  assert.throws(() => builtIndex(html.replace(/window\.RV_EDITION[^\n]*/, ''), parts), /edition record/);
  assert.throws(() => builtIndex(html.replace(/<link rel="stylesheet"[^\n]*\n/g, ''), parts), /stylesheets/);
  assert.throws(() => builtIndex(html.replace(/<script type="module"[^\n]*\n/g, ''), parts), /entry scripts/);
});

test('the manifest carries both themes\' bar colours from theme.css and installs from any sub-path', () => {
  const css = ':root {\n  --panel: #FFFFFF;\n  --bg: #F5F7F9;\n}\nhtml[data-theme="dark"] {\n  --panel: #1E242C;\n  --bg: #0B0E13;\n}\n';
  const bar = themeColours(css, 'panel');
  assert.deepEqual(bar, { light: '#FFFFFF', dark: '#1E242C' });
  assert.throws(() => themeColours(':root {\n  --bg: #000;\n}\nhtml[data-theme="dark"] {\n}\n', 'panel'), /light theme has no --panel/);
  const manifest = manifestOf({ version: '1.2.3', bar, background: themeColours(css, 'bg') });
  assert.equal(manifest.name, 'Ravelle DMX');
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.theme_color, '#FFFFFF');
  assert.equal(manifest.background_color, '#F5F7F9');
  for (const address of [manifest.start_url, manifest.scope, ...manifest.icons.map((i) => i.src)]) {
    assert.doesNotMatch(address, /^\/|^[a-z]+:/, `${address} is relative`);
  }
  assert.deepEqual(manifest.icons.map((i) => i.sizes), ['192x192', '512x512']);
});

test('the shell version changes with any file\'s content or name, and not otherwise', (t) => {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'shell-version-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  writeFileSync(path.join(dir, 'a.js'), 'one');
  writeFileSync(path.join(dir, 'b.css'), 'two');
  const first = shellVersion(dir, ['a.js', 'b.css'], '1.0.0');
  assert.match(first, /^1\.0\.0-[0-9a-f]{16}$/);
  assert.equal(shellVersion(dir, ['b.css', 'a.js'], '1.0.0'), first, 'the order of the list does not matter');
  writeFileSync(path.join(dir, 'b.css'), 'two!');
  assert.notEqual(shellVersion(dir, ['a.js', 'b.css'], '1.0.0'), first);
  writeFileSync(path.join(dir, 'b.css'), 'two');
  assert.equal(shellVersion(dir, ['a.js', 'b.css'], '1.0.0'), first);
  assert.notEqual(shellVersion(dir, ['a.js'], '1.0.0'), first);
  writeFileSync(path.join(dir, 'c.css'), 'two');
  assert.notEqual(shellVersion(dir, ['a.js', 'c.css'], '1.0.0'), first, 'a renamed file');
});

test('the browser edition is not written over a folder of other files', async (t) => {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'web-edition-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  writeFileSync(path.join(dir, 'notes.txt'), 'keep me');
  await assert.rejects(buildWeb({ outdir: dir }), /holds other files/);
  assert.equal(existsSync(path.join(dir, 'notes.txt')), true);
});

test('the bundle\'s source map names the page\'s own file and line', async (t) => {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'page-bundle-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  await bundlePage({ outdir: dir, version: '1.0.0' });
  const code = readFileSync(path.join(dir, 'bundle', 'app.js'), 'utf8');
  const map = new SourceMap(JSON.parse(readFileSync(path.join(dir, 'bundle', 'app.js.map'), 'utf8')));
  const file = 'js/shell/app-update-rules.js';
  const sourceLines = readFileSync(path.join(WEB, file), 'utf8').split('\n');
  const text = 'A new version is ready';
  const at = code.indexOf(text);
  assert.ok(at > 0, 'the text is in the bundle');
  const before = code.slice(0, at).split('\n');
  const entry = map.findEntry(before.length - 1, before.at(-1).length);
  assert.equal(entry.originalSource, `../${file}`);
  assert.match(sourceLines[entry.originalLine], new RegExp(text));
});
