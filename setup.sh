#!/usr/bin/env bash
# Installs everything the build, the app and the tests need: Debian packages,
# then the npm packages pinned in package-lock.json. Safe to run again; quick
# when everything is already there.
set -euo pipefail
cd "$(dirname "$0")"

DEB_PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-serialport-dev qt6-websockets-dev
  libgl-dev libgtest-dev libgmock-dev
  # the remote server's QR code
  libqrencode-dev
  # bench/footprint's window watcher
  libx11-dev
  # updates: minisign signatures (libsodium), unpacking the package
  # (libarchive); the real minisign signs the tests' packages
  libsodium-dev libarchive-dev minisign
  # packaging: the .deb's dependencies are read off the program
  dpkg-dev file
  # the fuzz targets (libFuzzer)
  clang libclang-rt-14-dev
  # running the app and its end-to-end tests without a desktop; a small
  # window manager (whose tray holds the app's tray icon) and the tools to
  # minimise, move, close and inspect windows
  xvfb xauth fonts-dejavu-core jwm xdotool wmctrl x11-utils
  # talking to the virtual bridge's control socket by hand
  socat
  # the remote server's tests: a WebSocket client nobody here wrote, and
  # reading its QR code back from a screenshot
  python3-websockets zbar-tools
  # browser-only end-to-end tests
  chromium
  # the setup sheet's tests: PDF readers nobody here wrote check, read back
  # and render the sheets
  qpdf poppler-utils
  # the network output road: OLA's daemon, its C++ client library, and its
  # Python client, which reads universes back in the tests
  ola libola-dev ola-python
  # port changes from the kernel's device events
  libudev-dev udev
  # the release: the browser edition's zip, the guide's pictures optimised
  zip unzip optipng
)

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=()
  [ "$(id -u)" -eq 0 ] || SUDO=(sudo)
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock file changed since the last install.
stamp=node_modules/.package-lock.json
if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
  npm ci --no-audit --no-fund
fi
