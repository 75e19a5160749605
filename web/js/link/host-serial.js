// The desktop host's serial ports, shaped like the browser's serial port
// interface (Web Serial) as far as the controller uses it: requestPort with
// the app's own chooser, getPorts for the ports the user has picked before,
// connect and disconnect events, and ports that open, close, read and write.
// The controller cannot tell the two apart, except that this writer says it
// is `native`: the host batches and paces the lines itself.

import { choosePort } from './port-chooser.js';
import { localStore } from '../core/store.js';

/** The local-store key of the granted ports' keys (a JSON array, never shrunk). */
export const GRANTED_KEY = 'rvBridgeGranted';

const LOST_TEXT = 'The device has been lost.';
const NO_CHOICE_TEXT = 'No port selected by the user.';
const LOCKED_TEXT = 'The stream is locked.';

const usbId = (v) => (Number.isInteger(v) ? v : null);

/**
 * A PortInfo {path, usbVendorId, usbProductId, name} from what the host sent,
 * keys in that order; a missing USB id is null.
 */
function portInfo(raw) {
  return {
    path: String(raw?.path ?? ''),
    usbVendorId: usbId(raw?.usbVendorId),
    usbProductId: usbId(raw?.usbProductId),
    name: String(raw?.name ?? ''),
  };
}

const portList = (raw) => (Array.isArray(raw) ? raw.map(portInfo).filter((p) => p.path !== '') : []);

/**
 * The key a port is granted under: its USB ids as "vendor:product" in decimal
 * (a COM number can move, the device does not), else its path.
 * @param {{path: string, usbVendorId: number|null, usbProductId: number|null}} info
 */
export function grantKey(info) {
  if (Number.isInteger(info.usbVendorId) && Number.isInteger(info.usbProductId)) {
    return info.usbVendorId + ':' + info.usbProductId;
  }
  return info.path;
}

/** The host's error text as an Error. */
const hostError = (err) => new Error(typeof err === 'string' ? err : String(err?.message ?? err));

/** Calls the host; a synchronous throw becomes a rejection. */
function call(invoke, ...args) {
  try {
    return Promise.resolve(invoke(...args));
  } catch (err) {
    return Promise.reject(err);
  }
}

function bytesOf(data) {
  if (data instanceof Uint8Array) return data.slice();
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength));
  if (data instanceof ArrayBuffer) return new Uint8Array(data.slice(0));
  throw new TypeError('Only bytes can be written to a serial port.');
}

