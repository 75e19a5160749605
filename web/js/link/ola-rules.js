// The OLA road's rules: the Output settings as stored, what the top bar and
// the Output section say about the connection to olad, and the command-log
// lines. Pure: no state, no DOM.

/** The local-store key of the Output settings (JSON {road, universe, address}). */
export const OUTPUT_KEY = 'rvOutput';
/** Where the universe goes: the Arduino bridge, an OLA universe, or both. */
export const ROADS = Object.freeze(['bridge', 'ola', 'both']);
export const DEFAULT_OLA_ADDRESS = 'localhost:9010';
/** OLA's own page, where a universe is patched to a node or a USB widget. */
export const OLA_PAGE_URL = 'http://localhost:9090';
export const UNIVERSE_MAX = 65535;

/**
 * The stored Output settings, repaired: an unknown road is the bridge, a
 * universe not a whole number 1-65535 is 1, a blank address the default.
 * @param {unknown} stored
 * @returns {{road: string, universe: number, address: string}}
 */
export function readOutput(stored) {
  const s = stored !== null && typeof stored === 'object' ? /** @type {Record<string, unknown>} */ (stored) : {};
  const road = typeof s.road === 'string' && ROADS.includes(s.road) ? s.road : 'bridge';
  const universe = Number.isInteger(s.universe) && Number(s.universe) >= 1 && Number(s.universe) <= UNIVERSE_MAX
    ? Number(s.universe) : 1;
  const address = typeof s.address === 'string' && s.address.trim() !== '' ? s.address.trim() : DEFAULT_OLA_ADDRESS;
  return { road, universe, address };
}

/** @param {string} road */
export const usesOla = (road) => road === 'ola' || road === 'both';

/**
 * A typed universe: the whole number it holds, or null when it is not one from 1 to 65535.
 * @param {string} text
 */
export function readUniverse(text) {
  const t = String(text).trim();
  if (!/^\d+$/.test(t)) return null;
  const n = Number(t);
  return n >= 1 && n <= UNIVERSE_MAX ? n : null;
}

/**
 * The top bar's status for the OLA road, in the bridge's own words and
 * colours (`LINK_STATUS`): olad missing is "Link lost".
 * @param {string} state the host's "off", "connecting", "connected" or "lost"
 */
export function olaLinkStatus(state) {
  if (state === 'connected' || state === 'connecting' || state === 'lost') return state;
  return 'idle';
}

/**
 * The Output section's one line about the connection.
 * @param {{state: string, reason?: string, universe: number, address: string}} s
 */
export function olaStateLine(s) {
  switch (s.state) {
    case 'connected':
      return 'Sending universe ' + s.universe + ' to OLA at ' + s.address + '.';
    case 'connecting':
      return 'Connecting to OLA at ' + s.address + '…';
    case 'lost':
      return 'Link lost — ' + (s.reason || 'olad does not answer') + ' at ' + s.address
        + '. Start the OLA service; the app tries again every second.';
    default:
      return 'Not sending to OLA.';
  }
}

/** @param {number} universe */
export const olaLostLine = (universe) => '! LOST OLA — olad is not running, so OLA universe ' + universe
  + ' is no longer under control. Start the OLA service: the app reconnects by itself and puts the look back.';
/** @param {number} universe */
export const olaFoundLine = (universe) => 'OLA is back — universe ' + universe + ' has the whole look again.';
/** @param {number} universe */
export const olaConnectedLine = (universe) => 'Sending universe ' + universe + ' to OLA.';

export const OLA_BROWSER_NOTE = 'Sending to OLA (Art-Net, sACN and USB DMX interfaces through the Open Lighting '
  + 'Architecture) runs in the desktop app only — the browser edition drives the Arduino bridge.';
