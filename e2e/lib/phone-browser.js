// A phone's browser for end-to-end tests: Debian's Chromium, headless, with a
// phone-sized touch screen. Each page records what it asks the network for
// and every message its WebSocket sends, with the event the page was
// handling when it sent it (so a test can tell which way of letting go ended
// a hold). Touches go through the DevTools protocol, as a finger's would.
//
//   const phones = await launchPhones();
//   const phone = await phones.open(url);        // a fresh profile: no token
//   await phone.tap('#connect');
//   const release = await phone.hold('#flash');  // the finger stays down
//   await release();
//   await phones.close();

import { launchChromium } from './chromium.js';

import { delay } from './session.js';

const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

/**
 * Installed before the page's own script: the page's sent messages, with the
 * event being handled, and each socket it opens, with the delay of the timer
 * that opened it (null when no timer did).
 */
function recordSends() {
  window.__sent = [];
  window.__sockets = [];
  const send = WebSocket.prototype.send;
  WebSocket.prototype.send = function recorded(data) {
    window.__sent.push({ at: performance.now(), during: window.event?.type ?? null, data: JSON.parse(data) });
    return send.call(this, data);
  };
  let timerDelay = null;
  const setTimer = window.setTimeout;
  window.setTimeout = function timed(fn, ms, ...rest) {
    if (typeof fn !== 'function') return setTimer(fn, ms, ...rest);
    return setTimer((...args) => {
      timerDelay = ms;
      try {
        return fn(...args);
      } finally {
        timerDelay = null;
      }
    }, ms, ...rest);
  };
  const Socket = WebSocket;
  window.WebSocket = class RecordedSocket extends Socket {
    constructor(...args) {
      super(...args);
      window.__sockets.push({ at: performance.now(), after: timerDelay });
    }
  };
}

export class PhonePage {
  constructor(page, context) {
    this.page = page;
    this.context = context;
    /** The DevTools session every touch goes through, made at the first touch. */
    this.cdp = null;
    /** Every URL the page asked for over HTTP(S), WebSockets apart. */
    this.requests = [];
    this.errors = [];
    page.on('request', (request) => this.requests.push(request.url()));
    page.on('pageerror', (err) => this.errors.push(err.message));
  }

  /** The commands the page sent ({cmd, ...}), each with `during`, the event it was sent from. */
  async sent() {
    const all = await this.page.evaluate(() => window.__sent);
    return all.filter((m) => typeof m.data.cmd === 'string').map((m) => ({ ...m.data, during: m.during, at: m.at }));
  }

  async clearSent() {
    await this.page.evaluate(() => {
      window.__sent.length = 0;
    });
  }

  text(selector) {
    return this.page.$eval(selector, (el) => el.textContent);
  }

  shown(selector) {
    return this.page.$eval(selector, (el) => !el.hidden && getComputedStyle(el).display !== 'none');
  }

  async centreOf(selector) {
    const handle = await this.page.waitForSelector(selector, { visible: true });
    await handle.evaluate((el) => el.scrollIntoView({ block: 'center' }));
    const box = await handle.boundingBox();
    await handle.dispose();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2, box };
  }

  /**
   * One touch event through the DevTools protocol, as the phone's screen
   * sends it. Every touch goes through the one session of this page: the
   * browser keeps the fingers that are down per session, so a cancel has to
   * come on the session that put the finger down.
   */
  async touch(type, x, y) {
    this.cdp ??= await this.page.createCDPSession();
    const touchPoints = type === 'touchEnd' || type === 'touchCancel'
      ? [] : [{ x: Math.round(x), y: Math.round(y), radiusX: 0.5, radiusY: 0.5, force: 0.5 }];
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  /** A finger's tap on an element. */
  async tap(selector) {
    const { x, y } = await this.centreOf(selector);
    await this.touch('touchStart', x, y);
    await this.touch('touchEnd');
  }

  /** A finger put down on an element; resolves to the function that lifts it. */
  async hold(selector) {
    const { x, y } = await this.centreOf(selector);
    await this.touch('touchStart', x, y);
    return () => this.touch('touchEnd');
  }

  /** The touch ends without a lift: the system took it (a call coming in, a gesture of the phone's own). */
  cancelTouch() {
    return this.touch('touchCancel');
  }

  /** The sockets the page opened, each {at, after}: after is the delay of the timer that opened it, or null. */
  sockets() {
    return this.page.evaluate(() => window.__sockets);
  }

  /** A finger drawn along a slider from one fraction of its width to another, in steps. */
  async drag(selector, from, to, steps) {
    const { box } = await this.centreOf(selector);
    const y = box.y + box.height / 2;
    const xAt = (f) => box.x + box.width * f;
    await this.touch('touchStart', xAt(from), y);
    for (let i = 1; i <= steps; i++) await this.touch('touchMove', xAt(from + ((to - from) * i) / steps), y);
    await this.touch('touchEnd');
  }

  /** Typing on the phone's keyboard into a field. */
  async type(selector, text) {
    await this.page.focus(selector);
    await this.page.keyboard.type(text);
  }

  /**
   * Switches to another app: another tab comes to the front. By default the
   * page is kept focused while that happens, so it goes to the background
   * first and loses the focus only afterwards, as a phone's switch to another
   * app does; with `blurFirst` the browser's own order holds, and the window
   * loses the focus before the page is hidden. Resolves to the function that
   * switches back.
   */
  async toBackground({ blurFirst = false } = {}) {
    const cdp = await this.page.createCDPSession();
    if (!blurFirst) await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: true });
    const other = await this.context.newPage();
    await other.bringToFront();
    if (!blurFirst) await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: false });
    await cdp.detach();
    return async () => {
      await other.close();
      await this.page.bringToFront();
      await delay(100);
    };
  }

  /** The tab dies at once (the phone's browser killed, its battery gone): it says nothing more. */
  async crash() {
    const cdp = await this.page.createCDPSession();
    const crashed = new Promise((resolve) => this.page.once('error', resolve));
    // The target goes with the crash, so the call never answers: the page's crash event is what is awaited.
    cdp.send('Page.crash').catch(() => {});
    await crashed;
  }
}

export async function launchPhones() {
  const browser = await launchChromium();
  return {
    browser,
    /** A fresh phone (its own profile) at url; `context` reuses a phone's profile, token and all. */
    async open(url, { context = null } = {}) {
      const ctx = context ?? (await browser.createBrowserContext());
      const page = await ctx.newPage();
      await page.setViewport(PHONE);
      await page.evaluateOnNewDocument(recordSends);
      const phone = new PhonePage(page, ctx);
      await page.goto(url);
      return phone;
    },
    close: () => browser.close(),
  };
}
