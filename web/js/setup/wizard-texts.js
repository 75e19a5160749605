// The setup wizard's words: the steps and their buttons, each step's lead
// and closing text, the strategies' names and notes, and the problems that
// hold the forward button.

/** The steps in order: title, forward button, whether Back shows. */
export const WIZ_STEPS = Object.freeze([
  Object.freeze({ title: 'The room', forward: 'Next', back: false }),
  Object.freeze({ title: 'Fixtures', forward: 'Next', back: true }),
  Object.freeze({ title: 'Layout', forward: 'Next', back: true }),
  Object.freeze({ title: 'Addressing', forward: 'Finish', back: true }),
  Object.freeze({ title: 'Patch sheet', forward: 'Done', back: false }),
]);

export const STEP_ROOM = 1;
export const STEP_FIXTURES = 2;
export const STEP_LAYOUT = 3;
export const STEP_ADDRESSING = 4;
export const STEP_SHEET = 5;

/** "3. Layout", and " — editing" unless the wizard started from nothing. */
export const wizardTitle = (step, fresh) => `${step}. ${WIZ_STEPS[step - 1].title}${fresh ? '' : ' — editing'}`;

export const BACK = 'Back';

const fixtures = (n) => `${n} fixture${n === 1 ? '' : 's'}`;

// ---- step 1: the room ----

export const ROOM_LEAD = 'Measured in metres. This only drives the visualiser — nothing here is sent to the rig — but '
  + 'getting it roughly right is what makes the preview worth trusting.';
export const ROOM_CLOSING = 'The truss is the bar the fixtures hang from. It can’t be longer than the room is wide, and '
  + 'it hangs at its own height, which has to be below the roof. Anything on the floor stands downstage of it.';
/** The five boxes: the room field each fills, its label and its limits. */
export const ROOM_BOXES = Object.freeze([
  Object.freeze({ field: 'width', label: 'Width — across', min: 2, max: 80 }),
  Object.freeze({ field: 'depth', label: 'Depth — upstage', min: 2, max: 80 }),
  Object.freeze({ field: 'height', label: 'Height — to the roof', min: 2, max: 80 }),
  Object.freeze({ field: 'truss', label: 'Truss length', min: 2, max: 80 }),
  Object.freeze({ field: 'trussHeight', label: 'Truss height', min: 1, max: 80 }),
]);

// ---- step 2: what fixtures there are ----

export const FIXTURES_LEAD = 'How many of each do you have? Pick the profile that matches the mode set on the fixture '
  + 'itself — the channel count in each name is the block it takes up.';
export const channelsText = (n) => `${n} channels`;
export const fixturesTotal = (n, channels) => `${fixtures(n)} · ${channels} channels before addressing`;

// ---- step 3: layout ----

export const LAYOUT_EMPTY = 'No fixtures yet — go back a step and add some.';
export const LAYOUT_LEAD = 'Put them in the order they appear on stage, left to right as you look at it — drag a row or '
  + 'use the arrows. That order is what the visualiser draws and what the opening sweep splits down the middle — it '
  + 'has nothing to do with DMX addresses.';
export const LAYOUT_CLOSING = 'Mount is the surface it lives on — the truss, one of its legs, or the floor. New fixtures '
  + 'spread evenly, and ones already placed keep their spot; drag any of them in the visualiser afterwards to put it '
  + 'exactly where it hangs.';
export const GRIP = '⠿';
export const GRIP_TIP = 'Drag to reorder';
export const UP = '↑';
export const UP_TIP = 'Move towards stage right';
export const DOWN = '↓';
export const DOWN_TIP = 'Move towards stage left';

// ---- step 4: addressing ----

export const ADDRESSING_LEAD = 'Every fixture needs a start address, and no two blocks may overlap. Pick how tightly to '
  + 'pack them and the addresses work themselves out.';
export const FIRST_ADDRESS = 'First address';
export const TABLE_HEADS = Object.freeze(['#', 'Fixture', 'Set address', 'Uses']);
export const PAST_512 = ' — past 512!';

// ---- step 5: the patch sheet ----

export const sheetLead = (n) => `Done — ${fixtures(n)} patched. Now set each fixture’s own menu to the address below, and `
  + 'make sure its DMX mode matches the profile named next to it. Nothing else on the fixture needs changing.';
export const COPY_LIST = 'Copy the list';
export const SETUP_SHEET = 'Setup sheet (PDF)';
export const EXPORT_CONFIG = 'Export configuration';
export const UNDO = 'Undo — put the old rig back';
export const COPIED = 'Patch sheet copied.';
export const COPY_FAILED = 'Couldn’t reach the clipboard — the list is in the Console log instead.';
export const copyLog = (text) => 'Patch sheet:\n' + text;
export const sheetHeading = (n) => `Ravelle rig — ${fixtures(n)}`;

// ---- what Finish and Undo tell the log ----

export const APPLIED_HOW = 'set up by the wizard';
export const UNDONE_HOW = 'put back';

// ---- problems ----

export const roomOutOfRange = (field) => `Room ${field} must be between 2 and 80 m.`;
export const TRUSS_TOO_SHORT = 'Truss length must be at least 2 m.';
export const TRUSS_TOO_LONG = 'The truss can’t be longer than the room is wide.';
export const TRUSS_TOO_LOW = 'Truss height must be at least 1 m.';
export const trussTooHigh = (top, height) =>
  `The truss has to hang below the roof — at most ${top} m for a ${height} m room.`;
export const NO_FIXTURES = 'Add at least one fixture.';
export const tooMany = (n, max) => `That is ${n} fixtures — this app tops out at ${max}.`;
export const pastUniverse = (end) => `Doesn’t fit: the last fixture would end at channel ${end}, past the 512 in a `
  + 'universe. Pack tighter or drop a fixture.';
export const pastBridge = (end, max) => `Doesn’t fit: this ends at channel ${end}, but the bridge only transmits `
  + `1–${max}. Pack tighter, or reflash the firmware with a higher MAX_CHANNELS.`;
