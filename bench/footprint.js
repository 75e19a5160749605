// The footprint benchmark: what the app costs a machine to start and to keep
// open, beside a bare QtWebEngine window showing a blank page (the web
// engine's own floor). Each start is a fresh session: its own Xvfb and a
// throw-away home, as a newcomer's first start. Prints figures; passes or
// fails nothing. See README.md.
//
//   node bench/footprint.js [--runs N] [--idle-seconds N]

import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import puppeteer from 'puppeteer-core';

import { APP_URL, createSession, delay, hostBinary, waitFor } from '../e2e/lib/session.js';

const BUILD = process.env.BUILD_DIR
  ? path.resolve(process.env.BUILD_DIR)
  : path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../build');
const APP_TITLE = 'Ravelle DMX Controller';
const BARE_TITLE = 'Bare web engine';
// From the window shown to the moment memory is read and the idle
// measurement starts: at least this long, and then until the tree has been
// quiet (under 2 % of a core) for two seconds, or SETTLE_MAX_MS more have
// passed: on a loaded machine, drawing the first frames in software can run
// on for a while.
const REST_MS = 6000;
const QUIET_SHARE = 0.02;
const SETTLE_MAX_MS = 20000;

const { values: options } = parseArgs({
  options: {
    runs: { type: 'string', default: '5' },
    'idle-seconds': { type: 'string', default: '30' },
  },
});
const runs = Number(options.runs);
const idleSeconds = Number(options['idle-seconds']);
if (!(Number.isInteger(runs) && runs > 0)) throw new Error('--runs takes a positive whole number');
if (!(idleSeconds > 0)) throw new Error('--idle-seconds takes a positive number');

// ---- the process tree, from /proc ----

function readText(file) {
  try {
    return readFileSync(file, 'utf8');
  } catch {
    return null;
  }
}

/** pid → parent pid of every process there is. */
function parents() {
  const map = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = readText(`/proc/${name}/stat`);
    if (!stat) continue;
    // The name in parentheses may hold spaces; the fields after it do not.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    map.set(Number(name), Number(fields[1]));
  }
  return map;
}

/** The process and every process under it. */
function tree(rootPid) {
  const byParent = new Map();
  for (const [pid, ppid] of parents()) {
    if (!byParent.has(ppid)) byParent.set(ppid, []);
    byParent.get(ppid).push(pid);
  }
  const all = [];
  const queue = [rootPid];
  while (queue.length) {
    const pid = queue.shift();
    all.push(pid);
    queue.push(...(byParent.get(pid) ?? []));
  }
  return all;
}

function helperType(pid) {
  const args = (readText(`/proc/${pid}/cmdline`) ?? '').split('\0');
  const type = args.find((a) => a.startsWith('--type='))?.slice(7) ?? 'other';
  const sub = args.find((a) => a.startsWith('--utility-sub-type='))?.slice(19);
  return sub ? `${type} (${sub.replace(/\.mojom\./, ' ')})` : type;
}

/**
 * What a process of the tree is: the program itself, or the web engine
 * helper's --type. A renderer is forked from the zygote and keeps its
 * command line, so a zygote's child is named for what it is.
 */
const kinds = new Map();
function kindOf(pid, rootPid) {
  if (pid === rootPid) return 'main process (browser, GPU thread, host)';
  const key = `${rootPid}/${pid}`;
  if (!kinds.has(key)) {
    const type = helperType(pid);
    const parent = parents().get(pid);
    kinds.set(key, type === 'zygote' && parent !== rootPid && helperType(parent) === 'zygote' ? 'renderer' : type);
  }
  return kinds.get(key);
}

/**
 * Resident, proportional and private set size of every process of the tree,
 * in kB, and proportional by kind. Private is what no other process maps:
 * unlike the proportional size it does not move with what else runs.
 */
function memory(rootPid) {
  const byKind = new Map();
  let rss = 0;
  let pss = 0;
  let own = 0;
  for (const pid of tree(rootPid)) {
    const rollup = readText(`/proc/${pid}/smaps_rollup`);
    if (!rollup) continue;
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
    const kind = kindOf(pid, rootPid);
    const entry = byKind.get(kind) ?? { rss: 0, pss: 0, count: 0 };
    entry.rss += field('Rss');
    entry.pss += field('Pss');
    entry.count += 1;
    byKind.set(kind, entry);
    rss += field('Rss');
    pss += field('Pss');
    own += field('Private_Clean') + field('Private_Dirty');
  }
  return { rss, pss, own, byKind };
}

