// FtcLiveLink: follows an FTC Live scoring server's display feed, the one
// its audience display listens to. It keeps the server's clock, works out
// every moment of a match (the periods inside it too, which the server never
// sends: they follow from the match start and the match timing) and hands
// each to the match triggers. It only listens: it sends the server nothing
// but keep-alives and clock requests.
//
// A page served over https in a plain browser may not open plain connections
// to a computer on the local network: there it is `blocked`, and says so
// instead of trying.

import { reasonOf } from '../core/util.js';
import * as R from './ftc-rules.js';
import { MatchTriggers } from './match-triggers.js';

const LOG = 'FTC Live: ';
const OPEN = 1;

const objectOf = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});
const finite = (v) => typeof v === 'number' && Number.isFinite(v);

/**
 * The controller calls the feed makes: the triggers' operations and the command log.
 * @typedef {import('./match-triggers.js').TriggerApp
 *   & {_addLog: (direction: string, text: string) => void}} FtcApp
 */

export class FtcLiveLink {
  /**
   * @param {object} deps
   * @param {FtcApp} deps.app the controller
   * @param {{WebSocket?: typeof WebSocket, fetch?: typeof fetch}|null} deps.net the page's WebSocket and HTTP
   *   clients
   * @param {import('../views/view.js').NullView} deps.view
   * @param {{getJSON: Function, setJSON: Function}} deps.store
   * @param {{now: Function, wallNow: Function, setTimeout: Function, clearTimeout: Function,
   *   setInterval: Function, clearInterval: Function}} deps.time
   * @param {string|null} [deps.blocked] why this page may not reach the scoring computer at all; null when it may
   */
  constructor({ app, net, view, store, time, blocked = null }) {
    this.app = app;
    this.net = net;
    this.blocked = blocked;
    this.view = view;
    this.store = store;
    this.time = time;
    /** Switched on since the app started (never saved). */
    this.active = false;
    /** 'off', 'connecting', 'live', 'noEvent' or 'error'. */
    this.status = 'off';
    /** The last thing that happened, for the status line. */
    this.last = '';
    /** The event codes the server listed. */
    this.events = [];
    /** @type {import('./ftc-rules.js').FtcTiming} */
    this.timing = { ...R.FTC_DEFAULT_TIMING };
    /** Server clock minus ours (ms), or null before any reading for this host. */
    this.offset = null;

    this._ws = null;
    this._opened = false;
    this._heardCommand = false;
    // The event list was asked for on the last close, which found no such event.
    this._noEventAsked = false;
    this._lastHeard = 0;
    this._delay = R.FTC_RECONNECT_MIN_MS;
    this._retry = null;
    this._keepAlive = null;
    this._samples = [];
    this._requests = new Map();
    this._nextId = 1;
    this._seen = new Set();
    this._stopAt = -Infinity;
    // The latest match start scheduled (server clock).
    this._startAt = -Infinity;
    this._periods = new Set();
    this._reveal = null;
    // Commands that came before this connection's first clock reading.
    this._held = null;
    this._holdTimer = null;

    this.triggers = new MatchTriggers({
      app,
      view,
      time,
      settings: () => this.settings,
      save: (patch) => this._save(patch),
      log: (text) => this._log(text),
      logError: (text) => this._logError(text),
      say: (text, kind) => this._say(text, kind),
    });
  }

  // ---- settings ----

  get settings() {
    return R.readFtcSettings(this.store.getJSON(R.FTC_KEY, null));
  }

  /** Merges the patch over the tidied record and writes it whole; a failed write is ignored. */
  _save(patch) {
    this.store.setJSON(R.FTC_KEY, { ...this.settings, ...patch });
  }

  // ---- mount ----

  /** Shows the section, switched off, with the saved settings; asks a saved host for its events quietly. */
  mount() {
    if (!this.net) return false;
    const { host, event, field } = this.settings;
    this.view.ftclive.showFtcLive({ host, event, field });
    this.view.ftclive.renderFtcSwitch(false);
    this._drawEvents();
    this._drawStatus();
    this.triggers.renderTriggers();
    if (host) this.loadEvents(false);
    return true;
  }

