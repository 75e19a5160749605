import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readCue, readEntry, readScene, readShow, showFile } from '../../js/show/scene-file.js';

const file = (scenes, more = {}) => ({ app: 'ravelle-dmx', kind: 'scenes', version: 1, scenes, ...more });
const scene = (id, set = [], more = {}) => ({ id, name: id, cues: [{ set }], ...more });

/** Reads one entry, with the notes it left. */
function entry(e) {
  const notes = [];
  return { entry: readEntry(e, notes), notes };
}

test('readShow refuses only what is not a scene file, in the order of its tests', () => {
  const cases = [
    [null, "That file isn't a scene file."],
    [[file([])], "That file isn't a scene file."],
    ['{"app":"ravelle-dmx"}', "That file isn't a scene file."],
    [{ app: 'other', scenes: [] }, 'That is not a Ravelle scene file.'],
    [{ scenes: [] }, 'That is not a Ravelle scene file.'],
    [{ app: 'ravelle-dmx', version: 3, rig: { count: 4 } }, "That's a rig configuration — import it with Import configuration."],
    [{ app: 'ravelle-dmx', scenes: { intro: {} } }, 'The file has no scenes in it.'],
    [{ app: 'ravelle-dmx' }, 'The file has no scenes in it.'],
  ];
  for (const [data, error] of cases) assert.deepEqual(readShow(data), { error }, JSON.stringify(data));
  // A file with both a rig and scenes is read as scenes.
  assert.equal(readShow({ app: 'ravelle-dmx', rig: {}, scenes: [] }).error, undefined);
});

test('a newer version is read with a note; kind plays no part', () => {
  const r = readShow({ app: 'ravelle-dmx', kind: 'something', version: 2, scenes: [scene('a')] });
  assert.deepEqual(r.notes, ['Written by a newer version (v2) — anything this one does not understand was left out.']);
  assert.equal(r.show.scenes.length, 1);
});

test('duplicate scene ids get -2, -3 with a note naming both ids', () => {
  const r = readShow(file([scene('intro'), scene('Intro'), scene('intro'), scene('intro-2')]));
  assert.deepEqual(r.show.scenes.map((s) => s.id), ['intro', 'intro-2', 'intro-3', 'intro-2-2']);
  assert.deepEqual(r.notes, [
    'Two scenes were both "intro" — the second is now "intro-2".',
    'Two scenes were both "intro" — the second is now "intro-3".',
    'Two scenes were both "intro-2" — the second is now "intro-2-2".',
  ]);
});

test('sections: read from the file, skipped when empty or taken, created for scenes that name others', () => {
  const r = readShow(file(
    [
      scene('a', [], { section: 'Half Time' }),
      scene('b', [], { section: 'half-time' }),
      scene('c', [], { section: 'end-of-day' }),
      scene('d', [], { section: 'Loud' }),
      scene('e'),
      scene('f', [], { section: '!!!' }),
    ],
    {
      sections: [
        { id: 'Loud', name: 'Loud ones' },
        { id: 'loud', name: 'again' },
        { id: '', name: 'no id' },
        'not a section',
        { id: 'quiet' },
        { id: 'long', name: 'x'.repeat(50) },
      ],
    },
  ));
  assert.deepEqual(r.show.sections, [
    { id: 'loud', name: 'Loud ones' },
    { id: 'quiet', name: 'quiet' },
    { id: 'long', name: 'x'.repeat(40) },
    { id: 'half-time', name: 'Half Time' },
    { id: 'end-of-day', name: 'End of day' },
    { id: 'general', name: 'General' },
  ]);
  assert.deepEqual(r.show.scenes.map((s) => s.section), ['half-time', 'half-time', 'end-of-day', 'loud', 'general', 'general']);

  const fresh = (sections) => readShow(file([], { sections })).show.sections.map((s) => s.id);
  const defaults = ['general', 'competition', 'fillers'];
  assert.deepEqual(fresh(undefined), defaults, 'no list: the defaults');
  assert.deepEqual(fresh([{ id: '' }, 5]), defaults, 'none survive: the defaults');
  assert.deepEqual(readShow(file([scene('a', [], { section: 'Half Time' })])).show.sections.map((s) => s.id),
    [...defaults, 'half-time']);
  assert.equal(readShow(file([scene('a', [], { section: 'half-time' })])).show.sections[3].name, 'Half time');
});

