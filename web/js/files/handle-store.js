// A small key-value store in IndexedDB for what localStorage cannot hold: the
// browser's folder handles, which survive a reload only as structured clones.

const STORE = 'handles';

/**
 * @param {IDBFactory} indexedDB
 * @param {string} [name] the database's name
 * @returns {{get: (key: string) => Promise<any>, set: (key: string, value: any) => Promise<void>,
 *   keys: () => Promise<string[]>}}
 */
export function openHandleStore(indexedDB, name = 'ravelle-files') {
  let opening = null;
  const db = () => {
    opening ??= new Promise((resolve, reject) => {
      const req = indexedDB.open(name, 1);
      req.onupgradeneeded = () => req.result.createObjectStore(STORE);
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => {
        opening = null;
        reject(req.error ?? new Error('the browser’s storage could not be opened'));
      };
    });
    return opening;
  };
  const run = async (mode, act) => {
    const tx = (await db()).transaction(STORE, mode);
    const req = act(tx.objectStore(STORE));
    return new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve(req.result);
      tx.onerror = () => reject(tx.error ?? req.error);
      tx.onabort = () => reject(tx.error ?? new Error('the browser’s storage refused the change'));
    });
  };
  return Object.freeze({
    get: (key) => run('readonly', (s) => s.get(key)),
    set: async (key, value) => {
      await run('readwrite', (s) => s.put(value, key));
    },
    keys: async () => (await run('readonly', (s) => s.getAllKeys())).map(String),
  });
}
