// RigWizard: sets a rig up by asking questions — the room, what fixtures
// there are, where they stand, how to address them — on a draft of its own.
// The live rig is only read until Finish, which applies the whole plan
// through the controller's applyConfig; Undo applies the rig kept from
// before, once. It draws through the view's wizard hooks.

import { DEFAULT_MODE, MODE_IDS, MOUNTS, kindInfo, kindOfMode, posNum, profileOf } from '../rig/fixture.js';
import { DEFAULT_ROOM } from '../rig/room.js';
import { profileGroups } from '../rig/rig-rules.js';
import {
  WIZ_DEFAULT_PACK, WIZ_FIRST_ADDRESS, WIZ_PACK, countsOf, firstAddress, itemFrom, moveItem, patchRows,
  patchSheetText, planOf, problemOf, reconcile,
} from './wizard-plan.js';
import {
  ADDRESSING_LEAD, APPLIED_HOW, COPIED, COPY_FAILED, FIXTURES_LEAD, LAYOUT_CLOSING, LAYOUT_EMPTY, LAYOUT_LEAD,
  ROOM_BOXES, ROOM_CLOSING, ROOM_LEAD, STEP_ADDRESSING, STEP_FIXTURES, STEP_LAYOUT, STEP_ROOM, STEP_SHEET, UNDONE_HOW,
  WIZ_STEPS, channelsText, copyLog, fixturesTotal, sheetLead, wizardTitle,
} from './wizard-texts.js';

const NO_MSG = Object.freeze({ text: '', kind: '' });
const MOUNT_CHOICES = Object.freeze(Object.entries(MOUNTS).map(([id, m]) => Object.freeze({ id, label: m.label })));

export class RigWizard {
  /**
   * @param {object} deps
   * @param {object} deps.controller the MovingHeadController: read for the rig as it is
   *   (`room`, `order`, `state.fixtures`, `bridgeMax`, `names`, `configSnapshot`), driven only
   *   through `applyConfig`, the rig name (`_rebind`), the exports and the log
   * @param {import('../views/view.js').NullView} deps.view
   */
  constructor({ controller, view }) {
    this.c = controller;
    this.view = view;
    this.isOpen = false;
    this.step = STEP_ROOM;
    this.fresh = false;
    this.draft = null;
    /** The plan Finish applied: what the patch sheet lists. */
    this.applied = null;
    /** The rig and its name from before Finish, for one Undo. */
    this.undo = null;
    /** A step-5 action's outcome for the message line. */
    this.note = NO_MSG;
  }

  /**
   * Opens at step 1. 'edit' drafts the rig as it is — its room, and its
   * fixtures in stage order with their placement unchanged — 'fresh' drafts
   * the default room and no fixtures. Any earlier undo is gone.
   */
  open(mode) {
    const c = this.c;
    this.fresh = mode === 'fresh';
    const items = this.fresh ? [] : c.order.map((i) => itemFrom(c.state.fixtures[i]));
    const room = this.fresh ? { ...DEFAULT_ROOM } : { ...c.room };
    this.draft = { room, items, pack: WIZ_DEFAULT_PACK, start: WIZ_FIRST_ADDRESS };
    this.step = STEP_ROOM;
    this.applied = null;
    this.undo = null;
    this.note = NO_MSG;
    this.isOpen = true;
    this._render();
  }

  /** The × button, the backdrop, Escape or Done: nothing is applied that was not already. */
  close() {
    if (!this.isOpen) return;
    this.isOpen = false;
    this.draft = null;
    this.view.wizard.closeWizard();
  }

  // ---- moving through the steps ----

  /** The forward button: on to the next step, Finish on the addressing step, close on the last. */
  next() {
    if (!this.isOpen) return;
    if (this.step === STEP_SHEET) {
      this.close();
      return;
    }
    // The problem is on show already; the wizard stays where it is.
    if (this._problem()) {
      this._render();
      return;
    }
    if (this.step === STEP_ADDRESSING) this._apply();
    this.step += 1;
    this._render();
  }

  back() {
    if (!this.isOpen || !WIZ_STEPS[this.step - 1].back) return;
    this.step -= 1;
    this._render();
  }

