// The real PDF readers the setup sheet is checked with (Debian's qpdf and
// poppler-utils): nobody here wrote them, so they judge the file as a
// printer's driver would.

import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

/**
 * Writes the file into a fresh folder and hands its path to fn; the folder
 * goes afterwards.
 * @template T
 * @param {string} pdf
 * @param {(file: string, dir: string) => T} fn
 * @returns {T}
 */
export function withPdfFile(pdf, fn) {
  const dir = mkdtempSync(path.join(tmpdir(), 'ravelle-sheet-'));
  try {
    const file = path.join(dir, 'sheet.pdf');
    writeFileSync(file, pdf, 'latin1');
    return fn(file, dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** qpdf --check: its exit status (0 clean, 3 warnings, 2 errors) and everything it said. */
export function qpdfCheck(file) {
  const run = spawnSync('qpdf', ['--check', file], { encoding: 'utf8' });
  return { status: run.status, output: run.stdout + run.stderr };
}

/** The page count qpdf reads. */
export function pageCount(file) {
  return Number(execFileSync('qpdf', ['--show-npages', file], { encoding: 'utf8' }).trim());
}

/** pdftotext of pages first to last, laid out, as UTF-8. */
export function pdfText(file, first = 1, last = null) {
  const args = ['-layout', '-enc', 'UTF-8', '-f', String(first)];
  if (last !== null) args.push('-l', String(last));
  return execFileSync('pdftotext', [...args, file, '-'], { encoding: 'utf8' });
}

/**
 * pdftoppm of every page at a low resolution: the PNG files it wrote, by page.
 * @returns {{name: string, bytes: number}[]}
 */
export function renderPages(file, dir, dpi = 24) {
  const run = spawnSync('pdftoppm', ['-r', String(dpi), '-png', file, path.join(dir, 'page')], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`pdftoppm failed (${run.status}): ${run.stderr}`);
  return readdirSync(dir).filter((n) => n.endsWith('.png')).sort()
    .map((name) => ({ name, bytes: statSync(path.join(dir, name)).size, stderr: run.stderr }));
}
