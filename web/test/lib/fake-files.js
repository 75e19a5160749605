// Folders in memory behind the page's named-files hook (`__rvFiles`), with
// the host's answers where autosave depends on them: listing newest first,
// a rename that refuses another file's name but allows a change of case,
// and reads of a missing file failing. A folder exists once written to.
// Tests can make the next calls of one command fail, or hold them until
// they answer by hand.

import { deferred } from './deferred.js';

export class FakeFolders {
  constructor({ now = () => Date.UTC(2026, 4, 1, 18, 0, 0) } = {}) {
    this.now = now;
    /** dir → Map(name → {text, modified}) */
    this.dirs = new Map();
    /** Every call, as [command, ...args]. */
    this.calls = [];
    /** command → error text for its next calls (until cleared). */
    this.failing = new Map();
    /** command → list of deferreds: each call waits for the test. */
    this.holding = new Map();
    this.picked = null;
    this.defaults = { rigs: '/docs/Ravelle DMX/Rigs', scenes: '/docs/Ravelle DMX/Scenes' };
    this._tick = 0;
    const self = this;
    this.files = {
      pickFolder: (start) => self._do('pickFolder', [start], () => self.picked),
      defaultDirs: () => self._do('defaultDirs', [], () => ({ ...self.defaults })),
      list: (dir) => self._do('list', [dir], () => self.list(dir)),
      read: (dir, name) => self._do('read', [dir, name], () => {
        const file = self._find(dir, name);
        if (!file) throw `could not read ${dir}/${name}: No such file or directory`;
        return file.text;
      }),
      write: (dir, name, data) => self._do('write', [dir, name], () => {
        self.put(dir, name, data);
        return null;
      }),
      rename: (dir, from, to) => self._do('rename', [dir, from, to], () => {
        const folder = self.dirs.get(dir);
        const file = folder?.get(from);
        if (!file) throw `could not rename ${from} to ${to}: No such file or directory`;
        const there = [...folder.keys()].find((n) => n.toLowerCase() === to.toLowerCase());
        if (there && from.toLowerCase() !== to.toLowerCase()) throw `there is already a file called ${to}`;
        folder.delete(from);
        folder.set(to, file);
        return null;
      }),
    };
  }

  async _do(command, args, work) {
    this.calls.push([command, ...args]);
    const held = this.holding.get(command);
    if (held) {
      const gate = deferred();
      held.push(gate);
      await gate.promise;
    }
    await null;
    const error = this.failing.get(command);
    if (error !== undefined) throw error;
    return work();
  }

  /** Puts a file in a folder as somebody else would, a moment newer than the last. */
  put(dir, name, text) {
    if (!this.dirs.has(dir)) this.dirs.set(dir, new Map());
    this.dirs.get(dir).set(name, { text, modified: this.now() + ++this._tick });
  }

  _find(dir, name) {
    return this.dirs.get(dir)?.get(name) ?? null;
  }

  /** The file's text, or null. */
  text(dir, name) {
    return this._find(dir, name)?.text ?? null;
  }

  /** The file parsed. */
  json(dir, name) {
    return JSON.parse(this.text(dir, name));
  }

  /** Names in the folder, sorted. */
  names(dir) {
    return [...(this.dirs.get(dir)?.keys() ?? [])].sort();
  }

  list(dir) {
    const folder = this.dirs.get(dir);
    if (!folder) return [];
    return [...folder.entries()]
      .map(([name, f]) => ({ name, modified: f.modified }))
      .sort((a, b) => b.modified - a.modified || (a.name < b.name ? -1 : 1));
  }

  /** How many calls of one command were made. */
  count(command) {
    return this.calls.filter((c) => c[0] === command).length;
  }
}
