#!/usr/bin/env bash
# A .CIP file written on one host restores on the other byte for byte, with
# its time, and both hosts write the same bytes for the same source:
#
#   cross_host_test.sh LINUX_RUN WINDOWS_RUN EMULATOR...
#
# LINUX_RUN and WINDOWS_RUN are the two builds' cross_host_run; EMULATOR is
# the command that runs a Windows program (cmake/wine-run and its prefix).
# Both hosts run in the same time zone, Japan's, so that the MS-DOS local
# time of a file means one moment on both.
set -euo pipefail

linux_run=$(realpath -- "$1")
windows_run=$(realpath -- "$2")
shift 2
emulator=("$@")
# The runs start in folders of their own.
[[ ${emulator[0]:-} == */* ]] && emulator[0]=$(realpath -- "${emulator[0]}")
for program in "$linux_run" "$windows_run"; do
  if [[ ! -x $program ]]; then
    echo "cross_host_test: $program is not built" >&2
    exit 1
  fi
done
export TZ=Asia/Tokyo

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
password=Secret7

# Sources the format carries: CR LF, lone LF and CR, Shift-JIS text, a
# Japanese name and extension case kept, an empty file. Each has an odd
# second, which the 2-second resolution rounds down.
make_sources() {
  local txt=$1/Txt
  mkdir -p "$txt" "$1/Cip" "$1/Dest"
  printf 'first\r\nsecond\r\n' >"$txt/memo.txt"
  printf 'int x;\nint y;\rint z;\n' >"$txt/main.c"
  printf '\x93\xfa\x96\x7b\x8c\xea\x95\x5c\r\n' >"$txt/sjis.TXT"
  printf '<p>日本語</p>\r\n' >"$txt/日本語メモ.Html"
  : >"$txt/empty.txt"
  local i=0
  for source in "$txt"/*; do
    touch -d "@$((1300000001 + i * 7654321))" "$source"
    i=$((i + 1))
  done
}

run_linux() { (cd "$1" && "$linux_run" "$2" "$password" >"$1/messages.txt"); }
run_windows() { (cd "$1" && "${emulator[@]}" "$windows_run" "$2" "$password" >"$1/messages.txt"); }

fail() {
  echo "cross_host_test: $*" >&2
  exit 1
}

make_sources "$work/linux"
make_sources "$work/windows"
run_linux "$work/linux" encrypt || fail "the Linux encryption did not complete"
run_windows "$work/windows" encrypt || fail "the Windows encryption did not complete"

for cipher in "$work/linux/Dest"/*.CIP; do
  name=${cipher##*/}
  cmp -- "$cipher" "$work/windows/Dest/$name" || fail "$name differs between the hosts"
done
[[ $(ls "$work/linux/Dest") == "$(ls "$work/windows/Dest")" ]] ||
  fail "the hosts wrote different files: $(ls "$work/linux/Dest") / $(ls "$work/windows/Dest")"

# Each host restores what the other wrote.
mkdir -p "$work"/on-{linux,windows}/{Txt,Cip,Dest}
cp -p "$work/windows/Dest"/*.CIP "$work/on-linux/Cip/"
cp -p "$work/linux/Dest"/*.CIP "$work/on-windows/Cip/"
run_linux "$work/on-linux" restore || fail "the Linux restoration did not complete"
run_windows "$work/on-windows" restore || fail "the Windows restoration did not complete"

for restoring in on-linux on-windows; do
  for source in "$work/linux/Txt"/*; do
    name=${source##*/}
    restored="$work/$restoring/Dest/$name"
    [[ -f $restored ]] || fail "$restoring: $name was not restored"
    cmp -- "$source" "$restored" || fail "$restoring: $name differs from its source"
    written=$(stat -c %Y -- "$source")
    [[ $(stat -c %Y -- "$restored") == $((written - written % 2)) ]] ||
      fail "$restoring: $name has the time $(stat -c %y -- "$restored"), its source $(stat -c %y -- "$source")"
  done
done
echo "cross_host_test: both hosts write the same bytes and restore each other's files"
