// The rig file: what the rig as patched looks like as JSON, and the reader
// that turns any parsed JSON into a rig that can be applied. Nothing in a
// file is trusted: what can be repaired is repaired and listed as a note;
// only a file that is not a rig file at all is refused. Live attributes
// (colours, pan and tilt, the master) are never part of it.

import {
  CONFIG_APP, CONFIG_VERSION, DEFAULT_FIXTURES, DEFAULT_MODE, MAX_FIXTURES, defaultMount, isMode, isOrient, mountFits,
  normAim, normPos, posNum, profileOf,
} from './fixture.js';
import { DEFAULT_ROOM, ROOM_FIELDS, normaliseRoom } from './room.js';

/** What a scene file carries as its kind; a rig file never does. */
const SCENES_KIND = 'scenes';

// ---- errors: the file is refused ----

export const NOT_A_CONFIG = "That file isn't a configuration.";
export const NOT_RAVELLE = 'That is not a Ravelle rig configuration.';
export const SCENES_NOT_RIG = "That's a scene file — import it under Scenes, below.";
export const NO_RIG = 'The file has no rig section.';
export const NO_FIXTURES = 'The file lists no fixtures.';

// ---- notes: something was repaired ----

export const trimmed = (max) => 'Trimmed to ' + max + ' fixtures.';
export const unknownProfiles = (n, mode) =>
  n + ' unknown profile' + (n === 1 ? '' : 's') + ' reset to ' + profileOf(mode).label + '.';
export const droppedAddrs = (n) => n + ' out-of-range address' + (n === 1 ? '' : 'es') + ' set to auto.';
export const roomAdjusted = (r) => 'Room adjusted to ' + r.width + ' × ' + r.depth + ' × ' + r.height + ' m, truss '
  + r.truss + ' m long at ' + r.trussHeight + ' m.';
export const NO_ROOM = 'No room size in the file — kept the current one.';

// ---- the Settings message line and the command log ----

const fixtures = (n) => n + ' fixture' + (n === 1 ? '' : 's');
export const NOT_JSON = "That file isn't valid JSON.";
export const importFailedLog = (error) => '! Import failed: ' + error;
export const imported = (n, notes) => ['Imported ' + fixtures(n) + '.', ...notes].join(' ');
export const appliedLog = (how, n, order) =>
  'Configuration ' + how + ' — ' + fixtures(n) + ', stage order ' + order.map((i) => i + 1).join(' · ') + '.';
/** What an export of the rig is called in its messages. */
export const exportWhat = (n) => 'Configuration (' + fixtures(n) + ')';
/** The log line of a completed export: always plural. */
export const exportedLog = (n) => 'Configuration exported (' + n + ' fixtures).';
export const resetDone = (n, mode, room) =>
  'Reset to ' + n + ' × ' + profileOf(mode).label + ', room ' + room.width + ' × ' + room.depth + ' × ' + room.height
  + ' m.';

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const blank = (v) => v === undefined || v === null || v === '';

/**
 * One fixture's entry in a rig file, from a fixture record.
 * @param {{mode:string, addr:number|null, mount:string, pos:{x:*, y:*, z:*}, flip:boolean, orient:*, aim:*}} f
 */
export function headEntry(f) {
  return {
    mode: f.mode,
    addr: f.addr ?? null,
    mount: f.mount,
    pos: { x: f.pos.x, y: f.pos.y, z: f.pos.z },
    flip: f.flip === true,
    orient: f.orient ?? null,
    aim: f.aim ? { tilt: f.aim.tilt, turn: f.aim.turn } : null,
  };
}

/**
 * The rig file of a patched rig, fields in the file's order.
 * @param {{count:number, mode:string, room:object, fixtures:object[], order:number[], name?:string, at:number}} rig
 *   `at` is the wall-clock time of writing in ms
 */
