// AutosavePanel: keeps the rig and the scene set each in a named file in a
// folder of the user's choice, written a moment after anything changes.
//
// Its one rule: it never writes over a file it does not own. A file is the
// page's once the page wrote it or opened it from the folder; anything else
// with the same name is left alone and the kind is saved beside it as
// "Name (2)", taking that name. A renamed kind renames its file.
//
// The local store is what the page runs from, and the file is the copy; but
// after a crash the store can be a moment older than the file. So the first
// pass over a file bound before this run reads it before writing: a file that
// holds what the store never saw is taken onto the stage instead of being
// written over (and, when the store had unsaved changes of its own too, those
// are first saved beside it under a free name).
//
// The host's file operations come in as `files` (`__rvFiles`); everything it
// shows goes through the view and the controller's message lines.

import { cleanName, reasonOf } from '../core/util.js';
import { readShow } from '../show/scene-file.js';
import {
  AUTOSAVE_KEY, AUTOSAVE_TICK_MS, KINDS, KIND_NAMES, T, baseOf, comparisonKey, fingerprint, folderList, freeName,
  holdsSame, isKind, readAutosave, sameFile, sameFolder, statusLine, wantName,
} from './autosave-rules.js';

const asText = (data) => JSON.stringify(data, null, 2);

export class AutosavePanel {
  /**
   * @param {object} deps
   * @param {object} deps.controller the MovingHeadController (its data, names, messages, log and applyConfig)
   * @param {ReturnType<import('../core/host-files.js').createFileHooks>['files']|null} deps.files `__rvFiles`
   * @param {import('../views/view.js').NullView} deps.view
   * @param {{get: Function, setJSON: Function}} deps.store
   * @param {{wallNow: Function, setInterval: Function, clearInterval: Function}} deps.time
   * @param {{warn: Function}} [deps.log] where a missing default folder is noted
   */
  constructor({ controller, files, view, store, time, log = console }) {
    this.controller = controller;
    this.files = files;
    this.view = view;
    this.store = store;
    this.time = time;
    this.log = log;
    // The record as last written; it stays in force for the page's life even
    // when the store refuses a write.
    this._settings = readAutosave(store.get(AUTOSAVE_KEY));
    /** Per kind: the comparison key of what was last written or opened; null = nothing yet. */
    this.last = { rig: null, scenes: null };
    /** Per kind: {text, kind} for its status line, or null. */
    this.status = { rig: null, scenes: null };
    /** Per kind: raised by detach, so that a pass under way stands down. */
    this.gen = { rig: 0, scenes: 0 };
    /** A save pass (or an open) is under way. */
    this.busy = false;
    /** {kind, file} of an Open waiting for its second press, or null. */
    this._armed = null;
    // Per kind: whether the bound file has been compared with the store this
    // run (a file bound in an earlier run may hold what the store lost).
    this._checked = { rig: false, scenes: false };
    this._pass = null;
    this._timer = null;
    // The timer runs from the end of mount until unmount, while autosave is on.
    this._mounted = false;
    this._listSeq = { rig: 0, scenes: 0 };
    /** Settles once mount has finished (tests wait on it). */
    this.whenMounted = Promise.resolve(false);
  }

  /** A copy of the stored record: {on, rigDir, sceneDir, rigFile, sceneFile, rigSaved, sceneSaved}. */
  get settings() {
    return { ...this._settings };
  }

  get on() {
    return this._settings.on;
  }

  /** Shows the section, fills unset folders with the defaults, lists them and starts the timer. */
  mount() {
    if (!this.files) return Promise.resolve(false);
    this.whenMounted = this._mount();
    return this.whenMounted;
  }

