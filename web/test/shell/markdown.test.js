import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { inline, renderMarkdown, resolveHref, slug } from '../../js/shell/markdown.js';

const DOCS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../docs');

test('blocks', () => {
  const cases = [
    ['# Title', '<h1 id="title">Title</h1>'],
    ['## 1. Event morning — fifteen minutes', '<h2 id="1-event-morning--fifteen-minutes">1. Event morning — fifteen minutes</h2>'],
    ['one\ntwo\n\nthree', '<p>one two</p>\n<p>three</p>'],
    ['- a\n- b', '<ul><li>a</li><li>b</li></ul>'],
    ['1. a\n   more\n2. b', '<ol><li>a more</li><li>b</li></ol>'],
    ['1. a\n\n2. b', '<ol><li>a</li><li>b</li></ol>'],
    ['3. c', '<ol start="3"><li>c</li></ol>'],
    ['- a\n1. b', '<ul><li>a</li></ul>\n<ol><li>b</li></ol>'],
    ['text\n- item', '<p>text</p>\n<ul><li>item</li></ul>'],
    ['| key | what |\n|---|---|\n| `F` | fog |\n| `J` |', '<table><thead><tr><th>key</th><th>what</th></tr></thead>'
      + '<tbody><tr><td><code>F</code></td><td>fog</td></tr><tr><td><code>J</code></td><td></td></tr></tbody></table>'],
    ['| not a table |', '<p>| not a table |</p>'],
    ['<!-- made by\n a command -->\n# T', '<h1 id="t">T</h1>'],
    ['a\r\nb', '<p>a b</p>'],
  ];
  for (const [md, html] of cases) assert.equal(renderMarkdown(md), html, md);
});

test('inline marks', () => {
  const cases = [
    ['**Connect** and *cues*', '<strong>Connect</strong> and <em>cues</em>'],
    ['`a <b> **c**`', '<code>a &lt;b&gt; **c**</code>'],
    ['**Settings** → **Rig files**', '<strong>Settings</strong> → <strong>Rig files</strong>'],
    ['![The window](images/main.png)', '<img src="docs/images/main.png" alt="The window">'],
    ['[scene files](scene-files.md)', '<a href="docs/scene-files.md" data-page>scene files</a>'],
    ['[**keys**](#8-keys)', '<a href="#8-keys" data-anchor><strong>keys</strong></a>'],
    ['[site](https://example.org/a?b=1&c=2)', '<a href="https://example.org/a?b=1&amp;c=2" target="_blank" rel="noopener">site</a>'],
    ['[bad](javascript:alert(1))', 'bad)'],
    ['![x](data:image/png;base64,AAA)', 'x'],
    ['<script>alert("x")</script>', '&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;'],
    ['2 * 3 * 4', '2 * 3 * 4'],
    ['"Cue 1 of 4" & more', '&quot;Cue 1 of 4&quot; &amp; more'],
  ];
  for (const [md, html] of cases) assert.equal(inline(md, 'docs/'), html, md);
});

test('addresses', () => {
  assert.deepEqual(resolveHref('images/a.png', 'docs/'), { href: 'docs/images/a.png', kind: 'page' });
  assert.deepEqual(resolveHref('http://x.org', 'docs/'), { href: 'http://x.org', kind: 'web' });
  assert.equal(resolveHref('//evil.org/x', 'docs/'), null);
  assert.equal(resolveHref('JavaScript:x', 'docs/'), null);
  assert.equal(slug('8. Keys'), '8-keys');
});

test('the guide reads whole: its sections are headings, its key table a table', () => {
  const html = renderMarkdown(readFileSync(path.join(DOCS, 'guide.md'), 'utf8'), { base: 'docs/' });
  assert.match(html, /^<h1 id="running-the-lights-with-ravelle-dmx">/);
  assert.match(html, /<h2 id="8-keys">8\. Keys<\/h2>/);
  assert.match(html, /<tr><td><code>Ctrl\+Shift\+D<\/code><\/td><td>Shows or hides the Diagnostics panel\.<\/td><\/tr>/);
  assert.doesNotMatch(html, /\*\*|\]\(/, 'no mark left unread');
});
