// Every line of the bridge protocol, built and read in one place: the commands
// this page sends (ping, frame length, bulk write, set channel, all,
// blackout) and the replies it reads back. Plain functions, no state.
//
// Numbers are sent unsigned and decimal; channels are 1-based; a line never
// carries its line feed here (the writer adds it).

/** Identify yourself: the bridge answers with its identity line. */
export const PING = '?';
/** Every channel to 0. */
export const BLACKOUT = 'X';

/**
 * "Z" + n: transmit channels 1 to n.
 * @param {number} n
 */
export function frameLengthLine(n) {
  return 'Z' + n;
}

/**
 * "B" + start + ":" + values joined by ",": channel start takes the first value, and on.
 * @param {number} start
 * @param {(number|string)[]} values
 */
export function bulkLine(start, values) {
  return 'B' + start + ':' + values.join(',');
}

/**
 * "C" + ch + ":" + v: one channel to v.
 * @param {number} ch
 * @param {number|string} v
 */
export function setChannelLine(ch, v) {
  return 'C' + ch + ':' + v;
}

/**
 * "A" + v: every channel to v.
 * @param {number|string} v
 */
export function allLine(v) {
  return 'A' + v;
}

// "B", the start address as digits, ":" and the rest: the lines that may be merged and reduced.
const BULK = /^B(\d+):(.*)$/;

/**
 * A line that can change any channel, so nothing merges across it: every
 * line whose first character is not "B".
 * @param {string} line
 */
export function isBarrier(line) {
  return line[0] !== 'B';
}

/**
 * A bulk line's parts as written: the start address's digits (`key`, the text
 * the output queue merges under), the start as a number and the value texts.
 * Null for any other line, a "B" line typed without digits and ":" included.
 * @param {string} line
 * @returns {{key: string, start: number, values: string[]}|null}
 */
export function readBulkLine(line) {
  const m = BULK.exec(line);
  return m ? { key: m[1], start: Number(m[1]), values: m[2].split(',') } : null;
}

/**
 * A value as the bridge reads it when it is a plain 0-255 number, else undefined.
 * @param {string} text
 */
export function plainValue(text) {
  if (!/^\d{1,3}$/.test(text)) return undefined;
  const v = Number(text);
  return v <= 255 ? v : undefined;
}

// ---- replies ----

const READY = /bridge ready/i;
// "max" starting a word: "(max=300" and " max=300" count, "xmax=300" and "9max=300" do not.
const CEILING = /(?<![\p{L}\p{N}_])max=([0-9]+)/u;
const IDENTITY = /^ID Ravelle-DMX-bridge frame=([0-9]+) max=([0-9]+)$/;

/**
 * What one trimmed, non-empty reply line means to the page.
 * - `ready`: the bridge has just booted and holds nothing ("bridge ready" anywhere, any case).
 * - `identity`: its identity line, with its frame length and its ceiling.
 * - `ceiling`: any other line naming the highest channel transmitted ("max=" starting a word).
 * - `ack`: "OK", one per command.
 * - `error`: "ERR", a command the bridge refused.
 * - `other`: any other text.
 * Only `ready` and a ceiling (`max`, on `identity` and `ceiling`) are acted on;
 * every reply is logged and counted. A ceiling of 0 is no ceiling (`max` null).
 * @param {string} line
 * @returns {{kind: 'ready'|'identity'|'ceiling'|'ack'|'error'|'other', max: number|null, frame?: number}}
 */
export function readReply(line) {
  if (READY.test(line)) return { kind: 'ready', max: null };
  const id = IDENTITY.exec(line);
  if (id) return { kind: 'identity', frame: Number(id[1]), max: positive(Number(id[2])) };
  const ceiling = CEILING.exec(line);
  if (ceiling) return { kind: 'ceiling', max: positive(Number(ceiling[1])) };
  if (line === 'OK') return { kind: 'ack', max: null };
  if (line === 'ERR') return { kind: 'error', max: null };
  return { kind: 'other', max: null };
}

/** @param {number} n */
function positive(n) {
  return n > 0 ? n : null;
}
