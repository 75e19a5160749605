// Looking at and driving the session's X windows the way a window manager
// and a user would: find a window by its title, minimise it, close it, ask
// which one has the focus. Needs a session opened with a window manager.

import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

import { waitFor } from './session.js';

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

/** Ids of the windows of this WM_CLASS class; only mapped (shown) ones when visibleOnly. */
export async function windowsOfClass(session, windowClass, { visibleOnly = false } = {}) {
  const args = ['search'];
  if (visibleOnly) args.push('--onlyvisible');
  args.push('--class', exactTitle(windowClass));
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

/** Focuses a window (through the window manager) and waits until it has the focus. */
export async function focusWindow(session, id) {
  await tool(session, 'xdotool', ['windowactivate', '--sync', String(id)]);
}

/** Types text into the focused window, as a keyboard would. */
export async function typeText(session, text) {
  await tool(session, 'xdotool', ['type', '--delay', '5', '--', text]);
}

/** Presses keys (xdotool names, e.g. "ctrl+a", "Return") in the focused window. */
export async function pressKeys(session, ...keys) {
  await tool(session, 'xdotool', ['key', '--delay', '20', ...keys]);
}

const hex = (id) => `0x${id.toString(16)}`;

/** The window's client area on the screen: {x, y, width, height}. */
export async function windowGeometry(session, id) {
  const out = await tool(session, 'xdotool', ['getwindowgeometry', '--shell', String(id)]);
  const value = (key) => Number(out.match(new RegExp(`^${key}=(-?\\d+)$`, 'm'))[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

/** Moves and sizes a window's client area, as a user dragging it would. */
export async function placeWindow(session, id, { x, y, width, height }) {
  await tool(session, 'xdotool', ['windowsize', '--sync', String(id), String(width), String(height)]);
  await tool(session, 'xdotool', ['windowmove', '--sync', String(id), String(x), String(y)]);
}

/** Asks the window manager to maximise the window, or to stop maximising it. */
export async function setMaximised(session, id, on) {
  await tool(session, 'wmctrl', ['-i', '-r', hex(id), '-b', `${on ? 'add' : 'remove'},maximized_vert,maximized_horz`]);
}

export async function isMaximised(session, id) {
  const out = await tool(session, 'xprop', ['-id', String(id), '_NET_WM_STATE']);
  return out.includes('_NET_WM_STATE_MAXIMIZED_VERT') && out.includes('_NET_WM_STATE_MAXIMIZED_HORZ');
}

/**
 * The window's state as the window manager keeps it: "Normal", "Iconic"
 * (minimised), or null when the window is withdrawn (hidden by its program).
 */
export async function windowState(session, id) {
  const out = await tool(session, 'xprop', ['-id', String(id), 'WM_STATE']);
  return out.match(/window state: (\w+)/)?.[1] ?? null;
}

/**
 * The icons a program has in the system tray (small windows of its class
 * inside the tray), with where they are on the screen: [{id, x, y, width, height}].
 */
export async function trayIcons(session, windowClass) {
  const tree = await tool(session, 'xwininfo', ['-root', '-tree']);
  const icons = [];
  const line = /^\s*(0x[0-9a-f]+) "[^"]*": \("([^"]*)" "([^"]*)"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)/;
  for (const text of tree.split('\n')) {
    const m = text.match(line);
    if (!m || m[3] !== windowClass) continue;
    const [width, height] = [Number(m[4]), Number(m[5])];
    if (width < 8 || width > 64 || height < 8 || height > 64) continue;
    icons.push({ id: Number(m[1]), x: Number(m[6]), y: Number(m[7]), width, height });
  }
  return icons;
}

/** Clicks a mouse button (1 left, 3 right) at a point of the screen. */
export async function clickAt(session, x, y, button = 1) {
  // No --sync: it would wait for ever when the pointer is already there.
  await tool(session, 'xdotool', ['mousemove', String(Math.round(x)), String(Math.round(y)), 'sleep', '0.1',
    'click', String(button)]);
}

/** The id of the shown window with this title (a native dialog), once it is there. */
export async function dialogOf(session, title) {
  const [id] = await waitFor(async () => {
    const found = await findWindows(session, title, { visibleOnly: true });
    return found.length ? found : null;
  }, { what: `the dialog "${title}"` });
  return id;
}

/** Answers an open file dialog by typing a full path into its name field, as a user can. */
export async function answerWithPath(session, title, answer) {
  await focusWindow(session, await dialogOf(session, title));
  await pressKeys(session, 'ctrl+a');
  await typeText(session, answer);
  await pressKeys(session, 'Return');
}