  /** Settings opened: the trigger lists follow the scene library, and the status line is drawn again. */
  refresh() {
    this.triggers.renderTriggers();
    this._drawStatus();
  }

  // ---- switching on and off ----

  /** The Connected switch ticked. */
  start() {
    const { host, event } = this.settings;
    const refuse = (text) => {
      this.view.ftclive.renderFtcSwitch(false);
      this._say(text, 'error');
      return false;
    };
    if (this.blocked) return refuse(this.blocked);
    if (!host) return refuse(R.NO_HOST);
    if (!event) return refuse(R.NO_EVENT);
    if (typeof this.net?.WebSocket !== 'function') return refuse(R.NO_CLIENT);
    if (this.active) return true;
    this.active = true;
    this._noEventAsked = false;
    this._delay = R.FTC_RECONNECT_MIN_MS;
    this.view.ftclive.renderFtcSwitch(true);
    this._say('', '');
    this._log(R.listeningLog(event, host));
    this._open();
    return true;
  }

  /** The Connected switch unticked. A flash or fog a trigger started still ends on its own timer. */
  stop() {
    this.active = false;
    this._cancelRetry();
    this._closeSocket();
    this._cancelPeriods();
    this._cancelReveal();
    this._setStatus('off');
    this.view.ftclive.renderFtcSwitch(false);
  }

  // ---- the address, the event and the field ----

  /** A typed address: tidied and saved, or refused with the saved one put back. */
  setHost(text) {
    const typed = typeof text === 'string' ? text.trim() : '';
    const host = R.ftcHost(typed);
    if (typed !== '' && host === '') {
      this.view.ftclive.renderFtcHost(this.settings.host);
      this._say(R.BAD_HOST, 'error');
      return false;
    }
    if (host !== this.settings.host) {
      // Another computer keeps another clock.
      this._samples = [];
      this._requests.clear();
      this.offset = null;
    }
    this._save({ host });
    this.view.ftclive.renderFtcHost(host);
    this.events = [];
    this._drawEvents();
    if (host) this.loadEvents(true);
    if (this.active) this._reconnect();
    this._drawStatus();
    return true;
  }

  setEvent(code) {
    this._save({ event: R.ftcEventCode(code) });
    this._drawEvents();
    if (this.active) this._reconnect();
    this._drawStatus();
  }

  setField(value) {
    this._save({ field: R.fieldOf(value) });
  }

  /**
   * Asks the server which events it has (one request: the server limits
   * them, so this is never polled). With say, the result is reported.
   * @returns {Promise<boolean>} whether the server answered
   */
  async loadEvents(say = false) {
    const host = this.settings.host;
    if (!host) return false;
    if (this.blocked) {
      if (say) this._say(this.blocked, 'error');
      return false;
    }
    let codes;
    try {
      const res = await this.net.fetch(R.eventsUrl(host), { cache: 'no-store' });
      if (!res.ok) throw new Error(`HTTP ${res.status}`);
      let body = null;
      try {
        body = await res.json();
      } catch {
        // An answer that is not JSON lists no events.
      }
      codes = R.eventCodesOf(body);
    } catch (err) {
      if (this.settings.host !== host) return false;
      this.events = [];
      this._drawEvents();
      if (say) this._say(R.unreachable(host, reasonOf(err)), 'error');
      return false;
    }
    // An answer for an address since changed is stale.
    if (this.settings.host !== host) return false;
    this.events = codes;
    if (!this.settings.event && codes.length === 1) this._save({ event: codes[0] });
    this._drawEvents();
    this._drawStatus();
    if (say) {
      if (codes.length > 0) this._say(R.eventsFound(host, codes.length), 'success');
      else this._say(R.NO_EVENTS_YET, '');
    }
    return true;
  }

  // ---- the socket ----

