// The setup wizard's arithmetic, free of the page: the addressing strategies
// and the plan they give a draft, the fixture counts per profile, moving a
// fixture through the running order, the problems that hold the wizard at a
// step, and the patch table and text.

import {
  DMX_UNIVERSE, MAX_FIXTURES, MODE_IDS, MOUNTS, defaultMount, kindInfo, kindOfMode, mountFits, normAim, normPos,
  profileOf,
} from '../rig/fixture.js';
import { ROOM_MAX, ROOM_MIN, TRUSS_H_MIN, maxTrussHeight } from '../rig/room.js';
import { clampNum } from '../core/util.js';
import {
  NO_FIXTURES, PAST_512, STEP_ADDRESSING, STEP_FIXTURES, STEP_ROOM, TRUSS_TOO_LONG, TRUSS_TOO_LOW, TRUSS_TOO_SHORT,
  pastBridge, pastUniverse, roomOutOfRange, sheetHeading, tooMany, trussTooHigh,
} from './wizard-texts.js';

/** The addressing strategies, keyed, in the order they are offered. */
export const WIZ_PACK = Object.freeze({
  tight: Object.freeze({
    step: 1,
    name: 'Pack tight',
    note: 'Each fixture starts where the last one ended. Uses the fewest channels; changing a profile later shifts '
      + 'everything after it.',
  }),
  ten: Object.freeze({
    step: 10,
    name: 'Round up to 10s',
    note: 'Addresses land on 1, 11, 21… Easier to read off a fixture menu, and leaves a little room to grow.',
  }),
  block: Object.freeze({
    step: 16,
    name: 'Round up to 16s',
    note: 'Addresses land on 1, 17, 33… Most room to swap a fixture for a bigger one without re-addressing the rest.',
  }),
});
export const WIZ_DEFAULT_PACK = 'ten';
export const WIZ_FIRST_ADDRESS = 1;

/** The strategy's step; an unknown key takes the first strategy's. */
export function packStep(key) {
  const pack = Object.hasOwn(WIZ_PACK, key) ? WIZ_PACK[key] : Object.values(WIZ_PACK)[0];
  return pack.step;
}

/** The first address typed: the whole number the text begins with, held to 1-512; 1 when there is none. */
export function firstAddress(text) {
  const n = parseInt(String(text ?? ''), 10);
  return Number.isNaN(n) ? WIZ_FIRST_ADDRESS : clampNum(n, 1, DMX_UNIVERSE);
}

/**
 * A draft fixture of the profile, new to the rig: the kind's own mount, no
 * orientation, no position, not placed anywhere before.
 */
export function newItem(mode) {
  return {
    mode, mount: defaultMount(mode), orient: null, aim: null, pos: { x: null, y: null, z: null }, placedOn: null,
    flip: false,
  };
}

/** A draft fixture carried over from a patched fixture record, placed where it is now. */
export function itemFrom(f) {
  return {
    mode: f.mode,
    mount: f.mount,
    orient: f.orient ?? null,
    aim: f.aim ? { ...f.aim } : null,
    pos: { ...normPos(f.pos) },
    placedOn: f.mount,
    flip: f.flip === true,
  };
}

/**
 * What the draft produces, one entry per fixture in running order: its
 * profile and placement as they will be applied, and its address block.
 * @param {{items: object[], pack: string, start: number}} draft
 * @returns {{index:number, mode:string, mount:string, orient:string|null, aim:object|null, pos:object,
 *   flip:boolean, label:string, kind:string, addr:number, channels:number, end:number}[]}
 */
export function planOf({ items, pack, start }) {
  const step = packStep(pack);
  let next = Math.max(1, Math.round(Number(start)) || 1);
  return items.map((item, index) => {
    const profile = profileOf(item.mode);
    const addr = step === 1 ? next : Math.ceil((next - 1) / step) * step + 1;
    next = addr + profile.channels;
    // A mount the profile cannot use is the kind's own once applied; say so here already.
    const mount = mountFits(item.mount, item.mode) ? item.mount : defaultMount(item.mode);
    const pos = normPos(item.pos);
    // Off the surface it was placed on (or never placed): only the place across the stage carries over.
    const moved = item.placedOn == null || item.placedOn !== mount;
    return {
      index,
      mode: item.mode,
      mount,
      orient: item.orient ?? null,
      aim: normAim(item.aim),
      pos: moved ? { x: pos.x, y: null, z: null } : pos,
      flip: item.flip === true,
      label: profile.label,
      kind: kindOfMode(item.mode),
      addr,
      channels: profile.channels,
      end: addr + profile.channels - 1,
    };
  });
}

