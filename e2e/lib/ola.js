// A real olad for end-to-end runs and benchmarks, on ports of its own with a
// configuration folder of its own (so it never meets a system one), run as
// the unprivileged olad user when the tests run as root (olad refuses root),
// with every plugin off but Dummy, whose output port carries the universe.
// The universe is read back through OLA's own Python client (ola-read.py).
//
//   const olad = await startOlad(session);                 // running, universe 1 patched
//   const reader = await olad.watch();                     // every frame olad passes on
//   await olad.kill(); await olad.start();                 // a daemon that dies and comes back

import { execFileSync } from 'node:child_process';
import { chmodSync, chownSync } from 'node:fs';
import { mkdir, writeFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { waitFor } from './session.js';

const READER = path.join(path.dirname(fileURLToPath(import.meta.url)), 'ola-read.py');
// Debian's Python modules (ola-python) belong to the system interpreter.
const PYTHON = '/usr/bin/python3';
const PLUGINS_OFF = [
  'artnet', 'e131', 'espnet', 'ftdidmx', 'gpio', 'karate', 'kinet', 'milinst', 'opendmx', 'openpixelcontrol', 'osc',
  'pathport', 'renard', 'sandnet', 'shownet', 'spi', 'stageprofi', 'uartdmx', 'usbdmx', 'usbserial',
];

/** A free TCP port on loopback. */
export function freeTcpPort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function portOpen(port) {
  return new Promise((resolve) => {
    const socket = net.createConnection({ host: '127.0.0.1', port });
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

/** Runs the reader once (fetch, patch) and returns its JSON answer. */
function readerOnce(mode, port, universe) {
  const out = execFileSync(PYTHON, [READER, mode, String(port), String(universe)], { encoding: 'utf8', timeout: 10000 });
  const answer = JSON.parse(out.trim().split('\n').at(-1));
  if (answer.error) throw new Error(`ola-read ${mode}: ${answer.error}`);
  return answer;
}

/** Every frame olad passes on for one universe, as it comes. */
class OlaWatch {
  constructor(child) {
    this.child = child;
    this.frames = [];
    this.buffer = '';
    this.ready = false;
    this.error = null;
    child.stdout.on('data', (chunk) => {
      this.buffer += chunk.toString();
      let feed;
      while ((feed = this.buffer.indexOf('\n')) >= 0) {
        const msg = JSON.parse(this.buffer.slice(0, feed));
        this.buffer = this.buffer.slice(feed + 1);
        if (msg.ready) this.ready = true;
        else if (msg.error) this.error = msg.error;
        else this.frames.push(msg);
      }
    });
  }

  /** The newest frame's 512 values, or null before the first. */
  get last() {
    return this.frames.at(-1)?.data ?? null;
  }

  stop() {
    this.child.kill('SIGKILL');
  }
}

export class Olad {
  constructor(session, { rpcPort, httpPort, universe, dir }) {
    this.session = session;
    this.rpcPort = rpcPort;
    this.httpPort = httpPort;
    this.universe = universe;
    this.dir = dir;
    this.process = null;
    this.watches = [];
  }

  /** The address the app is told: localhost and the RPC port. */
  get address() {
    return 'localhost:' + this.rpcPort;
  }

  async start() {
    const args = ['--config-dir', this.dir, '--rpc-port', String(this.rpcPort), '--http-port', String(this.httpPort),
      '--no-register-with-dns-sd', '-l', '1'];
    const root = process.getuid?.() === 0;
    this.process = root
      ? this.session.spawn('olad', 'runuser', ['-u', 'olad', '--', 'olad', ...args])
      : this.session.spawn('olad', 'olad', args);
    await waitFor(() => portOpen(this.rpcPort), { what: 'olad to listen', timeoutMs: 20000 });
    // A daemon that was killed may not have saved its patch.
    readerOnce('patch', this.rpcPort, this.universe);
  }

  /** Ends olad at once, as a crash or a stopped service does. */
  async kill() {
    for (const watch of this.watches) watch.stop();
    this.watches = [];
    this.process.killGroup('SIGKILL');
    await this.process.waitForExit(10000);
    await waitFor(async () => !(await portOpen(this.rpcPort)), { what: 'olad to be gone' });
  }

  /** The universe's values now, read with FetchDmx. */
  fetch() {
    return readerOnce('fetch', this.rpcPort, this.universe).data;
  }

  /** A reader registered for the universe; stopped with olad. */
  async watch() {
    // A session process, so that it is stopped with the session whatever happens to olad.
    const handle = this.session.spawn('ola reader', PYTHON, [READER, 'watch', String(this.rpcPort), String(this.universe)]);
    const watch = new OlaWatch(handle.child);
    this.watches.push(watch);
    await waitFor(() => watch.ready || watch.error !== null, { what: 'the OLA reader to register' });
    if (watch.error) throw new Error('ola-read watch: ' + watch.error);
    return watch;
  }
}

/**
 * Starts olad for this session, with `universe` patched to the Dummy device.
 * @param {import('./session.js').Session} session
 */
export async function startOlad(session, { universe = 1 } = {}) {
  const dir = path.join(session.root, 'olad');
  await mkdir(dir, { recursive: true });
  for (const name of PLUGINS_OFF) await writeFile(path.join(dir, `ola-${name}.conf`), 'enabled = false\n');
  await writeFile(path.join(dir, 'ola-dummy.conf'), 'enabled = true\n');
  if (process.getuid?.() === 0) {
    const uid = Number(execFileSync('id', ['-u', 'olad'], { encoding: 'utf8' }).trim());
    const gid = Number(execFileSync('id', ['-g', 'olad'], { encoding: 'utf8' }).trim());
    // The session's folder is the test's own; olad only passes through it.
    chmodSync(session.root, 0o711);
    chownSync(dir, uid, gid);
    for (const name of [...PLUGINS_OFF, 'dummy']) chownSync(path.join(dir, `ola-${name}.conf`), uid, gid);
  }
  const olad = new Olad(session, { rpcPort: await freeTcpPort(), httpPort: await freeTcpPort(), universe, dir });
  await olad.start();
  return olad;
}
