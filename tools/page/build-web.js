// Writes the complete static browser edition into one folder: the built page
// (edition "browser"), its web app manifest and icons, the guide's pages the
// Help fetches, and the service worker that keeps all of it for offline use
// (sw.js, with this version's file list and content hash written in). Every
// address is relative, so the folder works from any sub-path of a host.
//
//   node tools/page/build-web.js --out DIR [--version X.Y.Z]

import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import * as esbuild from 'esbuild';

import { WEB } from './preloads.js';
import { bundlePage, listFiles, packageVersion } from './bundle.js';
import { iconPng } from './icons.js';

const ROOT = path.resolve(WEB, '..');
export const ICON_SIZES = [192, 512];
export const APP_NAME = 'Ravelle DMX';
const MANIFEST = 'manifest.webmanifest';
const WORKER = 'sw.js';

/** The version CMakeLists.txt gives the program. */
export function cmakeVersion() {
  const text = readFileSync(path.join(ROOT, 'CMakeLists.txt'), 'utf8');
  const found = /project\([^)]*\bVERSION\s+([0-9.]+)/.exec(text);
  if (!found) throw new Error('CMakeLists.txt names no project version');
  return found[1];
}

/**
 * A custom property's value in the light (:root) and dark theme blocks of
 * theme.css: the two themes' colours, read where they are defined.
 */
export function themeColours(css, name) {
  const block = (selector) => {
    const at = css.indexOf(selector);
    if (at < 0) throw new Error(`theme.css has no ${selector} block`);
    return css.slice(at, css.indexOf('}', at));
  };
  const read = (text, theme) => {
    const found = new RegExp(`--${name}:\\s*(#[0-9A-Fa-f]{3,8})\\s*;`).exec(text);
    if (!found) throw new Error(`theme.css's ${theme} theme has no --${name}`);
    return found[1];
  };
  return { light: read(block(':root {'), 'light'), dark: read(block('html[data-theme="dark"] {'), 'dark') };
}

/** The manifest: relative start and scope, so the app installs from wherever it is served. */
export function manifestOf({ version, bar, background }) {
  return {
    id: './',
    name: APP_NAME,
    short_name: APP_NAME,
    description: 'DMX lighting control for moving heads and effects: scenes, programming and the link to the Arduino.',
    version,
    start_url: './',
    scope: './',
    display: 'standalone',
    theme_color: bar.light,
    background_color: background.light,
    icons: ICON_SIZES.map((size) => ({
      src: `icons/icon-${size}.png`, sizes: `${size}x${size}`, type: 'image/png', purpose: 'any',
    })),
  };
}

/** The head lines the browser edition adds: the manifest, and the bar colour of each theme. */
export function headOf(bar) {
  return [
    `<link rel="manifest" href="${MANIFEST}">`,
    `<meta name="theme-color" media="(prefers-color-scheme: light)" content="${bar.light}">`,
    `<meta name="theme-color" media="(prefers-color-scheme: dark)" content="${bar.dark}">`,
  ];
}

/**
 * The shell's version: the release's version and a hash of every shell
 * file's path and content, so any change of any file makes a new worker.
 * @param {string} dir
 * @param {string[]} files
 * @param {string} version
 */
export function shellVersion(dir, files, version) {
  const hash = createHash('sha256');
  for (const file of [...files].sort()) {
    hash.update(file);
    hash.update('\0');
    hash.update(readFileSync(path.join(dir, file)));
    hash.update('\0');
  }
  return `${version}-${hash.digest('hex').slice(0, 16)}`;
}

/**
 * Builds the browser edition into outdir (emptied first). Returns the
 * shell's version and files.
 * @param {{outdir: string, version?: string}} options
 */
export async function buildWeb({ outdir, version }) {
  const release = packageVersion();
  if (release !== cmakeVersion()) {
    throw new Error(`package.json says version ${release} but CMakeLists.txt says ${cmakeVersion()}`);
  }
  const v = version ?? release;
  // The folder is emptied first: only an earlier edition's, or a new one.
  if (existsSync(outdir) && readdirSync(outdir).length > 0 && !existsSync(path.join(outdir, WORKER))) {
    throw new Error(`${outdir} holds other files: give an empty folder, or one an earlier build wrote`);
  }
  rmSync(outdir, { recursive: true, force: true });
  mkdirSync(outdir, { recursive: true });

  const css = readFileSync(path.join(WEB, 'css', 'theme.css'), 'utf8');
  const bar = themeColours(css, 'panel');
  const background = themeColours(css, 'bg');
  await bundlePage({ outdir, edition: 'browser', version: v, head: headOf(bar) });
  const index = path.join(outdir, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8').replace(
    '<link rel="icon" href="data:,">', `<link rel="icon" href="icons/icon-${ICON_SIZES[0]}.png">`,
  ));

  writeFileSync(path.join(outdir, MANIFEST), JSON.stringify(manifestOf({ version: v, bar, background }), null, 2) + '\n');
  mkdirSync(path.join(outdir, 'icons'), { recursive: true });
  for (const size of ICON_SIZES) writeFileSync(path.join(outdir, 'icons', `icon-${size}.png`), iconPng(size));

  // The Help shows the guide's pages and their pictures, fetched by their place beside index.html.
  const docs = path.join(ROOT, 'docs');
  const guide = existsSync(docs) ? listFiles(docs).filter((f) => /\.(md|png|svg|jpe?g|webp)$/i.test(f)) : [];
  for (const file of guide) {
    mkdirSync(path.dirname(path.join(outdir, 'docs', file)), { recursive: true });
    copyFileSync(path.join(docs, file), path.join(outdir, 'docs', file));
  }

  // Everything but the source maps, which only the developer tools ask for.
  const files = listFiles(outdir).filter((f) => !f.endsWith('.map'));
  const shell = { version: shellVersion(outdir, files, v), files };
  await esbuild.build({
    entryPoints: [path.join(ROOT, 'tools', 'page', 'service-worker.js')],
    bundle: true,
    format: 'iife',
    target: ['chrome109'],
    outfile: path.join(outdir, WORKER),
    define: { SHELL: JSON.stringify(shell) },
    logLevel: 'silent',
  });
  return shell;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { values } = parseArgs({ options: { out: { type: 'string' }, version: { type: 'string' } } });
  try {
    if (!values.out) throw new Error('--out DIR is required');
    const shell = await buildWeb({ outdir: path.resolve(values.out), version: values.version });
    console.log(`browser edition ${shell.version} written to ${values.out} (${shell.files.length} files kept offline)`);
  } catch (err) {
    const located = (err.errors ?? []).map((e) => `${e.location ? `${e.location.file}:${e.location.line}: ` : ''}${e.text}`);
    console.error(located.length ? located.join('\n') : String(err.message ?? err));
    process.exitCode = 1;
  }
}
