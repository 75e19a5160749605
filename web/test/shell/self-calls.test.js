// The controller's own methods are called plainly: `this.x?.()` (or
// `c.x?.()` on the controller under another name) would do nothing when x
// is misspelt or gone, and the fault would show only on the stage.

import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { MovingHeadController } from '../../js/controller.js';

const JS = fileURLToPath(new URL('../../js/', import.meta.url));
const OWNERS = String.raw`\b(?:this|c|ctl|host|controller|this\.c|this\.controller)`;
const OPTIONAL_CALL = new RegExp(String.raw`${OWNERS}\.([A-Za-z_$][\w$]*)\?\.\(`, 'g');
const GUARDED_CALL = new RegExp(String.raw`${OWNERS}\.([A-Za-z_$][\w$]*) (?:\?|&&) (?:this|c|ctl|host)\.\1\(`, 'g');

function sources(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const full = path.join(dir, e.name);
    if (e.isDirectory()) return sources(full);
    return e.name.endsWith('.js') ? [full] : [];
  });
}

/** The names of the methods in methods that one line of source calls optionally. */
function optionalCallsIn(line, methods) {
  return [OPTIONAL_CALL, GUARDED_CALL].flatMap((re) => [...line.matchAll(re)].map((m) => m[1]))
    .filter((name) => methods.has(name));
}

/** Every "file:line name" under root that calls a method of the controller optionally. */
function optionalSelfCalls(root, methods) {
  return sources(root).flatMap((file) => readFileSync(file, 'utf8').split('\n')
    .flatMap((line, n) => optionalCallsIn(line, methods).map((name) => `${path.relative(root, file)}:${n + 1} ${name}`)));
}

test('no controller method is called optionally anywhere in the page', () => {
  const methods = new Set(Object.getOwnPropertyNames(MovingHeadController.prototype));
  assert.ok(methods.has('_buildVis') && methods.has('releaseFlyKeys'), 'the controller’s methods are read');
  assert.deepEqual(optionalSelfCalls(JS, methods), []);
});

test('the scan sees each way of calling optionally, and leaves other objects alone', () => {
  const methods = new Set(['_drawStage', 'onStopScene', 'outOf']);
  const cases = [
    ['this._drawStage?.();', ['_drawStage']],
    ['() => c.onStopScene?.()', ['onStopScene']],
    ['this.c.onStopScene?.(1)', ['onStopScene']],
    ['return this.outOf ? this.outOf(i) : f;', ['outOf']],
    ['this._drawStage(); c.onStopScene();', []],
    ['ev.target.closest?.("a"); this.editor?.open(id);', []],
    ['this.vis3d?._drawStage?.();', []],
  ];
  for (const [line, want] of cases) assert.deepEqual(optionalCallsIn(line, methods), want, line);
});