  _open() {
    this._cancelRetry();
    const { host, event } = this.settings;
    if (!this.active || !host || !event) return;
    this._closeSocket();
    this._setStatus('connecting');
    let ws;
    try {
      ws = new this.net.WebSocket(R.feedUrl(host, event));
    } catch {
      this._setStatus('error');
      this._retryLater();
      return;
    }
    this._ws = ws;
    this._opened = false;
    this._heardCommand = false;
    // Only the current socket's callbacks count.
    ws.onopen = () => {
      if (this._ws === ws) this._onOpen(ws);
    };
    ws.onmessage = (ev) => {
      if (this._ws === ws) this.handle(ev.data);
    };
    ws.onclose = () => {
      if (this._ws === ws) this._onClose();
    };
    ws.onerror = () => {};
  }

  _onOpen(ws) {
    this._opened = true;
    this._lastHeard = this.time.now();
    this._delay = R.FTC_RECONNECT_MIN_MS;
    this._samples = [];
    this._requests.clear();
    // The latest stop and start are compared within what one connection
    // hears: the server repeats its history on each, and a scoring computer
    // whose clock was set back meanwhile would otherwise have every start
    // taken for history that is over.
    this._stopAt = -Infinity;
    this._startAt = -Infinity;
    // The history the server repeats now is placed on our clock only once
    // this connection's first clock reading is in (or the wait runs out).
    this._held = [];
    this._holdTimer = this.time.setTimeout(() => this._release(), R.FTC_SYNC_WAIT_MS);
    this._setStatus('live');
    this._sendSync();
    this._keepAlive = this.time.setInterval(() => this._tick(ws), R.FTC_PING_MS);
  }

  _onClose() {
    const noEvent = this._opened && !this._heardCommand;
    this._ws = null;
    this._stopKeepAlive();
    this._dropHeld();
    // The server accepts the socket and closes it at once when it has no such
    // event. Its event list is asked for once on finding that, not on every
    // retry: the server allows apps only a few requests a minute, all told.
    if (noEvent && !this._noEventAsked) this.loadEvents(false);
    this._noEventAsked = noEvent;
    this._setStatus(noEvent ? 'noEvent' : 'error');
    this._retryLater();
  }

  /** Opens again after the current delay, doubling it up to its limit. */
  _retryLater() {
    if (!this.active) return;
    this._cancelRetry();
    this._retry = this.time.setTimeout(() => {
      this._retry = null;
      this._open();
    }, this._delay);
    this._delay = Math.min(this._delay * 2, R.FTC_RECONNECT_MAX_MS);
  }

  _cancelRetry() {
    if (this._retry === null) return;
    this.time.clearTimeout(this._retry);
    this._retry = null;
  }

  /** Closes the socket without counting it as a drop, and opens again at once. */
  _reconnect() {
    this._noEventAsked = false;
    this._closeSocket();
    this._delay = R.FTC_RECONNECT_MIN_MS;
    this._open();
  }

  _closeSocket() {
    const ws = this._ws;
    this._ws = null;
    this._stopKeepAlive();
    this._dropHeld();
    if (!ws) return;
    ws.onopen = ws.onmessage = ws.onclose = ws.onerror = null;
    try {
      ws.close();
    } catch {
      // Closed already.
    }
  }

  /** The keep-alive: reconnect after a long silence, else a ping and, now and then, a clock request. */
  _tick(ws) {
    if (ws !== this._ws) return;
    if (this.time.now() - this._lastHeard > R.FTC_SILENCE_MS) {
      this._logError(R.QUIET_LOG);
      this._reconnect();
      return;
    }
    this._send('ping');
    if (this._requests.size < R.FTC_SYNC_OUTSTANDING) this._sendSync();
  }

  _stopKeepAlive() {
    if (this._keepAlive === null) return;
    this.time.clearInterval(this._keepAlive);
    this._keepAlive = null;
  }

  _send(text) {
    const ws = this._ws;
    if (!ws || ws.readyState !== OPEN) return;
    try {
      ws.send(text);
    } catch {
      // A socket on its way down: its close is what counts.
    }
  }

  // ---- the clock ----

  _sendSync() {
    const id = this._nextId++;
    this._requests.set(id, this.time.now());
    this._send(R.syncRequest(id));
  }

