// A phone's side of the remote, as its own process: node's WebSocket (the
// same interface a phone's browser gives its page). Run with
// `node --experimental-websocket phone-client.js <ws url>`.
//
// Each line on standard input is sent as a text message; what happens comes
// out as JSON lines: {open}, {message: <parsed text>}, {close: code}, {error}.

import readline from 'node:readline';

const out = (line) => process.stdout.write(`${JSON.stringify(line)}\n`);
const socket = new WebSocket(process.argv[2]);

let opened = false;
socket.addEventListener('open', () => {
  opened = true;
  out({ open: true });
});
socket.addEventListener('message', (event) => out({ message: JSON.parse(event.data) }));
socket.addEventListener('error', () => {
  out({ error: true });
  // A connection that never opened may end with no close event at all.
  if (!opened) {
    out({ close: 1006 });
    process.exit(0);
  }
});
socket.addEventListener('close', (event) => {
  out({ close: event.code });
  process.exit(0);
});

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  if (line === 'close') socket.close(1000);
  else socket.send(line);
});
