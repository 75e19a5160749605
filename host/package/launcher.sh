#!/bin/sh
# Starts Ravelle DMX from the folder this package was unpacked into. The
# program uses the Qt 6 runtime from the system's packages; when a part of it
# is missing, this says which packages to install instead of failing darkly.
here=$(dirname "$(readlink -f "$0")")
app="$here/bin/ravelle-dmx"
qt_packages="libqt6webenginewidgets6 libqt6webenginecore6-bin libqt6webchannel6 libqt6serialport6 libqt6websockets6 libqrencode4 libsodium23 libarchive13"

if ldd "$app" 2>/dev/null | grep -q 'not found' || [ ! -x /usr/lib/qt6/libexec/QtWebEngineProcess ]; then
  echo "Ravelle DMX needs the Qt 6 runtime, which is not (all) installed. Install it with:" >&2
  echo "  sudo apt-get install $qt_packages" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
  # Chromium refuses to sandbox its renderers as root.
  echo "Running as root: the web view's sandbox is switched off for this run." >&2
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec "$app" "$@"
