// Every character the page can show is one a Debian desktop's default font,
// DejaVu Sans, can draw: one it lacks shows as an empty box. Pictograms that
// no common font has are inline SVG (views/icons.js).

import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { WEB } from '../../../tools/page/preloads.js';
import { DEJAVU_SANS_CHARSET } from '../lib/dejavu-sans.js';

const RANGES = DEJAVU_SANS_CHARSET.trim().split(/\s+/).map((part) => {
  const [from, to = from] = part.split('-');
  return [parseInt(from, 16), parseInt(to, 16)];
});
const drawable = (code) => RANGES.some(([from, to]) => code >= from && code <= to);

/** The page's own files: its markup, its style sheets and its modules (not the vendored libraries). */
function pageFiles() {
  const under = (dir, ext) => readdirSync(path.join(WEB, dir), { recursive: true })
    .filter((name) => name.endsWith(ext)).map((name) => path.join(dir, name));
  return ['index.html', ...under('css', '.css'), ...under('js', '.js')];
}

/** Each character outside the ASCII range that DejaVu Sans has no glyph for, with where it is. */
function undrawable(text) {
  const found = new Map();
  text.split('\n').forEach((line, k) => {
    for (const ch of line) {
      const code = ch.codePointAt(0);
      if (code >= 0x80 && !drawable(code) && !found.has(ch)) found.set(ch, k + 1);
    }
  });
  return [...found].map(([ch, line]) => `"${ch}" (U+${ch.codePointAt(0).toString(16).toUpperCase()}) on line ${line}`);
}

test('the page uses no character that DejaVu Sans lacks', () => {
  const files = pageFiles();
  assert.ok(files.includes(path.join('js', 'stage', 'stage-popout.js')), 'the modules are read');
  const missing = files.flatMap((file) => undrawable(readFileSync(path.join(WEB, file), 'utf8')).map((at) => `${file}: ${at}`));
  assert.deepEqual(missing, []);
});

test('the check knows what DejaVu Sans lacks', () => {
  const cases = [
    ['⧉ Pop out', ['"⧉" (U+29C9) on line 1']],
    ['x\n⤓ Put back', ['"⤓" (U+2913) on line 2']],
    ['▶ FOG — 1 machine firing. ⚠ ⚙ ✓ ✕ … ’ ⇄ ◎', []],
  ];
  for (const [text, want] of cases) assert.deepEqual(undrawable(text), want, text);
});