test('readScene: fields in order, defaults and limits', () => {
  const notes = [];
  const s = readScene({
    key: 'F5', loop: true, color: ' #18A0F0 ', cues: [], button: 'huge', section: 'Half Time',
    desc: '  ' + 'd'.repeat(250), name: '  ' + 'N'.repeat(100), id: 'Crème',
  }, notes);
  assert.deepEqual(Object.keys(s), ['id', 'name', 'desc', 'section', 'button', 'cues', 'color', 'loop', 'key']);
  assert.equal(s.id, 'cre-me');
  assert.equal(s.name, 'N'.repeat(80));
  assert.equal(s.desc, '  ' + 'd'.repeat(198), 'a description keeps its spaces and is cut to 200');
  assert.equal(s.section, 'half-time');
  assert.equal(s.button, 'card');
  assert.deepEqual(s.cues, [{ label: '', fade: 0, set: [] }], 'a scene with no cues gets one empty cue');
  assert.equal(s.color, '#18a0f0');
  assert.equal(s.key, 'f5');
  assert.deepEqual(notes, []);

  const bare = readScene({ name: '   ', color: 'blue', loop: 'yes' }, notes);
  assert.deepEqual(bare, {
    id: 'untitled-scene', name: 'Untitled scene', desc: '', section: 'general', button: 'card',
    cues: [{ label: '', fade: 0, set: [] }],
  });
  assert.equal(readScene({ name: '!!!' }, notes).id, 'scene');
  assert.equal(readScene({ name: 'Walk On', id: '' }, notes).id, 'walk-on');
  for (const notAScene of [null, 'scene', 3, ['x']]) assert.equal(readScene(notAScene, notes), undefined);
  assert.deepEqual(notes, [], 'records that are not objects are dropped without a note');
});

test('a scene key that cannot be one is dropped with a note', () => {
  const cases = [
    ['J', 'Scene "Win": J is the flash hold key — key dropped.'],
    [' ', 'Scene "Win": Space can\'t be a scene key — key dropped.'],
    ['ctrl+q', 'Scene "Win": ctrl+q can\'t be a scene key — key dropped.'],
  ];
  for (const [key, note] of cases) {
    const notes = [];
    assert.equal('key' in readScene({ name: 'Win', key }, notes), false, key);
    assert.deepEqual(notes, [note]);
  }
});

test('two scenes never share a key: the first keeps it', () => {
  const r = readShow(file([scene('a', [], { name: 'Intro', key: 'Q' }), scene('b', [], { name: 'Outro', key: 'q' })]));
  assert.deepEqual(r.show.scenes.map((s) => s.key), ['q', undefined]);
  assert.deepEqual(r.notes, ['"Intro" and "Outro" both use the key Q — only "Intro" keeps it.']);
});

test('readCue: a non-object is an empty cue; times are clamped; optional fields only when they read', () => {
  const notes = [];
  assert.deepEqual(readCue('cue', notes), { label: '', fade: 0, set: [] });
  assert.deepEqual(
    readCue({ block: true, follow: 0, delay: 0, set: 'x', fade: '2.5', label: 'L'.repeat(90) }, notes),
    { label: 'L'.repeat(80), fade: 2.5, set: [], follow: 0, block: true },
  );
  assert.deepEqual(readCue({ fade: 9999, delay: 700, follow: 5000, block: 1 }, notes),
    { label: '', fade: 600, set: [], delay: 600, follow: 3600 });
  assert.deepEqual(readCue({ fade: 'slow', delay: -2, follow: '' }, notes), { label: '', fade: 0, set: [] });
  const r = readShow(file([{ id: 'a', cues: [null, 4, { set: [] }] }]));
  assert.equal(r.show.scenes[0].cues.length, 3, 'cues that are not objects are kept as empty cues');
});

