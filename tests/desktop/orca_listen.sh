#!/usr/bin/env bash
# Uses the window with Orca, the Linux desktop's screen reader, and the
# keyboard alone, on an X server of its own (Xvfb) with a session bus and the
# accessibility bus, and checks what Orca says: its debug output is the
# transcript of its speech, speech-dispatcher's dummy module stands in for a
# voice. It types a password, erases it as a selection and types it again,
# goes to the list, marks with Space, all with
# Ctrl+A and none with Ctrl+Shift+A, marks one again and runs the encryption
# with Enter, answering the boxes with Enter.
#
#   tests/desktop/orca_listen.sh PROGRAM
#
# It installs Orca and speech-dispatcher when they are missing, and
# everything it starts ends with it. Orca takes some forty seconds here.
set -euo pipefail
program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
"$here/../../scripts/install-deps" --orca

work=$(mktemp -d)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf -- "$work"
}
trap finish EXIT

mkdir -p "$work/Txt" "$work/home/.config/speech-dispatcher"
printf 'text\n' >"$work/Txt/memo.txt"
printf 'text\n' >"$work/Txt/note.txt"
# No sound here: speech goes to the dummy module, which says nothing, and
# Orca's transcript keeps what it would have said.
cat >"$work/home/.config/speech-dispatcher/speechd.conf" <<'CONF'
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
LanguageDefaultModule "en" "dummy"
CONF

. "$here/desktop_session.sh"
start_display
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export typed="Zq7xW3k" program work here

dbus-run-session -- bash -c '
  set -euo pipefail
  . "$here/desktop_session.sh"
  start_accessibility_bus
  trap "kill \$launcher \${orca:-} \${app:-} 2>/dev/null || true" EXIT
  orca --replace -u "$work/prefs" --debug-file="$work/orca.log" >/dev/null 2>&1 &
  orca=$!
  for _ in $(seq 1 60); do
    grep -q "Screen reader on" "$work/orca.log" 2>/dev/null && break
    sleep 0.5
  done
  start_program "$program" "$work" orca-listen
  sleep 2
  # Typed, erased as a selection, and typed again: what the erasing takes
  # away is told too.
  xdotool type --delay 150 "$typed"; sleep 1
  xdotool key shift+Home; sleep 1
  xdotool key BackSpace; sleep 1
  xdotool type --delay 150 "$typed"; sleep 1
  for keys in Tab Tab space Down space space ctrl+a ctrl+shift+a Home space Return Return Return; do
    xdotool key "$keys"
    sleep 1.5
  done
  # Orca writes its transcript as it goes; a last key gives it time to.
  xdotool key shift; sleep 3
'
python3 "$here/orca_transcript.py" "$work/orca.log" "$typed"
