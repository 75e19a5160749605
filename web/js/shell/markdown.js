// A small Markdown reader for the app's own pages (the operator's guide):
// headings, paragraphs, bulleted and numbered lists, tables, links, images,
// inline code, bold and italics. It writes HTML text with everything from
// the page escaped; nothing in the page becomes markup of its own, and only
// web, mail and relative addresses become links. HTML comments are left out.

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
const escape = (text) => String(text).replace(/[&<>"']/g, (ch) => ESCAPES[ch]);

/** A heading's anchor: its words in lower case joined by dashes, as GitHub makes them. */
export function slug(text) {
  return text.toLowerCase().replace(/[^\p{L}\p{N}\s-]/gu, '').trim().replace(/\s/g, '-');
}

/**
 * What an address in the page becomes: a web or mail address as it is, an
 * anchor as it is, a relative address joined to base; null for any other
 * scheme (javascript: and the like).
 * @param {string} href
 * @param {string} base the folder the page is in, ending in "/" (or "")
 * @returns {{href: string, kind: 'web'|'anchor'|'page'} | null}
 */
export function resolveHref(href, base) {
  if (/^(https?:|mailto:)/i.test(href)) return { href, kind: 'web' };
  if (href.startsWith('#')) return { href, kind: 'anchor' };
  if (/^[a-z][a-z0-9+.-]*:/i.test(href) || href.startsWith('//')) return null;
  return { href: base + href, kind: 'page' };
}

const INLINE = /(`+)([\s\S]*?)\1|!\[([^\]]*)\]\(([^)\s]+)\)|\[([^\]]+)\]\(([^)\s]+)\)|\*\*([\s\S]+?)\*\*|\*([^*\s][^*]*?)\*/g;

/** One line's (or paragraph's) text with its inline marks as HTML. */
export function inline(text, base = '') {
  let out = '';
  let at = 0;
  for (const m of text.matchAll(INLINE)) {
    out += escape(text.slice(at, m.index));
    at = m.index + m[0].length;
    const [, ticks, code, alt, src, label, href, bold, em] = m;
    if (ticks) {
      out += `<code>${escape(code.trim())}</code>`;
    } else if (src !== undefined) {
      const to = resolveHref(src, base);
      out += to && to.kind !== 'anchor' ? `<img src="${escape(to.href)}" alt="${escape(alt)}">` : escape(alt);
    } else if (href !== undefined) {
      const to = resolveHref(href, base);
      const inner = inline(label, base);
      if (!to) out += inner;
      else if (to.kind === 'web') out += `<a href="${escape(to.href)}" target="_blank" rel="noopener">${inner}</a>`;
      else out += `<a href="${escape(to.href)}" data-${to.kind}>${inner}</a>`;
    } else if (bold !== undefined) {
      out += `<strong>${inline(bold, base)}</strong>`;
    } else {
      out += `<em>${inline(em, base)}</em>`;
    }
  }
  return out + escape(text.slice(at));
}

const cells = (line) => line.trim().replace(/^\|/, '').replace(/\|$/, '').split('|').map((c) => c.trim());
const isRule = (line) => /^\s*\|?\s*:?-{3,}:?\s*(\|\s*:?-{3,}:?\s*)*\|?\s*$/.test(line);
const LIST_ITEM = /^\s*(?:([-*+])|(\d+)[.)])\s+(.*)$/;
const HEADING = /^(#{1,6})\s+(.*?)\s*#*\s*$/;

/** Drops HTML comments, which may run over several lines. */
const withoutComments = (text) => text.replace(/<!--[\s\S]*?-->/g, '');

/**
 * The page as HTML text.
 * @param {string} text Markdown
 * @param {{base?: string}} [options] base: the folder the page is in, for its relative addresses
 */
export function renderMarkdown(text, { base = '' } = {}) {
  const lines = withoutComments(String(text)).replace(/\r\n?/g, '\n').split('\n');
  const out = [];
  let i = 0;
  const blank = (line) => line.trim() === '';
  const startsBlock = (k) => HEADING.test(lines[k]) || LIST_ITEM.test(lines[k])
    || (lines[k].trim().startsWith('|') && k + 1 < lines.length && isRule(lines[k + 1]));
  while (i < lines.length) {
    const line = lines[i];
    if (blank(line)) {
      i++;
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      const level = heading[1].length;
      out.push(`<h${level} id="${escape(slug(heading[2]))}">${inline(heading[2], base)}</h${level}>`);
      i++;
      continue;
    }
    if (line.trim().startsWith('|') && i + 1 < lines.length && isRule(lines[i + 1])) {
      const head = cells(line);
      i += 2;
      const rows = [];
      while (i < lines.length && lines[i].trim().startsWith('|')) rows.push(cells(lines[i++]));
      const row = (r, tag) => '<tr>' + head.map((_, k) => `<${tag}>${inline(r[k] ?? '', base)}</${tag}>`).join('') + '</tr>';
      out.push(`<table><thead>${row(head, 'th')}</thead><tbody>${rows.map((r) => row(r, 'td')).join('')}</tbody></table>`);
      continue;
    }
    const item = LIST_ITEM.exec(line);
    if (item) {
      const ordered = item[2] !== undefined;
      const items = [];
      while (i < lines.length) {
        const next = LIST_ITEM.exec(lines[i]);
        if (next && (next[2] !== undefined) === ordered) {
          items.push(next[3]);
          i++;
        } else if (!next && !blank(lines[i]) && !startsBlock(i) && /^\s+/.test(lines[i])) {
          items[items.length - 1] += ' ' + lines[i].trim();
          i++;
        } else if (blank(lines[i]) && i + 1 < lines.length && LIST_ITEM.exec(lines[i + 1])
          && (LIST_ITEM.exec(lines[i + 1])[2] !== undefined) === ordered) {
          i++;
        } else {
          break;
        }
      }
      const tag = ordered ? 'ol' : 'ul';
      const start = ordered && item[2] !== '1' ? ` start="${Number(item[2])}"` : '';
      out.push(`<${tag}${start}>${items.map((t) => `<li>${inline(t, base)}</li>`).join('')}</${tag}>`);
      continue;
    }
    const para = [];
    while (i < lines.length && !blank(lines[i]) && (para.length === 0 || !startsBlock(i))) para.push(lines[i++].trim());
    out.push(`<p>${inline(para.join(' '), base)}</p>`);
  }
  return out.join('\n');
}
