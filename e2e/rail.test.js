// The rail's machines in the real desktop app under a window manager, driven
// by real input (the mouse, the keyboard, a touch through the DevTools
// protocol) against the virtual bridge: FLASH on the bridge and the look
// coming back exactly, every way a FLASH or fog hold is let go, the hotkeys,
// the haze switch and the buttons of a rig without the machines. For each way
// of letting go the test records which event the page was handling when the
// hold ended, so a hold ended by some other event on the way fails the case.
//
// The window losing focus is a real second window taking it (the stage
// pop-out, opened by the page; the window manager focuses it). The page
// being hidden is a real minimise through the window manager; a minimise also
// takes the focus, so while it happens the DevTools focus emulation keeps the
// page focused, and letting go of the emulation afterwards delivers the
// hidden page first, then the blur.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { test } from 'node:test';
import { isDeepStrictEqual, promisify } from 'node:util';

import { startBridge } from './lib/bridge.js';
import {
  connectThroughChooser, logLines, patchRig, shellReady, waitForLog, waitForLookOnBridge, waitForStatus,
} from './lib/link-steps.js';
import { delay, openSession, waitFor } from './lib/session.js';
import { findWindows, minimiseWindow } from './lib/x11.js';

const run = promisify(execFile);
const MAIN_TITLE = 'Ravelle DMX Controller';
// Bar 1-8, head 9-17, par 18-25, fogger 26-40, hazer 41-44.
const RIG = ['lcb14-8', 'small-9', 'slimpar64-8', 'geyser-p7', 'bubblehaze-4'];
const CH = { barDimmer: 1, barR: 3, barG: 4, barB: 5, barW: 6, headDimmer: 14, parDimmer: 25, fog: 26,
  fogDimmer: 40, haze: 42, blower: 43 };
const BUTTONS = { flash: '#flash-btn', fog: '#fog-btn' };
const HOTKEYS = { flash: 'j', fog: 'f' };

const holding = (page, which) => page.evaluate((w) => window.controller[w === 'flash' ? 'flashing' : 'fogging'], which);

