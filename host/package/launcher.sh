#!/bin/sh
# Starts Ravelle DMX from the folder this package was unpacked into. The
# program uses the Qt 6 runtime from the system's packages; when a part of it
# is missing, this says which packages to install instead of failing darkly.
#
# After the app has updated itself it also keeps the update safe (the files
# beside this folder are described in the program's update_swap.h): it
# finishes a swap that a crash or power cut left half-done, and while the new
# version is on trial it runs it as a child and goes back to the previous
# version when the new one ends with an error before reaching its page,
# twice in a row.
here=$(dirname "$(readlink -f "$0")")
app="$here/bin/ravelle-dmx"
beside="$(dirname "$here")/.$(basename "$here")"
qt_packages="libqt6webenginewidgets6 libqt6webenginecore6-bin libqt6webchannel6 libqt6serialport6 libqt6websockets6 libqrencode4 libsodium23 libarchive13"

# Tests stop here after a given step of a swap (RAVELLE_LAUNCH_STOP_AT) to
# kill the launcher there.
steps=0
step() {
  steps=$((steps + 1))
  [ "${RAVELLE_LAUNCH_STOP_AT:-}" != "$steps" ] || kill -STOP $$
}

fail() {
  echo "Ravelle DMX: $1" >&2
  exit 1
}

# The swap written down in $beside.swap: the entries of the incoming folder
# move in, the entries they replace (and any the new copy has not) move
# aside. Each step is one rename, so whatever step it was cut short at, the
# next run takes it up from there; this launcher file is replaced last, in
# one step.
finish_swap() {
  { IFS= read -r from_part; IFS= read -r aside_part; names=$(cat); } < "$beside.swap"
  from="$beside.$from_part"
  aside="$beside.$aside_part"
  mkdir -p "$aside" || fail "could not make $aside"
  while IFS= read -r entry; do
    [ -n "$entry" ] && [ "$entry" != ravelle-dmx ] || continue
    [ -e "$from/$entry" ] || [ -L "$from/$entry" ] || continue
    if [ -e "$here/$entry" ] || [ -L "$here/$entry" ]; then
      if [ -e "$aside/$entry" ]; then rm -rf "${here:?}/$entry"; else mv -T "$here/$entry" "$aside/$entry"; fi ||
        fail "could not move $here/$entry aside"
      step
    fi
    mv -T "$from/$entry" "$here/$entry" || fail "could not move $from/$entry into $here"
    step
  done <<EOF
$names
EOF
  while IFS= read -r entry; do
    [ -n "$entry" ] && [ "$entry" != ravelle-dmx ] || continue
    printf '%s\n' "$names" | grep -qxF -- "$entry" && continue
    if [ -e "$aside/$entry" ]; then rm -rf "${here:?}/$entry"; else mv -T "$here/$entry" "$aside/$entry"; fi ||
      fail "could not move $here/$entry aside"
    step
  done <<EOF
$(ls -A "$here")
EOF
  if [ -e "$from/ravelle-dmx" ]; then
    [ -e "$aside/ravelle-dmx" ] || ln "$here/ravelle-dmx" "$aside/ravelle-dmx" || cp -p "$here/ravelle-dmx" "$aside/ravelle-dmx" ||
      fail "could not keep $here/ravelle-dmx"
    step
    mv -fT "$from/ravelle-dmx" "$here/ravelle-dmx" || fail "could not move $from/ravelle-dmx into $here"
    step
  fi
  sync -f "$here"
  rm -f "$beside.swap"
  rm -rf "$from"
  sync -f "$here"
}

# The new copy on trial is the one in this folder: its bin/ is the one the
# trial names.
trial_in_place() {
  [ "$(stat -c %i "$here/bin" 2>/dev/null)" = "$(sed -n 's/^bin //p' "$beside.trial")" ]
}

trial_version() { sed -n 's/^version //p' "$beside.trial"; }

reached() { [ -f "$beside.reached" ] && [ "$(cat "$beside.reached")" = "$(trial_version)" ]; }

end_trial() { rm -f "$beside.trial" "$beside.failed" "$beside.reached"; }

# The new copy has shown its page: the previous one goes, then the trial.
keep_new_copy() {
  rm -rf "$beside.previous" "$beside.incoming"
  end_trial
}

# The previous copy comes back in place of the new one, entry by entry.
go_back() {
  echo "Ravelle DMX $(trial_version) did not start, twice in a row: going back to the version before it." >&2
  rm -rf "$beside.broken"
  { echo previous; echo broken; ls -A "$beside.previous"; } > "$beside.swap.tmp" &&
    sync "$beside.swap.tmp" && mv -f "$beside.swap.tmp" "$beside.swap" && sync -f "$here" ||
    fail "could not write $beside.swap"
  finish_swap
  end_trial
  rm -rf "$beside.broken"
}

libraries_missing() { ldd "$app" 2>/dev/null | grep -q 'not found'; }

say_runtime_missing() {
  echo "Ravelle DMX needs the Qt 6 runtime, which is not (all) installed. Install it with:" >&2
  echo "  sudo apt-get install $qt_packages" >&2
  exit 1
}

# Runs the app as a child, passing on the signals that end it, and waits for
# its end; its exit status in rc.
run_app() {
  "$app" "$@" &
  child=$!
  signalled=
  trap 'signalled=1; kill -TERM "$child" 2>/dev/null' TERM INT HUP
  wait "$child"
  rc=$?
  while [ -n "$signalled" ]; do
    signalled=
    wait "$child"
    rc=$?
  done
  trap - TERM INT HUP
}

run_on_trial() {
  trial=$(cat "$beside.trial")
  while :; do
    # A new version that needs a library this system lacks fails to start.
    if libraries_missing; then rc=127; else run_app "$@"; fi
    # Another update may have been installed meanwhile; its own start ran it.
    [ "$(cat "$beside.trial" 2>/dev/null)" = "$trial" ] || exit "$rc"
    if reached; then
      keep_new_copy
      exit "$rc"
    fi
    [ "$rc" -ne 0 ] || exit 0
    echo "$rc" >> "$beside.failed"
    if [ "$(wc -l < "$beside.failed")" -ge 2 ]; then
      go_back
      exec "$here/ravelle-dmx" "$@"
    fi
  done
}

[ ! -f "$beside.swap" ] || finish_swap
[ -x /usr/lib/qt6/libexec/QtWebEngineProcess ] || say_runtime_missing
if [ "$(id -u)" -eq 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
  # Chromium refuses to sandbox its renderers as root.
  echo "Running as root: the web view's sandbox is switched off for this run." >&2
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
if [ -f "$beside.trial" ]; then
  if ! trial_in_place; then
    end_trial
  else
    if [ -d "$beside.incoming" ] && [ ! -e "$beside.previous" ]; then
      mv -T "$beside.incoming" "$beside.previous" || fail "could not keep the previous version"
    fi
    if reached; then keep_new_copy; else run_on_trial "$@"; fi
  fi
fi

! libraries_missing || say_runtime_missing
exec "$app" "$@"
