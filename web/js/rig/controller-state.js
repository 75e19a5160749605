// The live state and the channel maths: how attribute changes reach the
// fixture records, how a record becomes DMX values, and the per-fixture push
// of bulk lines with its cache and periodic full refresh.

import {
  COLOR_WHEELS, DEFAULT_COLOR, DEFAULT_GOBO, DEFAULT_HOME, DEFAULT_WHEEL, DOTS_MATCH, FOG_MIN, GOBO_WHEELS,
  HAZE_MIN, LED_MACRO_COLOR, LED_MACRO_SPEED, LED_MACRO_VAL, STROBE_MIN, TX_REFRESH_MS, ledColorsFor, ledCss,
  ledMix, ledWhite, profileOf,
} from './fixture.js';
import { clamp } from '../core/util.js';

// Strobe values at and above this read as open on fixtures that translate strobe.
const STROBE_OPEN_FROM = 250;
// A patch naming any of these restates the colour, so finer colour state it does not name is cleared.
const COLOR_KEYS = ['color', 'dots', 'beam', 'beam2', 'segs', 'mix', 'dotsMix'];
const FINE_COLOR = ['segs', 'mix', 'dotsMix'];

const num = (v) => {
  const n = Number(v);
  return Number.isNaN(n) ? 0 : n;
};
const isMix = (m) => m !== null && typeof m === 'object';

/** 0 unless v is above 0; else v rounded, at most 255, and at least min. */
function led(v, min = 0) {
  if (!(v > 0)) return 0;
  const n = Math.min(255, Math.round(v));
  return n < min ? min : n;
}

/** Channel values for one record, by the rule of its profile's kind. */
function channelsOf(f, master) {
  const p = profileOf(f.mode);
  const map = p.map;
  const out = new Array(p.channels).fill(0);
  const put = (name, v) => {
    const ch = map[name];
    if (ch !== undefined) out[ch - 1] = clamp(v);
  };
  const lit = Math.round((num(f.dimmer) * master) / 255);

  switch (p.kind) {
    case 'fogger':
      foggerRule(f, p, put, lit);
      break;
    case 'hazer':
      hazerRule(f, put);
      break;
    case 'bar':
    case 'par':
      ledRule(f, p, put, out, lit);
      break;
    default:
      headRule(f, p, put, lit);
  }
  return out;
}

function headRule(f, p, put, lit) {
  const tilt = num(f.tilt);
  put('pan', num(f.pan));
  put('tilt', p.invertTilt ? 255 - tilt : tilt);
  put('color', wheelEntry(f.mix, f.color, colorsOfProfile(f.mode, p)).val);
  put('gobo', gobosOfProfile(p).find((e) => e.name === f.gobo)?.val ?? openGobo(gobosOfProfile(p)).val);
  put('strobe', num(f.strobe));
  put('dimmer', lit);
  put('speed', num(f.speed));
}

function foggerRule(f, p, put, lit) {
  const floor = p.ledMin ?? 0;
  const fog = num(f.fog);
  put('fog', fog > 0 ? Math.max(FOG_MIN, fog) : 0);
  const strobe = num(f.strobe);
  const open = strobe >= STROBE_OPEN_FROM;
  const shut = strobe < FOG_MIN;
  put('strobe', open || shut ? 0 : strobe);
  put('dimmer', led(shut ? 0 : lit, floor));
  if (f.color === LED_MACRO_COLOR) {
    put('macro', LED_MACRO_VAL);
    put('macroSpeed', LED_MACRO_SPEED);
    return;
  }
  const mix = isMix(f.mix) ? f.mix : ledMix(f.color);
  for (const zone of ['1', '2']) {
    put('r' + zone, led(mix.r, floor));
    put('g' + zone, led(mix.g, floor));
    put('b' + zone, led(mix.b, floor));
    put('a' + zone, led(mix.a, floor));
    put('uv' + zone, led(mix.uv, floor));
  }
}

function hazerRule(f, put) {
  const haze = num(f.haze);
  put('haze', haze > 0 ? Math.max(HAZE_MIN, haze) : 0);
  put('bubble', num(f.bubble) !== 0 ? 255 : 0);
  put('blower', num(f.blower));
  put('clean', num(f.clean) !== 0 ? 255 : 0);
}

