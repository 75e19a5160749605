// The rig's keys in the local store: the patch (count, profiles, addresses,
// stage order), each fixture's placement, the room, whether somebody set a
// rig up, and the live look.

export const COUNT_KEY = 'dmxFixtureCount';
export const MODE_KEY = 'dmxFixtureMode';
export const MODES_KEY = 'dmxFixtureModes';
export const ADDRS_KEY = 'dmxFixtureAddrs';
export const ORDER_KEY = 'dmxFixtureOrder';
export const MOUNT_KEY = 'dmxFixtureMounts';
export const POS_KEY = 'dmxFixturePos';
export const FLIP_KEY = 'dmxFixtureFlips';
export const ORIENT_KEY = 'dmxFixtureOrients';
export const AIM_KEY = 'dmxFixtureAims';
export const ROOM_KEY = 'dmxRoom';
export const CONFIGURED_KEY = 'dmxConfigured';
export const LOOK_KEY = 'dmxLiveLook';

/** Keys whose presence shows that an older install had a rig. */
export const RIG_KEYS = Object.freeze([COUNT_KEY, MODES_KEY, ADDRS_KEY, ORDER_KEY, MOUNT_KEY, POS_KEY, ROOM_KEY]);
