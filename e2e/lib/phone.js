// A phone-shaped client of the host's remote server, for end-to-end tests:
// a plain WebSocket client in a process of its own (lib/phone-client.js),
// stopped with the rest of the session.
//
//   const phone = startPhone(session, `ws://127.0.0.1:${port}/ws`);
//   await phone.opened();
//   phone.send({ type: 'auth', pin: '2468' });
//   const reply = await phone.next((m) => m.type === 'authed');
//   await phone.close();

import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { waitFor } from './session.js';

const CLIENT = path.join(path.dirname(fileURLToPath(import.meta.url)), 'phone-client.js');

/** A TCP port nobody listens on now, on every interface, as the remote server listens. */
export function freeRemotePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '0.0.0.0', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class Phone {
  constructor(handle) {
    this.handle = handle;
    this.messages = [];
    this.isOpen = false;
    this.closeCode = null;
    let partial = '';
    handle.child.stdout.on('data', (chunk) => {
      const lines = (partial + chunk.toString()).split('\n');
      partial = lines.pop();
      for (const line of lines) {
        const event = JSON.parse(line);
        if (event.open) this.isOpen = true;
        if ('message' in event) this.messages.push(event.message);
        if ('close' in event) this.closeCode = event.close;
      }
    });
  }

  /** Whether the connection opened (false when it was refused). */
  async opened() {
    await waitFor(() => this.isOpen || this.closeCode !== null, { what: 'the phone to connect' });
    return this.isOpen;
  }

  send(message) {
    this.handle.child.stdin.write(`${JSON.stringify(message)}\n`);
  }

  /** Takes the first message for which match() holds, waiting for it. */
  async next(match = () => true, { timeoutMs = 10000 } = {}) {
    return waitFor(
      () => {
        const at = this.messages.findIndex(match);
        return at < 0 ? null : this.messages.splice(at, 1)[0];
      },
      { timeoutMs, intervalMs: 20, what: 'a message on the phone' },
    );
  }

  async closed() {
    await waitFor(() => this.closeCode !== null, { what: 'the phone’s connection to end' });
    return this.closeCode;
  }

  /** Closes the connection as a phone's page would, and waits for the end. */
  async close() {
    this.handle.child.stdin.write('close\n');
    return this.closed();
  }
}

/** @param {import('./session.js').Session} session */
export function startPhone(session, url) {
  const handle = session.spawn('phone', process.execPath, ['--experimental-websocket', CLIENT, url], {
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  return new Phone(handle);
}
