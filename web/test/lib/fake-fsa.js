// File System Access handles in memory: folders and files with the calls the
// page makes (entries, getFileHandle, removeEntry, isSameEntry, the
// permission pair, createWritable that replaces the file only on close, and
// move when asked for). `permission` and `request` say how the browser
// answers the leave to write; `request` may be an Error, thrown as the
// browser throws without a fresh press.

let clock = Date.UTC(2026, 4, 1, 18, 0, 0);

export class FakeFile {
  constructor(folder, name) {
    this.kind = 'file';
    this.folder = folder;
    this.name = name;
  }

  get _data() {
    const data = this.folder.files.get(this.name);
    if (!data) throw Object.assign(new Error('A requested file or directory could not be found.'), { name: 'NotFoundError' });
    return data;
  }

  async getFile() {
    const { text, modified } = this._data;
    return { text: async () => text, lastModified: modified };
  }

  async createWritable() {
    const parts = [];
    const folder = this.folder;
    const name = this.name;
    return {
      write: async (data) => {
        if (folder.failWrites) throw new Error(folder.failWrites);
        parts.push(typeof data === 'string' ? data : new TextDecoder().decode(data));
      },
      close: async () => {
        folder.files.set(name, { text: parts.join(''), modified: (clock += 1000) });
      },
      abort: async () => {
        parts.length = 0;
      },
    };
  }

  async isSameEntry(other) {
    return other === this || (other?.folder === this.folder && other?.name === this.name);
  }
}

export class FakeFolder {
  constructor(name, { permission = 'granted', request = 'granted', move = true } = {}) {
    this.kind = 'directory';
    this.name = name;
    /** name → {text, modified} */
    this.files = new Map();
    this.subfolders = new Set();
    this.permission = permission;
    this.request = request;
    this.requests = 0;
    this.failWrites = null;
    this.withMove = move;
  }

  put(name, text, modified = (clock += 1000)) {
    this.files.set(name, { text, modified });
  }

  text(name) {
    return this.files.get(name)?.text;
  }

  async queryPermission() {
    return this.permission;
  }

  async requestPermission() {
    this.requests += 1;
    if (this.request instanceof Error) throw this.request;
    this.permission = this.request;
    return this.request;
  }

  async isSameEntry(other) {
    return other === this;
  }

  async* entries() {
    for (const name of this.subfolders) yield [name, { kind: 'directory', name }];
    for (const name of [...this.files.keys()]) yield [name, this._handle(name)];
  }

  _handle(name) {
    const handle = new FakeFile(this, name);
    if (this.withMove) {
      handle.move = async (to) => {
        const data = this.files.get(handle.name);
        this.files.delete(handle.name);
        this.files.set(to, data);
        handle.name = to;
      };
    }
    return handle;
  }

  async getFileHandle(name, { create = false } = {}) {
    if (this.subfolders.has(name)) throw Object.assign(new Error('not a file'), { name: 'TypeMismatchError' });
    if (!this.files.has(name)) {
      if (!create) throw Object.assign(new Error('A requested file or directory could not be found.'), { name: 'NotFoundError' });
      this.files.set(name, { text: '', modified: (clock += 1000) });
    }
    return this._handle(name);
  }

  async removeEntry(name) {
    if (!this.files.delete(name)) throw Object.assign(new Error('not found'), { name: 'NotFoundError' });
  }
}

/** The store as the page keeps it in IndexedDB, in a Map. */
export function memoryStore() {
  const map = new Map();
  return {
    map,
    get: async (key) => map.get(key),
    set: async (key, value) => {
      map.set(key, value);
    },
    keys: async () => [...map.keys()],
  };
}

export const abortError = () => Object.assign(new Error('The user aborted a request.'), { name: 'AbortError' });
