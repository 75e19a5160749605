// The desktop app's port chooser: asks which serial device is the bridge. A
// full-window overlay with one button per port; Escape, Cancel or a click
// outside the box means no choice.

import { CLOSE_KEY } from '../shell/key-map.js';

const STYLE_ID = 'rv-port-chooser-style';

// Scoped to the chooser; every colour is the page's palette, with fallbacks
// for a page that has not loaded its style sheets.
const STYLE = `
.rv-port-chooser {
  position: fixed; inset: 0; z-index: 1000;
  display: flex; align-items: center; justify-content: center;
  background: rgba(5, 7, 10, 0.55);
  font-family: var(--font, system-ui, sans-serif);
}
.rv-port-chooser__box {
  min-width: 340px; max-width: min(560px, calc(100vw - 32px));
  max-height: calc(100vh - 64px); overflow: auto;
  padding: 18px 20px;
  background: var(--panel, #FFFFFF); color: var(--ink, #0B0B0C);
  border: var(--b-strong, 3px) solid var(--edge, #0B0B0C);
  border-radius: var(--radius, 3px);
  box-shadow: var(--lift-panel, 5px) var(--lift-panel, 5px) 0 var(--shadow, #0B0B0C);
}
.rv-port-chooser__title { margin: 0 0 12px; font-size: 18px; font-weight: 700; }
.rv-port-chooser__empty { margin: 0 0 14px; color: var(--sub, #3D4248); line-height: 1.4; }
.rv-port-chooser__list { display: flex; flex-direction: column; gap: 8px; margin-bottom: 16px; }
.rv-port-chooser__button {
  display: block; width: 100%; min-height: 38px; padding: 6px 12px;
  text-align: left; white-space: pre; overflow: hidden; text-overflow: ellipsis;
  font: inherit; font-weight: 600; cursor: pointer;
  background: var(--panel-2, #F5F7F9); color: var(--ink, #0B0B0C);
  border: var(--b, 2px) solid var(--edge, #0B0B0C);
  border-radius: var(--radius, 3px);
  box-shadow: var(--lift, 3px) var(--lift, 3px) 0 var(--shadow, #0B0B0C);
}
.rv-port-chooser__button:hover { filter: brightness(1.05); }
.rv-port-chooser__button:active { transform: translate(var(--lift, 3px), var(--lift, 3px)); box-shadow: none; }
.rv-port-chooser__button.is-first { background: var(--accent, #18A0F0); color: var(--on-fill, #0B0B0C); }
.rv-port-chooser__note {
  margin: -2px 0 4px; font-size: 13px; line-height: 1.4; white-space: pre-wrap; user-select: text;
  color: var(--red, #D7263D); font-weight: 600;
}
.rv-port-chooser__actions { display: flex; justify-content: flex-end; }
.rv-port-chooser__actions .rv-port-chooser__button { width: auto; min-width: 96px; text-align: center; }
`;

/**
 * The line under a port that would not open last time, with the host's
 * reason (for a refused port, what to do about it).
 * @param {string} failure
 */
export function openFailureNote(failure) {
  const text = String(failure).trim();
  return 'It would not open last time — ' + text + (/[.!?]$/.test(text) ? '' : '.');
}

/**
 * A port's line in the chooser: its name, two spaces, and its path in brackets.
 * @param {{name: string, path: string}} port
 */
export function portLabel(port) {
  return port.name + '  (' + port.path + ')';
}

function ensureStyle(doc) {
  if (doc.getElementById(STYLE_ID)) return;
  const style = doc.createElement('style');
  style.id = STYLE_ID;
  style.textContent = STYLE;
  doc.head.append(style);
}

let closeOpenChooser = null;

/**
 * Shows the chooser over the page until the user picks a port or cancels.
 * A chooser already showing is cancelled first.
 * @template {{name: string, path: string, openFailure?: string}} P
 * @param {Document} doc
 * @param {P[]} ports
 * @returns {Promise<P|null>} the chosen port, or null when cancelled
 */
export function choosePort(doc, ports) {
  closeOpenChooser?.(null);
  ensureStyle(doc);
  return new Promise((resolve) => {
    const overlay = doc.createElement('div');
    overlay.className = 'rv-port-chooser';
    overlay.dataset.portChooser = '';
    const box = doc.createElement('div');
    box.className = 'rv-port-chooser__box';
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-modal', 'true');
    const title = doc.createElement('h2');
    title.className = 'rv-port-chooser__title';
    title.id = 'rv-port-chooser-title';
    title.textContent = 'Which device is the Arduino?';
    box.setAttribute('aria-labelledby', title.id);
    box.append(title);

    const previousFocus = doc.activeElement;
    const finish = (choice) => {
      if (closeOpenChooser !== finish) return;
      closeOpenChooser = null;
      doc.removeEventListener('keydown', onKey, true);
      overlay.remove();
      if (previousFocus && typeof previousFocus.focus === 'function') previousFocus.focus();
      resolve(choice);
    };
    const onKey = (ev) => {
      if (ev.key !== CLOSE_KEY) return;
      ev.preventDefault();
      ev.stopPropagation();
      finish(null);
    };
    const button = (text, onClick) => {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'rv-port-chooser__button';
      b.textContent = text;
      b.addEventListener('click', onClick);
      return b;
    };

    if (ports.length === 0) {
      const empty = doc.createElement('p');
      empty.className = 'rv-port-chooser__empty';
      empty.textContent = 'No serial devices found. Plug the Arduino in over USB, then press Connect again.';
      box.append(empty);
    } else {
      const list = doc.createElement('div');
      list.className = 'rv-port-chooser__list';
      ports.forEach((port, i) => {
        const b = button(portLabel(port), () => finish(port));
        b.dataset.portPath = port.path;
        if (i === 0) b.classList.add('is-first');
        list.append(b);
        if (port.openFailure) {
          const note = doc.createElement('p');
          note.className = 'rv-port-chooser__note';
          note.dataset.portNote = port.path;
          note.textContent = openFailureNote(port.openFailure);
          list.append(note);
        }
      });
      box.append(list);
    }

    const actions = doc.createElement('div');
    actions.className = 'rv-port-chooser__actions';
    actions.append(button('Cancel', () => finish(null)));
    box.append(actions);

    overlay.append(box);
    overlay.addEventListener('click', (ev) => {
      if (ev.target === overlay) finish(null);
    });
    doc.addEventListener('keydown', onKey, true);
    closeOpenChooser = finish;
    doc.body.append(overlay);
    (box.querySelector('.is-first') ?? actions.firstChild).focus();
  });
}