export function rigFile({ count, mode, room, fixtures, order, name = '', at }) {
  return {
    app: CONFIG_APP,
    version: CONFIG_VERSION,
    exported: new Date(at).toISOString(),
    ...(name !== '' && { name }),
    rig: {
      count,
      defaultMode: mode,
      room: { ...room },
      heads: fixtures.map(headEntry),
      order: [...order],
    },
  };
}

/** The default rig a reset applies: four automatic heads of the default profile in the default room. */
export function defaultRig() {
  return {
    count: DEFAULT_FIXTURES,
    defaultMode: DEFAULT_MODE,
    room: { ...DEFAULT_ROOM },
    heads: Array.from({ length: DEFAULT_FIXTURES }, () => ({ mode: DEFAULT_MODE, addr: null })),
    order: [],
    notes: [],
  };
}

/** A pinned address, or null; `dropped` when the file gave one that cannot be used. */
function readAddr(v) {
  if (blank(v)) return { addr: null, dropped: false };
  const n = posNum(v);
  if (n === null || n < 1 || n > 512) return { addr: null, dropped: true };
  return { addr: Math.round(n), dropped: false };
}

/** The room the file gives, held to the room rules, and whether that changed any of it. */
function readRoom(raw) {
  const room = normaliseRoom(raw);
  const changed = ROOM_FIELDS.some((k) => {
    if (k === 'trussHeight' && blank(raw[k])) return false;
    return Number(raw[k]) !== room[k];
  });
  return { room, changed };
}

/**
 * Reads a parsed rig file. Either {error} (the file is refused) or the rig to
 * apply: {count, defaultMode, room, heads, order, notes}, the notes listing
 * every repair in the order it was made.
 * @param {*} data the parsed JSON
 * @param {object} currentRoom the room kept when the file has none
 */
export function readRigFile(data, currentRoom) {
  if (!isRecord(data)) return { error: NOT_A_CONFIG };
  if (data.app !== CONFIG_APP) return { error: NOT_RAVELLE };
  if (data.kind === SCENES_KIND || (Array.isArray(data.scenes) && data.rig == null)) return { error: SCENES_NOT_RIG };
  const rig = data.rig;
  if (!isRecord(rig)) return { error: NO_RIG };

  const notes = [];
  const list = Array.isArray(rig.heads) ? rig.heads : [];
  const given = posNum(rig.count);
  let count = given === null ? list.length : Math.round(given);
  if (!(count >= 1)) return { error: NO_FIXTURES };
  if (count > MAX_FIXTURES) {
    count = MAX_FIXTURES;
    notes.push(trimmed(MAX_FIXTURES));
  }

  const defaultMode = isMode(rig.defaultMode) ? rig.defaultMode : DEFAULT_MODE;
  let unknown = 0;
  let dropped = 0;
  const heads = [];
  for (let i = 0; i < count; i++) {
    const h = isRecord(list[i]) ? list[i] : {};
    const known = isMode(h.mode);
    if (!known && h.mode !== undefined && h.mode !== null) unknown++;
    const mode = known ? h.mode : defaultMode;
    const { addr, dropped: lost } = readAddr(h.addr);
    if (lost) dropped++;
    heads.push({
      mode,
      addr,
      mount: mountFits(h.mount, mode) ? h.mount : defaultMount(mode),
      pos: normPos(h.pos),
      flip: h.flip === true,
      orient: isOrient(h.orient) ? h.orient : null,
      aim: normAim(h.aim),
    });
  }
  if (unknown > 0) notes.push(unknownProfiles(unknown, defaultMode));
  if (dropped > 0) notes.push(droppedAddrs(dropped));

  let room;
  if (isRecord(rig.room)) {
    const read = readRoom(rig.room);
    room = read.room;
    if (read.changed) notes.push(roomAdjusted(room));
  } else {
    room = normaliseRoom(currentRoom);
    notes.push(NO_ROOM);
  }

  const order = Array.isArray(rig.order) ? rig.order.filter((i) => Number.isInteger(i)) : [];
  return { count, defaultMode, room, heads, order, notes };
}
