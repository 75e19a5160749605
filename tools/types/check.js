// Runs TypeScript's checker over the page's JavaScript, one config at a
// time, and exits non-zero when any config has an error.
//
// A config's own files (its `files` and `include`, less its `exclude`) are
// the ones checked. Plain `tsc -p` would also check, under the same options,
// every module they import; here an imported module outside the config only
// lends its types, so a strict config can cover a few modules that import
// looser ones, and a module left out of a config stays out even when another
// imports it.
//
//   node tools/types/check.js tools/types/strict.json tools/types/page.json

import path from 'node:path';
import ts from 'typescript';

const host = {
  getCanonicalFileName: (f) => f,
  getCurrentDirectory: () => process.cwd(),
  getNewLine: () => '\n',
};

/** Every error of one config's own files; the config's own errors first. */
function errorsOf(configPath) {
  const config = ts.getParsedCommandLineOfConfigFile(path.resolve(configPath), {}, {
    ...ts.sys,
    onUnRecoverableConfigFileDiagnostic: (d) => { throw new Error(ts.formatDiagnostic(d, host)); },
  });
  if (config.errors.length > 0) return { files: 0, errors: config.errors };
  const program = ts.createProgram({ rootNames: config.fileNames, options: config.options });
  const errors = [...program.getOptionsDiagnostics(), ...program.getGlobalDiagnostics()];
  for (const name of config.fileNames) {
    const file = program.getSourceFile(name);
    if (!file) throw new Error(`${configPath}: ${name} was not read`);
    errors.push(...program.getSyntacticDiagnostics(file), ...program.getSemanticDiagnostics(file));
  }
  return { files: config.fileNames.length, errors };
}

const configs = process.argv.slice(2);
if (configs.length === 0) {
  console.error('usage: node tools/types/check.js <tsconfig.json>...');
  process.exit(2);
}
let failed = 0;
for (const configPath of configs) {
  const started = performance.now();
  const { files, errors } = errorsOf(configPath);
  const seconds = ((performance.now() - started) / 1000).toFixed(1);
  if (errors.length > 0) {
    const format = process.stdout.isTTY ? ts.formatDiagnosticsWithColorAndContext : ts.formatDiagnostics;
    process.stdout.write(format(errors, host));
    failed++;
  }
  console.log(`types: ${configPath}: ${files} file(s), ${errors.length} error(s) (${seconds} s)`);
}
process.exit(failed > 0 ? 1 : 0);
