// The Programmer's live effect blocks (Movement on heads, Pulse on lights,
// Bulbs on bars): the block's buttons and sliders, what each does, and its
// read-back. The first row starts the effect on the block's fixtures; every
// later choice and every slider only retunes an effect that already runs,
// so brushing a slider never sets standing fixtures off.

import { profileOf } from '../rig/fixture.js';
import { LIVE_BLOCKS, bulbsNote, liveLine, markOf, sliderShown, sliderStored, sliderText } from './programmer-rules.js';

/** The block's settings, taken from the first of its fixtures that runs the effect. */
export function takeRunning(host, kind, list, settings) {
  const running = list.map((i) => host.liveOf(kind, i)).find((fx) => fx);
  if (!running) return;
  for (const key of Object.keys(settings)) if (Object.hasOwn(running, key)) settings[key] = running[key];
}

/** What the selected bars can pattern, by how each profile takes a pattern. */
function barsNote(host, bars) {
  const layouts = { pixels: [], halves: 0, whole: 0 };
  for (const i of bars) {
    const p = profileOf(host.state.fixtures[i].mode);
    if (p.pixels) layouts.pixels.push(p.pixels.count);
    else if (p.whiteIsBeam && p.secondSplit) layouts.halves++;
    else layouts.whole++;
  }
  return bulbsNote(layouts);
}

const choiceId = (kind, key, value) => `${kind}:${key}:${value}`;
const sliderId = (kind, key) => `${kind}:${key}`;

/**
 * Builds one live block's model and registers its actions.
 * @param {object} host the controller
 * @param {string} kind `move`, `pulse` or `bulbs`
 * @param {number[]} list the block's fixtures, in stage order
 * @param {object} settings the block's settings (changed in place)
 * @param {(id: string, fn: Function) => void} on registers what a control does
 */
export function liveBlock(host, kind, list, settings, on) {
  const def = LIVE_BLOCKS[kind];
  const record = () => ({ ...settings });
  const retune = () => {
    const running = list.filter((i) => host.liveOf(kind, i));
    if (running.length > 0) host.setLive(kind, running, record());
  };

  const rows = def.rows.map((row, r) => {
    const buttons = row.choices.map((choice) => {
      const id = choiceId(kind, row.key, choice.value);
      on(id, () => {
        settings[row.key] = choice.value;
        if (r === 0) host.setLive(kind, list, record());
        else retune();
      });
      return { id, label: choice.label };
    });
    if (r === 0) {
      const stop = `${kind}:stop`;
      on(stop, () => host.stopLive(kind, list));
      buttons.push({ id: stop, label: 'Stop', stop: true });
    }
    return buttons;
  });

  const sliders = def.sliders.map((slider) => {
    const id = sliderId(kind, slider.key);
    on(id, (shown) => {
      const v = Number(shown);
      if (!Number.isFinite(v)) return;
      settings[slider.key] = sliderStored(slider, Math.min(slider.max, Math.max(slider.min, v)));
      retune();
    });
    return { id, label: slider.label, min: slider.min, max: slider.max, step: slider.step };
  });

  const note = kind === 'bulbs' ? barsNote(host, list) : def.note;
  return { id: kind, title: def.title, value: true, rows, sliders, note };
}

/**
 * The block's read-back: its value line, which buttons are marked, Stop's
 * state and the sliders at the block's settings.
 * @returns {{value: string, controls: Object<string, object>}}
 */
export function liveReadBack(host, kind, list, settings) {
  const def = LIVE_BLOCKS[kind];
  const records = [];
  for (const i of list) {
    const fx = host.liveOf(kind, i);
    if (fx) records.push(fx);
  }
  const controls = {};
  def.rows.forEach((row, r) => {
    for (const choice of row.choices) {
      let mark;
      if (records.length > 0) mark = markOf(records.filter((fx) => fx[row.key] === choice.value).length, records.length);
      else mark = r > 0 && settings[row.key] === choice.value ? 'on' : '';
      controls[choiceId(kind, row.key, choice.value)] = { mark };
    }
  });
  controls[`${kind}:stop`] = { disabled: records.length === 0 };
  for (const slider of def.sliders) {
    const shown = sliderShown(slider, settings[slider.key]);
    controls[sliderId(kind, slider.key)] = {
      value: shown,
      readout: sliderText(slider, shown),
      hidden: Boolean(slider.only) && settings.shape !== slider.only,
    };
  }
  const first = def.rows[0];
  const labelOf = (v) => first.choices.find((c) => c.value === v)?.label ?? String(v);
  const value = liveLine(records.map((fx) => labelOf(fx[first.key])), records.length, list.length);
  return { value, controls };
}
