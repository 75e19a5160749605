// The scene file the app ships with: what a first start loads and what
// "Restore built-in scenes" merges back. It is an ordinary scene file, read
// through the same reader as any import, and lives in a module so that it
// comes with the page wherever the page is loaded from.

function deepFreeze(value) {
  if (value && typeof value === 'object' && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const v of Object.values(value)) deepFreeze(v);
  }
  return value;
}

const FULL_BEAMS = { dimmer: 255, strobe: 255, beam: 255, beam2: 255 };
const HOME = { target: 'heads', aim: 'home' };

/** The alliance looks: a held colour with the heads drifting slowly, each its own way. */
function allianceCue(color) {
  return {
    label: '',
    fade: 0,
    set: [
      { target: 'all', color, gobo: 'Open', ...FULL_BEAMS },
      {
        target: 'heads',
        pan: 128,
        tilt: 128,
        fx: [
          { type: 'sine', attr: 'pan', size: 50, period: 8, spread: 'random', jitter: 0.4 },
          { type: 'sine', attr: 'tilt', size: 50, period: 11, spread: 'random', jitter: 0.4 },
        ],
      },
    ],
  };
}

/** White, open and full on everything; the heads do the rest. */
const OPEN_WHITE = { target: 'all', color: 'White', gobo: 'Open', dimmer: 255, strobe: 255 };

const oneCue = (...set) => [{ label: '', fade: 0, set }];

