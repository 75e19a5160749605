// The top bar: the mode switch with its press-and-hold, the hint line, the
// link status and Connect, fullscreen and theme; and the banners under it
// (lost link, no serial port interface), the busy chip and the desktop app's
// "Update available" chip.

import { LINK_STATUS, MODE_TIPS, UI_MODES, UNLOCK_HOLD_MS, otherTheme } from '../shell/shell-rules.js';
import { HOLD_KEYS, focusGuard } from './view-kit.js';

export class TopBarView {
  constructor(doc) {
    this.doc = doc;
    this.root = doc.documentElement;
    this.modeButtons = new Map([...doc.querySelectorAll('[data-mode-button]')].map((b) => [b.dataset.modeButton, b]));
    this.hint = doc.getElementById('mode-hint');
    this.status = doc.getElementById('link-status');
    this.statusWord = doc.getElementById('link-word');
    this.connect = doc.getElementById('connect-btn');
    this.fullscreen = doc.getElementById('fullscreen-btn');
    this.themeButton = doc.getElementById('theme-btn');
    this.lostBanner = doc.getElementById('lost-banner');
    this.serialNotice = doc.getElementById('serial-notice');
    this.busy = doc.getElementById('busy');
    this.busyLabel = doc.getElementById('busy-label');
    this.updateChip = doc.getElementById('update-chip');
  }

  bind(c) {
    const win = this.doc.defaultView;
    this.root.style.setProperty('--hold-ms', UNLOCK_HOLD_MS + 'ms');
    const guard = focusGuard(win, () => c.cancelModeHold());
    const press = (mode) => {
      c.pressMode(mode);
      guard.press();
    };
    const release = () => {
      guard.release();
      c.releaseMode();
    };
    for (const mode of UI_MODES) {
      const button = this.modeButtons.get(mode);
      button.title = MODE_TIPS[mode];
      button.addEventListener('pointerdown', (ev) => {
        if (ev.button === 0) press(mode);
      });
      button.addEventListener('pointerup', release);
      // Pressing one button moves the focus off another: only this button's own hold ends here.
      button.addEventListener('pointerleave', () => c.cancelModeHold(mode));
      button.addEventListener('pointercancel', () => c.cancelModeHold(mode));
      button.addEventListener('blur', () => c.cancelModeHold(mode));
      // A long touch would open the context menu and cancel the pointer mid-hold.
      button.addEventListener('contextmenu', (ev) => ev.preventDefault());
      button.addEventListener('keydown', (ev) => {
        // A key the show's key handler took (Space as GO) is not a press here.
        if (!HOLD_KEYS.has(ev.key) || ev.defaultPrevented) return;
        ev.preventDefault();
        if (!ev.repeat) press(mode);
      });
      button.addEventListener('keyup', (ev) => {
        if (!HOLD_KEYS.has(ev.key)) return;
        ev.preventDefault();
        release();
      });
      // A click that no press came before: a screen reader's or a switch
      // device's activation. A pointer's click counts its presses (detail 1
      // or more) and was handled as a press already; the keys above never
      // make one.
      button.addEventListener('click', (ev) => {
        if (ev.detail === 0) c.activateMode(mode);
      });
    }
    // Every sign of letting go ends a hold.
    win.addEventListener('blur', () => c.cancelModeHold());
    this.doc.addEventListener('visibilitychange', () => {
      if (this.doc.visibilityState === 'hidden') c.cancelModeHold();
    });

    this.connect.addEventListener('click', () => c.onToggleConnect());
    this.themeButton.addEventListener('click', () => c.setTheme(otherTheme(c.theme)));
    this.updateChip.addEventListener('click', () => c.updates?.openSettings());

    this.fullscreen.hidden = !this.doc.fullscreenEnabled;
    this.fullscreen.addEventListener('click', () => c.toggleFullscreen());
    this.doc.addEventListener('fullscreenchange', () => c.onFullscreenChange(this.doc.fullscreenElement !== null));

    const dark = win.matchMedia?.('(prefers-color-scheme: dark)');
    dark?.addEventListener?.('change', (ev) => c.onSystemTheme(ev.matches ? 'dark' : 'light'));
  }

  renderMode(mode) {
    this.root.dataset.mode = mode;
    for (const [name, button] of this.modeButtons) {
      const on = name === mode;
      button.classList.toggle('is-active', on);
      button.setAttribute('aria-pressed', String(on));
    }
  }

  renderHold(target) {
    for (const [name, button] of this.modeButtons) {
      // Restarting the animation needs a frame without the class.
      button.classList.remove('is-holding');
      if (name === target) {
        void button.offsetWidth;
        button.classList.add('is-holding');
      }
    }
  }

  renderHint(text) {
    this.hint.textContent = text;
    this.hint.classList.toggle('is-shown', text !== '');
  }

  renderStatus({ status }) {
    const look = LINK_STATUS[status] ?? LINK_STATUS.idle;
    this.status.dataset.tone = look.tone;
    this.status.classList.toggle('is-pulsing', look.pulse);
    this.statusWord.textContent = look.text;
    this.connect.textContent = look.button;
    this.connect.classList.toggle('is-disconnect', look.button === 'Disconnect');
  }

  renderLostBanner(shown) {
    this.lostBanner.hidden = !shown;
  }

  showSerialNotice(shown) {
    this.serialNotice.hidden = !shown;
  }

  renderTheme(theme) {
    this.root.dataset.theme = theme;
    this.themeButton.title = 'Switch to ' + otherTheme(theme) + ' theme';
    this.themeButton.setAttribute('aria-pressed', String(theme === 'dark'));
  }

  appliedTheme() {
    return this.root.dataset.theme ?? null;
  }

  systemTheme() {
    const mq = this.doc.defaultView.matchMedia?.('(prefers-color-scheme: dark)');
    return mq ? (mq.matches ? 'dark' : 'light') : null;
  }

  renderFullscreen(on) {
    const text = on ? 'Exit fullscreen' : 'Fullscreen';
    this.fullscreen.textContent = text;
    this.fullscreen.title = text;
    this.fullscreen.setAttribute('aria-pressed', String(on));
  }

  setFullscreen(on) {
    if (on) return this.root.requestFullscreen();
    return this.doc.fullscreenElement ? this.doc.exitFullscreen() : Promise.resolve();
  }

  showBusy(label) {
    this.busyLabel.textContent = label;
    this.busy.hidden = false;
  }

  hideBusy() {
    this.busy.hidden = true;
  }

  renderUpdateChip(shown) {
    this.updateChip.hidden = !shown;
  }
}
