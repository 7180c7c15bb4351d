#!/usr/bin/env bash
# Uses the window with Orca, the Linux desktop's screen reader, and the
# keyboard alone, on an X server of its own (Xvfb) with a window manager
# (openbox: without one the focus is lost after every box), a session bus
# and the accessibility bus, and checks what Orca says (orca_transcript.py):
# its debug output is the transcript of its speech, speech-dispatcher's dummy
# module stands in for a voice.
#
#   tests/desktop/orca_listen.sh PROGRAM
#
# ORCA_LOG=FILE keeps Orca's debug output there.
#
# Two runs of the program. Over text files: the run Enter starts heard at
# start, the password typed, an 8th character cut, the cursor moved through
# the masks, "where am I" on the field, the password erased and typed again,
# the folder field, Enter there, the list entered and its keys heard, marks
# with Space, Ctrl+A and Ctrl+Shift+A, the fields left and the list entered
# again, and the encryption with Enter, its boxes answered with Enter. Over
# cipher files: a wrong password's box and the focus after it, then a file
# whose date line is no integer and its error box.
#
# Each key waits for what Orca says after it, so the check goes as fast as
# Orca speaks. It installs Orca, speech-dispatcher and openbox when they are
# missing, and everything it starts ends with it. It takes about a minute.
set -euo pipefail
program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
"$here/../../scripts/install-deps" --orca
# The cipher files of the second run are made by the command line beside
# the program.
cli=$(dirname "$program")/txtcip-cli
[[ -x $cli ]] || { echo "orca-listen: no txtcip-cli beside $program" >&2; exit 1; }

work=$(mktemp -d)
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [[ -n ${ORCA_LOG:-} && -f $work/orca.log ]]; then cp -- "$work/orca.log" "$ORCA_LOG"; fi
  rm -rf -- "$work"
}
trap finish EXIT

typed="Zq7xW3k"
mkdir -p "$work/encrypt/Txt" "$work/restore/Cip" "$work/made" "$work/home/.config/speech-dispatcher"
printf 'text\n' >"$work/encrypt/Txt/memo.txt"
printf 'text\n' >"$work/encrypt/Txt/note.txt"
# a.CIP holds another password; b.CIP the typed one, and a date line that is
# no integer.
printf 'text\n' >"$work/made/a.txt"
printf 'text\n' >"$work/made/b.txt"
TXTCIP_PASSWORD=Other77 "$cli" encrypt -q -o "$work/restore/Cip" "$work/made/a.txt"
TXTCIP_PASSWORD=$typed "$cli" encrypt -q -o "$work/restore/Cip" "$work/made/b.txt"
python3 - "$work/restore/Cip/b.CIP" <<'PY'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
line1 = data.index(b"\r\n") + 2
line2 = data.index(b"\r\n", line1)
open(path, "wb").write(data[:line1] + b"abc" + data[line2:])
PY

# No sound device here: speech goes to the dummy module, whose audio goes to
# libao's null driver, which needs none (with a real device's method the
# dummy module can fail, and Orca then says nothing at all); Orca's
# transcript keeps what it would have said.
cat >"$work/home/.config/speech-dispatcher/speechd.conf" <<'CONF'
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
LanguageDefaultModule "en" "dummy"
AudioOutputMethod "libao"
CONF
printf 'default_driver=null\n' >"$work/home/.libao"

. "$here/desktop_session.sh"
start_display
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export typed program work here log="$work/orca.log"

dbus-run-session -- bash -c '
  set -euo pipefail
  . "$here/desktop_session.sh"
  start_accessibility_bus
  trap "kill \$launcher \${orca:-} \${app:-} 2>/dev/null || true" EXIT

  # Orca is ready once it has said so; one that has not within half a
  # minute is started once more.
  for attempt in 1 2; do
    rm -f "$log"
    /usr/bin/python3 "$here/orca_alone.py" -u "$work/prefs" --debug-file="$log" >/dev/null 2>&1 &
    orca=$!
    for _ in $(seq 1 60); do
      grep -q "Screen reader on" "$log" 2>/dev/null && break
      sleep 0.5
    done
    grep -q "Screen reader on" "$log" 2>/dev/null && break
    echo "orca-listen: Orca did not start (attempt $attempt)" >&2
    kill "$orca" 2>/dev/null || true
    wait "$orca" 2>/dev/null || true
  done

  mark=0
  # Waits up to ten seconds for Orca to say WORDS after the last mark.
  said() {
    local heard
    for _ in $(seq 1 50); do
      heard=$(tail -c +$((mark + 1)) "$log" 2>/dev/null | grep -a "SPEECH OUTPUT:" || true)
      [[ $heard == *"$1"* ]] && break
      sleep 0.2
    done
  }
  # Presses KEYS and waits for Orca to say WORDS, or for a second without
  # words to wait for.
  press() {
    mark=$(stat -c %s "$log")
    xdotool key "$1"
    if [[ -n ${2:-} ]]; then said "$2"; else sleep 1; fi
  }
  type_password() {
    mark=$(stat -c %s "$log")
    xdotool type --delay 150 "$typed"
    sleep 1
  }

  # Over the text files.
  mark=$(stat -c %s "$log")
  start_program "$program" "$work/encrypt" orca-listen
  said "桁入力済み"
  type_password
  press x "Passwordは７桁"
  press Left "*"
  press Home "*"
  press shift+Right "*"
  press End
  press KP_Enter "桁入力済み"
  press shift+Home "selected"
  press BackSpace "deleted"
  type_password
  press Tab "元ﾌｧｲﾙのフォルダ"
  press Return "この欄は表示のみ"
  press Tab "上下の矢印キー"
  press space "selected"
  press Down "note.txt"
  press space "selected"
  press space "unselected"
  press ctrl+a "全選択"
  press ctrl+shift+a "選択解除"
  press Home "memo.txt"
  press space "selected"
  press shift+Tab "元ﾌｧｲﾙのフォルダ"
  press shift+Tab "Password"
  press Tab "元ﾌｧｲﾙのフォルダ"
  press Tab "memo.txt"
  press Return "ﾌｧｲﾙ"
  press Return "完了"
  press Return
  press alt+F4
  wait "$app" 2>/dev/null || true

  # Over the cipher files.
  mark=$(stat -c %s "$log")
  start_program "$program" "$work/restore" orca-listen
  said "桁入力済み"
  type_password
  press Tab "元ﾌｧｲﾙのフォルダ"
  press Tab "a.CIP"
  press space "selected"
  press Return "ﾌｧｲﾙ"
  press Return "Passwordが違うﾌｧｲﾙ"
  press Return "Password"
  press Tab "元ﾌｧｲﾙのフォルダ"
  press Tab "a.CIP"
  press space "unselected"
  press Down "b.CIP"
  press space "selected"
  press Return "ﾌｧｲﾙ"
  press Return "日付が整数ではありません"
  press Return
  press alt+F4
  wait "$app" 2>/dev/null || true
  # Orca writes its transcript as it goes; a last key gives it time to.
  xdotool key shift; sleep 1
'
python3 "$here/orca_transcript.py" "$work/orca.log" "$typed"
