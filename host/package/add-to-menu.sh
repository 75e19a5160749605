#!/bin/sh
# Puts Ravelle DMX in your desktop's application menu, started from this
# folder. Run it again after moving the folder.
set -e
here=$(dirname "$(readlink -f "$0")")
data=${XDG_DATA_HOME:-$HOME/.local/share}
mkdir -p "$data/applications" "$data/icons/hicolor/scalable/apps"
cp "$here/share/icons/hicolor/scalable/apps/ravelle-dmx.svg" "$data/icons/hicolor/scalable/apps/"
sed "s|^Exec=.*|Exec=\"$here/ravelle-dmx\"|" "$here/share/applications/ravelle-dmx.desktop" \
  > "$data/applications/ravelle-dmx.desktop"
echo "Added Ravelle DMX to the application menu ($data/applications/ravelle-dmx.desktop)."