/** CPU time (ns) of every thread of the tree: key → {ns, process kind, thread name}. */
function threadTimes(rootPid) {
  const times = new Map();
  for (const pid of tree(rootPid)) {
    let tids;
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    const kind = kindOf(pid, rootPid);
    for (const tid of tids) {
      const sched = readText(`/proc/${pid}/task/${tid}/schedstat`);
      if (!sched) continue;
      const name = (readText(`/proc/${pid}/task/${tid}/comm`) ?? '?').trim();
      times.set(`${pid}/${tid}`, { ns: Number(sched.split(' ')[0]), kind, name });
    }
  }
  return times;
}

/**
 * CPU used by the tree over `seconds`, as a share of one core, with the
 * busiest threads. Sampled each second, so threads that come and go in
 * between count too.
 */
async function idleCpu(rootPid, seconds) {
  const first = threadTimes(rootPid);
  const last = new Map(first);
  const started = process.hrtime.bigint();
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    await delay(Math.min(1000, Math.max(0, end - Date.now())));
    for (const [key, t] of threadTimes(rootPid)) last.set(key, t);
  }
  const wallNs = Number(process.hrtime.bigint() - started);
  const threads = [];
  for (const [key, t] of last) threads.push({ ...t, ns: t.ns - (first.get(key)?.ns ?? 0) });
  const totalNs = threads.reduce((sum, t) => sum + t.ns, 0);
  const byKind = new Map();
  for (const t of threads) byKind.set(t.kind, (byKind.get(t.kind) ?? 0) + t.ns);
  threads.sort((a, b) => b.ns - a.ns);
  return {
    share: totalNs / wallNs,
    byKind: new Map([...byKind].map(([kind, ns]) => [kind, ns / wallNs])),
    busiest: threads.filter((t) => t.ns > 0).slice(0, 6).map((t) => ({ ...t, share: t.ns / wallNs })),
  };
}

/** CPU used by the tree over ms, as a share of one core. */
async function cpuShare(rootPid, ms) {
  const before = threadTimes(rootPid);
  await delay(ms);
  let ns = 0;
  for (const [key, t] of threadTimes(rootPid)) ns += t.ns - (before.get(key)?.ns ?? 0);
  return ns / (ms * 1e6);
}

// ---- one start ----

/**
 * Starts the window watcher; resolves once it listens, with `shown`: a
 * promise of the moment the window is mapped.
 */
async function watchWindow(session, title) {
  const watcher = session.spawn('window watch', path.join(BUILD, 'bench_window_watch'), [title]);
  const lines = createInterface({ input: watcher.child.stdout });
  const next = () => new Promise((resolve, reject) => {
    lines.once('line', resolve);
    watcher.exited.then(() => reject(new Error(`the window watcher ended:\n${watcher.output()}`)));
  });
  if ((await next()) !== 'watching') throw new Error('the window watcher did not start');
  return { shown: next().then((ns) => BigInt(ns)) };
}

/**
 * One start in a fresh session: ms to the window shown; memory after the
 * rest; with `debugPort`, ms to interactive read from the page's own mark
 * (after the rest, so that nothing talks to the page while it starts); with
 * `idle`, the idle CPU measurement after the rest.
 */
async function oneStart({ binary, title, debug = false, idle = false }) {
  const session = await createSession();
  try {
    const { shown } = await watchWindow(session, title);
    const env = {};
    let port = null;
    if (debug) {
      port = 20000 + Math.floor(Math.random() * 20000);
      env.QTWEBENGINE_REMOTE_DEBUGGING = String(port);
    }
    const launchedWall = Date.now();
    const launched = process.hrtime.bigint();
    const handle = session.spawn('program', binary, [], { env });
    const ended = handle.exited.then(() => {
      throw new Error(`the program ended at start:\n${handle.output()}`);
    });
    const windowMs = Number((await Promise.race([shown, ended])) - launched) / 1e6;
    await delay(REST_MS);
    const settleEnd = Date.now() + SETTLE_MAX_MS;
    while ((await cpuShare(handle.pid, 2000)) > QUIET_SHARE && Date.now() < settleEnd);
    if (!handle.running) throw new Error(`the program ended:\n${handle.output()}`);
    const result = { windowMs, memory: memory(handle.pid) };
    if (idle) result.cpu = await idleCpu(handle.pid, idleSeconds);
    if (debug) result.interactiveMs = (await readyMark(port)) - launchedWall;
    await session.processes.stop(handle);
    return result;
  } finally {
    await session.close();
  }
}

/** The page's "ready" mark as wall-clock ms, read over the debugging port. */
async function readyMark(port) {
  const browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
  try {
    const target = await browser.waitForTarget((t) => t.type() === 'page' && t.url() === APP_URL, { timeout: 15000 });
    const page = await target.page();
    return await waitFor(() => page.evaluate(() => {
      const mark = performance.getEntriesByName('ready', 'mark')[0];
      return mark ? performance.timeOrigin + mark.startTime : null;
    }), { what: 'the page to be ready' });
  } finally {
    await browser.disconnect();
  }
}