  // ---- answering ----

  /** A keystroke in a room box: stored as typed when it leaves a finite number, else ignored. */
  setRoom(field, text) {
    if (!this._editing(STEP_ROOM) || !ROOM_BOXES.some((b) => b.field === field)) return;
    const value = posNum(text);
    if (value === null) return;
    this.draft.room = { ...this.draft.room, [field]: value };
    this._render();
  }

  /** A profile's − or + (delta −1 or 1). */
  stepCount(mode, delta) {
    if (!this._editing(STEP_FIXTURES) || !MODE_IDS.includes(mode)) return;
    const counts = countsOf(this.draft.items);
    this.setCount(mode, (counts[mode] ?? 0) + Math.sign(delta));
  }

  /** How many fixtures of a profile the rig has. */
  setCount(mode, n) {
    if (!this._editing(STEP_FIXTURES) || !MODE_IDS.includes(mode)) return;
    const wanted = { ...countsOf(this.draft.items), [mode]: Math.max(0, Math.round(Number(n)) || 0) };
    this.draft.items = reconcile(this.draft.items, wanted);
    this._render();
  }

  /** A row's mount list; any mount may be chosen, one the profile cannot use is replaced when applied. */
  setMount(place, mount) {
    if (!this._editing(STEP_LAYOUT) || !this.draft.items[place] || !Object.hasOwn(MOUNTS, mount)) return;
    const items = [...this.draft.items];
    items[place] = { ...items[place], mount };
    this.draft.items = items;
    this._render();
  }

  /** A row's arrows, or the end of a drag: the fixture at place `from` moves to place `to`. */
  move(from, to) {
    if (!this._editing(STEP_LAYOUT)) return;
    const items = moveItem(this.draft.items, from, to);
    if (items === this.draft.items) return;
    this.draft.items = items;
    this._render();
  }

  setPack(key) {
    if (!this._editing(STEP_ADDRESSING) || !Object.hasOwn(WIZ_PACK, key)) return;
    this.draft.pack = key;
    this._render();
  }

  /** The "First address" box, as typed. */
  setStart(text) {
    if (!this._editing(STEP_ADDRESSING)) return;
    this.draft.start = firstAddress(text);
    this._render();
  }

  _editing(step) {
    return this.isOpen && this.step === step && this.draft !== null;
  }

  // ---- the plan and its problems ----

  /** The plan of the draft: the address preview and the patch sheet both read it. */
  _plan() {
    return planOf(this.draft);
  }

  /** What holds the forward button on this step, or null. */
  _problem(plan = this.step >= STEP_ADDRESSING ? this._plan() : []) {
    return problemOf({
      step: this.step, room: this.draft.room, items: this.draft.items, plan, bridgeMax: this.c.bridgeMax ?? null,
    });
  }

  // ---- Finish and Undo ----

  /**
   * Applies the plan in one step, every address pinned so the sheet and the
   * fixture agree on a number nothing else can move; keeps the rig from
   * before for Undo. A fresh rig starts unnamed, away from the old one's
   * autosave file.
   */
  _apply() {
    const c = this.c;
    const plan = this._plan();
    this.undo = { rig: c.configSnapshot().rig, name: c.names.rig };
    c.applyConfig({
      count: plan.length,
      defaultMode: plan[0]?.mode ?? DEFAULT_MODE,
      room: this.draft.room,
      heads: plan.map(({ mode, addr, mount, pos, flip, orient, aim }) => ({ mode, addr, mount, pos, flip, orient, aim })),
      order: plan.map((entry) => entry.index),
    }, APPLIED_HOW);
    if (this.fresh) c._rebind('rig', '');
    this.applied = plan;
  }

  /** "Undo — put the old rig back": once, then the wizard closes. */
  undoApply() {
    if (!this.isOpen || !this.undo) return;
    const { rig, name } = this.undo;
    this.undo = null;
    this.c.applyConfig(rig, UNDONE_HOW);
    if (this.fresh) this.c._rebind('rig', name);
    this.close();
  }

  get canUndo() {
    return this.undo !== null;
  }

