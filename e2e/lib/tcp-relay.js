// A TCP relay on 127.0.0.1 in front of a local server, for end-to-end tests
// that need a client's connection to drop while the server stays up (a phone
// walking out of Wi-Fi range): cut() ends every relayed connection at once;
// new connections are relayed as before.
//
//   const relay = await startRelay(8765);   // {port, cut(), close()}

import net from 'node:net';

export async function startRelay(targetPort) {
  const pairs = new Set();
  const server = net.createServer((client) => {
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
    close() {
      this.cut();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}
