// The help panel: a modal dialog that loads one of the docs' Markdown pages
// relative to the page (from the program's resources in the desktop app,
// from beside the page in a browser) and shows it through the page's own
// Markdown reader. Links to another of the docs' pages open in the panel,
// anchors scroll it, web addresses open outside. Close and Escape close it.

import { renderMarkdown } from '../shell/markdown.js';

const LOAD_FAILED = (why) => `The guide could not be loaded: ${why}.`;

/**
 * A file's text. Through XMLHttpRequest: the desktop app's own scheme serves
 * it, where its web engine refuses fetch() for a scheme of the program's.
 * @param {string} url
 * @returns {Promise<string>}
 */
function readText(url) {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', url);
    request.onload = () => {
      if (request.status === 200 || (request.status === 0 && request.responseText !== '')) resolve(request.responseText);
      else reject(new Error(request.status === 404 ? 'it is not there' : `the answer was ${request.status}`));
    };
    request.onerror = () => reject(new Error('it could not be read'));
    request.send();
  });
}

export class HelpView {
  /** @param {Document} doc */
  constructor(doc) {
    this.doc = doc;
    this.dialog = /** @type {HTMLDialogElement} */ (doc.getElementById('help'));
    this.title = doc.getElementById('help-title');
    this.body = doc.getElementById('help-body');
    /** Counts loads, so a slow one that was overtaken is dropped. */
    this.loads = 0;
  }

  bind(c) {
    this.doc.getElementById('help-open').addEventListener('click', () => c.openHelp());
    this.dialog.querySelector('[data-close-help]').addEventListener('click', () => c.closeHelp());
    this.body.addEventListener('click', (ev) => {
      const link = /** @type {Element} */ (ev.target).closest?.('a');
      if (!link) return;
      const href = link.getAttribute('href') ?? '';
      if (link.hasAttribute('data-anchor')) {
        ev.preventDefault();
        this._scrollTo(href.slice(1));
      } else if (link.hasAttribute('data-page') && /\.md(#.*)?$/.test(href)) {
        ev.preventDefault();
        c.openHelp(href.split('#')[0]);
      }
    });
  }

  openHelp(page) {
    if (!this.dialog.open) this.dialog.showModal();
    this._load(page);
  }

  closeHelp() {
    if (this.dialog.open) this.dialog.close();
  }

  async _load(page) {
    const load = ++this.loads;
    this.body.replaceChildren(this._note('Loading…'));
    let text;
    try {
      text = await readText(new URL(page, this.doc.baseURI).href);
    } catch (err) {
      if (load === this.loads) this.body.replaceChildren(this._note(LOAD_FAILED(err instanceof Error ? err.message : String(err)), true));
      return;
    }
    if (load !== this.loads) return;
    const base = page.slice(0, page.lastIndexOf('/') + 1);
    this.body.innerHTML = renderMarkdown(text, { base });
    const heading = this.body.querySelector('h1');
    this.title.textContent = heading ? heading.textContent : 'Help';
    heading?.remove();
    this.body.scrollTop = 0;
    this.body.focus();
  }

  _scrollTo(id) {
    const target = [...this.body.querySelectorAll('[id]')].find((el) => el.id === id);
    target?.scrollIntoView({ block: 'start' });
  }

  _note(text, error = false) {
    const p = this.doc.createElement('p');
    p.className = 'help-note';
    if (error) p.dataset.kind = 'error';
    p.textContent = text;
    return p;
  }
}