  async _mount() {
    this.view.autosave.showAutosave();
    this.render();
    if (!this._settings.rigDir || !this._settings.sceneDir) {
      try {
        const dirs = await this.files.defaultDirs();
        const patch = {};
        if (!this._settings.rigDir && typeof dirs?.rigs === 'string' && dirs.rigs !== '') patch.rigDir = dirs.rigs;
        if (!this._settings.sceneDir && typeof dirs?.scenes === 'string' && dirs.scenes !== '') {
          patch.sceneDir = dirs.scenes;
        }
        this._patch(patch);
      } catch (err) {
        this.log.warn(T.noDefaults, reasonOf(err));
      }
    }
    this.render();
    await this.refreshLists();
    this._mounted = true;
    this._keepTicking();
    // At once rather than a tick later: a file newer than the store is taken
    // before anyone works on the older copy.
    if (this._settings.on) await this.tick();
    return true;
  }

  unmount() {
    this._mounted = false;
    this._stopTicking();
  }

  /** The pass every two seconds, only while autosave is on: an idle laptop is not woken for nothing. */
  _keepTicking() {
    if (this._mounted && this._settings.on) this._timer ??= this.time.setInterval(() => this.tick(), AUTOSAVE_TICK_MS);
    else this._stopTicking();
  }

  _stopTicking() {
    if (this._timer !== null) this.time.clearInterval(this._timer);
    this._timer = null;
  }

  // ---- the Autosave section ----

  /** The switch "Save automatically". */
  setOn(on) {
    const value = Boolean(on);
    this._patch({ on: value });
    this._keepTicking();
    this._msg(value ? T.turnedOn : T.turnedOff, value ? 'success' : '');
    this.controller._addLog('sys', value ? T.logOn : T.logOff);
    this.render();
    if (value) return this.tick();
    return Promise.resolve();
  }

  /** "Change…": the folder picker, at the kind's folder. */
  async chooseFolder(kind) {
    if (!isKind(kind) || !this.files) return false;
    const K = KINDS[kind];
    let picked;
    try {
      picked = await this.files.pickFolder(this._settings[K.dir]);
    } catch (err) {
      this._msg(T.chooseFailed(reasonOf(err)), 'error');
      return false;
    }
    if (typeof picked !== 'string' || picked === '') return false;
    const other = KINDS[kind === 'rig' ? 'scenes' : 'rig'];
    // One folder for both would let a rig and a scene set of one name fight over a file.
    if (sameFolder(picked, this._settings[other.dir])) {
      this._msg(T.ownFolders, 'error');
      return false;
    }
    this._patch({ [K.dir]: picked });
    this.detach(kind);
    this._msg(T.willSave(K.word, picked), 'success');
    this.render();
    this.refreshLists();
    this.tick();
    return true;
  }

  /** What is on stage no longer comes from the kind's file: the next save finds it a file of its own. */
  detach(kind) {
    if (!isKind(kind)) return;
    const K = KINDS[kind];
    this._patch({ [K.file]: null, [K.saved]: null });
    this.gen[kind] += 1;
    this.last[kind] = null;
    this.status[kind] = null;
    this.render();
  }

  /** The folder line and status line of each kind, and the switch. */
  render() {
    const s = this._settings;
    const configured = Boolean(this.controller.configured);
    const kinds = {};
    for (const kind of KIND_NAMES) {
      const dir = s[KINDS[kind].dir];
      kinds[kind] = {
        folder: dir ?? T.noFolder,
        chosen: dir !== null,
        status: statusLine({ on: s.on, status: this.status[kind], kind, configured }),
      };
    }
    this.view.autosave.renderAutosave({ on: s.on, kinds });
  }

  // ---- saving ----

  /** Every 2 s and on demand: one pass over the rig, then the scenes. Nothing while a pass runs. */
  tick() {
    if (!this.files || !this._settings.on || this.busy) return Promise.resolve();
    return this._run(async () => {
      for (const kind of KIND_NAMES) await this._syncReporting(kind);
    });
  }

  /** _sync, its failure made the kind's status. The error text, or null when it went through. */
  async _syncReporting(kind) {
    const gen = this.gen[kind];
    try {
      await this._sync(kind);
      return null;
    } catch (err) {
      const error = reasonOf(err);
      if (gen === this.gen[kind]) this._failed(kind, error);
      return error;
    }
  }

