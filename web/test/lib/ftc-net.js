// The page's WebSocket and HTTP clients as the FTC Live link sees them, with
// the far end played by the test: each socket made is kept in `sockets`, and
// the test opens it, sends it frames and closes it as a server would. The
// event list answers with `events` (a body, an HTTP status, or an Error).

export class FakeSocket {
  constructor(url) {
    this.url = url;
    this.readyState = 0;
    /** Every text sent by the page, in order. */
    this.sent = [];
    this.closedByPage = false;
    this.onopen = null;
    this.onmessage = null;
    this.onclose = null;
    this.onerror = null;
  }

  send(text) {
    if (this.readyState !== 1) throw new Error('not open');
    this.sent.push(text);
  }

  close() {
    this.closedByPage = true;
    this.readyState = 3;
  }

  // ---- the server's side ----

  accept() {
    this.readyState = 1;
    this.onopen?.({});
  }

  frame(data) {
    this.onmessage?.({ data: typeof data === 'string' ? data : JSON.stringify(data) });
  }

  drop() {
    this.readyState = 3;
    this.onclose?.({ code: 1006 });
  }

  /** The clock requests sent, parsed. */
  get syncs() {
    return this.sent.filter((t) => t.startsWith('TIMESYNC:')).map((t) => JSON.parse(t.slice(9)));
  }

  /** Answers the last clock request with the server's time. */
  answerSync(result, id = this.syncs.at(-1).id) {
    this.frame('TIMESYNC:' + JSON.stringify({ jsonrpc: '2.0', id, result }));
  }
}

export class FakeFtcNet {
  constructor() {
    this.sockets = [];
    this.fetches = [];
    /** What the event list answers: a body object, {status}, or an Error. */
    this.events = { eventCodes: [] };
    const net = this;
    this.WebSocket = class extends FakeSocket {
      constructor(url) {
        super(url);
        net.sockets.push(this);
      }
    };
    this.fetch = async (url, options) => {
      this.fetches.push({ url, options });
      const answer = this.events;
      if (answer instanceof Error) throw answer;
      if (answer && typeof answer.status === 'number') return { ok: false, status: answer.status, json: async () => ({}) };
      return { ok: true, status: 200, json: async () => answer };
    };
  }

  /** The newest socket. */
  get socket() {
    return this.sockets.at(-1);
  }
}
