import assert from 'node:assert/strict';
import { test } from 'node:test';

import { POPOUT_BLOCKED, POPOUT_BUTTON, POPOUT_HOME, POPOUT_OUT } from '../../js/stage/stage-popout.js';
import { makeRig } from '../lib/rig.js';

/** A rig whose view opens a pop-out window (or refuses to, with refuse). */
function rigWithWindow({ refuse = false } = {}) {
  const rig = makeRig();
  const { view } = rig;
  const win = { closed: false, id: 'popout' };
  view.stage.popout.openPopout = (...args) => {
    view.calls.push({ name: 'stage.popout.openPopout', args });
    return refuse ? null : win;
  };
  view.stage.popout.movePanelOut = (...args) => {
    view.calls.push({ name: 'stage.popout.movePanelOut', args });
    return { parent: 'stage-col', next: 'gap-vis' };
  };
  view.stage.popout.popoutClosed = (w) => w.closed;
  return { ...rig, win };
}
const lines = (c) => c.logs.map((e) => [e.direction, e.text]);
const names = (view) => view.calls.map((call) => call.name);

test('a refused pop-up is logged with the advice and the panel stays home', () => {
  const { c, view } = rigWithWindow({ refuse: true });
  c.popOutVis();
  assert.deepEqual(lines(c).at(-1), ['err', POPOUT_BLOCKED]);
  assert.equal(c.visOut, false);
  assert.deepEqual(view.argsOf('stage.popout.movePanelOut'), []);
});

test('popping out moves the panel, wires the keys, drives frames there; pressing again only brings it forward', () => {
  const { c, view, win } = rigWithWindow();
  c.popOutVis();
  assert.equal(c.visOut, true);
  assert.equal(c.stage.popout.frameWindow, win, 'the stage runs on the pop-out’s frames');
  assert.deepEqual(view.argsOf('stage.popout.movePanelOut'), [[win]]);
  assert.deepEqual(view.last('stage.popout.renderPopout'), [POPOUT_BUTTON.out, true]);
  assert.deepEqual(view.argsOf('stage.popout.wirePopoutKeys'), [[win, c]]);
  assert.deepEqual(view.argsOf('stage.restartVisFrames'), [[c.stage]]);
  assert.deepEqual(lines(c).at(-1), ['sys', POPOUT_OUT]);

  view.calls.length = 0;
  c.popOutVis();
  assert.deepEqual(names(view), ['stage.popout.focusPopout'], 'the open pop-out comes to the front, nothing else');
});

test('closed by its own close box: within a second the panel is home, the button reads Pop out', () => {
  const { c, view, win, clock } = rigWithWindow();
  c.popOutVis();
  win.closed = true;
  clock.advance(999);
  assert.equal(c.visOut, true, 'noticed by the one-second watch');
  clock.advance(1);
  assert.equal(c.visOut, false);
  assert.deepEqual(view.last('stage.popout.movePanelHome'), [{ parent: 'stage-col', next: 'gap-vis' }]);
  assert.deepEqual(view.last('stage.popout.renderPopout'), [POPOUT_BUTTON.home, false]);
  assert.deepEqual(view.argsOf('stage.popout.closePopout'), [], 'a closed window is not closed again');
  assert.deepEqual(lines(c).at(-1), ['sys', POPOUT_HOME]);
  assert.equal(clock.pending, 0, 'the watch stopped');
});

test('Put back (or the pop-out’s page going) closes the window once; a second call does nothing', () => {
  const { c, view, win } = rigWithWindow();
  c.popOutVis();
  const [[, gone]] = view.argsOf('stage.popout.watchPopout');
  c.toggleVisPopout();
  assert.deepEqual(view.argsOf('stage.popout.closePopout'), [[win]]);
  gone();
  c.dockVis();
  assert.equal(view.argsOf('stage.popout.movePanelHome').length, 1);
  assert.equal(lines(c).filter(([, text]) => text === POPOUT_HOME).length, 1);

  // Out again: its page going (closed, reloaded) brings it home.
  c.popOutVis();
  view.argsOf('stage.popout.watchPopout').at(-1)[1]();
  assert.equal(c.visOut, false);
});

test('Put back with a walking key held over the pop-out: the key is let go and the main window takes no walking keys', () => {
  const { c } = rigWithWindow();
  c.popOutVis();
  c.setStageHover(true);
  assert.equal(c.flyKeyDown({ code: 'ArrowUp' }), true, 'walking over the stage in the pop-out');
  const before = { ...c.visView.pan };
  c.dockVis();
  assert.equal(c.stage.flyFrame(0.05), false, 'the held arrow no longer walks');
  assert.deepEqual(c.visView.pan, before);
  // The stage left from under the pointer with no leave event: the main window's keys stay with it.
  for (const code of ['Space', 'Home', 'ArrowLeft']) {
    assert.equal(c.flyKeyDown({ code }), false, code);
  }
  assert.deepEqual(c.visView.pan, before);
  assert.deepEqual(lines(c).at(-1), ['sys', POPOUT_HOME], 'Home did not reset the view');
});

test('Put back redraws the fixtures in the main window', () => {
  const { c, view } = rigWithWindow();
  c.popOutVis();
  view.calls.length = 0;
  c.dockVis();
  const order = names(view);
  assert.ok(order.indexOf('stage.drawFixtures') > order.indexOf('stage.popout.movePanelHome'), order.join(', '));
});