export const BUILT_IN_SCENES = deepFreeze({
  app: 'ravelle-dmx',
  kind: 'scenes',
  version: 1,
  sections: [
    { id: 'general', name: 'General' },
    { id: 'competition', name: 'Competition' },
    { id: 'fillers', name: 'Fillers' },
  ],
  scenes: [
    {
      id: 'house',
      name: 'House lights',
      desc: 'Open white, full, heads to home',
      section: 'general',
      button: 'plain',
      cues: oneCue({ target: 'all', color: 'White', gobo: 'Open', ...FULL_BEAMS, aim: 'home' }),
    },
    {
      id: 'blue-wins',
      name: 'Blue alliance wins',
      desc: '',
      section: 'competition',
      button: 'big',
      cues: [allianceCue('Blue')],
      color: '#18a0f0',
    },
    {
      id: 'red-wins',
      name: 'Red alliance wins',
      desc: '',
      section: 'competition',
      button: 'big',
      cues: [allianceCue('Red')],
      color: '#e03b36',
    },
    {
      id: 'tie',
      name: 'Tie',
      desc: '',
      section: 'competition',
      button: 'medium',
      // A head with no purple falls back to pink, never to white.
      cues: [allianceCue(['Purple', 'Pink'])],
      color: '#9b5de5',
    },
    {
      id: 'opening',
      name: 'Opening — Alliance Sweep',
      desc: 'Fades up from dark, sweeping wide beams into two sides',
      section: 'competition',
      button: 'card',
      cues: [
        {
          label: 'Dark, splayed wide',
          fade: 0,
          set: [
            { target: 'heads', color: 'White', gobo: 'Open', strobe: 255, speed: 0, dimmer: 0 },
            { target: 'heads left', aim: { fan: { from: { x: -9.5, z: -1.4 }, to: { x: -4.2, z: -1.4 } } } },
            { target: 'heads right', aim: { fan: { from: { x: 4.2, z: -1.4 }, to: { x: 9.5, z: -1.4 } } } },
          ],
          follow: 0,
        },
        {
          label: 'Sweep into two bars',
          fade: 6,
          set: [
            { target: 'heads left', dimmer: 255, aim: { fan: { from: { x: -4.6, z: 1.8 }, to: { x: -0.9, z: 1.8 } } } },
            { target: 'heads right', dimmer: 255, aim: { fan: { from: { x: 0.9, z: 1.8 }, to: { x: 4.6, z: 1.8 } } } },
          ],
        },
      ],
    },
    {
      id: 'closing',
      name: 'Closing — Celebration',
      desc: 'Strobe, spinning gobos, movement',
      section: 'competition',
      button: 'card',
      cues: oneCue(
        {
          target: 'all',
          strobe: 230,
          dimmer: 255,
          fx: [{ type: 'random', attr: 'color', values: ['Red', 'Yellow', 'Blue', 'Green', 'Orange'], hold: 0.28 }],
        },
        {
          target: 'heads',
          fx: [
            { type: 'random', attr: 'gobo', hold: 0.28 },
            { type: 'random', attr: 'pan', min: 0, max: 255, hold: 0.28 },
            { type: 'random', attr: 'tilt', min: 64, max: 192, hold: 0.28 },
          ],
        },
      ),
    },
    {
      id: 'rainbow-wave',
      name: 'Rainbow Wave',
      desc: 'A rainbow travelling across the room — section by section on bars that can address them',
      section: 'fillers',
      button: 'card',
      cues: oneCue(
        {
          target: 'lights',
          dimmer: 255,
          strobe: 255,
          fx: [{ type: 'rainbow', period: 6, spread: 'position', width: 0.5 }],
        },
        // A rainbow with warm white through it has no colours.
        { target: 'bars', beam: 0, beam2: 0 },
        {
          target: 'heads',
          gobo: 'Open',
          speed: 0,
          aim: 'home',
          fx: [{ type: 'sine', attr: 'tilt', size: 22, period: 9, spread: 'position', width: 1 }],
        },
      ),
    },
    {
      id: 'warm-fade',
      name: 'Warm Fade',
      desc: 'Amber wash, slow dimmer breathe',
      section: 'fillers',
      button: 'card',
      cues: oneCue(
        {
          target: 'all',
          color: 'Orange',
          gobo: 'Open',
          strobe: 255,
          fx: [{ type: 'sine', attr: 'dimmer', min: 50, max: 250, period: 15 }],
        },
        { target: 'heads', tilt: 128 },
      ),
    },
    {
      id: 'colour-cycle',
      name: 'Colour Cycle',
      desc: 'Steps through the colour wheel, one fixture behind the next',
      section: 'fillers',
      button: 'card',
      cues: oneCue({
        target: 'all',
        gobo: 'Open',
        strobe: 255,
        dimmer: 255,
        // The five colours every wheel has, so no head drops to white mid-chase.
        fx: [{
          type: 'step', attr: 'color', values: ['Red', 'Yellow', 'Blue', 'Green', 'Orange'], hold: 0.5, spread: 'index',
        }],
      }),
    },
    {
      id: 'head-circles',
      name: 'Head Circles',
      desc: 'Every head traces a circle, each a step behind the one before',
      section: 'fillers',
      button: 'card',
      cues: oneCue(OPEN_WHITE, {
        ...HOME,
        fx: [{ type: 'move', shape: 'circle', size: 30, period: 8, spread: 'index' }],
      }),
    },
    {
      id: 'figure-eights',
      name: 'Figure Eights',
      desc: 'Heads trace figure eights, neighbours counter-rotating',
      section: 'fillers',
      button: 'card',
      cues: oneCue(OPEN_WHITE, {
        ...HOME,
        fx: [{ type: 'move', shape: 'figure8', size: 35, period: 10, direction: 'alternate', spread: 'position' }],
      }),
    },
    {
      id: 'bar-bounce',
      name: 'Bar Bounce',
      desc: 'A lit run bounces along every bar, one bar behind the next',
      section: 'fillers',
      button: 'card',
      cues: oneCue(
        { target: 'all', color: 'Blue', gobo: 'Open', dimmer: 255, strobe: 255 },
        {
          target: 'bars',
          beam: 255,
          beam2: 255,
          fx: [{ type: 'bulbs', pattern: 'bounce', period: 2.5, size: 3, spread: 'index' }],
        },
        HOME,
      ),
    },
    {
      id: 'strobe-burst',
      name: 'Strobe Burst',
      desc: 'Every light strobes white, fast',
      section: 'fillers',
      button: 'card',
      cues: oneCue(
        { target: 'all', color: 'White', gobo: 'Open', dimmer: 255, strobe: 215, beam: 255, beam2: 255 },
        HOME,
      ),
    },
    {
      id: 'beat-chase',
      name: 'Beat Chase',
      desc: 'A kick-drum bump runs along the rig, light to light',
      section: 'fillers',
      button: 'card',
      cues: oneCue(
        {
          target: 'all',
          color: 'Orange',
          gobo: 'Open',
          strobe: 255,
          dimmer: 255,
          fx: [{ type: 'pulse', shape: 'bump', period: 1, low: '8%', spread: 'index' }],
        },
        HOME,
      ),
    },
  ],
});
