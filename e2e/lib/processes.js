// Child processes of an end-to-end run. Each child leads its own process
// group, so stopping it also stops whatever it started (the web engine's
// helper processes, for instance), and stopAll() leaves nothing behind.

import { spawn } from 'node:child_process';

const OUTPUT_KEPT = 64 * 1024;

/**
 * One started process: its child, a promise of how it ended, and the tail of
 * what it printed (for a failing test's report).
 */
export class ChildProcess {
  constructor(name, child) {
    this.name = name;
    this.child = child;
    this.pid = child.pid;
    this.exitCode = undefined;
    this.signal = undefined;
    this._output = '';
    const keep = (chunk) => {
      this._output = (this._output + chunk.toString()).slice(-OUTPUT_KEPT);
    };
    child.stdout?.on('data', keep);
    child.stderr?.on('data', keep);
    this.exited = new Promise((resolve) => {
      child.on('exit', (code, signal) => {
        this.exitCode = code;
        this.signal = signal;
        resolve({ code, signal });
      });
      child.on('error', (err) => {
        keep(`\n[${name}] ${err.message}\n`);
        resolve({ code: null, signal: null, error: err });
      });
    });
  }

  get running() {
    return this.exitCode === undefined && this.signal === undefined;
  }

  output() {
    return this._output;
  }

  /** Waits for the process to end; null on time-out. */
  async waitForExit(timeoutMs) {
    let timer;
    const timeout = new Promise((resolve) => {
      timer = setTimeout(() => resolve(null), timeoutMs);
    });
    const result = await Promise.race([this.exited, timeout]);
    clearTimeout(timer);
    return result;
  }

  killGroup(signal) {
    try {
      process.kill(-this.pid, signal);
      return true;
    } catch {
      return false;
    }
  }
}

export class ProcessSet {
  constructor() {
    this._children = new Set();
    this._all = [];
  }

  /**
   * Starts a process in a group of its own.
   * @param {string} name shown in failure reports
   * @param {string} command
   * @param {string[]} args
   * @param {{env?: object, stdio?: Array}} [options]
   * @returns {ChildProcess}
   */
  spawn(name, command, args, options = {}) {
    const child = spawn(command, args, {
      env: options.env ?? process.env,
      stdio: options.stdio ?? ['ignore', 'pipe', 'pipe'],
      detached: true,
    });
    const handle = new ChildProcess(name, child);
    this._children.add(handle);
    this._all.push(handle);
    handle.exited.then(() => {
      // The leader is gone; anything left in its group goes too.
      handle.killGroup('SIGKILL');
    });
    return handle;
  }

  /**
   * Stops one process: the signal to the process itself (so it can end in
   * order), then, after the grace period, SIGKILL to its whole group.
   * @returns {Promise<{code: number|null, signal: string|null}>}
   */
  async stop(handle, { signal = 'SIGTERM', graceMs = 10000 } = {}) {
    if (handle.running) {
      try {
        process.kill(handle.pid, signal);
      } catch {
        // Already gone.
      }
      if ((await handle.waitForExit(graceMs)) === null) handle.killGroup('SIGKILL');
    }
    const result = await handle.exited;
    handle.killGroup('SIGKILL');
    this._children.delete(handle);
    return result;
  }

  /** Stops every process still running, the newest first. */
  async stopAll() {
    const children = [...this._children].reverse();
    for (const child of children) await this.stop(child, { graceMs: 5000 });
  }

  /** The output tails of every process this set started, for a failing test's report. */
  outputs() {
    return this._all.map((c) => `--- ${c.name} (pid ${c.pid})\n${c.output()}`).join('\n');
  }
}