  _failed(kind, error) {
    const text = T.saveFailed(error);
    // Said once, not every two seconds while a folder stays out of reach.
    if (this.status[kind]?.text !== text) this.controller._addLog('err', T.saveFailedLog(KINDS[kind].word, error));
    this.status[kind] = { text, kind: 'error' };
    this.render();
  }

  /** Runs one pass with `busy` held. */
  _run(work) {
    this.busy = true;
    const pass = (async () => {
      try {
        await work();
      } finally {
        this.busy = false;
        this._pass = null;
      }
    })();
    this._pass = pass;
    return pass;
  }

  /**
   * Saves one kind: settles its file name (first save, rename, or a free
   * "(n)" name beside somebody else's file), then writes when the data
   * changed. A detach meanwhile makes it stand down after the host call.
   */
  async _sync(kind) {
    const c = this.controller;
    const K = KINDS[kind];
    const dir = this._settings[K.dir];
    if (!dir) return;
    // The app's own default heads are not a rig anybody made.
    if (kind === 'rig' && !c.configured) return;
    const gen = this.gen[kind];
    const stale = () => gen !== this.gen[kind];

    if (!this._checked[kind] && this._settings[K.file]) {
      const goOn = await this._recover(kind, dir, stale);
      if (!goOn || stale()) return;
    }

    const want = this._wantName(kind);
    const bound = this._settings[K.file];
    // A name set from the file ("… (2)") may have been cut to the name's
    // length limit: the file still answers to the name made from it.
    if (bound === null || (bound !== want && wantName(cleanName(baseOf(bound)), kind) !== want)) {
      const settled = await this._settle(kind, dir, want, stale);
      if (!settled) return;
    }

    const data = this._data(kind);
    const key = comparisonKey(data);
    if (key === this.last[kind]) return;
    const file = this._settings[K.file];
    await this.files.write(dir, file, asText(data));
    if (stale()) return;
    const fresh = this.last[kind] === null;
    this.last[kind] = key;
    this._checked[kind] = true;
    this._patch({ [K.saved]: fingerprint(key) });
    this.status[kind] = { text: T.savedAs(file, this.time.wallNow()), kind: 'success' };
    this.render();
    if (fresh) this.refreshLists();
  }

  _wantName(kind) {
    return wantName(this.controller.names[kind] ?? '', kind);
  }

  /**
   * Finds the kind its file: its own file renamed, a file that already holds
   * exactly this data adopted, or the first free "(n)" name. False when it
   * stood down.
   */
  async _settle(kind, dir, want, stale) {
    const c = this.controller;
    const K = KINDS[kind];
    const file = this._settings[K.file];
    const listed = await this.files.list(dir);
    if (stale()) return false;
    /** lower-case name → the name as listed */
    const taken = new Map(listed.map((entry) => [entry.name.toLowerCase(), entry.name]));
    const own = file ? taken.get(file.toLowerCase()) ?? null : null;
    if (own) taken.delete(own.toLowerCase());

    let target = want;
    let savedKey = null;
    const there = taken.get(want.toLowerCase());
    if (there) {
      const sameKey = own ? null : await this._holdsSame(kind, dir, there);
      if (stale()) return false;
      if (sameKey !== null) {
        // Written to as it is listed, so that a case-sensitive disk gets no twin.
        target = there;
        savedKey = sameKey;
      } else {
        target = freeName(baseOf(want), new Set(taken.keys()));
      }
    }
    if (own && own !== target) {
      await this.files.rename(dir, own, target);
      if (stale()) return false;
    }
    // A renamed file still holds what was last written to it.
    this._patch(own
      ? { [K.file]: target }
      : { [K.file]: target, [K.saved]: savedKey === null ? null : fingerprint(savedKey) });
    this.last[kind] = null;
    this._checked[kind] = true;
    const moved = !sameFile(target, want);
    if (c.names[kind] === '' || moved) c.setName(kind, baseOf(target));
    if (moved) this._say(kind, T.alongside(K.word, baseOf(want), baseOf(target)), '');
    this.refreshLists();
    return true;
  }

