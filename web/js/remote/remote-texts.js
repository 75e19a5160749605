// Remote control's settings record and its repair, the PIN rule, and every
// text the Remote control section and the command log show. Nothing here
// touches the page or the controller.

/** The local-store key of the remote settings {on, port, pin}. */
export const REMOTE_KEY = 'rvRemote';
export const REMOTE_DEFAULT_PORT = 8765;
/** How often the published state is compared and, when changed, sent to the phones. */
export const REMOTE_PUBLISH_MS = 250;

const PORT_MIN = 1024;
const PORT_MAX = 65535;
const PIN_RE = /^[0-9]{4}$/;

export const isPin = (pin) => typeof pin === 'string' && PIN_RE.test(pin);
export const isPort = (port) => Number.isInteger(port) && port >= PORT_MIN && port <= PORT_MAX;

/**
 * A new four-digit PIN, leading zeros kept. It need not be unpredictable: the
 * server's lock-out, not the generator, is what limits guessing.
 * @param {() => number} random uniform in [0, 1)
 */
export function newPin(random = Math.random) {
  const n = Math.min(9999, Math.max(0, Math.floor(random() * 10000)));
  return String(n).padStart(4, '0');
}

/**
 * The stored record repaired: `on` only when truthy, a port outside
 * 1024-65535 (or not a whole number) is the default, and a PIN that is not
 * four digits is null (the caller makes and stores a new one).
 * @param {unknown} stored the parsed value, or null when missing or not JSON
 * @returns {{on: boolean, port: number, pin: string|null}}
 */
export function readRemoteSettings(stored) {
  const raw = stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : {};
  return {
    on: Boolean(raw.on),
    port: isPort(raw.port) ? raw.port : REMOTE_DEFAULT_PORT,
    pin: isPin(raw.pin) ? raw.pin : null,
  };
}

/** The port as typed: a whole number 1024-65535, or null. */
export function typedPort(text) {
  const trimmed = String(text ?? '').trim();
  if (!/^[0-9]+$/.test(trimmed)) return null;
  const port = Number(trimmed);
  return isPort(port) ? port : null;
}

// ---- the section's message line ----

export const ON = 'Remote control is on.';
export const OFF = 'Remote control is off.';
export const PIN_FORMAT = 'The PIN is 4 digits.';
export const PORT_FORMAT = 'The port is a number from 1024 to 65535.';
export const PIN_CHANGED = 'PIN changed — phones need the new one.';
export const portChanged = (port) => `Port changed to ${port}.`;
export const restarted = (reason) => `${reason} Remote control restarted.`;

// The texts a port already taken comes back with, on any system.
const IN_USE = /in use|only one usage|10048|AddrInUse|address/i;

/** Why the server did not start, from the host's error text. */
export function startFailed(error, port) {
  const text = String(error ?? '');
  if (IN_USE.test(text)) return `Port ${port} is already in use — choose another port.`;
  return `Couldn’t start remote control — ${text}`;
}

/** Said while the server makes every PIN sign-in wait after too many wrong PINs from the network. */
export const PINS_WAIT = 'Too many wrong PINs were tried in the last minute, so phones must wait before signing in with '
  + 'the PIN. Phones already connected keep working.';

/** The client count line. */
export function clientsLine(n) {
  if (!(n > 0)) return 'No phones connected';
  return `${n} phone${n > 1 ? 's' : ''} connected`;
}

// ---- the command log ----

/** Logged when the server is up: its first address, or its port when it gave none. */
export function onLog(urls, port) {
  const first = Array.isArray(urls) && typeof urls[0] === 'string' ? urls[0] : null;
  return `Remote control on — ${first ?? `port ${port}`}.`;
}

export const playLog = (name) => `Remote: play “${name}”`;
export const STOP_LOG = 'Remote: stop';
export const BLACKOUT_LOG = 'Remote: blackout — release all';
export const hazeLog = (on) => `Remote: haze ${on ? 'on' : 'off'}`;
export const failedLog = (cmd, message) => `! Remote command “${cmd}” failed: ${message}`;