test('readEntry: target, attributes, aim and effects as read, with their notes', () => {
  const cases = [
    // [record, entry, notes]
    [{ target: 'heads sideways', dimmer: '50%' }, { target: 'heads', dimmer: 128 },
      ['Unknown target word "sideways" ignored.']],
    [{ dimmer: 300 }, { target: 'all', dimmer: 255 }, []],
    [{ target: 'nothing here', dimmer: 255 }, undefined,
      ['Unknown target words "nothing", "here" ignored.', 'An entry with no usable target was dropped.']],
    [{ target: null, dimmer: 255 }, undefined, ['An entry with no usable target was dropped.']],
    [{ target: ['  ', 'bogus'] }, undefined,
      ['Unknown target word "bogus" ignored.', 'An entry with no usable target was dropped.']],
    [{ haze: '100%', dimmer: -4, tilt: 'abc', pan: true, strobe: false }, { target: 'all', haze: 126, dimmer: 0, pan: 255, strobe: 0 }, []],
    [{ haze: 300, fog: '20', blower: 12.6, speed: ' 7 ', beam: 1, beam2: 2 },
      { target: 'all', haze: 126, fog: 20, blower: 13, speed: 7, beam: 1, beam2: 2 }, []],
    [{ bubble: 'on' }, { target: 'all', bubble: 1 }, []],
    [{ bubble: '1' }, { target: 'all', bubble: 1 }, []],
    [{ bubble: 'yes' }, { target: 'all', bubble: 0 }, []],
    [{ color: ' #FF8000 ', gobo: ' Open ', dots: 'Match' }, { target: 'all', color: '#ff8000', gobo: 'Open', dots: 'Match' }, []],
    [{ color: ['Purple', ' ', 3, ' Pink '] }, { target: 'all', color: ['Purple', 'Pink'] }, []],
    [{ color: ['', null], gobo: '  ', dots: 4 }, { target: 'all' }, []],
    [{ Dimmer: 3, clean: 255, __proto__x: 1, colour: 'Red' }, { target: 'all' },
      ['Unknown attributes "Dimmer", "clean", "__proto__x", "colour" ignored.']],
    [{ aim: 'home' }, { target: 'all', aim: 'home' }, []],
    [{ aim: { x: 1, z: -2 } }, { target: 'all', aim: { x: 1, y: 0, z: -2 } }, []],
    [{ aim: { x: 1, y: 2 } }, { target: 'all' }, ['An aim point needs x and z in metres — ignored.']],
    [{ aim: 'somewhere' }, { target: 'all' }, ['An aim point needs x and z in metres — ignored.']],
    [{ aim: { fan: { from: { x: -3, z: 0 }, to: { x: 3, z: 0 } } } },
      { target: 'all', aim: { fan: { from: { x: -3, y: 0, z: 0 }, to: { x: 3, y: 0, z: 0 } } } }, []],
    [{ aim: { fan: { from: { x: -3, z: 0 } } } }, { target: 'all' }, ['An aim fan needs a from and a to point — ignored.']],
    [{ aim: { fan: null, x: 1, z: 1 } }, { target: 'all' }, ['An aim fan needs a from and a to point — ignored.']],
    [{ fx: [{ type: 'strobe' }] }, { target: 'all', fx: [] }, ['Effect type "strobe" is not one this app runs — dropped.']],
    [{ fx: 'sine' }, { target: 'all' }, []],
    [{ fx: [null, 3] }, { target: 'all', fx: [] }, []],
  ];
  for (const [record, expected, notes] of cases) {
    const got = entry(record);
    assert.deepEqual(got.entry, expected, JSON.stringify(record));
    assert.deepEqual(got.notes, notes, `notes of ${JSON.stringify(record)}`);
  }
  assert.equal(entry('heads').entry, undefined, 'an entry that is not an object is dropped');
  assert.deepEqual(entry('heads').notes, []);
});

test('readEntry keeps the record\'s attribute order, then aim, then effects; prototype keys stay out', () => {
  const record = JSON.parse('{"fx":[],"aim":"home","tilt":3,"__proto__":{"dimmer":9},"color":"Red","target":"heads"}');
  const got = entry(record);
  assert.deepEqual(Object.keys(got.entry), ['target', 'tilt', 'color', 'aim', 'fx']);
  assert.deepEqual(got.notes, ['Unknown attribute "__proto__" ignored.']);
  assert.equal(Object.getPrototypeOf(got.entry), Object.prototype);
  assert.equal(got.entry.dimmer, undefined);
});

