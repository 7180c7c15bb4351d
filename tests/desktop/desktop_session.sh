# The desktop the looks at the window run in, sourced by atspi_look.sh and
# orca_listen.sh: an X server of its own (Xvfb), the accessibility bus
# inside a session bus, and the program on them with accessibility on.

# Starts Xvfb on a free display, which it tells, and exports DISPLAY; the
# server's process id goes on the caller's `pids`.
start_display() {
  local displayfd display
  exec {displayfd}<> <(:)
  Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  read -r -t 30 display <&"$displayfd"
  export DISPLAY=":$display"
}

# In a session bus: starts the accessibility bus; its process id is left
# in `launcher`.
start_accessibility_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  launcher=$!
  sleep 1
}

# Starts PROGRAM in FOLDER with Qt's accessibility on and waits for its
# window; leaves the process id in `app` and the window in `window`, or
# fails, saying so as WHO.
start_program() {
  local program=$1 folder=$2 who=$3
  (cd "$folder" &&
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb LANG=C.UTF-8 exec "$program" \
      >/dev/null 2>&1) &
  app=$!
  window=
  for _ in $(seq 1 50); do
    window=$(xdotool search --pid "$app" --onlyvisible 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    sleep 0.2
  done
  [[ -n $window ]] || { echo "$who: the window never showed" >&2; return 1; }
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}
