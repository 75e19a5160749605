// A TCP relay on 127.0.0.1 in front of a local server, for end-to-end tests
// that need a client's connection to drop while the server stays up (a phone
// walking out of Wi-Fi range): cut() ends every relayed connection at once;
// new connections are relayed as before; refuse(true) drops new ones too
// until refuse(false).
//
//   const relay = await startRelay(8765);   // {port, cut(), refuse(on), refused, close()}

import net from 'node:net';

export async function startRelay(targetPort) {
  const pairs = new Set();
  let refusing = false;
  let refused = 0;
  const server = net.createServer((client) => {
    if (refusing) {
      refused++;
      client.destroy();
      return;
    }
    const upstream = net.connect(targetPort, '127.0.0.1');
    const pair = { client, upstream };
    pairs.add(pair);
    const end = () => {
      pairs.delete(pair);
      client.destroy();
      upstream.destroy();
    };
    client.on('error', end).on('close', end);
    upstream.on('error', end).on('close', end);
    client.pipe(upstream);
    upstream.pipe(client);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    port: server.address().port,
    /** Drops every connection relayed now; returns how many there were. */
    cut() {
      const count = pairs.size;
      for (const { client, upstream } of [...pairs]) {
        client.destroy();
        upstream.destroy();
      }
      pairs.clear();
      return count;
    },
    /** While on, every new connection is dropped as soon as it is made (the server out of reach). */
    refuse(on) {
      refusing = on;
    },
    /** How many connections were dropped while refusing. */
    get refused() {
      return refused;
    },
    close() {
      this.cut();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}
