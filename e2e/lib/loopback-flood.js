// Clients of the remote server from many loopback addresses (Linux routes
// all of 127/8 to the loopback, so a socket bound to 127.0.0.x is a client at
// that address): a flood of connections that never send a byte, and a bare
// WebSocket sign-in that waits for the server's one answer.

import crypto from 'node:crypto';
import net from 'node:net';
import { setImmediate as nextTurn } from 'node:timers/promises';

/** 127.0.0.1 and `count` more addresses from 127.0.0.`from`. */
export function loopbackAddresses(count, from = 20) {
  return ['127.0.0.1', ...Array.from({ length: count }, (_, i) => `127.0.0.${from + i}`)];
}

/**
 * Starts `attempts` connections to the port, from each source in turn, a
 * hundred per turn of the event loop. None sends anything.
 * @returns {{
 *   settle: (quietMs?: number) => Promise<{refused: number}>,
 *   release: () => void,
 * }} settle waits until no connection has ended for quietMs and says how
 *   many the server closed; connections still waiting for the server's
 *   accept are given up first, and the others send one byte (the start of a
 *   request). release ends every connection.
 */
export async function flood({ port, attempts, sources }) {
  const sockets = [];
  let refused = 0;
  let lastEnd = performance.now();
  for (let i = 0; i < attempts; i++) {
    const source = sources[i % sources.length];
    const socket = net.connect({ host: '127.0.0.1', port, localAddress: source });
    const entry = { socket, connected: false, ended: false, givenUp: false };
    socket.on('connect', () => { entry.connected = true; });
    // A reset from the server is how it turns a connection away.
    socket.on('error', () => {});
    socket.on('close', () => {
      entry.ended = true;
      lastEnd = performance.now();
      if (entry.connected && !entry.givenUp) refused++;
    });
    sockets.push(entry);
    if (i % 100 === 99) await nextTurn();
  }
  return {
    async settle(quietMs = 1000) {
      await new Promise((resolve) => setTimeout(resolve, 300));
      for (const entry of sockets) {
        if (!entry.connected && !entry.ended) {
          entry.givenUp = true;
          entry.socket.destroy();
        } else if (!entry.ended) {
          // A connection the system completed with a SYN cookie while the
          // server's queue was full is open here and unknown there until a
          // byte reaches it; then the server takes it and holds it, or turns
          // it away.
          entry.socket.write('G');
        }
      }
      while (performance.now() - lastEnd < quietMs) await new Promise((resolve) => setTimeout(resolve, 50));
      return { refused };
    },
    release() {
      for (const { socket } of sockets) socket.destroy();
    },
  };
}

/** A masked text frame, as a client sends it. */
function textFrame(text) {
  const payload = Buffer.from(text);
  if (payload.length > 125) throw new Error('only short messages here');
  const mask = crypto.randomBytes(4);
  const masked = Buffer.from(payload.map((byte, i) => byte ^ mask[i % 4]));
  return Buffer.concat([Buffer.from([0x81, 0x80 | payload.length]), mask, masked]);
}

/**
 * Opens a WebSocket from `source`, sends `message` and gives the server's
 * first text message, parsed, and whether the server then closed; or
 * {turnedAway: true} when the connection ended before the upgrade.
 */
export function signInFrom({ port, source, message }) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host: '127.0.0.1', port, localAddress: source });
    let buffer = Buffer.alloc(0);
    let upgraded = false;
    let reply = null;
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no answer to ${source}`));
    }, 10000);
    const done = (result) => {
      clearTimeout(timer);
      socket.destroy();
      resolve(result);
    };
    socket.on('connect', () => {
      socket.write(`GET /ws HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n`
        + `Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: ${crypto.randomBytes(16).toString('base64')}\r\n\r\n`);
    });
    socket.on('error', () => {});
    socket.on('close', () => done(upgraded ? { reply, closed: true } : { turnedAway: true }));
    socket.on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      if (!upgraded) {
        const end = buffer.indexOf('\r\n\r\n');
        if (end < 0) return;
        if (!/^HTTP\/1\.1 101/.test(buffer.subarray(0, end).toString())) return done({ refusedWith: buffer.toString() });
        upgraded = true;
        buffer = buffer.subarray(end + 4);
        socket.write(textFrame(JSON.stringify(message)));
      }
      // Server frames are not masked; the answers here are short.
      while (buffer.length >= 2) {
        const opcode = buffer[0] & 0x0f;
        let length = buffer[1] & 0x7f;
        let at = 2;
        if (length === 126) {
          if (buffer.length < 4) return;
          length = buffer.readUInt16BE(2);
          at = 4;
        }
        if (buffer.length < at + length) return;
        const payload = buffer.subarray(at, at + length);
        buffer = buffer.subarray(at + length);
        if (opcode === 0x1 && reply === null) {
          reply = JSON.parse(payload.toString());
          // A reply that keeps the connection open is all there is to wait for.
          if (reply.type !== 'denied' || !('retryAfter' in reply)) return done({ reply, closed: false });
        }
        if (opcode === 0x8) return done({ reply, closed: true });
      }
    });
  });
}
