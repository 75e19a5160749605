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

# A USB serial board belongs to the group dialout, and a user outside it may
# not open it. The udev rule lets the user at the desktop open the bridge
# boards instead; it goes in the system's rules, so it needs sudo.
rule="$here/lib/udev/rules.d/70-ravelle-dmx.rules"
installed=/etc/udev/rules.d/70-ravelle-dmx.rules
by_hand="sudo install -m 644 \"$rule\" /etc/udev/rules.d/ && sudo udevadm control --reload-rules"
if [ -f "$rule" ] && [ ! -f "$installed" ] && [ ! -f /usr/lib/udev/rules.d/70-ravelle-dmx.rules ]; then
  if [ -t 0 ]; then
    printf '%s\n%s [y/N] ' "Let this user open the DMX bridge board over USB without joining the dialout group?" \
      "This installs a udev rule with sudo, which asks for your password."
    read -r answer || answer=
    case $answer in
      [yY]*)
        if sudo install -m 644 "$rule" /etc/udev/rules.d/ && sudo udevadm control --reload-rules; then
          echo "Installed $installed. Unplug the bridge board and plug it in again."
        else
          echo "The udev rule was not installed. To try again: $by_hand" >&2
          exit 1
        fi
        ;;
      *) echo "Skipped the udev rule. To install it later: $by_hand" ;;
    esac
  else
    echo "To let this user open the DMX bridge board without joining the dialout group: $by_hand"
  fi
fi
