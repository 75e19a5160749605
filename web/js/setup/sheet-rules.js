// The setup sheet's words: the problems found before drawing, where each
// fixture is in words someone standing in the room can follow, the footer's
// stamp and summary, and the file's name.

import { KINDS, MOUNTS, ORIENTS, autoOrient } from '../rig/fixture.js';

export const DMX_CHANNELS = 512;
/** Within this many metres of the centre line reads "centre". */
const CENTRE_M = 0.05;
/** A height this far from the truss's is printed. */
const HEIGHT_M = 0.05;

/** Addresses as fixture menus show them: three digits, zero-padded. */
export const addr3 = (n) => String(n).padStart(3, '0');

const fixturesWord = (n) => n + ' fixture' + (n === 1 ? '' : 's');
const one = (v) => Math.abs(v).toFixed(1);
const two = (n) => String(n).padStart(2, '0');

/** The highest channel the rig uses; 0 with no fixtures. */
export function topChannel(fixtures) {
  return fixtures.reduce((top, f) => Math.max(top, f.end), 0);
}

const AUTO_ENDING = ', not pinned — changing a fixture before one moves it. Pin them (or run the wizard) and '
  + 're-export to be sure.';

/**
 * What stops the rig working as printed (errors) and what works today but
 * may not tomorrow (notes).
 * @param {{fixtures: {n: number, name: string, end: number, pinned: boolean}[], clashes: number[],
 *   bridgeMax: number|null}} data
 * @returns {{errors: string[], notes: string[]}}
 */
export function sheetProblems({ fixtures, clashes, bridgeMax }) {
  const errors = [];
  if (clashes.length > 0) {
    const names = clashes.map((n) => fixtures.find((f) => f.n === n)?.name ?? '#' + n);
    errors.push(`Overlapping addresses: ${names.join(', ')}. Fix these in Setup before setting the rig.`);
  }
  const top = topChannel(fixtures);
  if (top > DMX_CHANNELS) {
    errors.push(`The patch ends at channel ${top}, past the 512 in a DMX universe.`);
  } else if (bridgeMax != null && top > bridgeMax) {
    errors.push(`The patch ends at channel ${top}, but the bridge only transmits 1–${bridgeMax}.`);
  }
  const notes = [];
  const auto = fixtures.filter((f) => !f.pinned).length;
  if (auto > 0 && auto === fixtures.length) notes.push('Every address is on auto' + AUTO_ENDING);
  else if (auto > 0) notes.push(`${auto} address${auto === 1 ? ' is' : 'es are'} on auto` + AUTO_ENDING);
  return { errors, notes };
}

/** Across the stage: "centre", or the distance toward stage right (x < 0) or stage left. */
export function acrossText(x) {
  if (Math.abs(x) <= CENTRE_M + 1e-9) return 'centre';
  return `${one(x)} m stage ${x < 0 ? 'right' : 'left'}`;
}

/**
 * Up to three lines: where it is mounted, where on that mount, and how it is
 * clamped when that differs from the mount's default.
 * @param {{mount: string, x: number, y: number, z: number, orient: string|null,
 *   aim: {tilt: number, turn: number}|null}} f
 * @param {number} trussHeight
 */
export function whereItIs(f, trussHeight) {
  const label = MOUNTS[f.mount]?.label ?? MOUNTS.truss.label;
  const lines = [];
  if (MOUNTS[f.mount]?.leg) {
    lines.push(label, `${one(f.y)} m up the leg`);
  } else if (f.mount === 'floor') {
    lines.push('Floor', `${acrossText(f.x)} · ${one(f.z)} m from the front`);
  } else {
    const high = Math.abs(f.y - trussHeight) > HEIGHT_M + 1e-9 ? ` · ${one(f.y)} m high` : '';
    lines.push(label, acrossText(f.x) + high);
  }
  if (f.aim) lines.push(`Tipped ${Math.round(f.aim.tilt)}° back, turned ${Math.round(f.aim.turn)}°`);
  else if (f.orient && ORIENTS[f.orient] && f.orient !== autoOrient(f.mount)) lines.push(ORIENTS[f.orient].label);
  return lines;
}

/** The local date and time as "YYYY-MM-DD HH:MM". */
export function sheetStamp(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

/** The footer's summary of the rig and the room. */
export function sheetSummary({ fixtures, room }) {
  return `${fixturesWord(fixtures.length)} · channels 1–${topChannel(fixtures)} · `
    + `room ${room.width} × ${room.depth} × ${room.height} m · truss ${room.truss} m at ${room.trussHeight} m`;
}

export const checklistSubtitle = (n) => `${fixturesWord(n)} in stage order, left to right from the audience. `
  + 'Tick “Set” when the address is in, “Tested” when it answers from the app.';

/** "H — Heads (3)", "Z — Hazer (1)": one entry of the key, for the kinds present in the kinds' order. */
export function keyEntries(fixtures) {
  return KINDS.map((k) => ({ kind: k.id, count: fixtures.filter((f) => f.kind === k.id).length, info: k }))
    .filter((e) => e.count > 0)
    .map(({ kind, count, info }) => ({ kind, label: `${info.tag} — ${info.noun}${count === 1 ? '' : 's'} (${count})` }));
}

/** "ravelle-setup-sheet-2026-05-01.pdf", the date in UTC. */
export function sheetFileName(ms) {
  return `ravelle-setup-sheet-${new Date(ms).toISOString().slice(0, 10)}.pdf`;
}

export const SHEET_FAILED = 'Couldn’t make the setup sheet — see the Console log.';
export const sheetFailedLog = (reason) => `! Setup sheet failed: ${reason}`;
export const sheetWhat = (n) => `Setup sheet (${fixturesWord(n)})`;
export const sheetDoneLog = (n) => `Setup sheet exported (${fixturesWord(n)}).`;
