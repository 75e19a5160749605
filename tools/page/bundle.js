// Builds the page into one module file and one stylesheet, minified, with
// source maps, and writes the index.html that loads them. The modules under
// web/js stay as they are for development and for the unit tests; this is
// what the desktop app carries in its resources and what the browser
// edition serves. The 3D render (and three.js with it) stays a separate
// chunk, loaded only when the stage asks for it.
//
//   node tools/page/bundle.js --out DIR [--edition desktop|browser] [--version X.Y.Z] [--qrc FILE]
//
// --qrc also writes a Qt resource list of everything written, under the
// page's resource folder, for the build to compile into the program.

import { mkdirSync, readFileSync, rmSync, writeFileSync, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import * as esbuild from 'esbuild';

import { WEB, entriesOf } from './preloads.js';

/** The folder of the built files, beside index.html. */
export const BUNDLE_DIR = 'bundle';
// The desktop app's web engine (Qt 6.4) is Chromium 102; the browser edition
// asks for Chrome or Edge, which are newer.
const TARGET = ['chrome102'];

const STYLESHEET = /^<link rel="stylesheet" href="([^"]+)">\n/gm;
const PRELOAD_LINE = /^<link rel="modulepreload" href="[^"]+">\n/gm;
const ENTRY_LINE = /^<script type="module" src="[^"]+"><\/script>\n/gm;
const EDITION = /window\.RV_EDITION = \{ edition: "[a-z]+", version: "[^"]*" \};/;

export const stylesheetsOf = (html) => [...html.matchAll(STYLESHEET)].map((m) => m[1]);

/**
 * index.html for the built page: the edition record set, the stylesheets
 * replaced by `style`, the module preloads by `preloads`, the entry scripts
 * by `script`, and `head` (lines) added at the end of the head.
 * @param {string} html the development index.html
 * @param {{edition: string, version: string, script: string, style: string, preloads?: string[], head?: string[]}} parts
 */
export function builtIndex(html, { edition, version, script, style, preloads = [], head = [] }) {
  if (!EDITION.test(html)) throw new Error('index.html has no edition record to set');
  if (stylesheetsOf(html).length === 0) throw new Error('index.html links no stylesheets');
  if (entriesOf(html).length === 0) throw new Error('index.html has no module entry scripts');
  let out = html.replace(EDITION, `window.RV_EDITION = { edition: ${JSON.stringify(edition)}, version: ${JSON.stringify(version)} };`);
  let styled = false;
  out = out.replace(STYLESHEET, () => {
    if (styled) return '';
    styled = true;
    return `<link rel="stylesheet" href="${style}">\n`;
  });
  out = out.replace(PRELOAD_LINE, '');
  let scripted = false;
  out = out.replace(ENTRY_LINE, () => {
    if (scripted) return '';
    scripted = true;
    return `<script type="module" src="${script}"></script>\n`;
  });
  const extra = [...preloads.map((href) => `<link rel="modulepreload" href="${href}">`), ...head];
  if (extra.length) out = out.replace('</head>', `${extra.join('\n')}\n</head>`);
  return out;
}

/** An esbuild plugin that makes one file of several: `name` resolves to `contents`, read from the page's folder. */
function virtualEntry(name, contents, loader) {
  return {
    name: `entry:${name}`,
    setup(build) {
      build.onResolve({ filter: new RegExp(`^${name}$`) }, () => ({ path: name, namespace: 'page-entry' }));
      build.onLoad({ filter: /.*/, namespace: 'page-entry' }, () => ({ contents, loader, resolveDir: WEB }));
    },
  };
}

const posix = (p) => p.split(path.sep).join('/');

/**
 * Builds the page into `outdir`: index.html, bundle/app.js, bundle/app.css,
 * the 3D render's chunks, and their maps. Returns the files written, as
 * paths relative to outdir.
 * @param {{outdir: string, edition?: string, version: string, head?: string[], web?: string}} options
 */
