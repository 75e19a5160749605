import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sheetPlaceTags } from '../../js/setup/sheet-tags.js';

const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
const inside = (r, area) => r.x >= area.x0 && r.y >= area.y0 && r.x + r.w <= area.x1 && r.y + r.h <= area.y1;

test('thirty fixtures along one truss: tags step out into rows above and below, none overlapping', () => {
  const area = { x0: 60, y0: 96, x1: 782, y1: 515 };
  const marks = Array.from({ length: 30 }, (_, i) => ({ x: 250 + i * 12, y: 240, w: 28, h: 21, prefer: 'above' }));
  const boxes = sheetPlaceTags(marks, area);
  for (const [i, box] of boxes.entries()) {
    assert.ok(inside(box, area), `tag ${i} inside`);
    for (let k = 0; k < i; k++) assert.ok(!overlap(box, boxes[k]), `tags ${k} and ${i} overlap`);
    for (const m of marks) {
      assert.ok(!overlap(box, { x: m.x - 9, y: m.y - 7, w: 18, h: 14 }), `tag ${i} covers a symbol`);
    }
  }
  const above = boxes.filter((b) => b.y + b.h < 240);
  const below = boxes.filter((b) => b.y > 240);
  assert.ok(above.length > 0 && below.length > 0, 'both sides are used');
  assert.equal(boxes[0].y + boxes[0].h, 230, 'the first takes its preferred place, 10 above');
  assert.ok(boxes.some((b) => b.y + b.h < 230 - 24 + 1 || b.y > 250 + 24 - 1), 'some step out past the first row');
});

test('the preferred side first; a tag that cannot go clear still lands inside, and one that cannot fit goes first', () => {
  const area = { x0: 0, y0: 0, x1: 200, y1: 200 };
  const [below] = sheetPlaceTags([{ x: 100, y: 100, w: 30, h: 21, prefer: 'below' }], area);
  assert.deepEqual(below, { x: 85, y: 110, w: 30, h: 21 });
  // A label kept clear just below the point: the tag steps to the side of it.
  const [aside] = sheetPlaceTags([{ x: 100, y: 100, w: 30, h: 21, prefer: 'below' }], area,
    [{ x: 90, y: 108, w: 20, h: 6 }]);
  assert.deepEqual(aside, { x: 49, y: 110, w: 30, h: 21 }, 'the first offset whose tag misses the label');
  // Near the bottom edge, below does not fit: above it goes.
  const [flipped] = sheetPlaceTags([{ x: 100, y: 190, w: 30, h: 21, prefer: 'below' }], area);
  assert.deepEqual(flipped, { x: 85, y: 159, w: 30, h: 21 });
  // A box just big enough for one tag beside one point: the second tag has nowhere clear, so it takes the first inside.
  const tight = { x0: 0, y0: 0, x1: 40, y1: 45 };
  const [first, second] = sheetPlaceTags([
    { x: 20, y: 12, w: 30, h: 21, prefer: 'below' }, { x: 20, y: 12, w: 30, h: 21, prefer: 'below' },
  ], tight);
  assert.deepEqual(first, { x: 5, y: 22, w: 30, h: 21 });
  assert.deepEqual(second, first);
  // No room at all: the very first candidate, centred below.
  const [none] = sheetPlaceTags([{ x: 5, y: 5, w: 30, h: 21, prefer: 'below' }], { x0: 0, y0: 0, x1: 10, y1: 10 });
  assert.deepEqual(none, { x: -10, y: 15, w: 30, h: 21 });
});
