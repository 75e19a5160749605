// The FTC Live feed's rules as plain data and functions: the settings record
// and its tidying, the address rule, reading the match timing the server
// announces (ISO 8601 durations), the moments inside a match, the clock
// offset from round-trip samples, and every text the feed shows or logs.
// Nothing here touches the page, a socket or a timer.

import { FTC_TRIGGER_IDS } from './trigger-rules.js';

/** The local-store key of the feed's settings {host, event, field, triggers}. */
export const FTC_KEY = 'rvFtcLive';

export const FTC_RECONNECT_MIN_MS = 1000;
export const FTC_RECONNECT_MAX_MS = 10000;
export const FTC_PING_MS = 10000;
export const FTC_SILENCE_MS = 25000;
export const FTC_SYNC_KEEP = 6;
/** A period that began up to this long ago still fires (a message held up on the network). */
export const FTC_LATE_MS = 1500;
/** Results are revealed this long after they are posted: the display's animation and its fade. */
export const FTC_REVEAL_MS = 4000;
/**
 * How long the history a server repeats on connecting is held for the first
 * clock reading of the connection before it is placed by the best reading
 * there is. Placing it by no reading at all puts a match minutes out when
 * the scoring computer's clock is.
 */
export const FTC_SYNC_WAIT_MS = 2000;
/** Clock requests left unanswered at once before no more are sent. */
export const FTC_SYNC_OUTSTANDING = 3;
/** The once-only set: past this many keys only the newest FTC_SEEN_KEEP stay. */
export const FTC_SEEN_MAX = 500;
export const FTC_SEEN_KEEP = 200;

export const FTC_EVENTS_PATH = '/api/v1/events/';
export const FTC_FEED_PATH = '/stream/display/command/';

/** The periods FTC Live's own displays fall back on until MATCH_TIMING arrives (ms). */
export const FTC_DEFAULT_TIMING = Object.freeze({
  countdown: 3000,
  auto: 30000,
  transition: 8000,
  teleop: 120000,
  midmatchWarning: 60000,
  endgameWarning: 20000,
});

/** @typedef {{countdown: number, auto: number, transition: number, teleop: number, midmatchWarning: number, endgameWarning: number}} FtcTiming */
const TIMING_KEYS = /** @type {(keyof FtcTiming)[]} */ (Object.keys(FTC_DEFAULT_TIMING));
const EVENT_MAX = 40;

// ---- settings ----

const HOST_NAME = /^(?:\[[0-9a-f:.]+\]|[a-z0-9.-]+)(?::[0-9]{1,5})?$/i;
const SCHEME = /^(?:https?|wss?):\/\//i;

/**
 * The scoring computer as typed, tidied: a scheme and anything from the
 * first slash, question mark or hash cut away; an address (a name of letters,
 * digits, dots and hyphens, or a bracketed IPv6 literal) with an optional
 * port, lower-cased. Empty when what is left is not one.
 */