// ---- counts per profile ----

/** mode id → how many draft fixtures have it. */
export function countsOf(items) {
  const counts = {};
  for (const item of items) counts[item.mode] = (counts[item.mode] ?? 0) + 1;
  return counts;
}

/**
 * The draft fixtures matched to the counts wanted: the last ones of a
 * profile in running order go first, and new ones join at the end, so the
 * fixtures that stay keep their mount and their place.
 * @param {object[]} items
 * @param {Record<string, number>} wanted mode id → count
 */
export function reconcile(items, wanted) {
  const kept = {};
  const out = [];
  for (const item of items) {
    const n = (kept[item.mode] ?? 0) + 1;
    if (n > (wanted[item.mode] ?? 0)) continue;
    kept[item.mode] = n;
    out.push(item);
  }
  for (const mode of MODE_IDS) {
    for (let n = kept[mode] ?? 0; n < (wanted[mode] ?? 0); n++) out.push(newItem(mode));
  }
  return out;
}

/**
 * The running order with the fixture at place `from` moved to place `to`
 * (held to the list). The typed places across the stage of fixtures that
 * came from the rig stay where they are and the fixtures shift through them,
 * so order and layout cannot disagree.
 */
export function moveItem(items, from, to) {
  const target = clampNum(Math.round(Number(to)) || 0, 0, Math.max(0, items.length - 1));
  if (!Number.isInteger(from) || from < 0 || from >= items.length || target === from) return items;
  const carried = (item) => item.placedOn != null;
  const xs = items.filter(carried).map((item) => item.pos.x);
  const moved = [...items];
  const [item] = moved.splice(from, 1);
  moved.splice(target, 0, item);
  let k = 0;
  return moved.map((it) => (carried(it) ? { ...it, pos: { ...it.pos, x: xs[k++] } } : it));
}

// ---- problems ----

const within = (v, lo, hi) => typeof v === 'number' && v >= lo && v <= hi;

/** What is wrong with the room as typed, or null. */
export function roomProblem(room) {
  for (const field of ['width', 'depth', 'height']) {
    if (!within(room[field], ROOM_MIN, ROOM_MAX)) return roomOutOfRange(field);
  }
  if (!(room.truss >= ROOM_MIN)) return TRUSS_TOO_SHORT;
  if (room.truss > room.width) return TRUSS_TOO_LONG;
  if (!(room.trussHeight >= TRUSS_H_MIN)) return TRUSS_TOO_LOW;
  const top = maxTrussHeight(room.height);
  if (room.trussHeight > top) return trussTooHigh(top, room.height);
  return null;
}

/**
 * The first thing that holds the wizard at a step, or null: the room on the
 * first step; from the second on, the number of fixtures; on the last two,
 * whether the plan fits the universe and what the bridge transmits.
 * @param {{step:number, room:object, items:object[], plan:object[], bridgeMax:number|null}} at
 */
export function problemOf({ step, room, items, plan, bridgeMax }) {
  if (step === STEP_ROOM) return roomProblem(room);
  if (step < STEP_FIXTURES) return null;
  if (items.length < 1) return NO_FIXTURES;
  if (items.length > MAX_FIXTURES) return tooMany(items.length, MAX_FIXTURES);
  if (step < STEP_ADDRESSING) return null;
  const end = plan.at(-1)?.end ?? 0;
  if (end > DMX_UNIVERSE) return pastUniverse(end);
  if (bridgeMax != null && end > bridgeMax) return pastBridge(end, bridgeMax);
  return null;
}

// ---- the patch table and text ----

const pad3 = (n) => String(n).padStart(3, '0');
const nameAt = (entry) => `${kindInfo(entry.kind).noun} ${entry.index + 1}`;

/** One row of the patch table per plan entry; a block that ends past 512 warns. */
export function patchRows(plan) {
  return plan.map((entry) => {
    const warn = entry.end > DMX_UNIVERSE;
    return {
      place: entry.index + 1,
      name: nameAt(entry),
      label: entry.label,
      addr: pad3(entry.addr),
      uses: `ch ${entry.addr}–${entry.end}${warn ? PAST_512 : ''}`,
      warn,
    };
  });
}

/** The patch list as plain text, to paste into notes or a chat and read off a phone at the fixture. */
export function patchSheetText(plan) {
  const lines = plan.map((entry) => `${entry.index + 1}. ${nameAt(entry)} — ${entry.label} — address `
    + `${pad3(entry.addr)} (ch ${entry.addr}–${entry.end}) — ${MOUNTS[entry.mount].label.toLowerCase()}`);
  return [sheetHeading(plan.length), ...lines].join('\n');
}
