// The offline shell's rules: one cache per version and only older shell
// caches cleared, which requests the cache answers (from any sub-path the
// edition is served at), and when the page may take a newer version.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  RELOAD_LABEL, UPDATE_READY_TEXT, cacheNameOf, reloadHold, shellFileFor, staleCaches,
} from '../../js/shell/app-update-rules.js';

test('the update line reads as the page shows it', () => {
  assert.equal(UPDATE_READY_TEXT + RELOAD_LABEL, 'A new version is ready — Reload');
});

test('each version has its own cache, and a version is required', () => {
  assert.notEqual(cacheNameOf('0.3.6-aaaa'), cacheNameOf('0.3.6-bbbb'));
  for (const bad of ['', undefined, null]) assert.throws(() => cacheNameOf(/** @type {any} */ (bad)), /no version/);
});

test('an activated worker clears the older shell caches and nothing else', () => {
  const current = cacheNameOf('0.3.7-new');
  const cases = [
    { names: [], want: [] },
    { names: [current], want: [] },
    { names: [cacheNameOf('0.3.6-old'), current], want: [cacheNameOf('0.3.6-old')] },
    { names: ['someone-elses-cache', cacheNameOf('0.3.5-x'), current], want: [cacheNameOf('0.3.5-x')] },
  ];
  for (const { names, want } of cases) assert.deepEqual(staleCaches(names, current), want, names.join(', '));
});

test('the shell answers its own files from any sub-path, and leaves the rest to the network', () => {
  const files = ['index.html', 'bundle/app.js', 'bundle/app.css', 'docs/guide.md', 'icons/icon-192.png'];
  const scope = 'https://example.github.io/ravelle-dmx/';
  const cases = [
    ['https://example.github.io/ravelle-dmx/', false, 'index.html'],
    ['https://example.github.io/ravelle-dmx/?from=install', true, 'index.html'],
    ['https://example.github.io/ravelle-dmx/index.html', true, 'index.html'],
    ['https://example.github.io/ravelle-dmx/bundle/app.js', false, 'bundle/app.js'],
    ['https://example.github.io/ravelle-dmx/bundle/app.js?v=2#x', false, 'bundle/app.js'],
    ['https://example.github.io/ravelle-dmx/docs/%67uide.md', false, 'docs/guide.md'],
    // A page address inside the scope opens the app; an unknown file is not the shell's.
    ['https://example.github.io/ravelle-dmx/show', true, 'index.html'],
    ['https://example.github.io/ravelle-dmx/show', false, null],
    ['https://example.github.io/ravelle-dmx/bundle/app.js.map', false, null],
    ['https://example.github.io/ravelle-dmx/bundle/other.js', true, null],
    // Outside the scope, or on another origin (the FTC Live server, a CDN).
    ['https://example.github.io/other/bundle/app.js', false, null],
    ['https://example.github.io/ravelle-dmxx/bundle/app.js', false, null],
    ['http://192.168.1.20/bundle/app.js', false, null],
    ['https://example.github.io/ravelle-dmx/%E0%A4%A', false, null],
  ];
  for (const [url, navigate, want] of cases) {
    assert.equal(shellFileFor(url, scope, files, navigate), want, `${url} (${navigate ? 'page' : 'file'})`);
  }
  assert.equal(shellFileFor('http://localhost:8080/bundle/app.css', 'http://localhost:8080/', files), 'bundle/app.css');
});

test('the new version is taken only while no scene plays and the bridge is not in use', () => {
  const cases = [
    [{ playing: false, link: 'idle', connected: false }, null],
    [{ playing: true, link: 'idle', connected: false }, 'A scene is playing — stop it, then press Reload.'],
    [{ playing: true, link: 'connected', connected: true }, 'A scene is playing — stop it, then press Reload.'],
    [{ playing: false, link: 'connected', connected: true }, 'The Arduino is connected — press Disconnect, then press Reload.'],
    [{ playing: false, link: 'connecting', connected: false }, 'The Arduino is connected — press Disconnect, then press Reload.'],
    [{ playing: false, link: 'lost', connected: false }, 'The Arduino is connected — press Disconnect, then press Reload.'],
  ];
  for (const [show, want] of cases) assert.equal(reloadHold(show), want, JSON.stringify(show));
});
