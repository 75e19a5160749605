// The desktop host's page interface (`window.__rvHost`) at the edge of the
// page, for its serial commands and events: invoke answers as the host does
// (JSON results, plain-text errors), raw bodies arrive as bytes, and events
// reach listeners as {event, payload} with the payload's JSON copied.

const copy = (v) => JSON.parse(JSON.stringify(v));

export class FakeHost {
  /** @param {object[]} ports the PortInfo list the host reports */
  constructor(ports = []) {
    this.ports = ports;
    this.open = new Set();
    this.calls = [];
    /** Bodies taken by serial_lines, as text, with their port. */
    this.lines = [];
    this.listeners = new Map();
    /** When set, serial_open fails with this text. */
    this.openError = null;
    this.invoke = this.invoke.bind(this);
    this.listen = this.listen.bind(this);
  }

  invoke(name, args, options) {
    this.calls.push({ name, args, options });
    const raw = args instanceof Uint8Array;
    const answer = () => {
      switch (name) {
        case 'serial_list':
          return copy(this.ports);
        case 'serial_open':
          if (typeof args?.path !== 'string') throw 'serial_open: missing argument "path"';
          if (!Number.isInteger(args?.baud)) throw 'serial_open: missing argument "baud"';
          if (this.open.has(args.path)) throw args.path + ' is already open';
          if (this.openError) throw this.openError;
          this.open.add(args.path);
          return null;
        case 'serial_close':
          this.open.delete(args.path);
          return null;
        case 'serial_lines': {
          if (!raw) throw 'expected raw bytes';
          const port = options?.headers?.['x-port'];
          if (typeof port !== 'string') throw 'missing x-port header';
          if (!this.open.has(port)) throw port + ' is not open';
          this.lines.push({ port, text: Buffer.from(args).toString('latin1') });
          return null;
        }
        default:
          throw `unknown command "${name}"`;
      }
    };
    try {
      return Promise.resolve(answer());
    } catch (text) {
      return Promise.reject(text);
    }
  }

  listen(name, handler) {
    if (!this.listeners.has(name)) this.listeners.set(name, new Set());
    const entry = (event) => handler(event);
    this.listeners.get(name).add(entry);
    return Promise.resolve(() => this.listeners.get(name).delete(entry));
  }

  emit(name, payload) {
    for (const handler of this.listeners.get(name) ?? []) handler({ event: name, payload: copy(payload) });
  }

  /** The commands called so far, by name. */
  called(name) {
    return this.calls.filter((c) => c.name === name);
  }

  /** The port is unplugged: the host reports it dead, then its list drops it. */
  unplug(path, reason = 'Input/output error') {
    if (this.open.delete(path)) this.emit('serial-closed', { path, reason });
    this.ports = this.ports.filter((p) => p.path !== path);
    this.emit('serial-ports', this.ports);
  }

  plug(info) {
    this.ports = [...this.ports.filter((p) => p.path !== info.path), info].sort((a, b) => (a.path < b.path ? -1 : 1));
    this.emit('serial-ports', this.ports);
  }
}
