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

# The X server picks a free display and tells it.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -t 30 display <&"$displayfd"
export DISPLAY=":$display"

export typed="Zq7xW3k" program folder here
dbus-run-session -- bash -c '
  set -euo pipefail
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  launcher=$!
  trap "kill \$launcher \${app:-} 2>/dev/null || true" EXIT
  sleep 1
  cd "$folder"
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb LANG=C.UTF-8 "$program" >/dev/null 2>&1 &
  app=$!
  for _ in $(seq 1 50); do
    window=$(xdotool search --pid "$app" --onlyvisible 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    sleep 0.2
  done
  [[ -n $window ]] || { echo "atspi-look: the window never showed" >&2; exit 1; }
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  /usr/bin/python3 "$here/atspi_look.py" "$typed" "$window"
'
