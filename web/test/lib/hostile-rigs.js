// Hostile rig files from a seeded generator, and the check that what the
// reader made of one is a rig the controller can apply. Used by the page
// tests (a few thousand files) and by bench/fuzz-rigs.js (long runs).

import { MODES, MOUNTS, ORIENTS, isMode, isOrient, mountFits } from '../../js/rig/fixture.js';
import * as F from '../../js/rig/rig-file.js';
import { DEFAULT_ROOM, normaliseRoom } from '../../js/rig/room.js';
import { PROTO_KEYS, makeRandom, put } from './hostile-shows.js';

export { makeRandom };

const TEXTS = [
  '', ' ', '\t\n', 'NaN', 'Infinity', '-Infinity', '1e999', '0x1f', '12', ' 40 ', '512', '513', '0', '-1', '2.5',
  'true', 'null', 'auto', 'prism-13', 'Small head', 'SMALL-9', 'small-9 ', '\u0000', '\ud800', '😀', 'x'.repeat(300),
  ...PROTO_KEYS,
];
const NUMBERS = [0, -0, 1, -1, 0.4, 0.5, 1.5, 2, 3, 31, 32, 33, 40, 100, 511.6, 512, 512.4, 513, 1e308, -1e308, 5e-324, 80, 80.04, 1.96];
const MODE_IDS = [...Object.keys(MODES), 'prism-13', 'bogus'];
const MOUNT_IDS = [...Object.keys(MOUNTS), 'ceiling'];
const ORIENT_IDS = [...Object.keys(ORIENTS), 'sideways'];
const HEAD_KEYS = ['mode', 'addr', 'mount', 'pos', 'flip', 'orient', 'aim', 'pan', 'color', ...PROTO_KEYS];
const RIG_KEYS = ['count', 'defaultMode', 'room', 'heads', 'order', 'master', ...PROTO_KEYS];
const ROOM_KEYS = ['width', 'depth', 'height', 'truss', 'trussHeight', ...PROTO_KEYS];

/**
 * @param {ReturnType<typeof makeRandom>} r
 * @param {{raw: boolean}} opts raw: JavaScript values JSON cannot carry (NaN, Infinity, undefined) may appear
 */
export function makeHostileRig(r, { raw }) {
  const number = () => {
    if (raw && r.chance(0.1)) return r.pick([NaN, Infinity, -Infinity]);
    return r.chance(0.6) ? r.pick(NUMBERS) : (r.next() - 0.5) * 10 ** r.int(5);
  };
  const text = () => (r.chance(0.002) ? 'y'.repeat(50_000 + r.int(50_000)) : r.pick(TEXTS));
  const deep = () => {
    let v = 1;
    for (let i = 1000 + r.int(1000); i > 0; i--) v = i % 2 ? [v] : { mode: v };
    return v;
  };
  function value(depth = 0) {
    switch (r.int(depth > 2 ? 6 : 8)) {
      case 0: return number();
      case 1: return text();
      case 2: return r.chance(0.5);
      case 3: return null;
      case 4: return raw && r.chance(0.3) ? undefined : text();
      case 5: return r.chance(0.02) ? deep() : { x: number(), y: number(), z: number() };
      case 6: return Array.from({ length: r.int(4) }, () => value(depth + 1));
      default: return record(r.pick([HEAD_KEYS, RIG_KEYS, ROOM_KEYS]), () => value(depth + 2));
    }
  }
  function record(keys, make) {
    const out = {};
    for (let n = r.int(keys.length + 1); n > 0; n--) put(out, r.pick(keys), make());
    if (r.chance(0.1)) put(out, text(), value(3));
    return out;
  }
  /** Mostly a plausible value for the field, sometimes anything at all. */
  const field = (plausible) => (r.chance(0.75) ? plausible() : value(3));
  const numberish = () => (r.chance(0.8) ? number() : String(number()));

  const head = () => field(() => {
    const h = {};
    if (r.chance(0.9)) put(h, 'mode', field(() => r.pick(MODE_IDS)));
    if (r.chance(0.7)) put(h, 'addr', field(() => r.pick([null, '', numberish(), Math.floor(r.next() * 520)])));
    if (r.chance(0.6)) put(h, 'mount', field(() => r.pick(MOUNT_IDS)));
    if (r.chance(0.5)) put(h, 'pos', field(() => ({ x: field(numberish), y: field(() => null), z: field(numberish) })));
    if (r.chance(0.5)) put(h, 'flip', field(() => r.chance(0.5)));
    if (r.chance(0.5)) put(h, 'orient', field(() => r.pick([null, ...ORIENT_IDS])));
    if (r.chance(0.4)) put(h, 'aim', field(() => ({ tilt: field(number), turn: field(number) })));
    if (r.chance(0.05)) put(h, r.pick(PROTO_KEYS), value(2));
    return h;
  });
  const room = () => field(() => {
    const out = {};
    for (const key of ROOM_KEYS.slice(0, 5)) if (r.chance(0.8)) put(out, key, field(numberish));
    return out;
  });
  const rig = () => (r.chance(0.05) ? value(2) : (() => {
    const out = {};
    if (r.chance(0.8)) put(out, 'count', field(() => r.pick([number(), 1 + r.int(40), 1 + r.int(40), String(1 + r.int(40))])));
    if (r.chance(0.6)) put(out, 'defaultMode', field(() => r.pick(MODE_IDS)));
    if (r.chance(0.8)) put(out, 'room', room());
    if (r.chance(0.9)) put(out, 'heads', field(() => Array.from({ length: r.int(r.chance(0.05) ? 200 : 36) + 1 }, head)));
    if (r.chance(0.7)) put(out, 'order', field(() => Array.from({ length: r.int(34) }, () => (r.chance(0.8) ? r.int(36) : value(3)))));
    if (r.chance(0.05)) put(out, r.pick(PROTO_KEYS), value(2));
    return out;
  })());

  return function hostileRig() {
    if (r.chance(0.03)) return value(0);
    const file = {};
    if (!r.chance(0.03)) put(file, 'app', r.chance(0.95) ? 'ravelle-dmx' : value(2));
    if (r.chance(0.5)) put(file, 'version', field(() => r.pick([3, 2, 1, '3', 1e9])));
    if (r.chance(0.03)) put(file, 'kind', field(() => 'scenes'));
    if (r.chance(0.03)) put(file, 'scenes', value(1));
    if (r.chance(0.3)) put(file, 'name', field(text));
    if (!r.chance(0.03)) put(file, 'rig', rig());
    if (r.chance(0.05)) put(file, r.pick(PROTO_KEYS), value(1));
    return file;
  };
}

