// Storage-like backings for the store wrapper: a Map-backed one that keeps
// what is written, and one that throws on every call (blocked storage).

export class MemoryStorage {
  constructor(entries = {}) {
    this.map = new Map(Object.entries(entries));
    this.writes = [];
  }

  getItem(key) {
    return this.map.has(key) ? this.map.get(key) : null;
  }

  setItem(key, value) {
    this.writes.push(key);
    this.map.set(key, String(value));
  }

  removeItem(key) {
    this.map.delete(key);
  }

  /** The stored JSON under key, parsed. */
  json(key) {
    return JSON.parse(this.map.get(key));
  }
}

export class ThrowingStorage {
  getItem() {
    throw new Error('storage blocked');
  }

  setItem() {
    throw new Error('storage blocked');
  }

  removeItem() {
    throw new Error('storage blocked');
  }
}