  /** A clock reply: a sample (offset from the reply's time and half the round trip), the best one used. */
  _onSync(text) {
    let reply;
    try {
      reply = JSON.parse(text);
    } catch {
      return;
    }
    const id = reply?.id;
    if (!this._requests.has(id) || !finite(reply.result)) return;
    const now = this.time.now();
    const rtt = now - this._requests.get(id);
    this._requests.delete(id);
    this._samples.push({ rtt, offset: reply.result + rtt / 2 - now });
    if (this._samples.length > R.FTC_SYNC_KEEP) this._samples.shift();
    this.offset = R.bestOffset(this._samples);
    if (this._held) this._release();
  }

  /**
   * A server time on this computer's clock. Before any reading the two are
   * taken to agree on the wall clock: our clock counts from the page's load,
   * the server's from the epoch, so a server whose clock is right is placed
   * right.
   */
  localTime(serverTs) {
    return serverTs - (this.offset ?? this.time.wallNow() - this.time.now());
  }

  /** Places what was held, in the order it came. */
  _release() {
    const held = this._held ?? [];
    this._dropHeld();
    for (const { command, at } of held) this._command(command, at);
  }

  _dropHeld() {
    this._held = null;
    if (this._holdTimer !== null) this.time.clearTimeout(this._holdTimer);
    this._holdTimer = null;
  }

  // ---- frames ----

  /** One received frame. */
  handle(raw) {
    const now = this.time.now();
    this._lastHeard = now;
    if (typeof raw !== 'string') return;
    if (raw === 'ping') {
      // Some servers expect an answer to their keep-alive, and drop a client that gives none.
      this._send('pong');
      return;
    }
    if (raw === 'pong' || raw.startsWith('APP_VERSION:')) return;
    if (raw.startsWith('TIMESYNC:')) {
      this._onSync(raw.slice('TIMESYNC:'.length));
      return;
    }
    let command;
    try {
      command = JSON.parse(raw);
    } catch {
      return;
    }
    if (!command || typeof command !== 'object' || typeof command.type !== 'string') return;
    this._heardCommand = true;
    // Only the history waits for the clock: news is placed at once by the best
    // reading there is, or it would miss the moments that fall in the wait.
    // The match timing needs no clock: taken at once, it times a start that comes meanwhile.
    if (this._held && command.init === true && command.type !== 'MATCH_TIMING') this._held.push({ command, at: now });
    else this._command(command, now);
  }

  /** One DisplayCommand, arrived at `at` (our clock). */
  _command(command, at) {
    if (command.type === 'MATCH_TIMING') {
      this.timing = R.ftcTiming(objectOf(command.params).matchTiming);
      return;
    }
    if (R.otherField(command, this.settings.field)) return;
    const key = `${command.type}-${command.index}-${command.ts}`;
    if (this._seen.has(key)) return;
    this._remember(key);
    const news = command.init !== true;
    const params = objectOf(command.params);
    const name = R.matchNameOf(params);
    switch (command.type) {
      case 'SHOW_PREVIEW':
        if (news) this._moment('preview', `${name} preview`);
        break;
      case 'SHOW_MATCH':
        if (news) this._moment('show', `${name} on screen`);
        break;
      case 'START_MATCH':
        this._schedule(command, news, name, at);
        break;
      case 'ABORT_MATCH':
        this._stop(command, news);
        if (news) this._moment('abort', `${name} aborted`);
        break;
      case 'CANCEL_MATCH':
        this._stop(command, news);
        break;
      case 'SHOW_RESULTS':
        if (news) this._results(params, name, at);
        break;
      case 'SHOW_AWARD':
        if (news) {
          const award = objectOf(params.award).name;
          this._moment('award', typeof award === 'string' && award !== '' ? `award — ${award}` : 'award');
        }
        break;
      case 'SHOW_SELECTION':
        if (news) this._moment('selection', 'alliance selection');
        break;
      default:
        break;
    }
  }

