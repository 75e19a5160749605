// A server's side of the WebSocket wire (RFC 6455), just enough for the
// fakes at the edge of the system: the opening handshake's accept key,
// unmasked frames out, and masked client frames in (text, close, ping, pong;
// continuation frames joined).

import { createHash } from 'node:crypto';

const GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';
export const OP = Object.freeze({ continuation: 0, text: 1, binary: 2, close: 8, ping: 9, pong: 10 });

/** The Sec-WebSocket-Accept value for a client's key. */
export function acceptKey(key) {
  return createHash('sha1').update(key + GUID).digest('base64');
}

/** One unmasked frame with FIN set. */
export function frame(opcode, payload = Buffer.alloc(0)) {
  const body = Buffer.isBuffer(payload) ? payload : Buffer.from(payload);
  let head;
  if (body.length < 126) {
    head = Buffer.from([0x80 | opcode, body.length]);
  } else if (body.length < 65536) {
    head = Buffer.alloc(4);
    head[0] = 0x80 | opcode;
    head[1] = 126;
    head.writeUInt16BE(body.length, 2);
  } else {
    head = Buffer.alloc(10);
    head[0] = 0x80 | opcode;
    head[1] = 127;
    head.writeBigUInt64BE(BigInt(body.length), 2);
  }
  return Buffer.concat([head, body]);
}

/** A close frame with a status code. */
export function closeFrame(code = 1000) {
  const body = Buffer.alloc(2);
  body.writeUInt16BE(code, 0);
  return frame(OP.close, body);
}

/**
 * Reads frames from a byte stream as they complete: onMessage(opcode, payload)
 * per whole message (continuations joined; control frames as they come).
 */
export class FrameReader {
  constructor(onMessage) {
    this.onMessage = onMessage;
    this.buffer = Buffer.alloc(0);
    this.parts = [];
    this.partOp = 0;
  }

  push(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    for (;;) {
      const b = this.buffer;
      if (b.length < 2) return;
      const fin = (b[0] & 0x80) !== 0;
      const opcode = b[0] & 0x0f;
      const masked = (b[1] & 0x80) !== 0;
      let length = b[1] & 0x7f;
      let at = 2;
      if (length === 126) {
        if (b.length < 4) return;
        length = b.readUInt16BE(2);
        at = 4;
      } else if (length === 127) {
        if (b.length < 10) return;
        length = Number(b.readBigUInt64BE(2));
        at = 10;
      }
      const maskAt = at;
      if (masked) at += 4;
      if (b.length < at + length) return;
      const payload = Buffer.from(b.subarray(at, at + length));
      if (masked) for (let i = 0; i < payload.length; i++) payload[i] ^= b[maskAt + (i % 4)];
      this.buffer = b.subarray(at + length);
      if (opcode >= 8) {
        this.onMessage(opcode, payload);
      } else {
        if (opcode !== OP.continuation) this.partOp = opcode;
        this.parts.push(payload);
        if (fin) {
          const whole = Buffer.concat(this.parts);
          this.parts = [];
          this.onMessage(this.partOp, whole);
        }
      }
    }
  }
}