function ledRule(f, p, put, out, lit) {
  const map = p.map;
  const floor = p.ledMin ?? 0;
  const strobe = num(f.strobe);
  const open = strobe >= STROBE_OPEN_FROM;
  const shut = strobe < (p.strobeMin ?? STROBE_MIN);
  put('strobe', open || shut ? 0 : strobe);
  const level = shut ? 0 : lit;
  put('dimmer', led(level, floor));
  const scale = map.dimmer !== undefined ? 1 : level / 255;
  const scaled = (v) => led(num(v) * scale, floor);
  const ownMix = () => (isMix(f.mix) ? f.mix : ledMix(f.color));

  if (p.pixels) {
    const { count, base, size } = p.pixels;
    const segs = Array.isArray(f.segs) ? f.segs : null;
    const putCh = (ch, v) => {
      if (ch >= 1 && ch <= out.length) out[ch - 1] = v;
    };
    for (let k = 0; k < count; k++) {
      const seg = segs && isMix(segs[k]) ? segs[k] : null;
      let mix;
      if (seg && isMix(seg.mix)) mix = seg.mix;
      else if (seg && typeof seg.color === 'string') mix = ledMix(seg.color);
      else mix = ownMix();
      const beam = seg && seg.beam != null ? seg.beam : f.beam;
      const white = p.whiteIsBeam ? (shut ? 0 : num(beam)) : ledWhite(mix);
      const b = base + k * size;
      putCh(b, scaled(mix.r));
      putCh(b + 1, scaled(mix.g));
      putCh(b + 2, scaled(mix.b));
      putCh(b + 3, scaled(white));
    }
  } else if (f.color === LED_MACRO_COLOR && map.macro !== undefined) {
    put('macro', LED_MACRO_VAL);
    put('macroSpeed', LED_MACRO_SPEED);
  } else {
    const mix = ownMix();
    put('r', scaled(mix.r));
    put('g', scaled(mix.g));
    put('b', scaled(mix.b));
    put('a', scaled(mix.a));
    put('uv', scaled(mix.uv));
    put('w', scaled(p.whiteIsBeam ? (shut ? 0 : num(f.beam)) : ledWhite(mix)));
    if (map.dr !== undefined) {
      const match = f.dots === DOTS_MATCH;
      const given = match ? f.mix : f.dotsMix;
      const d = isMix(given) ? given : ledMix(match ? f.color : f.dots);
      put('dr', scaled(d.r));
      put('dg', scaled(d.g));
      put('db', scaled(d.b));
      put('dw', scaled(p.whiteIsBeam ? (shut ? 0 : num(f.beam2)) : ledWhite(d)));
    }
  }
  // Built-in programs, sound mode and colour fades stay off.
  put('program', 0);
  put('speed', 0);
  put('fade', 0);
}

function colorsOfProfile(mode, p) {
  return (p.kind ?? 'head') === 'head' ? COLOR_WHEELS[p.wheel ?? DEFAULT_WHEEL] : ledColorsFor(mode);
}

function gobosOfProfile(p) {
  return GOBO_WHEELS[p.wheel ?? DEFAULT_WHEEL];
}

const openGobo = (list) => list.find((e) => e.name === DEFAULT_GOBO) ?? list[0];

/** The entry a colour resolves to: a mix's own preview, else by name, else White, else the first. */
function wheelEntry(mix, name, list) {
  if (isMix(mix)) return { name, val: 0, css: ledCss(mix) };
  return list.find((e) => e.name === name) ?? list.find((e) => e.name === DEFAULT_COLOR) ?? list[0];
}