async function centreOf(page, selector) {
  const handle = await page.waitForSelector(selector, { visible: true });
  const box = await handle.boundingBox();
  await handle.dispose();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Takes the keyboard focus off any control by pressing on an empty part of the page. */
async function focusNothing(page) {
  const { x, y } = await centreOf(page, '.vis-head');
  await page.mouse.click(x, y);
}

test('the rail in the real app: FLASH on the bridge, every way a hold ends, hotkeys and haze', async (t) => {
  const session = await openSession(t, { windowManager: true });
  const bridge = await startBridge(session);
  const app = await session.startApp();
  const { page } = app;
  await shellReady(page);
  await patchRig(page, RIG);
  await connectThroughChooser(page);
  await waitForStatus(page, 'Connected');
  const universe = async () => (await bridge.state()).universe;
  const [mainWindow] = await waitFor(() => findWindows(session, MAIN_TITLE, { visibleOnly: true }), {
    what: 'the main window',
  });
  const cdp = await page.createCDPSession();

  await t.test('FLASH held for 1 s puts the flash look on the bridge, then exactly the look from before', async () => {
    await page.evaluate(() => window.controller._patchEvery({ color: 'Red', dimmer: 200, beam: 100, strobe: 255 }));
    await waitForLookOnBridge(page, universe);
    const before = (await universe()).slice(0, 44);

    const { x, y } = await centreOf(page, BUTTONS.flash);
    await page.mouse.move(x, y);
    await page.mouse.down();
    try {
      await delay(500);
      assert.equal(await page.$eval(BUTTONS.flash, (b) => b.getAttribute('aria-pressed')), 'true');
      await waitForLookOnBridge(page, universe);
      const lit = await universe();
      const at = (ch) => lit[ch - 1];
      assert.deepEqual([at(CH.barDimmer), at(CH.barR), at(CH.barG), at(CH.barB), at(CH.barW)],
        [255, 255, 255, 255, Math.round((100 * 200) / 255)], 'the bar glows white, its bulbs holding their output');
      assert.deepEqual([at(CH.headDimmer), at(CH.parDimmer), at(CH.fogDimmer)], [30, 30, 30], 'the rest at 15 %');
      assert.deepEqual(lit.slice(40, 44), before.slice(40, 44), 'the hazer untouched');
      await delay(500);
    } finally {
      await page.mouse.up();
    }
    assert.equal(await holding(page, 'flash'), false);

    await waitFor(() => page.evaluate(() => window.controller._flashTimer === null), { what: 'the flash to fade' });
    await waitForLookOnBridge(page, universe);
    assert.deepEqual((await universe()).slice(0, 44), before);
  });

  const pressButton = async (which) => {
    const { x, y } = await centreOf(page, BUTTONS[which]);
    await page.mouse.move(x, y);
    await page.mouse.down();
  };
  const pressHotkey = async (which) => {
    await focusNothing(page);
    await page.keyboard.down(HOTKEYS[which]);
  };
  const button = (which) => BUTTONS[which].slice(1);

  // The window losing the focus to another (the stage pop-out, which the window manager focuses) while
  // held by press(which); release(which) lets go of what press held. A real press lands in the window
  // with the focus (the desk clicked is the desk focused); the DevTools press does not focus it, so the
  // window is given the focus first, and again when it had lost it by the time the press landed.
  const windowTakesFocus = (press, release) => ({
    hold: async (which) => {
      for (let attempt = 1; ; attempt++) {
        await activate(session, mainWindow, page);
        await press(which);
        const focused = await page.evaluate(() => {
          window.__focusTrace.push(['pressed', Math.round(performance.now()), document.hasFocus()]);
          return document.hasFocus();
        });
        if (focused || attempt === 3) return;
        await release(which);
      }
    },
    letGo: async () => {
      await page.evaluate(() => {
        window.__popout = window.open('', 'rv-dmx-visualiser', 'width=360,height=240');
        window.__popout.document.body.textContent = 'stage';
        window.__focusTrace.push(['opened', Math.round(performance.now()), document.hasFocus()]);
      });
      await waitFor(() => page.evaluate(() => !document.hasFocus()), { what: 'the other window to take the focus' });
    },
    endedBy: () => ['blur', 'window'],
    // The web engine does not always send the blur: the page's own look at the focus ends it then.
    orEndedBy: () => ['none', 'none'],
    after: async (which) => {
      await release(which);
      await page.evaluate(() => window.__popout?.close());
      await activate(session, mainWindow, page);
    },
  });

  // Each way of letting go: hold(which) starts a hold, letGo(which) is the way
  // it ends, endedBy(which) the event that must have ended it: [type, target].
  const ways = [
    ['the pointer coming up', {
      hold: pressButton,
      letGo: () => page.mouse.up(),
      endedBy: (which) => ['pointerup', button(which)],
    }],
    ['the pointer leaving the button', {
      hold: pressButton,
      letGo: async () => {
        const away = await centreOf(page, '.vis-head');
        await page.mouse.move(away.x, away.y, { steps: 4 });
      },
      endedBy: (which) => ['pointerleave', button(which)],
    }],
    ['a touch being cancelled', {
      hold: async (which) => {
        const { x, y } = await centreOf(page, BUTTONS[which]);
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
      },
      letGo: () => cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] }),
      endedBy: (which) => ['pointercancel', button(which)],
      // A touch still down (the cancel never went through) is ended here.
      after: () => cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }).catch(() => {}),
    }],
    ['Space coming up on the focused button', {
      hold: async (which) => {
        await page.focus(BUTTONS[which]);
        await page.keyboard.down(' ');
      },
      letGo: () => page.keyboard.up(' '),
      endedBy: (which) => ['keyup', button(which)],
      after: () => page.keyboard.up(' '),
    }],
    ['the button losing the focus (Tab away with Space still down)', {
      hold: async (which) => {
        await page.focus(BUTTONS[which]);
        await page.keyboard.down(' ');
      },
      letGo: () => page.keyboard.press('Tab'),
      endedBy: (which) => ['blur', button(which)],
      after: () => page.keyboard.up(' '),
    }],
    ['the hotkey coming up', {
      hold: pressHotkey,
      letGo: (which) => page.keyboard.up(HOTKEYS[which]),
      endedBy: () => ['keyup', 'body'],
      after: (which) => page.keyboard.up(HOTKEYS[which]),
    }],
    ['the focus moving into a text box', {
      hold: async (which) => {
        await openConsole(page);
        await pressHotkey(which);
      },
      letGo: async () => {
        const box = await centreOf(page, '#raw-cmd');
        await page.mouse.click(box.x, box.y);
      },
      endedBy: () => ['focusin', 'raw-cmd'],
      check: async (which) => {
        await page.keyboard.up(HOTKEYS[which]);
        assert.equal(await page.$eval('#raw-cmd', (box) => box.value), '', 'the held key typed nothing');
      },
      after: async (which) => {
        await page.keyboard.up(HOTKEYS[which]);
        await focusNothing(page);
      },
    }],
    ['the window losing focus to another window', windowTakesFocus(pressButton, () => page.mouse.up())],
    ['the window losing focus with the hotkey held', windowTakesFocus(pressHotkey,
      (which) => page.keyboard.up(HOTKEYS[which]))],
    ['the page being hidden', {
      hold: pressButton,
      letGo: async () => {
        // Minimising takes the focus too: the emulated focus holds the blur back until the page is hidden.
        await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: true });
        await minimiseWindow(session, mainWindow);
        await delay(500);
        await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: false });
        await waitFor(() => page.evaluate(() => document.visibilityState === 'hidden'), { what: 'the page to be hidden' });
      },
      endedBy: () => ['visibilitychange', 'document'],
      after: async () => {
        await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: false });
        await activate(session, mainWindow, page);
      },
    }],
  ];

  await traceHolds(page);
  for (const which of ['flash', 'fog']) {
    for (const [way, steps] of ways) {
      await t.test(`${which}: ${way} ends the hold`, async () => {
        await page.evaluate(() => {
          window.__holdTrace = [];
          window.__focusTrace = [];
        });
        try {
          await steps.hold(which);
          await waitFor(() => holding(page, which), { timeoutMs: 5000, what: `the ${which} hold to start` });
          await delay(150);
          await steps.letGo(which);
          await waitFor(async () => !(await holding(page, which)), { timeoutMs: 5000, what: `the ${which} hold to end` })
            .catch(async (err) => {
              const seen = await page.evaluate(() => ({
                trace: window.__holdTrace, windowFocus: window.__focusTrace, focused: document.hasFocus(),
                visibility: document.visibilityState, now: Math.round(performance.now()),
              }));
              throw new Error(`${err.message}; the page saw ${JSON.stringify(seen)}`);
            });
          const trace = await page.evaluate(() => window.__holdTrace);
          const ends = [steps.endedBy(which), steps.orEndedBy?.(which)].filter(Boolean).map((e) => [which, false, ...e]);
          assert.ok(ends.some((end) => isDeepStrictEqual(trace.at(-1), end)), `what ended it: ${JSON.stringify(trace)}`);
          await steps.check?.(which);
        } finally {
          // Whatever happened, nothing stays pressed for the next case.
          await steps.after?.(which);
          await page.mouse.reset();
          await page.evaluate(() => window.controller.releaseAll());
        }
      });
    }
  }

  await t.test('fog held on F goes on while the mouse crosses, leaves and clicks FOG, until F comes up', async () => {
    await page.evaluate(() => {
      window.__holdTrace = [];
    });
    try {
      await pressHotkey('fog');
      await waitFor(() => holding(page, 'fog'), { what: 'F to start the fog' });
      const fog = await centreOf(page, BUTTONS.fog);
      const away = await centreOf(page, '.vis-head');
      await page.mouse.move(fog.x, fog.y, { steps: 4 });
      await page.mouse.move(away.x, away.y, { steps: 4 });
      await delay(150);
      assert.equal(await holding(page, 'fog'), true, 'the pointer crossing the button and leaving it');
      await page.mouse.move(fog.x, fog.y, { steps: 4 });
      await page.mouse.down();
      await delay(150);
      await page.mouse.up();
      await page.mouse.move(away.x, away.y, { steps: 4 });
      await delay(150);
      assert.equal(await holding(page, 'fog'), true, 'a click on the button, then the pointer leaving it');
      await waitForLookOnBridge(page, universe);
      assert.equal((await universe())[CH.fog - 1], 255, 'fog still on the bridge');
      await page.keyboard.up('f');
      await waitFor(async () => !(await holding(page, 'fog')), { what: 'F coming up to end the fog' });
      assert.deepEqual(await page.evaluate(() => window.__holdTrace.at(-1)), ['fog', false, 'keyup', 'body']);
    } finally {
      await page.keyboard.up('f');
      await page.mouse.reset();
      await page.evaluate(() => window.controller.releaseAll());
    }
  });

  await t.test('fog on the bridge follows the hold; a hotkey typed into a text box types and fires nothing', async () => {
    await focusNothing(page);
    await page.keyboard.down('f');
    await waitFor(async () => (await universe())[CH.fog - 1] === 255, { what: 'fog on the bridge' });
    await page.keyboard.up('f');
    await waitFor(async () => (await universe())[CH.fog - 1] === 0, { what: 'fog off on the bridge' });
    await waitForLog(page, (line) => /^■ Fog off \(\d+\.\ds\)\.$/.test(line));

    await openConsole(page);
    await page.click('#raw-cmd');
    await page.keyboard.press('f');
    await page.keyboard.press('j');
    assert.equal(await page.$eval('#raw-cmd', (box) => box.value), 'fj');
    assert.deepEqual([await holding(page, 'fog'), await holding(page, 'flash')], [false, false]);
    await focusNothing(page);
  });

  await t.test('the haze switch and RELEASE ALL from the rail', async () => {
    await page.click('#haze-btn');
    await waitForLog(page, '▶ Haze ON — 1 machine, fan high.');
    assert.equal(await page.$eval('#haze-btn', (b) => b.getAttribute('aria-checked')), 'true');
    await waitFor(async () => {
      const u = await universe();
      return u[CH.haze - 1] === 70 && u[CH.blower - 1] === 230;
    }, { what: 'haze on the bridge' });
    await page.click('#release-btn');
    await waitForLog(page, '■■ RELEASE ALL — every fixture released, intensity 0, fog, haze and bubbles off.');
    assert.equal(await page.$eval('#haze-btn', (b) => b.getAttribute('aria-checked')), 'false');
    await waitForLookOnBridge(page, universe);
    assert.deepEqual((await universe()).slice(CH.haze - 1, CH.blower), [0, 0]);
  });

  await t.test('a rig without a fogger or hazer: their buttons are disabled and say why; F does nothing', async () => {
    await page.evaluate(() => {
      window.controller.setFixtureMode(3, 'small-9');
      window.controller.setFixtureMode(4, 'small-9');
    });
    const fog = await page.$eval(BUTTONS.fog, (b) => [b.disabled, b.title]);
    assert.deepEqual(fog, [true, 'No fog machines in this rig — add a fogger in Setup.']);
    assert.deepEqual(await page.$eval('#haze-btn', (b) => [b.disabled, b.title]),
      [true, 'No hazers in this rig — add one in Setup.']);
    const lines = (await logLines(page)).length;
    await focusNothing(page);
    await page.keyboard.down('f');
    await delay(200);
    await page.keyboard.up('f');
    assert.equal(await holding(page, 'fog'), false);
    assert.ok(!(await logLines(page)).slice(lines).some((l) => l.startsWith('! No fog')), 'no error for a leaning F');
  });

  await cdp.detach();
  await app.quit();
});

