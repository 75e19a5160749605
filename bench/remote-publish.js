#!/usr/bin/env node
// Remote publishing cost on the page: what each 250 ms publishing tick
// costs while nothing changes (the state built, serialised and compared with
// the last one sent), and a forced publish (the same, handed to the host),
// with the built-in scenes and with a 200-scene library. Prints medians in
// µs and as a share of the publishing period.
//
//   node bench/remote-publish.js

import { RemoteHost } from '../web/js/remote/remote-host.js';
import { REMOTE_PUBLISH_MS } from '../web/js/remote/remote-texts.js';
import { readScene } from '../web/js/show/scene-file.js';
import { NullView } from '../web/js/views/view.js';
import { measure, pageController } from './page-bench.js';

const MODES = ['large-13', 'lcb14-60', 'slimpar64-8', 'geyser-p7', 'bubblehaze-4', 'small-11', 'lcb14c-11', 'par12x12l-6'];
const EXTRA_SCENES = 200;

const noTimers = { setInterval: () => 1, clearInterval: () => {} };
const memoryStore = () => {
  const values = new Map();
  return {
    get: (k) => values.get(k) ?? null,
    getJSON: (k, d) => (values.has(k) ? JSON.parse(values.get(k)) : d),
    setJSON: (k, v) => values.set(k, JSON.stringify(v)),
  };
};

async function runningHost(extraScenes) {
  const c = pageController({});
  c.setCount(32);
  MODES.forEach((m, i) => c.setFixtureMode(i, m));
  for (let i = 0; i < extraScenes; i++) {
    const scene = readScene({
      id: `scene-${i}`, name: `Scene ${i}`, section: i % 2 ? 'fillers' : 'general',
      cues: [{ label: 'One', fade: 1, set: [{ target: 'all', dimmer: i % 256 }] }, { fade: 0, set: [] }],
    }, []);
    c.saveScene(scene);
  }
  let sent = 0;
  const remote = {
    start: async (port) => ({ port, urls: [`http://192.168.1.20:${port}`], qr: '' }),
    stop: async () => null,
    state: () => {
      sent++;
      return Promise.resolve(null);
    },
    onCommand: async () => () => {},
    onClients: async () => () => {},
    onPins: async () => () => {},
  };
  const host = new RemoteHost({ app: c, remote, view: new NullView(), store: memoryStore(), time: noTimers, version: '0.3.6' });
  await host.start();
  c.playScene(c.library.scenes[0].id);
  host.publish(true);
  return { c, host, sentCount: () => sent };
}

const us = (ns) => (ns / 1000).toFixed(1);
const share = (ns) => `${((ns / 1e6 / REMOTE_PUBLISH_MS) * 100).toFixed(3)}%`;

console.log(`remote publishing, per ${REMOTE_PUBLISH_MS} ms period (median)`);
console.log('library                 scenes  state bytes  idle tick µs  (share)   forced publish µs  (share)');
for (const [label, extra] of [['built-in', 0], [`built-in + ${EXTRA_SCENES}`, EXTRA_SCENES]]) {
  const { c, host, sentCount } = await runningHost(extra);
  const before = sentCount();
  const idle = measure(() => host.publish(), { samples: 101, batch: 50 });
  if (sentCount() !== before) throw new Error('an unchanged state was sent again');
  const forced = measure(() => host.publish(true), { samples: 101, batch: 50 });
  const bytes = JSON.stringify(host.state()).length;
  console.log(
    `${label.padEnd(22)} ${String(c.library.scenes.length).padStart(7)}  ${String(bytes).padStart(11)}  `
    + `${us(idle).padStart(12)}  ${share(idle).padStart(8)}  ${us(forced).padStart(17)}  ${share(forced).padStart(8)}`,
  );
}
