// The virtual bridge (ravelle-bridge-sim) for end-to-end runs, started in the
// session's own runtime folder so the app lists it, and stopped with the
// session's other processes.
//
//   const bridge = await startBridge(session);            // registered by the sim
//   await bridge.command('unplug');                       // control socket, JSON reply
//   const state = await bridge.state();                   // universe, counts, ...
//   const watch = await bridge.watch();                   // applied commands, as they come
//
// With { stablePath: true } the port is listed under a fixed name (a link to
// the pseudo-terminal, as udev's /dev/serial/by-id names are), so a replug
// brings it back at the same path, as a real adapter on the same socket does.

import { mkdir, rename, rm, symlink, writeFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';

import { hostBinary, waitFor } from './session.js';

/** The sim from the same build as the host under test. */
export function bridgeSimBinary() {
  return path.join(path.dirname(hostBinary()), 'ravelle-bridge-sim');
}

/** One line-in, line-out connection to the sim's control socket. */
class ControlLine {
  constructor(socketPath) {
    this.socket = net.createConnection(socketPath);
    this.socket.unref();
    this.buffer = '';
    this.lines = [];
    this.waiters = [];
    this.ended = false;
    this.socket.on('data', (chunk) => {
      this.buffer += chunk.toString();
      let feed;
      while ((feed = this.buffer.indexOf('\n')) >= 0) {
        const line = this.buffer.slice(0, feed);
        this.buffer = this.buffer.slice(feed + 1);
        const waiter = this.waiters.shift();
        if (waiter) waiter(line);
        else this.lines.push(line);
      }
    });
    const end = () => {
      this.ended = true;
      for (const waiter of this.waiters.splice(0)) waiter(null);
    };
    this.socket.on('close', end);
    this.socket.on('error', end);
  }

  connected() {
    return new Promise((resolve, reject) => {
      this.socket.once('connect', resolve);
      this.socket.once('error', reject);
    });
  }

  /** The next line, or null once the connection has ended. */
  next() {
    if (this.lines.length > 0) return Promise.resolve(this.lines.shift());
    if (this.ended) return Promise.resolve(null);
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  async send(text) {
    this.socket.write(text + '\n');
    const reply = await this.next();
    if (reply === null) throw new Error(`the bridge sim closed its control socket on "${text}"`);
    return JSON.parse(reply);
  }

  close() {
    this.socket.destroy();
  }
}

export class VirtualBridge {
  constructor(handle, started, control, stable) {
    this.handle = handle;
    /** The pseudo-terminal the sim plays the board on now. */
    this.device = started.path;
    this.controlPath = started.control;
    this.control = control;
    this.stable = stable;
  }

  /** The path the app lists the bridge under. */
  get path() {
    return this.stable ? this.stable.link : this.device;
  }

  /** One control command; its JSON reply. With a stable path, unplug and replug keep it up to date. */
  async command(text) {
    const reply = await this.control.send(text);
    if (this.stable && reply.ok) {
      if (text === 'unplug') await rm(this.stable.registration, { force: true });
      if (text === 'replug') {
        this.device = reply.path;
        await this._register();
      }
    } else if (text === 'replug' && reply.ok) {
      this.device = reply.path;
    }
    return reply;
  }

  state() {
    return this.command('state');
  }

  /** Polls the state until the universe starts with `values` (channel 1 on). */
  async waitForUniverse(values, { timeoutMs = 5000 } = {}) {
    let last = null;
    try {
      await waitFor(
        async () => {
          last = (await this.state()).universe;
          return values.every((v, i) => last[i] === v);
        },
        { timeoutMs, intervalMs: 50, what: `the bridge to hold ${values.join(',')}` },
      );
    } catch (err) {
      err.message += ` (it holds ${last?.slice(0, values.length).join(',')})`;
      throw err;
    }
  }

  /**
   * Follows the commands the board applies: `applied` fills as they come.
   * @returns {Promise<{applied: object[], stop: () => void}>}
   */
  async watch() {
    const line = new ControlLine(this.controlPath);
    await line.connected();
    const first = await line.send('watch');
    if (!first.ok) throw new Error('the bridge sim refused to watch');
    const applied = [];
    (async () => {
      for (;;) {
        const next = await line.next();
        if (next === null) return;
        applied.push(JSON.parse(next));
      }
    })();
    return { applied, stop: () => line.close() };
  }

  async _register() {
    const { link, registration, info } = this.stable;
    const tempLink = `${link}.${process.pid}.tmp`;
    await rm(tempLink, { force: true });
    await symlink(this.device, tempLink);
    await rename(tempLink, link);
    const tempFile = `${registration}.tmp`;
    await writeFile(tempFile, JSON.stringify({ path: link, ...info }));
    await rename(tempFile, registration);
  }
}

/**
 * Starts a virtual bridge in the session: the app finds it in the session's
 * virtual-port folder.
 * @param {import('./session.js').Session} session
 * @param {{args?: string[], stablePath?: boolean, name?: string, vid?: number, pid?: number}} [options]
 * @returns {Promise<VirtualBridge>}
 */
export async function startBridge(session, { args = [], stablePath = false, name = 'Virtual bridge', vid = 9025, pid = 67 } = {}) {
  const runtime = path.join(session.env().XDG_RUNTIME_DIR, 'ravelle-dmx');
  const ports = path.join(runtime, 'ports');
  await mkdir(ports, { recursive: true, mode: 0o700 });
  const simArgs = ['--name', name, '--vid', String(vid), '--pid', String(pid), ...args];
  if (stablePath) simArgs.push('--no-register');
  const handle = session.spawn(`bridge ${name}`, bridgeSimBinary(), simArgs);

  const startLine = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('the bridge sim did not start in time')), 10000);
    handle.child.stdout.on('data', (chunk) => {
      text += chunk.toString();
      const feed = text.indexOf('\n');
      if (feed < 0) return;
      clearTimeout(timer);
      resolve(text.slice(0, feed));
    });
    handle.exited.then(() => {
      clearTimeout(timer);
      reject(new Error(`the bridge sim ended at start:\n${handle.output()}`));
    });
  });
  const started = JSON.parse(startLine);
  const control = new ControlLine(started.control);
  await control.connected();

  let stable = null;
  if (stablePath) {
    const byId = path.join(runtime, 'by-id');
    await mkdir(byId, { recursive: true });
    const slug = name.toLowerCase().replace(/[^a-z0-9]+/g, '-');
    stable = {
      link: path.join(byId, `${slug}-${vid}-${pid}`),
      registration: path.join(ports, `e2e-${slug}-${handle.pid}.json`),
      info: { usbVendorId: vid, usbProductId: pid, name },
    };
  }
  const bridge = new VirtualBridge(handle, started, control, stable);
  if (stable) await bridge._register();
  return bridge;
}
