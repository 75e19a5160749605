// Targets: the group words a cue entry names its fixtures by. A phrase's
// words narrow each other; the phrases of a list add together. Parsing keeps
// the good words and reports the rest; resolving turns a target into fixture
// indices on the rig of the moment; naming goes the other way when a look is
// recorded.

import { FAMILIES } from '../rig/fixture.js';

const LIT = Object.freeze(['head', 'bar', 'par', 'fogger']);

/** Kind word → the fixture kinds it keeps; null keeps everything. */
export const TARGET_KINDS = Object.freeze({
  all: null,
  heads: Object.freeze(['head']),
  bars: Object.freeze(['bar']),
  pars: Object.freeze(['par']),
  foggers: Object.freeze(['fogger']),
  hazers: Object.freeze(['hazer']),
  lights: LIT,
});

export const TARGET_SIDES = Object.freeze(['left', 'right', 'centre']);

/** The words nameGroup tries, in order: earlier words win ties. */
const NAMING_WORDS = Object.freeze(['all', 'lights', 'heads', 'bars', 'pars', 'foggers', 'hazers']);

const FIXTURE_WORD = /^#[0-9]{1,2}$/;
const FAMILY_PREFIX = 'family:';

const isSide = (word) => word === 'left' || word === 'right' || word === 'centre';

function isGoodWord(word) {
  if (Object.hasOwn(TARGET_KINDS, word) || isSide(word)) return true;
  if (FIXTURE_WORD.test(word)) return true;
  return word.startsWith(FAMILY_PREFIX) && Object.hasOwn(FAMILIES, word.slice(FAMILY_PREFIX.length));
}

const NO_WORDS = Object.freeze([]);

// A file repeats the same few phrases thousands of times, so each phrase is
// cleaned once: phrase text → {phrase: the good words or null, bad: the rest}.
const phraseCache = new Map();
const PHRASE_CACHE_MAX = 512;
const PHRASE_CACHE_TEXT_MAX = 200;

function cleanPhrase(element) {
  let clean = phraseCache.get(element);
  if (clean) return clean;
  const text = element.trim().toLowerCase();
  const good = [];
  let bad = NO_WORDS;
  if (text !== '') {
    for (const word of text.split(/\s+/)) {
      if (isGoodWord(word)) good.push(word);
      else if (bad === NO_WORDS) bad = [word];
      else bad.push(word);
    }
  }
  clean = { phrase: good.length > 0 ? good.join(' ') : null, bad };
  if (element.length > PHRASE_CACHE_TEXT_MAX) return clean;
  if (phraseCache.size >= PHRASE_CACHE_MAX) phraseCache.clear();
  phraseCache.set(element, clean);
  return clean;
}

/**
 * The cleaned target: one phrase string, a list of phrase strings, or null
 * when no phrase has a good word left. Words that are not in the vocabulary
 * are appended to `bad` in the order met.
 * @param {*} value a phrase or a list of phrases
 * @param {string[]} [bad]
 * @returns {string|string[]|null}
 */
export function parseTarget(value, bad = []) {
  if (typeof value === 'string') {
    const clean = cleanPhrase(value);
    for (const word of clean.bad) bad.push(word);
    return clean.phrase;
  }
  if (!Array.isArray(value)) return null;
  const phrases = [];
  for (const element of value) {
    if (typeof element !== 'string') continue;
    const clean = cleanPhrase(element);
    for (const word of clean.bad) bad.push(word);
    if (clean.phrase !== null) phrases.push(clean.phrase);
  }
  if (phrases.length === 0) return null;
  return phrases.length === 1 ? phrases[0] : phrases;
}

/** The fixtures of scope that exist, in stage order. */
function scopeInOrder(host, scope) {
  const fixtures = host.fixtures;
  const inScope = scope === undefined || scope === null ? null : new Set(scope);
  const seen = new Set();
  const out = [];
  for (const i of host.order) {
    if (seen.has(i) || !fixtures[i] || (inScope && !inScope.has(i))) continue;
    seen.add(i);
    out.push(i);
  }
  return out;
}

function narrow(host, list, word) {
  const fixtures = host.fixtures;
  if (Object.hasOwn(TARGET_KINDS, word)) {
    const kinds = TARGET_KINDS[word];
    return kinds === null ? list : list.filter((i) => kinds.includes(host.kindOf(fixtures[i])));
  }
  if (word[0] === '#') {
    const index = Number(word.slice(1)) - 1;
    return list.filter((i) => i === index);
  }
  if (word.startsWith(FAMILY_PREFIX)) {
    const family = word.slice(FAMILY_PREFIX.length);
    return list.filter((i) => host.familyOf(fixtures[i]) === family);
  }
  return list;
}

function side(list, word) {
  const half = Math.floor(list.length / 2);
  if (word === 'left') return list.slice(0, half);
  if (word === 'right') return list.slice(list.length - half);
  return list.length % 2 === 1 ? [list[half]] : [];
}

function resolvePhrase(host, phrase, start) {
  const words = phrase.split(' ');
  let list = start;
  for (const word of words) if (!isSide(word)) list = narrow(host, list, word);
  // Side words act on what the other words picked, wherever they stand.
  for (const word of words) if (isSide(word)) list = side(list, word);
  return list;
}

/**
 * The fixture indices a target means, in stage order, each once.
 * @param {{fixtures: object[], order: number[], kindOf: Function, familyOf: Function}} host
 * @param {string|string[]|null} target a parsed target
 * @param {Iterable<number>} [scope] fixture indices to look in; every fixture when left out
 * @returns {number[]}
 */
export function resolveTarget(host, target, scope) {
  const start = scopeInOrder(host, scope);
  const phrases = Array.isArray(target) ? target : [target];
  const hit = new Set();
  for (const phrase of phrases) {
    if (typeof phrase !== 'string' || phrase === '') continue;
    for (const i of resolvePhrase(host, phrase, start)) hit.add(i);
  }
  return start.filter((i) => hit.has(i));
}

/**
 * The best target for exactly the given fixtures: a group word when one
 * matches the set, otherwise one "#n" phrase per fixture in stage order (a
 * single string for one fixture, a list for several). Null for no fixtures.
 * @param {object} host as for resolveTarget
 * @param {number[]} indices
 * @param {Iterable<number>} [scope]
 * @returns {string|string[]|null}
 */
export function nameGroup(host, indices, scope) {
  const inRig = scopeInOrder(host, undefined);
  const wanted = new Set(indices);
  const chosen = inRig.filter((i) => wanted.has(i));
  if (chosen.length === 0) return null;
  for (const word of NAMING_WORDS) {
    const set = resolveTarget(host, word, scope);
    if (set.length === chosen.length && set.every((i) => wanted.has(i))) return word;
  }
  const phrases = chosen.map((i) => '#' + (i + 1));
  return phrases.length === 1 ? phrases[0] : phrases;
}