/**
 * From now on, records each time a hold starts or ends: which hold, whether
 * it is now on, and the event being handled when it changed (its type and
 * target), so each case can show what ended it.
 */
async function traceHolds(page) {
  await page.evaluate(() => {
    const c = window.controller;
    window.__holdTrace = [];
    window.__focusTrace = [];
    if (window.__tracing) return;
    window.__tracing = true;
    for (const type of ['focus', 'blur']) {
      window.addEventListener(type, (ev) => {
        if (ev.target === window) window.__focusTrace.push([type, Math.round(performance.now())]);
      });
    }
    for (const [method, flag, which] of [['flashAll', 'flashing', 'flash'], ['fogAll', 'fogging', 'fog']]) {
      const own = c[method].bind(c);
      c[method] = (on) => {
        const was = c[flag];
        own(on);
        if (c[flag] === was) return;
        const ev = window.event;
        const target = !ev ? 'none' : ev.target === window ? 'window' : ev.target === document ? 'document'
          : ev.target.id || ev.target.tagName.toLowerCase();
        window.__holdTrace.push([which, c[flag], ev ? ev.type : 'none', target]);
      };
    }
  });
}

/** The Console tab open, its raw command box empty. */
async function openConsole(page) {
  await page.evaluate(() => {
    window.controller.setTab('console');
    document.getElementById('raw-cmd').value = '';
  });
}

/** Brings the main window back to the front with the focus, as clicking it would. */
async function activate(session, id, page) {
  await run('xdotool', ['windowactivate', '--sync', String(id)], { env: session.env(), timeout: 10000 });
  await waitFor(() => page.evaluate(() => document.visibilityState === 'visible' && document.hasFocus()), {
    what: 'the main window to have the focus again',
  });
}