function concat(chunks) {
  const out = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

/** One of the host's ports; the registry keeps one per path for the page's life. */
class BridgePort {
  /**
   * @param {{path: string, usbVendorId: number|null, usbProductId: number|null, name: string}} info
   * @param {(name: string, args?: unknown, options?: object) => Promise<unknown>} invoke
   */
  constructor(info, invoke) {
    this.info = info;
    this._invoke = invoke;
    this._resetStreams();
    this._pending = [];
    this._sending = false;
    this._state = 'closed'; // 'opening', 'open'
    // Counts opens: a reader or writer taken during one is dead after it.
    this._opens = 0;
    /** The host's text when the last open failed, else null. */
    this.openFailure = null;
    this.readable = null;
    this.writable = null;
  }

  /** Nothing read, nothing failed, no reader or writer held. */
  _resetStreams() {
    this._queue = [];
    this._waiter = null;
    this._error = null;
    this._ended = false;
    this._readLocked = false;
    this._writeLocked = false;
  }

  /** {usbVendorId, usbProductId} when the port has USB ids, else {}. */
  getInfo() {
    const { usbVendorId, usbProductId } = this.info;
    return Number.isInteger(usbVendorId) && Number.isInteger(usbProductId) ? { usbVendorId, usbProductId } : {};
  }

  /** @param {{baudRate: number}} options */
  async open(options) {
    const baudRate = options?.baudRate;
    if (!Number.isInteger(baudRate) || baudRate <= 0) {
      throw new TypeError('A baud rate is needed: a whole number above 0.');
    }
    if (this._state !== 'closed') throw new DOMException('The port is already open.', 'InvalidStateError');
    // The read state is fresh before the host opens the port: what the board
    // says, or a failure, may reach the page before the host's answer does.
    this._state = 'opening';
    this._opens++;
    this._resetStreams();
    try {
      await call(this._invoke, 'serial_open', { path: this.info.path, baud: baudRate });
    } catch (err) {
      this._state = 'closed';
      this._queue = [];
      this._error = null;
      const error = hostError(err);
      // Shown by the chooser next time, beside this port: a refused port
      // says there how to get the right to open it.
      this.openFailure = error.message;
      throw error;
    }
    this.openFailure = null;
    this._state = 'open';
    this.readable = { getReader: () => this._getReader() };
    this.writable = { getWriter: () => this._getWriter() };
  }

  /** Ends reading (a waiting read finishes as done), drops the streams, then closes the host's port. */
  async close() {
    this._endReading();
    this.readable = null;
    this.writable = null;
    this._state = 'closed';
    try {
      await call(this._invoke, 'serial_close', { path: this.info.path });
    } catch (err) {
      throw hostError(err);
    }
  }

  // ---- reading ----

  _getReader() {
    if (this._readLocked) throw new TypeError(LOCKED_TEXT);
    this._readLocked = true;
    const opened = this._opens;
    let released = false;
    const live = () => !released && opened === this._opens;
    const gone = () => Promise.reject(new TypeError('This reader has been released.'));
    return {
      read: () => (live() ? this._read() : gone()),
      cancel: () => {
        if (!live()) return gone();
        this._endReading();
        return Promise.resolve();
      },
      releaseLock: () => {
        if (!live()) return;
        released = true;
        this._readLocked = false;
        this._settleWaiter((w) => w.reject(new TypeError('The reader was released while a read was waiting.')));
      },
    };
  }

  /** The oldest chunk, else the port's error, else done once reading has ended, else the next chunk. */
  _read() {
    if (this._queue.length > 0) return Promise.resolve({ value: this._queue.shift(), done: false });
    if (this._error) return Promise.reject(this._error);
    if (this._ended) return Promise.resolve({ value: undefined, done: true });
    // Reads made while one waits are answered after it, in order.
    if (this._waiter) return this._waiter.promise.then(() => this._read(), () => this._read());
    let resolve;
    let reject;
    const promise = new Promise((res, rej) => {
      resolve = res;
      reject = rej;
    });
    this._waiter = { promise, resolve, reject };
    return promise;
  }

  _settleWaiter(settle) {
    const waiter = this._waiter;
    if (!waiter) return false;
    this._waiter = null;
    settle(waiter);
    return true;
  }

  _endReading() {
    this._ended = true;
    this._queue = [];
    this._settleWaiter((w) => w.resolve({ value: undefined, done: true }));
  }

  /** serial-rx: bytes for this port. */
  _receive(data) {
    if (this._state === 'closed' || this._ended) return;
    const chunk = Uint8Array.from(Array.isArray(data) ? data : []);
    if (!this._settleWaiter((w) => w.resolve({ value: chunk, done: false }))) this._queue.push(chunk);
  }

  /** serial-closed: the port died in the host; reads fail with why, as a browser's do. */
  _die(reason) {
    if (this._state === 'closed' || this._ended || this._error) return;
    this._error = new DOMException(typeof reason === 'string' && reason !== '' ? reason : LOST_TEXT, 'NetworkError');
    this._settleWaiter((w) => w.reject(this._error));
  }

  // ---- writing ----

  _getWriter() {
    if (this._writeLocked) throw new TypeError(LOCKED_TEXT);
    this._writeLocked = true;
    const opened = this._opens;
    let released = false;
    const live = () => !released && opened === this._opens;
    return {
      native: true,
      write: (data) => (live() ? this._write(data) : Promise.reject(new TypeError('This writer has been released.'))),
      releaseLock: () => {
        if (!live()) return;
        released = true;
        this._writeLocked = false;
      },
    };
  }

  /** Resolves once the host has taken the bytes, with everything else written in the same turn. */
  _write(data) {
    let bytes;
    try {
      bytes = bytesOf(data);
    } catch (err) {
      return Promise.reject(err);
    }
    return new Promise((resolve, reject) => {
      this._pending.push({ bytes, resolve, reject });
      if (this._sending) return;
      this._sending = true;
      queueMicrotask(() => this._flush());
    });
  }

  _flush() {
    const batch = this._pending;
    this._pending = [];
    this._sending = false;
    const body = concat(batch.map((w) => w.bytes));
    call(this._invoke, 'serial_lines', body, { headers: { 'x-port': this.info.path } }).then(
      () => batch.forEach((w) => w.resolve()),
      (err) => batch.forEach((w) => w.reject(hostError(err))),
    );
  }
}

/** An event whose target is the port it is about, as the browser's are. */
function portEvent(type, port) {
  if (typeof Event !== 'function') return { type, target: port, currentTarget: port };
  const event = new Event(type);
  Object.defineProperty(event, 'target', { value: port });
  Object.defineProperty(event, 'currentTarget', { value: port });
  return event;
}

/** The page's serial port interface over the host's commands and events. */
export class HostSerial {
  /**
   * @param {object} deps
   * @param {(name: string, args?: unknown, options?: object) => Promise<unknown>} deps.invoke host command call
   * @param {(name: string, handler: (event: {payload: unknown}) => void) => Promise<Function>} deps.listen
   * @param {{getJSON: Function, setJSON: Function}} deps.store the local store
   * @param {(ports: object[]) => Promise<object|null>} deps.choosePort the chooser; null when cancelled
   * @param {(err: unknown) => void} [deps.reportError] for a listener that throws
   */
  constructor({ invoke, listen, store, choosePort: chooser, reportError = (err) => console.error(err) }) {
    this._invoke = invoke;
    this._store = store;
    this._choosePort = chooser;
    this._reportError = reportError;
    /** @type {Map<string, BridgePort>} */
    this._ports = new Map();
    this._previous = null;
    this._listeners = { connect: new Set(), disconnect: new Set() };
    this.onconnect = null;
    this.ondisconnect = null;

    const on = (name, handler) => {
      call(listen, name, (event) => handler(event?.payload)).catch(() => {});
    };
    on('serial-rx', (p) => this._ports.get(p?.path)?._receive(p?.data));
    on('serial-closed', (p) => this._ports.get(p?.path)?._die(p?.reason));
    on('serial-ports', (p) => this._onPorts(portList(p)));
    // The host sent its first list at start-up, most likely before this page
    // listened: the list as it is now is the baseline, unless an event was first.
    call(invoke, 'serial_list').then(
      (list) => {
        if (this._previous === null) this._onPorts(portList(list));
      },
      () => {},
    );
  }

  /** Shows the chooser; the port picked is granted from now on. */
  async requestPort() {
    let list;
    try {
      list = portList(await call(this._invoke, 'serial_list'));
    } catch {
      list = [];
    }
    // A port that would not open last time shows why.
    const shown = list.map((info) => {
      const failure = this._ports.get(info.path)?.openFailure;
      return failure ? { ...info, openFailure: failure } : info;
    });
    const picked = await this._choosePort(shown);
    if (!picked) throw new DOMException(NO_CHOICE_TEXT, 'NotFoundError');
    const chosen = list.find((info) => info.path === picked.path) ?? picked;
    this._grant(chosen);
    return this._portFor(chosen);
  }

  /** The ports there are now that the user has picked before. */
  async getPorts() {
    let list;
    try {
      list = portList(await call(this._invoke, 'serial_list'));
    } catch (err) {
      throw hostError(err);
    }
    const granted = this._grantedKeys();
    return list.filter((info) => granted.has(grantKey(info))).map((info) => this._portFor(info));
  }

  addEventListener(type, listener) {
    if (listener) this._listeners[type]?.add(listener);
  }

  removeEventListener(type, listener) {
    this._listeners[type]?.delete(listener);
  }

  _portFor(info) {
    let port = this._ports.get(info.path);
    if (port) port.info = info;
    else {
      port = new BridgePort(info, this._invoke);
      this._ports.set(info.path, port);
    }
    return port;
  }

  _grantedKeys() {
    const keys = this._store.getJSON(GRANTED_KEY, [], Array.isArray);
    return new Set(keys.filter((k) => typeof k === 'string'));
  }

  _grant(info) {
    const keys = this._store.getJSON(GRANTED_KEY, [], Array.isArray).filter((k) => typeof k === 'string');
    const key = grantKey(info);
    if (!keys.includes(key)) this._store.setJSON(GRANTED_KEY, [...keys, key]);
  }

  /** A port list from the host: after the first, ports that went raise disconnect, granted ones that came connect. */
  _onPorts(list) {
    const before = this._previous;
    this._previous = list;
    for (const info of list) {
      const port = this._ports.get(info.path);
      if (port) port.info = info;
    }
    if (before === null) return;
    const now = new Set(list.map((p) => p.path));
    const was = new Set(before.map((p) => p.path));
    for (const info of before) {
      const port = this._ports.get(info.path);
      if (!now.has(info.path) && port) this._dispatch('disconnect', port);
    }
    const granted = this._grantedKeys();
    for (const info of list) {
      if (!was.has(info.path) && granted.has(grantKey(info))) this._dispatch('connect', this._portFor(info));
    }
  }

  _dispatch(type, port) {
    const handlers = [...this._listeners[type]];
    const property = this['on' + type];
    if (typeof property === 'function') handlers.push(property);
    for (const handler of handlers) {
      const event = portEvent(type, port);
      try {
        if (typeof handler === 'function') handler.call(this, event);
        else handler?.handleEvent?.(event);
      } catch (err) {
        this._reportError(err);
      }
    }
  }
}

/**
 * Makes the host's ports the page's serial port interface (`navigator.serial`),
 * in place of any the web view has of its own.
 * @param {{invoke: Function, listen: Function}} host the page interface
 * @returns {HostSerial}
 */
export function installHostSerial(host) {
  const serial = new HostSerial({
    invoke: host.invoke,
    listen: host.listen,
    store: localStore(),
    choosePort: (ports) => choosePort(document, ports),
  });
  Object.defineProperty(navigator, 'serial', { value: serial, configurable: true, enumerable: true });
  return serial;
}