  /**
   * An abort or cancel. History stops only a match that started before it: an
   * older match's abort, placed after the clock reading, must not stop the
   * match whose start came meanwhile as news.
   */
  _stop(command, news) {
    const ts = finite(command.ts) ? command.ts : 0;
    this._stopAt = Math.max(this._stopAt, ts);
    if (news || ts >= this._startAt) this._cancelPeriods();
  }

  _remember(key) {
    this._seen.add(key);
    if (this._seen.size > R.FTC_SEEN_MAX) this._seen = new Set([...this._seen].slice(-R.FTC_SEEN_KEEP));
  }

  /** A moment with a status text: the status line shows it, and its trigger fires. */
  _moment(id, text) {
    this.last = text.trim();
    this._drawStatus();
    this.triggers.fire(id);
  }

  /**
   * START_MATCH: every period of the match timed from its start on our
   * clock. A period more than the late limit past is skipped (a link that
   * comes up mid-match picks up from the next one); one just past fires now
   * for news, and is skipped for history.
   */
  _schedule(command, news, name, arrived) {
    const hasTs = finite(command.ts);
    // The history is not in time order: an abort may come before the start it
    // stopped, and an older match's start after a newer one's, which must not
    // take the newer match's place.
    if (!news && (!hasTs || command.ts <= this._stopAt || command.ts <= this._startAt)) return;
    if (hasTs) this._startAt = Math.max(this._startAt, command.ts);
    this._cancelPeriods();
    this._cancelReveal();
    // A start with no time of its own is taken as starting when it came.
    const t0 = hasTs ? this.localTime(command.ts) : arrived;
    if (news) {
      this.last = `${name} started`.trim();
      this._drawStatus();
    }
    const now = this.time.now();
    for (const { id, at } of R.ftcPhases(this.timing)) {
      const wait = t0 + at - now;
      if (wait < -R.FTC_LATE_MS) continue;
      if (wait <= 0) {
        if (news) this.triggers.fire(id);
        continue;
      }
      const timer = this.time.setTimeout(() => {
        this._periods.delete(timer);
        this.triggers.fire(id);
      }, wait);
      this._periods.add(timer);
    }
  }

  _cancelPeriods() {
    for (const timer of this._periods) this.time.clearTimeout(timer);
    this._periods.clear();
  }

  /**
   * Results posted: `posted` at once; the reveal (`results`, then the
   * winner's moment) when the display shows the scores, timed from when the
   * message arrived, as the display's own animation is.
   */
  _results(params, name, arrived) {
    const { moment, score } = R.resultOf(params);
    this._moment('posted', `${name} results${score}`);
    this._cancelReveal();
    const reveal = () => {
      this._reveal = null;
      this.triggers.fire('results');
      if (moment) this.triggers.fire(moment);
    };
    if (params.skipAnimation || params.singleTeam) {
      reveal();
      return;
    }
    const wait = Math.max(0, R.FTC_REVEAL_MS - (this.time.now() - arrived));
    this._reveal = this.time.setTimeout(reveal, wait);
  }

  _cancelReveal() {
    if (this._reveal === null) return;
    this.time.clearTimeout(this._reveal);
    this._reveal = null;
  }

  // ---- what the section shows ----

  _setStatus(status) {
    this.status = status;
    this._drawStatus();
  }

  _drawStatus() {
    const { host, event } = this.settings;
    // Switched on with the address or the event cleared: the socket is closed and none opens until it is given.
    if (this.active && (!host || !event)) {
      this.view.ftclive.renderFtcStatus({ text: host ? R.NO_EVENT : R.NO_HOST, kind: 'amber' });
      return;
    }
    this.view.ftclive.renderFtcStatus(R.statusLine(this.status, host, event, this.last));
  }

  _drawEvents() {
    const { host, event } = this.settings;
    this.view.ftclive.renderFtcEvents(R.eventOptions(this.events, event, host));
  }

  _say(text, kind) {
    this.view.ftclive.renderFtcMessage({ text, kind });
  }

  _log(text) {
    this.app._addLog('sys', LOG + text);
  }

  _logError(text) {
    this.app._addLog('err', '! ' + LOG + text);
  }
}
