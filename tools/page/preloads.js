// The page's module preload list in web/index.html: every module its entry
// scripts reach by static imports, asked for at once instead of one import
// level at a time.
//
//   node tools/page/preloads.js          prints whether the list is current
//   node tools/page/preloads.js --write  rewrites the list in index.html

import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web');
const INDEX = path.join(WEB, 'index.html');

const PRELOAD = /<link rel="modulepreload" href="([^"]+)">/g;
const ENTRY = /<script type="module" src="([^"]+)"><\/script>/g;

const attributeList = (html, pattern) => [...html.matchAll(pattern)].map((m) => m[1]);

export const entriesOf = (html) => attributeList(html, ENTRY);
export const preloadsOf = (html) => attributeList(html, PRELOAD);

/** Every module reached from the entries by static imports and re-exports, as paths under web/, entries first. */
export function moduleGraph(entries) {
  const seen = new Set();
  const visit = (file) => {
    if (seen.has(file)) return;
    seen.add(file);
    const source = readFileSync(path.join(WEB, file), 'utf8');
    const specs = [
      ...source.matchAll(/^\s*(?:import|export)\b[^'"]*?\bfrom\s*['"](\.{1,2}\/[^'"]+)['"]/gm),
      ...source.matchAll(/^\s*import\s*['"](\.{1,2}\/[^'"]+)['"]/gm),
    ];
    for (const [, specifier] of specs) visit(path.posix.normalize(path.posix.join(path.posix.dirname(file), specifier)));
  };
  entries.forEach(visit);
  return seen;
}

/** index.html with its preload lines replaced by the current graph, in place of the old ones. */
export function withCurrentPreloads(html) {
  const lines = html.split('\n');
  const isPreload = (l) => /<link rel="modulepreload"/.test(l);
  const first = lines.findIndex(isPreload);
  if (first < 0) throw new Error('index.html has no modulepreload lines to replace');
  const kept = lines.filter((l, i) => i < first || !isPreload(l));
  const wanted = [...moduleGraph(entriesOf(html))].map((f) => `<link rel="modulepreload" href="${f}">`);
  kept.splice(first, 0, ...wanted);
  return kept.join('\n');
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const html = readFileSync(INDEX, 'utf8');
  const next = withCurrentPreloads(html);
  if (next === html) console.log('index.html preloads every module the page loads.');
  else if (process.argv.includes('--write')) {
    writeFileSync(INDEX, next);
    console.log('index.html: preload list rewritten.');
  } else {
    console.log('index.html preload list is out of date: run node tools/page/preloads.js --write');
    process.exitCode = 1;
  }
}