  /** The comparison key of the file when it holds exactly this data; null for anything else, failures included. */
  async _holdsSame(kind, dir, file) {
    try {
      const data = JSON.parse(await this.files.read(dir, file));
      return holdsSame(kind, data, this._data(kind)) ? comparisonKey(data) : null;
    } catch {
      return null;
    }
  }

  /**
   * The first pass over a file bound in an earlier run. The record's
   * fingerprint says what this page last wrote there; the store's data is
   * what the page runs from.
   * - the file holds the store's data, or what was last written: nothing
   *   is lost by writing the store's data over it;
   * - otherwise the file holds what the store never saw (the store lost its
   *   last moments in a crash, or the file was written from elsewhere): it is
   *   taken onto the stage, and if the store had unsaved changes too, they
   *   are saved beside it under a free name first;
   * - a file that no longer reads as the kind is left alone, and the kind
   *   saved beside it.
   * False when it stood down (or must be tried again).
   */
  async _recover(kind, dir, stale) {
    const c = this.controller;
    const K = KINDS[kind];
    const file = this._settings[K.file];
    const listed = await this.files.list(dir);
    if (stale()) return false;
    const entry = listed.find((e) => sameFile(e.name, file));
    // Nothing there to lose: the write makes it (and marks the file checked).
    if (!entry) return true;
    const parsed = this._parse(kind, await this.files.read(dir, entry.name));
    if (stale()) return false;
    this._checked[kind] = true;

    if (parsed.error) {
      const note = T.unreadable(entry.name, K.word, parsed.error);
      this._patch({ [K.file]: null, [K.saved]: null });
      this.last[kind] = null;
      this.status[kind] = { text: note, kind: 'error' };
      c._addLog('err', '! ' + T.tookFileLog(note));
      this.render();
      return true;
    }

    const current = this._data(kind);
    const fileKey = comparisonKey(parsed.data);
    const ownKey = comparisonKey(current);
    const saved = this._settings[K.saved];
    if (fileKey === ownKey || fingerprint(fileKey) === saved) {
      this.last[kind] = fileKey;
      return true;
    }

    let aside = null;
    if (fingerprint(ownKey) !== saved) {
      aside = freeName(baseOf(entry.name), new Set(listed.map((e) => e.name.toLowerCase())));
      await this.files.write(dir, aside, asText(current));
      if (stale()) return false;
    }
    this._take(kind, parsed, entry.name);
    const text = T.tookFile(entry.name, K.word) + (aside ? T.keptAside(aside) : '');
    this.status[kind] = { text, kind: 'success' };
    c._addLog('sys', T.tookFileLog(text));
    this.render();
    this.refreshLists();
    return true;
  }

  // ---- opening ----

  /**
   * The Open button of a listed file. Never in Show mode; with autosave off
   * the first press only arms (what is on stage is in no file), and the
   * second press on the same file opens it.
   * @returns {Promise<boolean>} whether the file was opened
   */
  async open(kind, file) {
    if (!isKind(kind) || !this.files) return false;
    const c = this.controller;
    const K = KINDS[kind];
    if (c.uiMode === 'show') {
      this._say(kind, T.leaveShow(K.word), 'error');
      return false;
    }
    if (!this._settings.on) {
      const armed = this._armed;
      if (!armed || armed.kind !== kind || armed.file !== file) {
        this._armed = { kind, file };
        this.refreshLists();
        this._say(kind, T.armed(K.word), 'error');
        return false;
      }
    }
    this._armed = null;
    // One pass at a time: a save under way finishes first.
    while (this._pass) await this._pass;
    let opened = false;
    await this._run(async () => {
      opened = await this._open(kind, file);
    });
    return opened;
  }