// ---- the check ----

const ERRORS = new Set([F.NOT_A_CONFIG, F.NOT_RAVELLE, F.SCENES_NOT_RIG, F.NO_RIG, F.NO_FIXTURES]);
const fail = (where, what) => {
  throw new Error(`${where}: ${what}`);
};
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isPlace = (v) => v === null || (typeof v === 'number' && Number.isFinite(v));

/** Throws unless rig is one the controller can apply as it stands. */
export function checkRig(rig) {
  const keys = Object.keys(rig).join();
  if (keys !== 'count,defaultMode,room,heads,order,notes') fail('rig', `fields ${keys}`);
  if (!Number.isInteger(rig.count) || rig.count < 1 || rig.count > 32) fail('rig', `count ${rig.count}`);
  if (!isMode(rig.defaultMode)) fail('rig', `defaultMode ${rig.defaultMode}`);
  const room = normaliseRoom(rig.room);
  for (const k of Object.keys(DEFAULT_ROOM)) {
    if (!Number.isFinite(rig.room[k]) || rig.room[k] !== room[k]) fail('room', `${k} ${rig.room[k]}`);
  }
  if (!Array.isArray(rig.heads) || rig.heads.length !== rig.count) fail('rig', 'heads');
  rig.heads.forEach((h, i) => {
    const where = `head ${i}`;
    if (!isMode(h.mode)) fail(where, `mode ${h.mode}`);
    if (h.addr !== null && !(Number.isInteger(h.addr) && h.addr >= 1 && h.addr <= 512)) fail(where, `addr ${h.addr}`);
    if (!mountFits(h.mount, h.mode)) fail(where, `mount ${h.mount}`);
    if (!isRecord(h.pos) || Object.keys(h.pos).join() !== 'x,y,z' || ![h.pos.x, h.pos.y, h.pos.z].every(isPlace)) {
      fail(where, `pos ${JSON.stringify(h.pos)}`);
    }
    if (typeof h.flip !== 'boolean') fail(where, `flip ${h.flip}`);
    if (h.orient !== null && !isOrient(h.orient)) fail(where, `orient ${h.orient}`);
    if (h.aim !== null && !(Number.isInteger(h.aim.tilt) && h.aim.tilt >= 0 && h.aim.tilt <= 90
      && Number.isInteger(h.aim.turn) && h.aim.turn >= -180 && h.aim.turn < 180)) fail(where, `aim ${JSON.stringify(h.aim)}`);
  });
  if (!Array.isArray(rig.order) || !rig.order.every(Number.isInteger)) fail('rig', 'order');
  if (!Array.isArray(rig.notes) || !rig.notes.every((n) => typeof n === 'string' && n !== '')) fail('rig', 'notes');
}

/** Which error a file deserves, worked out the plain way, or null when it should be read. */
function expectedError(data) {
  if (!isRecord(data)) return F.NOT_A_CONFIG;
  if (data.app !== 'ravelle-dmx') return F.NOT_RAVELLE;
  if (data.kind === 'scenes' || (Array.isArray(data.scenes) && (data.rig === undefined || data.rig === null))) {
    return F.SCENES_NOT_RIG;
  }
  if (!isRecord(data.rig)) return F.NO_RIG;
  return null; // past these, only the fixture count can refuse it
}

/**
 * Reads a file and checks the outcome: an error only from the reader's list
 * (and the right one, where it can be told simply), else a rig inside the
 * model. Returns what the reader gave.
 */
export function readAndCheckRig(data, currentRoom = DEFAULT_ROOM) {
  const got = F.readRigFile(data, currentRoom);
  const want = expectedError(data);
  if (got.error !== undefined) {
    if (!ERRORS.has(got.error)) fail('error', got.error);
    if (got.error !== (want ?? F.NO_FIXTURES)) fail('error', `${got.error}, not ${want ?? F.NO_FIXTURES}`);
    return got;
  }
  if (want !== null) fail('read', `should have been refused: ${want}`);
  checkRig(got);
  return got;
}
