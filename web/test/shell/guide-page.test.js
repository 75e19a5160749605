// The operator's guide against the app: every picture and page it links is
// there, and its key table names exactly the keys the page binds.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { keyNames } from '../../js/shell/key-map.js';

const DOCS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../docs');
const guide = readFileSync(path.join(DOCS, 'guide.md'), 'utf8');
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

/** The targets of the guide's images and of its links that are not web addresses or anchors. */
function targets(text) {
  const images = [...text.matchAll(/!\[[^\]]*\]\(([^)\s]+)\)/g)].map((m) => m[1]);
  const links = [...text.matchAll(/(?<!!)\[[^\]]*\]\(([^)\s]+)\)/g)].map((m) => m[1])
    .filter((href) => !/^[a-z]+:/i.test(href) && !href.startsWith('#'));
  return { images, links };
}

/** The first column of the table under the "Keys" heading, without its backticks. */
function tableKeys(text) {
  const section = text.split(/^## /m).find((part) => /^\d+\.\s*Keys\b/.test(part));
  assert.ok(section, 'the guide has a Keys section');
  return section.split('\n')
    .filter((line) => line.startsWith('|'))
    .map((line) => line.split('|')[1].trim())
    .filter((cell) => /^`[^`]+`$/.test(cell))
    .map((cell) => cell.slice(1, -1));
}

test('every picture the guide shows is a PNG in docs/images', () => {
  const { images } = targets(guide);
  assert.ok(images.length > 0, 'the guide shows pictures');
  for (const src of images) {
    assert.match(src, /^images\/[\w.-]+\.png$/, src);
    const file = path.join(DOCS, src);
    assert.ok(existsSync(file), `${src} is missing`);
    assert.deepEqual(readFileSync(file).subarray(0, 8), PNG_SIGNATURE, `${src} is not a PNG`);
  }
});

test('every page the guide links to is there', () => {
  for (const href of targets(guide).links) {
    assert.ok(existsSync(path.join(DOCS, href.split('#')[0])), `${href} is missing`);
  }
});

test('the guide lists each key the page binds, and no other', () => {
  const listed = tableKeys(guide);
  assert.equal(new Set(listed).size, listed.length, 'each key listed once');
  const bound = keyNames();
  assert.deepEqual(listed.filter((key) => !bound.has(key)), [], 'keys in the guide the page does not bind');
  assert.deepEqual([...bound].filter((key) => !listed.includes(key)), [], 'keys the page binds the guide leaves out');
});