test('effects: types, attributes, defaults and limits', () => {
  const cases = [
    // [effect, read, notes]
    [{ type: 'SINE', attr: 'pan' }, { type: 'sine', attr: 'pan', period: 4, size: 50, spread: 'none' }, []],
    [{ type: 'square', attr: 'dimmer', min: 50, max: '100%', period: 0 },
      { type: 'square', attr: 'dimmer', period: 4, min: 50, max: 255, spread: 'none' }, []],
    [{ type: 'saw', attr: 'tilt', min: 10, size: 400, period: 9000 },
      { type: 'saw', attr: 'tilt', period: 3600, size: 255, spread: 'none' }, []],
    [{ type: 'triangle', attr: 'Dimmer' }, undefined, ['A triangle effect cannot drive "Dimmer" — dropped.']],
    [{ type: 'sine', attr: 'color' }, undefined, ['A sine effect cannot drive "color" — dropped.']],
    [{ type: 'sine', attr: 'fog' }, undefined, ['A sine effect cannot drive "fog" — dropped.']],
    [{ type: 'sine' }, undefined, ['A sine effect cannot drive "" — dropped.']],
    [{ type: 'step', attr: 'color', values: [' Red ', '', 4, 'Blue'], spread: 'INDEX', width: 40 },
      { type: 'step', attr: 'color', hold: 0.5, values: ['Red', 'Blue'], spread: 'index', width: 16 }, []],
    [{ type: 'step', attr: 'dimmer', values: ['50%', 'x', 300], hold: 2 },
      { type: 'step', attr: 'dimmer', hold: 2, values: [128, 255], spread: 'none' }, []],
    [{ type: 'step', attr: 'gobo', values: ['  '] }, undefined, ['A step effect on gobo has no values — dropped.']],
    [{ type: 'random', attr: 'pan' }, { type: 'random', attr: 'pan', hold: 0.5, min: 0, max: 255, spread: 'none' }, []],
    [{ type: 'random', attr: 'tilt', min: 64, max: 192, hold: 0.28 },
      { type: 'random', attr: 'tilt', hold: 0.28, min: 64, max: 192, spread: 'none' }, []],
    [{ type: 'random', attr: 'gobo', hold: 0 }, { type: 'random', attr: 'gobo', hold: 0.5, spread: 'none' }, []],
    [{ type: 'rainbow', attr: 'whatever', period: 6, spread: 'position', width: 0.5 },
      { type: 'rainbow', period: 6, spread: 'position', width: 0.5 }, []],
    [{ type: 'move', shape: 'star', size: 120, direction: 'sideways', jitter: 3, phase: '0.25' },
      { type: 'move', shape: 'circle', size: 90, period: 4, direction: 'forward', spread: 'none', jitter: 1, phase: 0.25 },
      ['Movement shape "star" is not one this app draws — using a circle.']],
    [{ type: 'move' }, { type: 'move', shape: 'circle', size: 30, period: 4, direction: 'forward', spread: 'none' }, []],
    [{ type: 'pulse', shape: 'bump', low: '8%', period: 0.01 },
      { type: 'pulse', shape: 'bump', period: 0.1, low: 20, spread: 'none' }, []],
    [{ type: 'pulse', shape: 'wobble', duty: 2 },
      { type: 'pulse', shape: 'blink', duty: 0.95, period: 1, low: 0, spread: 'none' },
      ['Pulse shape "wobble" is not one this app runs — using blink.']],
    [{ type: 'bulbs', pattern: 'zigzag', size: 0, direction: 'reverse', target: 'all', spread: 'sideways', width: -40 },
      {
        type: 'bulbs', pattern: 'chase', size: 1, direction: 'reverse', target: 'all', period: 3, low: 0, spread: 'none',
        width: -16,
      },
      ['Bulb pattern "zigzag" is not one this app runs — using chase.']],
    [{ type: 'bulbs', target: 'heads', direction: 'up' },
      { type: 'bulbs', pattern: 'chase', size: 3, direction: 'forward', target: 'bulbs', period: 3, low: 0, spread: 'none' },
      []],
    [{ type: 7 }, undefined, ['Effect type "7" is not one this app runs — dropped.']],
    [{ attr: 'dimmer' }, undefined, ['Effect type "" is not one this app runs — dropped.']],
  ];
  for (const [fx, expected, notes] of cases) {
    const got = entry({ fx: [fx] });
    assert.deepEqual(got.entry.fx, expected === undefined ? [] : [expected], JSON.stringify(fx));
    assert.deepEqual(got.notes, notes, `notes of ${JSON.stringify(fx)}`);
  }
});

test('notes come once each, in first-seen order', () => {
  const bad = { target: 'heads sideways' };
  const r = readShow(file([scene('a', [bad, { target: 'bars', glow: 1 }]), scene('b', [bad])]));
  assert.deepEqual(r.notes, ['Unknown target word "sideways" ignored.', 'Unknown attribute "glow" ignored.']);
});

test('showFile writes the file shape, and reading it back gives the same show', () => {
  const r = readShow(file([
    scene('a', [{ target: ['heads', 'bars left'], dimmer: '50%', aim: { x: 1, z: 2 }, fx: [{ type: 'sine', attr: 'pan' }] }],
      { key: 'q', color: '#AABBCC', button: 'big', loop: true }),
    { id: 'b', name: 'B', section: 'Half Time', cues: [{ fade: 2, delay: 1, follow: 0, block: true, label: 'x' }] },
  ]));
  const written = showFile(r.show, Date.UTC(2026, 4, 1, 18, 4, 5, 123));
  assert.deepEqual(Object.keys(written), ['app', 'kind', 'version', 'exported', 'sections', 'scenes']);
  assert.equal(written.app, 'ravelle-dmx');
  assert.equal(written.kind, 'scenes');
  assert.equal(written.version, 1);
  assert.equal(written.exported, '2026-05-01T18:04:05.123Z');
  const again = readShow(JSON.parse(JSON.stringify(written)));
  assert.deepEqual(again.show, r.show);
  assert.deepEqual(again.notes, []);
});
