// A fake FTC Live scoring server for end-to-end tests and benchmarks: the
// HTTP event list and the display feed's WebSocket on a real socket, with
// the wire behaviour of the servers in the field.
//
//   const ftc = await startFakeFtcLive({ events: ['uspac1'], offsetMs: 300000 });
//   ftc.host                                   // "127.0.0.1:PORT" for the app's Address box
//   ftc.send('uspac1', { type: 'START_MATCH', params: { matchName: 'Q1' } });  // news, ts = server clock
//   await ftc.restart();                       // every socket dropped, back on the same port
//   await ftc.close();
//
// What it does as the real one does: the API answers only on paths ending in
// "/" (without it, a redirect with no cross-origin header); it adds
// `Access-Control-Allow-Origin: *` only when the request carries an Origin;
// event codes come back lower-case; a feed for an event it does not have is
// accepted and closed at once; on connecting it repeats the event's history
// (init true), before it answers any clock request; "ping" gets a bare
// "pong"; "TIMESYNC:" requests are answered with its own clock, which may be
// minutes off (offsetMs). jitterMs delays each frame out at random. With pingClients() it also sends "ping" and counts
// the "pong"s it gets back.

import { createServer } from 'node:http';

import { OP, FrameReader, acceptKey, closeFrame, frame } from './ws-wire.js';

const FEED_PATH = '/stream/display/command/';
const EVENTS_PATH = '/api/v1/events/';

class FeedClient {
  constructor(server, socket, code) {
    this.server = server;
    this.socket = socket;
    this.code = code;
    /** Every text the client sent, in order. */
    this.received = [];
    this.pongs = 0;
    this.closed = false;
    this._due = 0;
    this.reader = new FrameReader((op, payload) => this._onFrame(op, payload));
    socket.on('data', (chunk) => this.reader.push(chunk));
    socket.on('close', () => {
      this.closed = true;
      server.clients.delete(this);
    });
    socket.on('error', () => {});
  }

  sendText(text) {
    if (this.closed || this.server.silent) return;
    const jitter = this.server.jitterMs;
    if (!(jitter > 0)) {
      this.socket.write(frame(OP.text, text));
      return;
    }
    // Each frame held up by its own random delay, but never overtaking the one before.
    const now = Date.now();
    this._due = Math.max(this._due, now + Math.random() * jitter);
    setTimeout(() => {
      if (!this.closed) this.socket.write(frame(OP.text, text));
    }, this._due - now);
  }

  _onFrame(op, payload) {
    if (op === OP.close) {
      if (!this.closed) this.socket.end(closeFrame(1000));
      return;
    }
    if (op === OP.ping) {
      this.socket.write(frame(OP.pong, payload));
      return;
    }
    if (op !== OP.text) return;
    const text = payload.toString('utf8');
    this.received.push(text);
    if (this.server.silent) return;
    if (text === 'ping') this.sendText('pong');
    else if (text === 'pong') this.pongs++;
    else if (text.startsWith('TIMESYNC:')) this._timesync(text.slice(9));
  }

  _timesync(json) {
    let request;
    try {
      request = JSON.parse(json);
    } catch {
      return;
    }
    const answer = () => this.sendText('TIMESYNC:' + JSON.stringify({ jsonrpc: '2.0', id: request.id, result: this.server.now() }));
    const delay = this.server.syncDelayMs;
    if (delay > 0) setTimeout(answer, delay);
    else answer();
  }
}

export class FakeFtcLive {
  constructor({ events, offsetMs, bind }) {
    this.bind = bind;
    this.port = 0;
    /** The scoring computer's clock minus ours. */
    this.offsetMs = offsetMs;
    /** How long clock requests wait for their answer. */
    this.syncDelayMs = 0;
    /** Each frame out is held up by a random 0 to jitterMs ms (in order), as a busy network does. */
    this.jitterMs = 0;
    /** A silent server hears but never answers or sends. */
    this.silent = false;
    /** Event code → the commands sent on it, in order (the history a new connection is given). */
    this.history = new Map(events.map((code) => [code.toLowerCase(), []]));
    this.clients = new Set();
    /** Every HTTP request: {method, url, origin}. */
    this.requests = [];
    this._index = 0;
    this._server = null;
    this._sockets = new Set();
  }