export const stateMethods = {
  // ---- channel maths ----

  /** One integer 0-255 per channel of the fixture's profile. */
  _channels(f) {
    return channelsOf(f, this.state.master);
  },

  _led(v, min = 0) {
    return led(v, min);
  },

  /**
   * The record actually output for fixture i. Live effects and the flash glow
   * layer themselves on here, through `_applyOutputLayers`.
   */
  outOf(i) {
    return this._applyOutputLayers(i, this.state.fixtures[i]);
  },

  // ---- pushing ----

  _pushFixture(i) {
    this._scheduleLookSave();
    if (!this.state.connected || !this.state.fixtures[i]) return;
    const line = 'B' + this._startOf(i) + ':' + this._channels(this.outOf(i)).join(',');
    if (line === this._txCache[i]) return;
    this._txCache[i] = line;
    this._send(line);
  },

  /** Pushes every fixture; at least every TX_REFRESH_MS everything is sent again, healing lost bytes. */
  _pushAll() {
    const now = this.time.now();
    if (this._txFullAt === 0 || now - this._txFullAt > TX_REFRESH_MS) {
      this._txCache = [];
      this._txFullAt = now;
      this._onWire = [];
    }
    for (let i = 0; i < this.state.fixtures.length; i++) this._pushFixture(i);
  },

  _sendFrameLen() {
    if (this.state.connected) this._send('Z' + this.frameEnd);
  },

  // ---- changing the state ----

  /** A patch that restates colour clears the finer colour state it does not name. */
  _clearSegs(patch) {
    if (!COLOR_KEYS.some((k) => Object.hasOwn(patch, k))) return patch;
    const out = { ...patch };
    for (const k of FINE_COLOR) if (!Object.hasOwn(out, k)) out[k] = null;
    return out;
  },

  /** A hand change (control card, Programmer) to one fixture. */
  _setAttrs(i, patch) {
    const f = this.state.fixtures[i];
    if (!f || !patch || typeof patch !== 'object') return;
    for (const key of Object.keys(patch)) this._touch(i, key === 'mix' ? 'color' : key);
    this.state.fixtures[i] = { ...f, ...this._clearSegs(patch) };
    this._renderFixture(i);
    this._pushFixture(i);
    if (Object.hasOwn(patch, 'haze')) this._updateHazeSwitch();
  },

  _setAttr(i, key, v) {
    this._setAttrs(i, { [key]: v });
  },

  /**
   * Overlays each named fixture with its patch; no drawing or pushing.
   * @param {Map<number, object>|Object<string, object>} map fixture index → patch
   * @param {object[]} [fixtures] the records to patch: the live rig, or a blind preview's copy
   */
  _applyPatch(map, fixtures = this.state.fixtures) {
    const entries = map instanceof Map ? map.entries() : Object.entries(map ?? {});
    for (const [key, patch] of entries) {
      const i = Number(key);
      if (!Number.isInteger(i) || !fixtures[i] || !patch || typeof patch !== 'object') continue;
      fixtures[i] = { ...fixtures[i], ...this._clearSegs(patch) };
    }
  },

  /** Applies a patch (or fixture → patch function) to every fixture, redraws and pushes. */
  _patchEvery(patch) {
    this.state.fixtures = this.state.fixtures.map((f, i) => {
      const p = typeof patch === 'function' ? patch(f, i) : patch;
      return p && typeof p === 'object' ? { ...f, ...this._clearSegs(p) } : f;
    });
    this._renderAll();
    this._pushAll();
  },

  setMaster(v) {
    if (Number.isNaN(Number(v))) return;
    this.state.master = clamp(v);
    this.view.renderMaster(this.state.master, Math.round((this.state.master / 255) * 100) + '%');
    this._renderAll();
    this._pushAll();
  },

  /** Redraws fixture i's cards and its place on the stage; the Programmer reads back at the next frame. */
  _renderFixture(i) {
    this.view.renderFixture(i);
    this.programmerPanel?.scheduleSync();
  },

  _renderAll() {
    this.view.renderAll();
    this.programmerPanel?.scheduleSync();
  },

  // ---- resolution per fixture ----

  homeOf(f) {
    return profileOf(f?.mode).home ?? DEFAULT_HOME;
  },

  panFlipOf(f) {
    return profileOf(f?.mode).panFlip ? Math.PI : 0;
  },

  /** The head's colour wheel, or the colours an LED profile can make. */
  colorsOf(f) {
    return colorsOfProfile(f?.mode, profileOf(f?.mode));
  },

  colorOf(f) {
    return wheelEntry(f.mix, f.color, this.colorsOf(f));
  },

  gobosOf(f) {
    return gobosOfProfile(profileOf(f?.mode));
  },

  goboOf(f) {
    const list = this.gobosOf(f);
    return list.find((e) => e.name === f.gobo) ?? openGobo(list);
  },

  /** "Match" followed by the fixture's colours: the choices for the second emitter group. */
  dotColorsOf(f) {
    return [{ name: DOTS_MATCH, css: 'transparent' }, ...this.colorsOf(f)];
  },

  dotColorOf(f) {
    const match = f.dots === DOTS_MATCH;
    const mix = match ? f.mix : f.dotsMix;
    if (isMix(mix)) return { name: f.dots, val: 0, css: ledCss(mix) };
    return wheelEntry(null, match ? f.color : f.dots, this.colorsOf(f));
  },

  /** The first of names this fixture can make, else White. */
  nearestColor(f, names) {
    const list = this.colorsOf(f);
    const found = (Array.isArray(names) ? names : []).find((n) => list.some((e) => e.name === n));
    return found ?? DEFAULT_COLOR;
  },
};