  async _open(kind, file) {
    const c = this.controller;
    const K = KINDS[kind];
    const dir = this._settings[K.dir];
    if (this._settings.on) {
      // The current one is saved first; if it cannot be, it is not thrown away.
      const error = await this._syncReporting(kind);
      if (error !== null) {
        this._say(kind, T.openFailed(file, error), 'error');
        return false;
      }
    }
    const gen = this.gen[kind];
    let parsed;
    try {
      parsed = this._parse(kind, await c.withBusy(T.opening, () => this.files.read(dir, file)));
    } catch (err) {
      this.refreshLists();
      this._say(kind, T.openFailed(file, reasonOf(err)), 'error');
      return false;
    }
    // Something else replaced what is on stage meanwhile: that came last.
    if (gen !== this.gen[kind]) return false;
    if (parsed.notJson) {
      this.refreshLists();
      this._say(kind, T.openFailed(file, parsed.error), 'error');
      return false;
    }
    if (parsed.error) {
      this._say(kind, parsed.error, 'error');
      return false;
    }
    // Show mode may have begun while the current one was saved or the file read.
    if (c.uiMode === 'show') {
      this._say(kind, T.leaveShow(K.word), 'error');
      return false;
    }
    this._take(kind, parsed, file);
    this.status[kind] = { text: T.opened(file), kind: 'success' };
    this._say(kind, T.openedSay(file), 'success');
    this.render();
    this.refreshLists();
    return true;
  }

  /**
   * Puts a read file on stage and binds the kind to it, named after it so
   * that the next save goes straight back into it.
   */
  _take(kind, parsed, file) {
    const c = this.controller;
    const K = KINDS[kind];
    if (kind === 'rig') c.applyConfig(parsed.rig, 'opened from ' + file);
    else c._mergeScenes(parsed.show, 'replace');
    c.setName(kind, baseOf(file));
    this._patch({ [K.file]: file, [K.saved]: fingerprint(comparisonKey(parsed.data)) });
    this.last[kind] = comparisonKey(this._data(kind));
    this._checked[kind] = true;
  }

  /** {data, rig} or {data, show}; {error} when it is not the kind's file ({error, notJson} when not JSON). */
  _parse(kind, text) {
    let data;
    try {
      data = JSON.parse(text);
    } catch {
      return { error: T.notJson, notJson: true };
    }
    if (kind === 'rig') {
      const rig = this.controller._readConfig(data);
      return rig.error ? { error: rig.error } : { data, rig };
    }
    const read = readShow(data);
    return read.error ? { error: read.error } : { data, show: read.show };
  }

  // ---- the folder lists ----

  /** Lists both folders under Rig files and Scene files (and brings the section's lines up to date). */
  async refreshLists() {
    if (!this.files) return;
    this.render();
    await Promise.all(KIND_NAMES.map((kind) => this._refreshList(kind)));
  }

  async _refreshList(kind) {
    const seq = ++this._listSeq[kind];
    const K = KINDS[kind];
    const dir = this._settings[K.dir];
    let entries = [];
    let error = null;
    if (dir) {
      try {
        const listed = await this.files.list(dir);
        entries = Array.isArray(listed) ? listed : [];
      } catch (err) {
        error = reasonOf(err);
      }
    }
    // A newer listing of this kind has been asked for meanwhile.
    if (seq !== this._listSeq[kind]) return;
    this.view.autosave.renderFolderList(kind, folderList({
      kind, dir: this._settings[K.dir], entries, file: this._settings[K.file], armed: this._armed, now: this.time.wallNow(),
      error,
    }));
  }

  // ---- helpers ----

  _data(kind) {
    return kind === 'rig' ? this.controller.rigFileData() : this.controller.sceneFileData();
  }

  _patch(patch) {
    this._settings = { ...this._settings, ...patch };
    this.store.setJSON(AUTOSAVE_KEY, this._settings);
  }

  /** Where the list of files is: the Rig files or the Scene files message line. */
  _say(kind, text, tone) {
    if (kind === 'rig') this.controller._menuMsg(text, tone);
    else this.controller._sceneMsg(text, tone);
  }

  /** The Autosave section's message line. */
  _msg(text, tone) {
    this.view.autosave.renderAutosaveMsg({ text, kind: tone });
  }
}
