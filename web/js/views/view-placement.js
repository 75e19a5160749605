// A setup card's placement rows: the section order toggle, mount and
// orientation pickers, the position boxes with the resolved place under
// them, and a floor par's aim row. They call the controller's placement
// operations and redraw from its state; a box the operator is typing in is
// left alone.

import {
  FLIP_TIP, ORIENT_TIP, POS_TIPS, autoOrientLabel, hasSectionOrder, mountChoices, orientChoices, placeText,
} from '../rig/placement-rules.js';
import { legOf } from '../rig/fixture.js';
import { el, setIdleChoice, setIdleValue } from './view-kit.js';

const AXES = ['x', 'y', 'z'];

const shown = (node, on) => {
  if (node.hidden === on) node.hidden = !on;
};

const boxText = (v) => (v === null || v === undefined ? '' : String(v));

function fillOptions(doc, select, choices) {
  select.replaceChildren(...choices.map((o) => el(doc, 'option', { value: o.id, text: o.label })));
}

function numberBox(doc, attrs) {
  return el(doc, 'input', { type: 'number', class: 'mono', inputmode: 'decimal', ...attrs });
}

export class PlacementRows {
  /**
   * @param {Document} doc
   * @param {object} c the controller
   * @param {number} i the fixture's index
   */
  constructor(doc, c, i) {
    this.doc = doc;
    this.c = c;
    this.i = i;
    this.builtFor = null; // the profile the pickers were filled for

    this.flip = el(doc, 'button', {
      type: 'button', class: 'btn btn-small card-flip', 'aria-pressed': 'false', title: FLIP_TIP,
      text: '⇄ Sections reversed',
    });
    this.mount = el(doc, 'select', { class: 'card-mount', 'aria-label': 'Mount' });
    this.orient = el(doc, 'select', { class: 'card-orient', 'aria-label': 'Orientation', title: ORIENT_TIP });
    this.orientField = el(doc, 'label', { class: 'field' }, [
      el(doc, 'span', { class: 'field-label', text: 'Orientation' }), this.orient,
    ]);
    this.pos = {};
    for (const axis of AXES) {
      this.pos[axis] = numberBox(doc, {
        class: `card-pos card-pos-${axis} mono`, step: '0.1', placeholder: 'auto', title: POS_TIPS[axis],
        'aria-label': `Position ${axis} — m`,
      });
    }
    this.place = el(doc, 'p', { class: 'card-place mono' });
    this.tilt = numberBox(doc, {
      class: 'card-aim-tilt mono', min: '0', max: '90', step: '1', placeholder: 'up', 'aria-label': 'Aim tilt — degrees',
    });
    this.turn = numberBox(doc, {
      class: 'card-aim-turn mono', min: '-180', max: '180', step: '1', placeholder: '0', 'aria-label': 'Aim turn — degrees',
    });
    this.performer = el(doc, 'button', { type: 'button', class: 'btn btn-small card-performer', text: '◎ At performer' });
    this.aimRow = el(doc, 'div', { class: 'field card-aim' }, [
      el(doc, 'span', { class: 'field-label', text: 'Aim — degrees (blank = straight up)' }),
      el(doc, 'div', { class: 'aim-row' }, [this.tilt, this.turn, this.performer]),
    ]);

    this.nodes = [
      this.flip,
      el(doc, 'div', { class: 'mount-row' }, [
        el(doc, 'label', { class: 'field' }, [el(doc, 'span', { class: 'field-label', text: 'Mount' }), this.mount]),
        this.orientField,
      ]),
      el(doc, 'div', { class: 'field card-position' }, [
        el(doc, 'span', { class: 'field-label', text: 'Position — m (blank = auto)' }),
        el(doc, 'div', { class: 'pos-row' }, AXES.map((axis) => el(doc, 'label', { class: 'pos-axis' }, [
          el(doc, 'span', { class: 'pos-axis-name mono', text: axis, 'aria-hidden': 'true' }), this.pos[axis],
        ]))),
        this.place,
      ]),
      this.aimRow,
    ];
    this._wire();
  }

  get fixture() {
    return this.c.state.fixtures[this.i];
  }

  _wire() {
    const { c, i } = this;
    this.flip.addEventListener('click', () => c.setFixtureFlip(i, !this.fixture?.flip));
    this.mount.addEventListener('change', () => {
      c.setFixtureMount(i, this.mount.value);
      this.mount.value = this.fixture?.mount ?? '';
    });
    this.orient.addEventListener('change', () => {
      c.setFixtureOrient(i, this.orient.value);
      this.orient.value = this.fixture?.orient ?? '';
    });
    for (const axis of AXES) {
      const box = this.pos[axis];
      box.addEventListener('change', () => {
        c.setFixturePos(i, axis, box.value);
        box.value = boxText(this.fixture?.pos[axis]);
      });
    }
    for (const [key, box] of [['tilt', this.tilt], ['turn', this.turn]]) {
      box.addEventListener('change', () => {
        c.setFixtureAim(i, { [key]: box.value });
        this._showAim(true);
      });
    }
    this.performer.addEventListener('click', () => c.aimAtPerformer(i));
  }

  /** The aim boxes from the stored aim; forced puts back a box the operator just left. */
  _showAim(forced) {
    const aim = this.fixture?.aim ?? null;
    const put = (box, text) => {
      if (forced) box.value = text;
      else setIdleValue(box, text);
    };
    put(this.tilt, aim ? String(aim.tilt) : '');
    put(this.turn, aim ? String(aim.turn) : '');
  }

  render() {
    const { c, doc } = this;
    const f = this.fixture;
    if (!f) return;
    if (this.builtFor !== f.mode) {
      this.builtFor = f.mode;
      fillOptions(doc, this.mount, mountChoices(f.mode));
      fillOptions(doc, this.orient, orientChoices(f.mode, f.mount) ?? []);
    }
    shown(this.flip, hasSectionOrder(f.mode));
    this.flip.setAttribute('aria-pressed', String(f.flip === true));
    setIdleChoice(this.mount, f.mount);

    shown(this.orientField, this.orient.options.length > 0);
    const auto = this.orient.options[0];
    const autoText = autoOrientLabel(f.mount);
    if (auto && auto.textContent !== autoText) auto.textContent = autoText;
    setIdleChoice(this.orient, f.orient ?? '');

    const onLeg = legOf(f.mount) !== 0;
    for (const axis of AXES) {
      const box = this.pos[axis];
      const locked = onLeg && axis !== 'y';
      box.disabled = locked;
      box.placeholder = locked ? 'leg' : 'auto';
      setIdleValue(box, locked ? '' : boxText(f.pos[axis]));
    }
    const text = placeText(c._placeOf(this.i));
    if (this.place.textContent !== text) this.place.textContent = text;

    shown(this.aimRow, c.canAim(f));
    this._showAim(false);
  }
}
