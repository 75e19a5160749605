// The page's persistent store and its per-tab store, wrapped so that a
// missing, malformed or unreadable value always reads as the caller's default
// and a failed write (no storage, quota, privacy mode) never throws.

/**
 * Wraps a Storage-like object ({getItem, setItem, removeItem}); null stands
 * for a store that cannot be reached at all.
 * @param {Storage|null} backing
 */
export function makeStore(backing) {
  /**
   * {ok: false} when the store cannot be read; else {ok: true, value: text or null}.
   * @param {string} key
   * @returns {{ok: boolean, value: string|null}}
   */
  const read = (key) => {
    try {
      if (!backing) return { ok: false, value: null };
      const value = backing.getItem(key);
      return { ok: true, value: typeof value === 'string' ? value : null };
    } catch {
      return { ok: false, value: null };
    }
  };

  /** @param {(backing: Storage) => void} fn */
  const write = (fn) => {
    try {
      if (!backing) return false;
      fn(backing);
      return true;
    } catch {
      return false;
    }
  };

  return {
    read,
    /**
     * The stored text, or def when missing or unreadable.
     * @param {string} key
     * @param {any} [def]
     * @returns {any}
     */
    get(key, def = null) {
      const r = read(key);
      return r.value === null ? def : r.value;
    },
    /**
     * The stored JSON value, or def when missing, unreadable, not JSON, or
     * (with a test) when the parsed value fails test.
     * @param {string} key
     * @param {any} [def]
     * @param {((value: any) => boolean)|null} [test]
     * @returns {any}
     */
    getJSON(key, def = null, test = null) {
      const text = read(key).value;
      if (text === null) return def;
      try {
        const value = JSON.parse(text);
        return test && !test(value) ? def : value;
      } catch {
        return def;
      }
    },
    /**
     * Stores String(value); false when the write failed.
     * @param {string} key
     * @param {unknown} value
     */
    set(key, value) {
      return write((b) => b.setItem(key, String(value)));
    },
    /**
     * @param {string} key
     * @param {unknown} value
     */
    setJSON(key, value) {
      return write((b) => b.setItem(key, JSON.stringify(value)));
    },
    /**
     * Stores String(value); null when written, else why not (for a message that names it).
     * @param {string} key
     * @param {unknown} value
     * @returns {string|null}
     */
    trySet(key, value) {
      if (!backing) return 'storage is not available';
      try {
        backing.setItem(key, String(value));
        return null;
      } catch (/** @type {any} */ err) {
        return (err && typeof err.message === 'string' && err.message) || String(err);
      }
    },
    /** @param {string} key */
    remove(key) {
      return write((b) => b.removeItem(key));
    },
    /**
     * True when a value is stored under key (false when unreadable).
     * @param {string} key
     */
    has(key) {
      return read(key).value !== null;
    },
  };
}

/**
 * @param {'localStorage'|'sessionStorage'} name
 * @returns {Storage|null}
 */
function browserStorage(name) {
  try {
    return globalThis[name] ?? null;
  } catch {
    // Touching the storage itself throws where the browser forbids it.
    return null;
  }
}

/** @typedef {ReturnType<typeof makeStore>} Store */

/** @type {Store|null} */
let local = null;
/** @type {Store|null} */
let session = null;

/** The page's persistent store (localStorage), one wrapper for the page's life. */
export function localStore() {
  local ??= makeStore(browserStorage('localStorage'));
  return local;
}

/** The per-tab store (sessionStorage), cleared when the tab closes. */
export function sessionStore() {
  session ??= makeStore(browserStorage('sessionStorage'));
  return session;
}
