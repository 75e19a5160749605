// Whether this page may reach FTC Live at all. The scoring computer speaks
// plain ws:// and http://, and a page served over https may open neither
// (mixed content); the desktop app and a page served over plain http (a local
// copy on localhost) may.

export const FTC_HTTPS_BLOCKED = 'This page came over https, so the browser will not let it open the plain connection '
  + 'FTC Live uses. Use the desktop app, or a copy of the browser edition served from this computer at '
  + 'http://localhost.';

/**
 * The sentence saying why the feed cannot be reached from here, or null when it can.
 * @param {{desktop: boolean, protocol: string}} where `protocol` as location.protocol has it ("https:")
 */
export function ftcBlocked({ desktop, protocol }) {
  if (desktop) return null;
  return String(protocol).toLowerCase() === 'https:' ? FTC_HTTPS_BLOCKED : null;
}
