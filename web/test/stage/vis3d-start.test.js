import assert from 'node:assert/strict';
import { test } from 'node:test';

import { VIS3D_NO_GPU, VIS3D_NO_MODULE, VIS3D_SOFTWARE } from '../../js/stage/stage-3d.js';
import { isSoftwareRenderer, loadVis3D } from '../../js/stage/vis3d-load.js';
import { makeRig } from '../lib/rig.js';

test('the render’s module missing or broken: the reason, never an exception', async () => {
  const missing = await loadVis3D(() => Promise.reject(new TypeError('Failed to fetch dynamically imported module')));
  assert.deepEqual(missing, { error: 'Failed to fetch dynamically imported module' });
  assert.deepEqual(await loadVis3D(() => Promise.resolve({})), { error: 'the module has no render in it' });
  const Vis3D = { create() {} };
  assert.deepEqual(await loadVis3D(() => Promise.resolve({ Vis3D })), { Vis3D });
});

test('a renderer that draws in software is found before the graphics library loads; then it never loads', async () => {
  const Vis3D = { create() {} };
  const cases = [
    // [the renderer's name (undefined: not checked), what comes back, whether the module was loaded]
    ['llvmpipe (LLVM 15.0.6, 256 bits)', { error: 'software', renderer: 'llvmpipe (LLVM 15.0.6, 256 bits)' }, false],
    ['Google SwiftShader', { error: 'software', renderer: 'Google SwiftShader' }, false],
    ['Mesa Intel(R) UHD Graphics 620 (KBL GT2)', { Vis3D }, true],
    [null, { Vis3D }, true],
    [undefined, { Vis3D }, true],
  ];
  for (const [name, result, loads] of cases) {
    let imported = 0;
    const importer = () => {
      imported++;
      return Promise.resolve({ Vis3D });
    };
    const check = name === undefined ? {} : { rendererName: () => name };
    assert.deepEqual(await loadVis3D(importer, check), result, String(name));
    assert.equal(imported, loads ? 1 : 0, `${name}: the module ${loads ? 'loads' : 'is never loaded'}`);
  }
  const broken = await loadVis3D(() => Promise.resolve({ Vis3D }), { rendererName: () => { throw new Error('lost'); } });
  assert.deepEqual(broken, { error: 'lost' }, 'a check that throws is a reason, never an exception');
});

test('starting the render: it runs, or the Console says why and the flat view carries on', async () => {
  const cases = [
    [{ error: 'gpu' }, false, VIS3D_NO_GPU],
    [{ error: 'software', renderer: 'llvmpipe (LLVM 15.0.6, 256 bits)' }, false,
      VIS3D_SOFTWARE('llvmpipe (LLVM 15.0.6, 256 bits)')],
    [{ error: 'Failed to fetch' }, false, VIS3D_NO_MODULE('Failed to fetch')],
    [Promise.reject(new Error('boom')), false, VIS3D_NO_MODULE('boom')],
  ];
  for (const [made, runs, line] of cases) {
    const { c, view } = makeRig();
    view.stage.vis3d.start = () => made;
    assert.equal(await c._startVis3d(), runs);
    assert.equal(c.vis3dRunning, false);
    assert.deepEqual(c.logs.at(-1), { id: c.logs.at(-1).id, direction: 'sys', text: line });
    assert.deepEqual(view.argsOf('stage.runVisFrames'), []);
  }

  const { c, view } = makeRig();
  const frames = [];
  const render = { frame: (dt, dirty) => frames.push([dt, dirty]) && true, dispose() {} };
  let starts = 0;
  view.stage.vis3d.start = () => {
    starts++;
    return { render };
  };
  assert.equal(await c._startVis3d(), true);
  assert.equal(await c._startVis3d(), true, 'made once');
  assert.equal(starts, 1);
  assert.equal(c.vis3dRunning, true);
  assert.deepEqual(view.argsOf('stage.runVisFrames'), [[c.stage]]);
  c.stage.render3d.frame(0.016, true);
  assert.deepEqual(frames, [[0.016, true]]);
});

test('a render that throws in a frame stops for good, says so, and the frames go on without it', async () => {
  const { c, view } = makeRig();
  let disposed = 0;
  view.stage.vis3d.start = () => ({ render: { frame() { throw new Error('shader failed'); }, dispose() { disposed++; } } });
  await c._startVis3d();
  assert.equal(c.stage.render3d.frame(0.016), false);
  assert.equal(c.vis3dRunning, false);
  assert.equal(disposed, 1);
  assert.match(c.logs.at(-1).text, /^3D view stopped — shader failed\. The flat stage view carries on\.$/);
  assert.equal(c.stage.render3d.frame(0.016), false, 'no render, no frame');
});

test('renderers that draw on the CPU are told from real GPUs', () => {
  const table = [
    ['llvmpipe (LLVM 15.0.6, 256 bits)', true], ['Google SwiftShader', true],
    ['ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)', true],
    ['Mesa softpipe', true], ['Microsoft Basic Render Driver (Software)', true],
    ['ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 Direct3D11 vs_5_0 ps_5_0)', false],
    ['Mesa Intel(R) UHD Graphics 620 (KBL GT2)', false], ['', false], [undefined, false],
  ];
  for (const [name, software] of table) assert.equal(isSoftwareRenderer(name), software, String(name));
});

test('started on purpose in software, the render runs; once running it is not made again', async () => {
  const { c, view } = makeRig();
  view.stage.vis3d.start = (ctl, options) => {
    view.calls.push({ name: 'stage.vis3d.start', args: [options] });
    return options?.software ? { render: { frame: () => true } } : { error: 'software', renderer: 'llvmpipe' };
  };
  assert.equal(await c._startVis3d(), false);
  assert.equal(await c.startVis3dInSoftware(), true);
  assert.equal(await c.startVis3dInSoftware(), true);
  assert.deepEqual(view.argsOf('stage.vis3d.start'), [[{}], [{ software: true }]]);
  assert.equal(c.vis3dRunning, true);
});
