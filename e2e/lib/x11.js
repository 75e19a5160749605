// Looking at and driving the session's X windows the way a window manager
// and a user would: find a window by its title, minimise it, close it, ask
// which one has the focus. Needs a session opened with a window manager.

import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

async function tool(session, command, args) {
  try {
    const { stdout } = await run(command, args, { env: session.env(), timeout: 10000 });
    return stdout.trim();
  } catch (err) {
    // xdotool search exits 1 when nothing matched.
    if (err.code === 1 && command === 'xdotool' && args[0] === 'search') return '';
    throw err;
  }
}

function exactTitle(title) {
  return `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
}

/** Ids of the windows with exactly this title; only mapped (shown) ones when visibleOnly. */
export async function findWindows(session, title, { visibleOnly = false } = {}) {
  const args = ['search'];
  if (visibleOnly) args.push('--onlyvisible');
  args.push('--name', exactTitle(title));
  const out = await tool(session, 'xdotool', args);
  return out ? out.split('\n').map(Number) : [];
}

export async function minimiseWindow(session, id) {
  await tool(session, 'xdotool', ['windowminimize', String(id)]);
}

/** Asks the window manager to close the window, as its close button does. */
export async function closeWindow(session, id) {
  await tool(session, 'wmctrl', ['-i', '-c', `0x${id.toString(16)}`]);
}

/** The window that has the input focus, as the window manager reports it. */
export async function activeWindow(session) {
  const out = await tool(session, 'xdotool', ['getactivewindow']);
  return out ? Number(out) : null;
}
