// The browser edition's service worker (built into sw.js by
// tools/page/build-web.js, which writes this version's file list and
// content hash into SHELL). On install it caches every file of the version;
// it answers the shell's requests from that cache first, so the app opens
// and runs with no network; a newer version installs beside it and waits
// until the page's Reload asks it to take over.

import { cacheNameOf, shellFileFor, staleCaches } from '../../web/js/shell/app-update-rules.js';

/* global SHELL */
/** @type {{version: string, files: string[]}} */
const shell = SHELL;
const CACHE = cacheNameOf(shell.version);
const sw = /** @type {any} */ (self);

sw.addEventListener('install', (event) => {
  // Fresh from the server, not from the HTTP cache: a half-old shell would
  // not match its own hash.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(
    shell.files.map((file) => new Request(file, { cache: 'reload' })),
  )));
});

sw.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const stale = staleCaches(await caches.keys(), CACHE);
    await Promise.all(stale.map((name) => caches.delete(name)));
    // The first visit's page is served by the network: take it over now,
    // so it works offline without a reload.
    await sw.clients.claim();
  })());
});

sw.addEventListener('message', (event) => {
  if (event.data?.type === 'take-over') sw.skipWaiting();
});

sw.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const file = shellFileFor(request.url, sw.registration.scope, shell.files, request.mode === 'navigate');
  if (file === null) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(new URL(file, sw.registration.scope).href);
    // Not cached (the cache was cleared under the worker): the network, as without one.
    return hit ?? fetch(request);
  })());
});
