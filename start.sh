#!/usr/bin/env bash
# Sets up, builds and starts Ravelle DMX.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
./build.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display here, so the app's window has nowhere to open."
  echo "To run it on a virtual display instead:  xvfb-run -a -s '-screen 0 1600x1000x24' ./start.sh"
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  # Chromium refuses to sandbox its renderers as root.
  echo "Running as root: the web view's sandbox is switched off for this run."
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec ./build/ravelle-dmx