async function measure(label, start) {
  const results = [];
  for (let n = 0; n < runs; n++) {
    process.stderr.write(`  ${label}: start ${n + 1} of ${runs}${start.idle && n === runs - 1 ? `, then ${idleSeconds} s idle` : ''}\n`);
    results.push(await oneStart({ ...start, idle: start.idle && n === runs - 1 }));
  }
  return results;
}

// ---- figures ----

function median(values) {
  const sorted = values.filter((v) => v !== undefined).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const fmt = (x, digits = 0, width = 9) => (Number.isFinite(x) ? x.toFixed(digits) : '-').padStart(width);
const mb = (kB) => kB / 1024;

function row(label, results) {
  const cpu = results.find((r) => r.cpu)?.cpu;
  return `  ${label.padEnd(34)}${fmt(median(results.map((r) => r.windowMs)))}${fmt(median(results.map((r) => r.interactiveMs)), 0, 13)}`
    + `${fmt(mb(median(results.map((r) => r.memory.rss))), 0, 11)}${fmt(mb(median(results.map((r) => r.memory.pss))), 0, 11)}`
    + `${fmt(mb(median(results.map((r) => r.memory.own))), 0, 11)}${fmt(cpu ? cpu.share * 100 : NaN, 2, 12)}`;
}

function ratioRow(label, app, bare) {
  const ratio = (f) => {
    const r = median(app.map(f)) / median(bare.map(f));
    return Number.isFinite(r) ? `${r.toFixed(2)}×` : '-';
  };
  const cpu = (rs) => rs.find((r) => r.cpu)?.cpu.share;
  const cpuRatio = cpu(app) / cpu(bare);
  return `  ${label.padEnd(34)}${ratio((r) => r.windowMs).padStart(9)}${''.padStart(13)}`
    + `${ratio((r) => r.memory.rss).padStart(11)}${ratio((r) => r.memory.pss).padStart(11)}${ratio((r) => r.memory.own).padStart(11)}`
    + `${(Number.isFinite(cpuRatio) ? `${cpuRatio.toFixed(1)}×` : '-').padStart(12)}`;
}

function breakdown(label, results) {
  const last = results.at(-1);
  console.log(`\n${label}, by process (the last start): memory PSS (MB), idle CPU (% of a core)`);
  const kinds = new Set([...last.memory.byKind.keys(), ...(last.cpu?.byKind.keys() ?? [])]);
  for (const kind of kinds) {
    const m = last.memory.byKind.get(kind);
    const c = last.cpu?.byKind.get(kind);
    console.log(`  ${(kind + (m && m.count > 1 ? ` ×${m.count}` : '')).padEnd(40)}${fmt(m ? mb(m.pss) : NaN, 0, 7)}`
      + `${fmt(c === undefined ? NaN : c * 100, 2, 9)}`);
  }
  if (last.cpu?.busiest.length) {
    console.log('  busiest threads:');
    for (const t of last.cpu.busiest) console.log(`    ${`${t.kind} / ${t.name}`.padEnd(38)}${''.padStart(7)}${fmt(t.share * 100, 2, 9)}`);
  }
}

const app = await measure('app', { binary: hostBinary(), title: APP_TITLE, idle: true });
const debugged = await measure('app with remote debugging', { binary: hostBinary(), title: APP_TITLE, debug: true });
const bare = await measure('bare web engine', { binary: path.join(BUILD, 'bench_bare_engine'), title: BARE_TITLE, idle: true });

console.log(`footprint benchmark: medians of ${runs} starts, each in a fresh session; memory once the tree is quiet`
  + ` (${REST_MS / 1000} s or more after the window is shown), then CPU over ${idleSeconds} s idle`);
console.log(`  ${''.padEnd(34)}${'window'.padStart(9)}${'interactive'.padStart(13)}${'RSS'.padStart(11)}${'PSS'.padStart(11)}`
  + `${'private'.padStart(11)}${'idle CPU'.padStart(12)}`);
console.log(`  ${''.padEnd(34)}${'ms'.padStart(9)}${'ms'.padStart(13)}${'MB'.padStart(11)}${'MB'.padStart(11)}${'MB'.padStart(11)}`
  + `${'% core'.padStart(12)}`);
console.log(row('app, as the user starts it', app));
console.log(row('app, with remote debugging on', debugged));
console.log(row('bare web engine', bare));
console.log(ratioRow('app / bare web engine', app, bare));
breakdown('app, as the user starts it', app);
breakdown('app, with remote debugging on', debugged);
breakdown('bare web engine', bare);