  // ---- the patch sheet's buttons ----

  /** "Copy the list": the clipboard, or the Console log when the clipboard refuses. */
  async copySheet() {
    if (!this.isOpen || !this.applied) return;
    const text = patchSheetText(this.applied);
    try {
      await this.view.wizard.copyText(text);
      this._say(COPIED, 'success');
    } catch {
      this.c._addLog('sys', copyLog(text));
      this._say(COPY_FAILED, 'error');
    }
  }

  /** "Export configuration": the rig file, reported here. */
  exportConfig() {
    return this.c.exportConfig({ say: (text, kind) => this._say(text, kind) });
  }

  /** "Setup sheet (PDF)", where the page offers it. */
  exportSetupSheet() {
    return this.c.exportSetupSheet((text, kind) => this._say(text, kind));
  }

  _say(text, kind) {
    this.note = { text, kind };
    if (this.isOpen) this._render();
  }

  // ---- drawing ----

  /** Draws the open dialog again, for what changed outside it (what the bridge transmits). */
  refresh() {
    this._render();
  }

  _render() {
    if (this.isOpen) this.view.wizard.renderWizard(this.model());
  }

  /**
   * Everything the dialog shows, as plain data. The message line holds the
   * current problem, so a problem is seen at the step that caused it; on the
   * patch sheet, the outcome of its buttons.
   */
  model() {
    const step = this.step;
    const plan = step === STEP_SHEET ? this.applied ?? [] : this._plan();
    let shown = this.note;
    if (step !== STEP_SHEET) {
      const problem = this._problem(plan);
      shown = problem ? { text: problem, kind: 'error' } : NO_MSG;
    }
    const info = WIZ_STEPS[step - 1];
    return {
      step,
      title: wizardTitle(step, this.fresh),
      pips: WIZ_STEPS.map((_, k) => (k + 1 < step ? 'done' : k + 1 === step ? 'current' : 'todo')),
      back: info.back,
      forward: info.forward,
      msg: shown,
      body: this._body(step, plan),
    };
  }

  _body(step, plan) {
    const { room, items, pack, start } = this.draft;
    if (step === STEP_ROOM) {
      return {
        kind: 'room', lead: ROOM_LEAD, closing: ROOM_CLOSING,
        boxes: ROOM_BOXES.map((b) => ({ ...b, value: room[b.field] })),
      };
    }
    if (step === STEP_FIXTURES) {
      const counts = countsOf(items);
      return {
        kind: 'fixtures',
        lead: FIXTURES_LEAD,
        groups: profileGroups().map((group) => ({
          label: group.label,
          rows: group.options.map((o) => ({
            mode: o.id, label: o.label, channels: channelsText(profileOf(o.id).channels), count: counts[o.id] ?? 0,
          })),
        })),
        total: fixturesTotal(items.length, items.reduce((sum, it) => sum + profileOf(it.mode).channels, 0)),
      };
    }
    if (step === STEP_LAYOUT) {
      if (items.length === 0) return { kind: 'layout', empty: LAYOUT_EMPTY, rows: [] };
      return {
        kind: 'layout',
        empty: null,
        lead: LAYOUT_LEAD,
        closing: LAYOUT_CLOSING,
        mounts: MOUNT_CHOICES,
        rows: items.map((item, k) => ({
          place: k + 1,
          name: `${k + 1}. ${kindInfo(kindOfMode(item.mode)).noun}`,
          label: profileOf(item.mode).label,
          mount: item.mount,
          first: k === 0,
          last: k === items.length - 1,
        })),
      };
    }
    if (step === STEP_ADDRESSING) {
      return {
        kind: 'addressing',
        lead: ADDRESSING_LEAD,
        packs: Object.entries(WIZ_PACK).map(([key, p]) => ({ key, name: p.name, note: p.note, chosen: key === pack })),
        start,
        rows: patchRows(plan),
      };
    }
    return {
      kind: 'sheet',
      lead: sheetLead(plan.length),
      rows: patchRows(plan),
      setupSheet: typeof this.c.exportSetupSheet === 'function',
      undo: this.canUndo,
    };
  }
}
