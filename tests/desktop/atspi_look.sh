#!/usr/bin/env bash
# Starts the program on an X server of its own (Xvfb) with a session bus and
# the accessibility bus, as a desktop would, and looks at it through AT-SPI
# while a password is typed and erased there (atspi_look.py):
#
#   tests/desktop/atspi_look.sh PROGRAM
#
# Everything it starts ends with it.
set -euo pipefail
program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")

folder=$(mktemp -d)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf -- "$folder"
}
trap finish EXIT

mkdir -p "$folder/Txt"
printf 'text\n' >"$folder/Txt/memo.txt"
printf 'text\n' >"$folder/Txt/手紙.txt"

. "$here/desktop_session.sh"
start_display

export typed="Zq7xW3k" program folder here
dbus-run-session -- bash -c '
  set -euo pipefail
  . "$here/desktop_session.sh"
  start_accessibility_bus
  trap "kill \$launcher \${app:-} 2>/dev/null || true" EXIT
  start_program "$program" "$folder" atspi-look
  /usr/bin/python3 "$here/atspi_look.py" "$typed" "$window"
'
