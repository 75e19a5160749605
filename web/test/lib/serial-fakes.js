// A serial port interface at the edge of the system, shaped like Web Serial
// (navigator.serial) and the desktop host's: requestPort, getPorts,
// connect/disconnect events whose target is the port, and ports with
// open/close/getInfo and a readable and writable stream. Like Web Serial, a
// port refuses to close while its reader or writer is still locked.

import { FakeReader, FakeWriter } from './port-streams.js';

/** A reader that can be cancelled: a pending read then ends with done. */
export class CancelableReader extends FakeReader {
  constructor() {
    super();
    this.cancelled = false;
  }

  cancel() {
    if (this.released) return Promise.reject(new TypeError('This reader has been released.'));
    this.cancelled = true;
    this.end();
    return Promise.resolve();
  }
}

/** The error Web Serial reads fail with when the adapter is unplugged. */
export const networkError = () => new DOMException('The device has been lost.', 'NetworkError');

export class FakePort {
  /**
   * @param {object} opts
   * @param {import('./clock.js').VirtualClock} opts.clock
   * @param {{usbVendorId?: number, usbProductId?: number}} [opts.info]
   * @param {boolean} [opts.native] the desktop host's writer
   * @param {number} [opts.latency] virtual milliseconds each write takes
   */
  constructor({ clock, info = { usbVendorId: 9025, usbProductId: 67 }, native = false, latency = 0 }) {
    this.clock = clock;
    this.latency = latency;
    this.info = info;
    this.native = native;
    this.isOpen = false;
    this.openedWith = [];
    this.opens = 0;
    this.closes = 0;
    this.openError = null;
    this.closeError = null;
    this.reader = null;
    this.writer = null;
    this.writers = [];
    /** What happened, in order: 'open', 'reader released', 'writer released', 'close'. */
    this.events = [];
  }

  getInfo() {
    return { ...this.info };
  }

  async open(options) {
    this.openedWith.push(options);
    if (this.openError) throw this.openError;
    if (this.isOpen) throw new DOMException('The port is already open.', 'InvalidStateError');
    this.isOpen = true;
    this.opens++;
    this.events.push('open');
    this.reader = new CancelableReader();
    const release = this.reader.releaseLock.bind(this.reader);
    this.reader.releaseLock = () => {
      if (!this.reader.released) this.events.push('reader released');
      release();
    };
    this.writer = new FakeWriter({ clock: this.clock, native: this.native, latency: this.latency });
    this.writers.push(this.writer);
    const releaseW = this.writer.releaseLock.bind(this.writer);
    this.writer.releaseLock = () => {
      if (!this.writer.released) this.events.push('writer released');
      releaseW();
    };
  }

  get readable() {
    if (!this.isOpen) return null;
    return { getReader: () => this._take(this.reader) };
  }

  get writable() {
    if (!this.isOpen) return null;
    return { getWriter: () => this._take(this.writer) };
  }

  _take(stream) {
    if (stream.taken && !stream.released) throw new TypeError('The stream is locked.');
    stream.taken = true;
    return stream;
  }

  async close() {
    this.events.push('close');
    if (this.closeError) throw this.closeError;
    const locked = (stream) => stream.taken && !stream.released;
    if (locked(this.reader) || locked(this.writer)) {
      throw new TypeError('Failed to execute \'close\' on \'SerialPort\': Cannot cancel a locked stream');
    }
    this.isOpen = false;
    this.closes++;
  }

  /** Every line written to this port since it was made, in order. */
  get lines() {
    return this.writers.flatMap((w) => w.lines);
  }
}

export class FakeSerial {
  constructor() {
    this.granted = [];
    this.listeners = { connect: [], disconnect: [] };
    /** What the next requestPort does: a port, or an error to reject with. */
    this.choice = null;
    this.listError = null;
    this.requests = 0;
  }

  async requestPort() {
    this.requests++;
    const choice = this.choice;
    if (choice instanceof Error) throw choice;
    if (!choice) throw new DOMException('No port selected by the user.', 'NotFoundError');
    if (!this.granted.includes(choice)) this.granted.push(choice);
    return choice;
  }

  async getPorts() {
    if (this.listError) throw this.listError;
    return [...this.granted];
  }

  addEventListener(type, fn) {
    this.listeners[type]?.push(fn);
  }

  removeEventListener(type, fn) {
    const list = this.listeners[type];
    if (list) this.listeners[type] = list.filter((f) => f !== fn);
  }

  /** The port appears: granted again and `connect` fires with it as the target. */
  plug(port) {
    if (!this.granted.includes(port)) this.granted.push(port);
    for (const fn of this.listeners.connect) fn({ type: 'connect', target: port });
  }

  /** The port goes: its pending read fails as Web Serial's does, then `disconnect` fires. */
  unplug(port, { event = true, readFails = true } = {}) {
    this.granted = this.granted.filter((p) => p !== port);
    if (readFails && port.reader && !port.reader.released) port.reader.fail(networkError());
    if (event) for (const fn of this.listeners.disconnect) fn({ type: 'disconnect', target: port });
  }
}