  /** "address:port", as typed into the app. */
  get host() {
    return `${this.bind}:${this.port}`;
  }

  now() {
    return Date.now() + this.offsetMs;
  }

  addEvent(code) {
    if (!this.history.has(code.toLowerCase())) this.history.set(code.toLowerCase(), []);
  }

  /** The open feed connections (on one event, or on any). */
  feeds(code = null) {
    return [...this.clients].filter((c) => !c.closed && (code === null || c.code === code));
  }

  /**
   * A DisplayCommand as news on an event: index counted up, ts the server's
   * clock unless given; kept in the history.
   */
  send(code, command) {
    const full = { index: ++this._index, ts: this.now(), params: {}, ...command };
    this.history.get(code).push(full);
    const text = JSON.stringify(full);
    for (const client of this.feeds(code)) client.sendText(text);
    return full;
  }

  /** Any text frame to every feed of an event (frames that do not parse, bursts). */
  sendRaw(code, text) {
    for (const client of this.feeds(code)) client.sendText(text);
  }

  /** Sends the servers' own keep-alive, which expects a "pong". */
  pingClients() {
    for (const client of this.feeds()) client.sendText('ping');
  }

  async listen(port = this.port) {
    this._server = createServer((req, res) => this._http(req, res));
    this._server.on('upgrade', (req, socket) => this._upgrade(req, socket));
    this._server.on('connection', (socket) => {
      this._sockets.add(socket);
      socket.on('close', () => this._sockets.delete(socket));
    });
    await new Promise((resolve, reject) => {
      this._server.once('error', reject);
      this._server.listen(port, this.bind, resolve);
    });
    this.port = this._server.address().port;
  }

  /** The program stops (every connection dropped) and starts again on the same port; the history stays. */
  async restart() {
    await this.close();
    await this.listen(this.port);
  }

  async close() {
    if (!this._server) return;
    const server = this._server;
    this._server = null;
    for (const socket of this._sockets) socket.destroy();
    await new Promise((resolve) => server.close(() => resolve()));
  }

  _http(req, res) {
    const origin = req.headers.origin;
    this.requests.push({ method: req.method, url: req.url, origin: origin ?? null });
    const path = new URL(req.url, 'http://x').pathname;
    const cors = origin ? { 'Access-Control-Allow-Origin': '*' } : {};
    if (path.startsWith('/api/') && !path.endsWith('/')) {
      // The redirect carries no cross-origin header, so a page's request fails on it.
      res.writeHead(302, { Location: path + '/' });
      res.end();
      return;
    }
    if (req.method === 'GET' && path === EVENTS_PATH) {
      res.writeHead(200, { 'Content-Type': 'application/json', ...cors });
      res.end(JSON.stringify({ eventCodes: [...this.history.keys()] }));
      return;
    }
    res.writeHead(404, { 'Content-Type': 'text/plain', ...cors });
    res.end('not found');
  }

  _upgrade(req, socket) {
    const url = new URL(req.url, 'http://x');
    const key = req.headers['sec-websocket-key'];
    if (url.pathname !== FEED_PATH || !key) {
      socket.end('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n');
      return;
    }
    socket.write([
      'HTTP/1.1 101 Switching Protocols',
      'Upgrade: websocket',
      'Connection: Upgrade',
      `Sec-WebSocket-Accept: ${acceptKey(key)}`,
      '', '',
    ].join('\r\n'));
    const code = (url.searchParams.get('code') ?? '').toLowerCase();
    const history = this.history.get(code);
    if (!history) {
      // No such event: accepted, then closed at once.
      socket.end(closeFrame(1000));
      return;
    }
    const client = new FeedClient(this, socket, code);
    this.clients.add(client);
    for (const command of history) client.sendText(JSON.stringify({ ...command, init: true }));
  }
}

/**
 * @param {{events?: string[], offsetMs?: number, bind?: string, port?: number}} [options]
 * @returns {Promise<FakeFtcLive>}
 */
export async function startFakeFtcLive({ events = ['uspac1'], offsetMs = 0, bind = '127.0.0.1', port = 0 } = {}) {
  const server = new FakeFtcLive({ events, offsetMs, bind });
  await server.listen(port);
  return server;
}