export async function bundlePage({ outdir, edition = 'desktop', version, head = [] }) {
  const html = readFileSync(path.join(WEB, 'index.html'), 'utf8');
  const bundleOut = path.join(outdir, BUNDLE_DIR);
  rmSync(bundleOut, { recursive: true, force: true });
  mkdirSync(bundleOut, { recursive: true });

  const common = {
    bundle: true,
    minify: true,
    sourcemap: 'linked',
    target: TARGET,
    outdir: bundleOut,
    absWorkingDir: WEB,
    logLevel: 'silent',
    metafile: true,
  };
  const imports = entriesOf(html).map((src) => `import ${JSON.stringify('./' + src)};`).join('\n');
  const scripts = await esbuild.build({
    ...common,
    entryPoints: [{ in: 'page-scripts', out: 'app' }],
    plugins: [virtualEntry('page-scripts', imports, 'js')],
    format: 'esm',
    splitting: true,
    entryNames: '[name]',
    chunkNames: '[name]-[hash]',
  });
  const sheets = stylesheetsOf(html).map((href) => `@import ${JSON.stringify('./' + href)};`).join('\n');
  await esbuild.build({
    ...common,
    entryPoints: [{ in: 'page-styles', out: 'app' }],
    plugins: [virtualEntry('page-styles', sheets, 'css')],
  });

  // What the entry imports by name is wanted at once: asked for beside it.
  const entryOut = Object.entries(scripts.metafile.outputs).find(([, o]) => o.entryPoint === 'page-entry:page-scripts');
  if (!entryOut) throw new Error('esbuild wrote no entry module');
  const preloads = entryOut[1].imports.filter((i) => i.kind === 'import-statement')
    .map((i) => `${BUNDLE_DIR}/${posix(path.relative(bundleOut, path.resolve(WEB, i.path)))}`);

  const files = listFiles(bundleOut);
  for (const f of files.filter((name) => name.endsWith('.map'))) nameSourcesFromPage(path.join(bundleOut, f));
  writeFileSync(path.join(outdir, 'index.html'), builtIndex(html, {
    edition, version, script: `${BUNDLE_DIR}/app.js`, style: `${BUNDLE_DIR}/app.css`, preloads, head,
  }));
  return ['index.html', ...files.map((f) => `${BUNDLE_DIR}/${f}`)];
}

/**
 * A map's sources named by their place in the page's folder (../js/app.js
 * from bundle/), wherever the build ran: the Console names js/app.js, and
 * the map reads the same from any build folder.
 */
function nameSourcesFromPage(mapFile) {
  const map = JSON.parse(readFileSync(mapFile, 'utf8'));
  const from = path.dirname(mapFile);
  map.sources = map.sources.map((s) => '../' + posix(path.relative(WEB, path.resolve(from, s))));
  writeFileSync(mapFile, JSON.stringify(map));
}

/** Every file under dir, as sorted relative paths with forward slashes. */
export function listFiles(dir) {
  const out = [];
  const walk = (sub) => {
    for (const name of readdirSync(path.join(dir, sub))) {
      const rel = sub ? `${sub}/${name}` : name;
      if (statSync(path.join(dir, rel)).isDirectory()) walk(rel);
      else out.push(rel);
    }
  };
  walk('');
  return out.sort();
}

/** A Qt resource list naming each file under `prefix`, read from dir. */
export function qrcOf(dir, files, prefix) {
  const escape = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
  const lines = files.map((f) => `    <file alias="${escape(`${prefix}/${f}`)}">${escape(path.join(dir, f))}</file>`);
  return `<RCC>\n  <qresource prefix="/">\n${lines.join('\n')}\n  </qresource>\n</RCC>\n`;
}

/** The version package.json names. */
export function packageVersion() {
  const file = path.join(WEB, '..', 'package.json');
  return JSON.parse(readFileSync(file, 'utf8')).version;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { values } = parseArgs({
    options: {
      out: { type: 'string' },
      edition: { type: 'string', default: 'desktop' },
      version: { type: 'string' },
      qrc: { type: 'string' },
    },
  });
  try {
    if (!values.out) throw new Error('--out DIR is required');
    const outdir = path.resolve(values.out);
    const files = await bundlePage({ outdir, edition: values.edition, version: values.version ?? packageVersion() });
    if (values.qrc) writeFileSync(values.qrc, qrcOf(outdir, files, 'web'));
  } catch (err) {
    // esbuild's own errors carry the file and line of each problem.
    const located = (err.errors ?? []).map((e) => `${e.location ? `${e.location.file}:${e.location.line}: ` : ''}${e.text}`);
    console.error(located.length ? located.join('\n') : String(err.message ?? err));
    process.exitCode = 1;
  }
}
