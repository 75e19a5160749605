// What the Updates section says, and its store key and timing.

/** Local-store key: "0" turns the quiet check at start off; anything else leaves it on. */
export const UPDATE_AUTO_KEY = 'rvAutoUpdate';
/** The quiet check runs this long after the section mounts. */
export const UPDATE_AUTO_DELAY_MS = 8000;

export const UPDATE_TEXTS = Object.freeze({
  checking: 'Checking for updates…',
  available: (version) => `Version ${version} is available.`,
  availableFromSystem: (version) => `Version ${version} is available — the system’s package manager installs it.`,
  noChannel: 'This copy was built without an update address, so it never looks for updates: updates come with '
    + 'released builds.',
  systemPackage: 'This copy was installed from the Debian package, so it is updated through the system’s package '
    + 'manager (install the newer .deb), not from here.',
  upToDate: (version) => `You’re up to date (version ${version}).`,
  checkFailed: (error) => `Couldn’t check for updates — ${error}`,
  quietFailed: 'Update check failed:',
  install: (version) => `Install ${version} and restart`,
  installAnyway: 'Install anyway',
  leaveShow: 'Leave Show mode to install an update.',
  liveWarning: 'The app will close and restart, and the lights hold their current look until it is back. '
    + 'Press again to install.',
  downloading: 'Downloading the update…',
  downloadingPct: (pct) => `Downloading the update… ${pct}%`,
  installing: 'Installing — the app will restart in a moment…',
  installFailed: (error) => `The update did not install — ${error}`,
});

/** The download's share as a whole percentage, at most 100; null while the total is unknown. */
export function downloadPercent({ done, total }) {
  if (!(total > 0)) return null;
  return Math.min(100, Math.round((done / total) * 100));
}