/** @param {unknown} text */
export function ftcHost(text) {
  if (typeof text !== 'string') return '';
  const cut = text.trim().replace(SCHEME, '').split(/[/?#]/, 1)[0];
  return HOST_NAME.test(cut) ? cut.toLowerCase() : '';
}

/**
 * An event code as stored: trimmed, lower-cased, at most 40 characters.
 * @param {unknown} code
 */
export function ftcEventCode(code) {
  return typeof code === 'string' ? code.trim().toLowerCase().slice(0, EVENT_MAX) : '';
}

/**
 * The stored settings tidied; anything unreadable reads as empty.
 * @param {unknown} stored the parsed record, or null
 * @returns {{host: string, event: string, field: number, triggers: Object<string, string>}}
 */
export function readFtcSettings(stored) {
  const raw = /** @type {Record<string, any>} */ (stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : {});
  /** @type {Object<string, string>} */
  const triggers = {};
  const bound = raw.triggers && typeof raw.triggers === 'object' && !Array.isArray(raw.triggers) ? raw.triggers : {};
  for (const id of FTC_TRIGGER_IDS) {
    if (Object.hasOwn(bound, id) && typeof bound[id] === 'string' && bound[id] !== '') triggers[id] = bound[id];
  }
  return {
    host: ftcHost(raw.host),
    event: ftcEventCode(raw.event),
    field: Number.isInteger(raw.field) && raw.field > 0 ? raw.field : 0,
    triggers,
  };
}

/**
 * The field chosen in the list: its number, 0 (every field) for anything else.
 * @param {unknown} value
 */
export function fieldOf(value) {
  const n = Number(value);
  return Number.isInteger(n) && n > 0 ? n : 0;
}

// ---- match timing ----

const NUM = '(?:\\d+(?:\\.\\d*)?|\\.\\d+)';
const DURATION = new RegExp(`^(-)?P(?:(${NUM})D)?(?:T(?:(${NUM})H)?(?:(${NUM})M)?(?:(-?${NUM})S)?)?$`);

/**
 * One period's length in milliseconds: a finite number as it stands, or an
 * ISO 8601 duration as the server writes them ("PT2M", "PT30S", "PT0.5S").
 * Null for anything unreadable, for "P" or "PT" alone, and for a length
 * below 0.
 * @param {unknown} value
 * @returns {number|null}
 */
export function ftcDurationMs(value) {
  let ms;
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return null;
    ms = value;
  } else if (typeof value === 'string') {
    const m = DURATION.exec(value.trim());
    if (!m) return null;
    const [, minus, days, hours, minutes, seconds] = m;
    if (days === undefined && hours === undefined && minutes === undefined && seconds === undefined) return null;
    const total = (Number(days ?? 0) * 86400 + Number(hours ?? 0) * 3600 + Number(minutes ?? 0) * 60
      + Number(seconds ?? 0)) * 1000;
    ms = Math.round(total) * (minus ? -1 : 1);
  } else {
    return null;
  }
  return ms < 0 ? null : ms;
}

/**
 * MATCH_TIMING's `matchTiming` read over the defaults: a period that cannot be read keeps its default.
 * @param {any} raw
 * @returns {FtcTiming}
 */
export function ftcTiming(raw) {
  /** @type {FtcTiming} */
  const timing = { ...FTC_DEFAULT_TIMING };
  if (!raw || typeof raw !== 'object') return timing;
  for (const key of TIMING_KEYS) {
    const ms = ftcDurationMs(raw[key]);
    if (ms !== null) timing[key] = ms;
  }
  return timing;
}

/**
 * The moments inside a match, in ms after START_MATCH's time, sorted by time
 * (moments at one time keep the order of this list).
 * @param {FtcTiming} timing
 * @returns {{id: string, at: number}[]}
 */
export function ftcPhases(timing) {
  const { countdown, auto, transition, teleop, midmatchWarning, endgameWarning } = timing;
  const S = countdown;
  const A = S + auto;
  const T = A + transition;
  const E = T + teleop;
  const list = /** @type {{id: string, at: number}[]} */ ([
    countdown > 0 && { id: 'countdown', at: 0 },
    { id: 'start', at: S },
    { id: 'autoEnd', at: A },
    transition > 2000 && { id: 'controllers', at: A + 2000 },
    transition > 3000 && { id: 'teleop321', at: T - 3000 },
    { id: 'teleop', at: T },
    midmatchWarning > 0 && midmatchWarning < teleop && { id: 'midmatch', at: E - midmatchWarning },
    endgameWarning > 0 && endgameWarning < teleop && { id: 'endgame', at: E - endgameWarning },
    { id: 'end', at: E },
  ].filter(Boolean));
  // Array sort is stable: equal times keep the table's order.
  return list.sort((a, b) => a.at - b.at);
}

// ---- the clock ----

/**
 * The offset (server clock minus ours, ms) of the kept samples: that of the
 * one with the smallest round trip, the later one on a tie; null with none.
 * @param {{rtt: number, offset: number}[]} samples oldest first
 */
export function bestOffset(samples) {
  let best = null;
  for (const s of samples) if (best === null || s.rtt <= best.rtt) best = s;
  return best === null ? null : best.offset;
}

// ---- DisplayCommands ----

/**
 * The match's name for texts: `matchName`, else "match {number}", else empty.
 * @param {any} params
 * @returns {string}
 */
export function matchNameOf(params) {
  if (typeof params?.matchName === 'string' && params.matchName !== '') return params.matchName;
  const n = params?.number;
  if ((typeof n === 'number' && Number.isFinite(n)) || (typeof n === 'string' && n !== '')) return `match ${n}`;
  return '';
}

/**
 * Whether a command is for another field than the one chosen (0: every field is followed).
 * @param {any} command
 * @param {number} field
 */
export function otherField(command, field) {
  if (!(field > 0)) return false;
  const differs = (/** @type {unknown} */ f) => typeof f === 'number' && f > 0 && f !== field;
  return differs(command.field) || differs(command.params?.field);
}

/**
 * The result moment of SHOW_RESULTS's params, and the score text for the status line.
 * @param {any} params
 * @returns {{moment: string|null, score: string}}
 */
export function resultOf(params) {
  const winner = typeof params?.winner === 'string' ? params.winner.toUpperCase() : '';
  const { redScore: red, blueScore: blue } = params ?? {};
  const scored = Number.isFinite(red) && Number.isFinite(blue);
  const score = scored ? ` ${red}–${blue}` : '';
  let moment = null;
  if (winner === 'RED') moment = 'redWins';
  else if (winner === 'BLUE') moment = 'blueWins';
  else if (winner === 'TIE' || (scored && red === blue)) moment = 'tie';
  return { moment, score };
}

// ---- texts ----

export const NO_HOST = 'Type the address of the computer running FTC Live first.';
export const NO_EVENT = 'Choose the event first (Refresh lists the ones on the server).';
export const NO_CLIENT = 'This app can’t open a connection to FTC Live.';
export const BAD_HOST = 'That is not an address — type the scoring computer’s IP, e.g. 192.168.1.20.';
export const NO_EVENTS_YET = 'FTC Live is there, but has no events yet — create one in it first.';
export const QUIET_LOG = 'the link went quiet — reconnecting.';

/** @type {(event: string, host: string) => string} */
export const listeningLog = (event, host) => `listening to ${event.toUpperCase()} at ${host}.`;
/** @type {(host: string, n: number) => string} */
export const eventsFound = (host, n) => `FTC Live ${host} — ${n} event${n === 1 ? '' : 's'}.`;
/** @type {(host: string, reason: string) => string} */
export const unreachable = (host, reason) =>
  `Couldn’t reach FTC Live at ${host} — is it running, and on this network? (${reason})`;

/** @type {Object<string, {kind: string, text: (host: string, event: string) => string}>} */
const STATUS = {
  off: { kind: 'muted', text: () => 'Off.' },
  connecting: { kind: 'amber', text: (host) => `Connecting to ${host}…` },
  live: { kind: 'green', text: (host, event) => `Listening to ${event} on ${host}.` },
  noEvent: { kind: 'amber', text: (host, event) => `FTC Live at ${host} has no event “${event}”.` },
  error: { kind: 'amber', text: (host) => `Can’t reach FTC Live at ${host} — retrying.` },
};

/**
 * The status line beside the switch: its text and colour ('muted', 'amber',
 * 'green'), with " Last: {last}." once anything has happened.
 * @param {string} status
 * @param {string} host
 * @param {string} event
 * @param {string} last
 */
export function statusLine(status, host, event, last) {
  const s = STATUS[status] ?? STATUS.off;
  const text = s.text(host, event.toUpperCase()) + (last ? ` Last: ${last}.` : '');
  return { text, kind: s.kind };
}

/**
 * The event list: the server's codes in upper case, a saved code it did not
 * list put first; with none at all, one empty entry ("No events" when a host
 * is set, "—" when none is).
 * @param {string[]} codes
 * @param {string} saved
 * @param {string} host
 * @returns {{options: {value: string, text: string}[], selected: string}}
 */
export function eventOptions(codes, saved, host) {
  const list = saved && !codes.includes(saved) ? [saved, ...codes] : [...codes];
  if (list.length === 0) return { options: [{ value: '', text: host ? 'No events' : '—' }], selected: '' };
  return { options: list.map((code) => ({ value: code, text: code.toUpperCase() })), selected: saved };
}

/**
 * The event codes of the event list's answer, lower-cased; none for anything else.
 * @param {any} body
 * @returns {string[]}
 */
export function eventCodesOf(body) {
  /** @type {unknown[]} */
  const codes = body && typeof body === 'object' && Array.isArray(body.eventCodes) ? body.eventCodes : [];
  return [...new Set(codes.filter((c) => typeof c === 'string' && c.trim() !== '').map(ftcEventCode))];
}

/**
 * The feed's URL for a host and event.
 * @param {string} host
 * @param {string} event
 */
export function feedUrl(host, event) {
  return `ws://${host}${FTC_FEED_PATH}?code=${encodeURIComponent(event)}`;
}

/**
 * The event list's URL for a host.
 * @param {string} host
 */
export function eventsUrl(host) {
  return `http://${host}${FTC_EVENTS_PATH}`;
}

/**
 * A clock request frame.
 * @param {number} id
 */
export function syncRequest(id) {
  return 'TIMESYNC:' + JSON.stringify({ jsonrpc: '2.0', id, method: 'timesync' });
}
