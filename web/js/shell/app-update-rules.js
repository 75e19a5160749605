// The rules of the browser edition's offline shell: which cache holds which
// version, which requests the shell answers from it, and when the page may
// take a newer version. The service worker and the page share them.

/** The line the page shows once a newer version is cached and waiting. */
export const UPDATE_READY_TEXT = 'A new version is ready — ';
export const RELOAD_LABEL = 'Reload';

const CACHE_PREFIX = 'ravelle-shell-';

/**
 * The name of the cache that holds one version of the shell.
 * @param {string} version the build's version and content hash
 */
export function cacheNameOf(version) {
  if (typeof version !== 'string' || version === '') throw new Error('the shell has no version');
  return CACHE_PREFIX + version;
}

/**
 * The shell's caches that are not the current one: what an activated worker
 * deletes. Caches of anything else on the same origin are left alone.
 * @param {string[]} names every cache name of the origin
 * @param {string} current the current cache's name
 */
export function staleCaches(names, current) {
  return names.filter((name) => name.startsWith(CACHE_PREFIX) && name !== current);
}

/**
 * The shell file a request asks for, as a path relative to the scope, or
 * null when the request is not for the shell (the network answers it). The
 * scope itself, and any page address inside it, is index.html; a query or
 * a fragment does not change the file.
 * @param {string} url the request's address
 * @param {string} scope the worker's scope, ending in "/"
 * @param {readonly string[]} files the shell's files, relative to the scope
 * @param {boolean} [navigate] whether the request is a page navigation
 */
export function shellFileFor(url, scope, files, navigate = false) {
  const u = new URL(url);
  const s = new URL(scope);
  if (u.origin !== s.origin || !u.pathname.startsWith(s.pathname)) return null;
  let rel;
  try {
    rel = decodeURIComponent(u.pathname.slice(s.pathname.length));
  } catch {
    return null;
  }
  if (rel === '') return 'index.html';
  if (files.includes(rel)) return rel;
  // Another address inside the scope that the page itself is opened at.
  return navigate && !rel.includes('.') ? 'index.html' : null;
}

/**
 * Why the page must not take the new version now, as a sentence for the
 * operator, or null when it may. A reload stops the playing scene and drops
 * the bridge, so neither may be under way: the operator stops them first.
 * @param {{playing: boolean, link: string, connected: boolean}} show the live player and the link's status
 */
export function reloadHold({ playing, link, connected }) {
  if (playing) return 'A scene is playing — stop it, then press Reload.';
  if (connected || link === 'connecting' || link === 'lost') {
    return 'The Arduino is connected — press Disconnect, then press Reload.';
  }
  return null;
}
