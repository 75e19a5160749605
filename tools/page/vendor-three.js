// Copies the parts of three.js the page uses from node_modules into
// web/vendor/three/, where the page loads them as ES modules from its own
// files (nothing is fetched at run time). The add-ons name the library by
// its bare package name, which a page without an import map cannot resolve,
// so each copy points at the vendored build by a relative path instead.
// Beside each module goes a declaration that hands the type checker the
// matching @types/three file, so it reads those types instead of the build.
// The build runs this before it packs the page; it writes only what changed.
//
//   node tools/page/vendor-three.js

import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const FROM = path.join(ROOT, 'node_modules', 'three');
export const VENDOR = path.join(ROOT, 'web', 'vendor', 'three');

/** Source path under the package → path under web/vendor/three/. */
export const FILES = Object.freeze({
  'LICENSE': 'LICENSE',
  'build/three.module.js': 'three.module.js',
  'examples/jsm/postprocessing/EffectComposer.js': 'addons/postprocessing/EffectComposer.js',
  'examples/jsm/postprocessing/Pass.js': 'addons/postprocessing/Pass.js',
  'examples/jsm/postprocessing/MaskPass.js': 'addons/postprocessing/MaskPass.js',
  'examples/jsm/postprocessing/ShaderPass.js': 'addons/postprocessing/ShaderPass.js',
  'examples/jsm/postprocessing/RenderPass.js': 'addons/postprocessing/RenderPass.js',
  'examples/jsm/postprocessing/UnrealBloomPass.js': 'addons/postprocessing/UnrealBloomPass.js',
  'examples/jsm/postprocessing/OutputPass.js': 'addons/postprocessing/OutputPass.js',
  'examples/jsm/shaders/CopyShader.js': 'addons/shaders/CopyShader.js',
  'examples/jsm/shaders/LuminosityHighPassShader.js': 'addons/shaders/LuminosityHighPassShader.js',
  'examples/jsm/shaders/OutputShader.js': 'addons/shaders/OutputShader.js',
});

/** The declaration beside a vendored module: its types from @types/three. */
export function declarationOf(src) {
  const from = src === 'build/three.module.js' ? 'three' : 'three/' + src;
  return `export * from '${from}';\n`;
}

/** A module's text with its bare 'three' imports pointing at the vendored build from `to`. */
export function pointAtBuild(text, to) {
  let rel = path.posix.relative(path.posix.dirname(to), 'three.module.js');
  if (!rel.startsWith('.')) rel = './' + rel;
  return text.replace(/(\bfrom\s*)(['"])three\2/g, `$1$2${rel}$2`);
}

function vendor() {
  if (!existsSync(path.join(FROM, 'package.json'))) {
    throw new Error('three.js is not installed in node_modules — run ./setup.sh');
  }
  let written = 0;
  for (const [src, to] of Object.entries(FILES)) {
    const text = readFileSync(path.join(FROM, src), 'utf8');
    const outs = to.endsWith('.js')
      ? [[to, pointAtBuild(text, to)], [to.replace(/\.js$/, '.d.ts'), declarationOf(src)]]
      : [[to, text]];
    for (const [name, out] of outs) {
      const file = path.join(VENDOR, name);
      if (existsSync(file) && readFileSync(file, 'utf8') === out) continue;
      mkdirSync(path.dirname(file), { recursive: true });
      writeFileSync(file, out);
      written++;
    }
  }
  const { version } = JSON.parse(readFileSync(path.join(FROM, 'package.json'), 'utf8'));
  console.log(`three.js ${version} vendored into web/vendor/three (${written} file(s) updated)`);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  try {
    vendor();
  } catch (err) {
    console.error(String(err.message ?? err));
    process.exitCode = 1;
  }
}
