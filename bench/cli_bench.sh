#!/usr/bin/env bash
# The command line's part of scripts/bench, which calls it at its end:
#
#   bench/cli_bench.sh WORK CLI BENCH
#
# WORK is the benchmark's work folder, CLI the txtcip-cli to measure and
# BENCH the benchmark program, whose runs are the window's. It measures, in
# rounds that take the commands in turn and give the median (the first round
# of each only warms the caches and is not counted):
#   1. txtcip-cli encrypt and restore of one large source against the
#      window's runs of the same file (target: within 5 %);
#   2. txtcip-cli encrypt -r and restore -r of a tree of 4 KiB files in
#      folders of 100 against cp -r --preserve=timestamps and a tar pipe of
#      the same tree (targets: encrypt -r 1.3 x cp at most, restore -r 1.4 x
#      cp), and the peak resident memory of each against that of a tree of
#      one file (target: 0.2 KiB a file beyond it at most);
#   3. the system calls that encrypt -r, restore -r and cp -r make per file
#      on that tree, by name (strace -f -c; skipped when strace is missing);
#   4. the times and the peaks of 2. on a tree of 100,000 files (targets as
#      in 2., and a peak of 24 MiB at most);
#   5. txtcip-cli.exe encrypt -r under Wine beside xcopy /E /I of a smaller
#      tree, with no target (skipped without build-win64/txtcip-cli.exe or
#      Wine).
# Every timed command writes into a folder that was removed right before it,
# and the disks synced, for the reasons scripts/bench gives.
#
# The sizes, for a quick trial:
#   TXTCIP_BENCH_CLI_MIB         the large source of 1., in MiB (1024)
#   TXTCIP_BENCH_CLI_FILES       the files of the tree of 2. and 3. (10000)
#   TXTCIP_BENCH_CLI_ROUNDS      the counted rounds of 1., 2. and 5. (9)
#   TXTCIP_BENCH_CLI_BIG_FILES   the files of the tree of 4. (100000; 0 skips 4.)
#   TXTCIP_BENCH_CLI_BIG_ROUNDS  the counted rounds of 4. (3)
#   TXTCIP_BENCH_CLI_WIN_FILES   the files of the tree of 5. (1000; 0 skips 5.)
set -euo pipefail
export LC_ALL=C

work=$1/cli
cli=$2
bench=$3
root=$(cd "$(dirname "$0")/.." && pwd)
big_mib=${TXTCIP_BENCH_CLI_MIB:-1024}
files=${TXTCIP_BENCH_CLI_FILES:-10000}
rounds=${TXTCIP_BENCH_CLI_ROUNDS:-9}
big_files=${TXTCIP_BENCH_CLI_BIG_FILES:-100000}
big_rounds=${TXTCIP_BENCH_CLI_BIG_ROUNDS:-3}
win_files=${TXTCIP_BENCH_CLI_WIN_FILES:-1000}
per_folder=100
# The benchmark program's own password, so that each restores the cipher files of both.
export TXTCIP_PASSWORD=Bench07
mkdir -p "$work"
trap 'rm -rf "${work:?}"' EXIT

elapsed() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }'
}

# "MIN MEDIAN MAX" of the numbers given.
spread() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END {
      median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.4f %.4f %.4f\n", v[1], median, v[NR]
    }'
}

median() { spread "$@" | cut -d' ' -f2; }

# Without /usr/bin/time (scripts/bench installs it) the peaks are left out.
have_time=$([[ -x /usr/bin/time ]] && echo 1 || echo 0)
peak_kib() {
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
  awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt"
}

# Each timed command writes into an empty folder, after a sync.
fresh() {
  local folder
  for folder in "$@"; do
    rm -rf "${folder:?}"
    mkdir -p "$folder"
  done
  sync
}

# The same for a command that makes its output folder itself.
absent() {
  rm -rf "${1:?}"
  sync
}

rounds_of() { if (($1 == 1)); then echo "1 round"; else echo "$1 rounds"; fi; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# "met" or "not met", for a value and the most it may be.
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t ? "met" : "not met") }'; }

seconds_since() { awk -v s="$1" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.1f", e - s }'; }

tar_copy() { tar cf - -C "$1" . | tar xf - -C "$2"; }

# A tree of COUNT files of 4 KiB in folders of $per_folder, made by one mkdir
# and one awk process rather than a process or two for each folder, so that
# even a tree of 100,000 files is made in seconds.
make_tree() { # folder count
  local tree=$1 count=$2 folder folders=()
  for ((folder = 0; folder * per_folder < count; ++folder)); do folders+=("$tree/d$folder"); done
  mkdir -p "${folders[@]}"
  awk -v tree="$tree" -v count="$count" -v per="$per_folder" 'BEGIN {
    line = "The quick brown fox jumps over the lazy dog; 0123456789.\n"
    while (length(text) < 4096) text = text line
    text = substr(text, 1, 4096)
    for (i = 0; i < count; ++i) {
      name = sprintf("%s/d%d/f%03d.txt", tree, int(i / per), i % per)
      printf "%s", text > name
      close(name)
    }
  }'
}

# The peaks of encrypt -r and restore -r on a tree of one file: what the
# program takes before its file list grows, against which a larger tree's
# peak is told per file.
start_enc_kib=0 start_res_kib=0
if ((have_time)); then
  make_tree "$work/one" 1
  fresh "$work/one-cip"
  "$cli" encrypt -q -r -o "$work/one-cip" "$work/one"
  fresh "$work/out"
  start_enc_kib=$(peak_kib "$cli" encrypt -q -r -o "$work/out" "$work/one")
  fresh "$work/out"
  start_res_kib=$(peak_kib "$cli" restore -q -r -o "$work/out" "$work/one-cip")
  rm -rf "${work:?}/one" "${work:?}/one-cip" "${work:?}/out"
fi

# Times encrypt -r, restore -r, cp -r and the tar pipe of TREE in turn, for
# ROUNDS counted rounds after one that warms the caches, and prints each
# one's spread and its median against cp's. CIP is TREE's cipher tree, made
# beforehand, which restore -r reads. The first round also runs encrypt -r
# and restore -r under /usr/bin/time for their peak memory: a round of a
# large tree takes many seconds, and that round is not counted anyway.
# MAX_PEAK_KIB, when not 0, is the most the peak may be.
tree_rounds() { # tree cip count rounds max_peak_kib
  local tree=$1 cip=$2 count=$3 n=$4 max_peak_kib=$5
  local out=$work/out round e r c t enc=() res=() cps=() tars=() enc_peak=0 res_peak=0
  for ((round = 0; round <= n; ++round)); do
    absent "$out"
    c=$(elapsed cp -r --preserve=timestamps "$tree" "$out")
    fresh "$out"
    if ((round == 0 && have_time)); then
      enc_peak=$(peak_kib "$cli" encrypt -q -r -o "$out" "$tree")
    else
      e=$(elapsed "$cli" encrypt -q -r -o "$out" "$tree")
    fi
    fresh "$out"
    t=$(elapsed tar_copy "$tree" "$out")
    fresh "$out"
    if ((round == 0 && have_time)); then
      res_peak=$(peak_kib "$cli" restore -q -r -o "$out" "$cip")
    else
      r=$(elapsed "$cli" restore -q -r -o "$out" "$cip")
    fi
    if ((round > 0)); then enc+=("$e") res+=("$r") cps+=("$c") tars+=("$t"); fi
  done
  # The last command of the last round was the restoration.
  diff -r "$tree" "$out" >/dev/null ||
    { echo "cli_bench: the restored tree differs from its source" >&2; exit 1; }
  rm -rf "${out:?}"

  local cp_median label min mid max target
  cp_median=$(median "${cps[@]}")
  printf '   %-22s %8s %8s %8s  %-7s%s\n' "" "min" "median" "max" "x cp" "target"
  row() { # label target times...
    label=$1 target=$2
    shift 2
    read -r min mid max <<<"$(spread "$@")"
    local x
    x=$(ratio "$mid" "$cp_median")
    printf '   %-22s %7.3fs %7.3fs %7.3fs  %s%s\n' "$label" "$min" "$mid" "$max" "$x" \
      "${target:+   $target x cp: $(verdict "$x" "$target")}"
  }
  row "txtcip-cli encrypt -r" 1.3 "${enc[@]}"
  row "txtcip-cli restore -r" 1.4 "${res[@]}"
  row "cp -r" "" "${cps[@]}"
  row "tar cf - | tar xf -" "" "${tars[@]}"
  awk -v n="$count" -v e="$(median "${enc[@]}")" -v r="$(median "${res[@]}")" \
    -v c="$cp_median" 'BEGIN {
      printf "   a file at median: encrypt -r %.0f us, restore -r %.0f us, cp -r %.0f us\n",
             e / n * 1e6, r / n * 1e6, c / n * 1e6 }'
  echo "   rounds, s: encrypt -r ${enc[*]}"
  echo "              restore -r ${res[*]}"
  echo "              cp -r ${cps[*]}"
  echo "              tar ${tars[*]}"

  if ((!have_time)); then
    echo "   peak memory: skipped, /usr/bin/time is missing (scripts/bench installs it)"
    return
  fi
  local run peak start
  for run in encrypt restore; do
    if [[ $run == encrypt ]]; then peak=$enc_peak start=$start_enc_kib
    else peak=$res_peak start=$start_res_kib; fi
    awk -v run="$run" -v p="$peak" -v s="$start" -v n="$count" -v max="$max_peak_kib" 'BEGIN {
      a = (p - s) / n
      line = sprintf("   peak memory, %s -r: %.1f MiB", run, p / 1024)
      if (max > 0) line = line sprintf(" (target %d MiB: %s)", max / 1024, p <= max ? "met" : "not met")
      line = line sprintf("; one file %.1f MiB, so %.3f KiB a file beyond it (target 0.2: %s)",
                          s / 1024, a, a <= 0.2 ? "met" : "not met")
      print line }'
  done
}

echo "CLI 1. One $big_mib MiB source: txtcip-cli against the window's runs, $(rounds_of "$rounds") in turn"
"$bench" prepare "$work/window" "$big_mib" 1 >/dev/null
"$bench" encrypt "$work/window" >/dev/null
mkdir -p "$work/window-cip/Cip" "$work/window-cip/Dest"
mv "$work/window"/Dest/*.CIP "$work/window-cip/Cip/"
source_file=$work/window/Txt/source01.txt
cipher_file=$work/window-cip/Cip/source01.CIP
w_enc=() c_enc=() w_res=() c_res=()
for ((round = 0; round <= rounds; ++round)); do
  fresh "$work/window/Dest"
  we=$(elapsed "$bench" encrypt "$work/window")
  fresh "$work/out"
  ce=$(elapsed "$cli" encrypt -q -o "$work/out" "$source_file")
  fresh "$work/window-cip/Dest"
  wr=$(elapsed "$bench" restore "$work/window-cip")
  fresh "$work/out"
  cr=$(elapsed "$cli" restore -q -o "$work/out" "$cipher_file")
  # The first round only warms the caches.
  if ((round > 0)); then w_enc+=("$we") c_enc+=("$ce") w_res+=("$wr") c_res+=("$cr"); fi
done
cmp -s "$source_file" "$work/out/source01.txt" ||
  { echo "cli_bench: the restored file differs from its source" >&2; exit 1; }
for run in encrypt restore; do
  if [[ $run == encrypt ]]; then w=$(median "${w_enc[@]}") c=$(median "${c_enc[@]}")
  else w=$(median "${w_res[@]}") c=$(median "${c_res[@]}"); fi
  printf '   %-8s window %7.3fs  txtcip-cli %7.3fs  %s x the window (median)\n' \
    "$run" "$w" "$c" "$(ratio "$c" "$w")"
done
rm -rf "${work:?}/window" "${work:?}/window-cip" "${work:?}/out"
echo

echo "CLI 2. A tree of $files files of 4 KiB in folders of $per_folder:" \
  "against cp -r and tar, $(rounds_of "$rounds") in turn"
started=$EPOCHREALTIME
make_tree "$work/tree" "$files"
echo "   tree made in $(seconds_since "$started") s"
fresh "$work/cip-tree"
"$cli" encrypt -q -r -o "$work/cip-tree" "$work/tree"
tree_rounds "$work/tree" "$work/cip-tree" "$files" "$rounds" 0
echo

echo "CLI 3. System calls a file on the tree of $files files (strace -f -c), by name"
# strace may be there and still be refused (a container without ptrace).
if ! command -v strace >/dev/null; then
  echo "   skipped: strace is not installed"
elif ! strace -f -c -o /dev/null true >/dev/null 2>&1; then
  echo "   skipped: strace cannot trace here"
else
  # strace -c writes one row a call: % time, seconds, usecs/call, calls,
  # [errors,] name; then a total.
  fresh "$work/out"
  strace -f -c -o "$work/strace-encrypt.txt" "$cli" encrypt -q -r -o "$work/out" "$work/tree" >/dev/null
  fresh "$work/out"
  strace -f -c -o "$work/strace-restore.txt" "$cli" restore -q -r -o "$work/out" "$work/cip-tree" >/dev/null
  absent "$work/out"
  strace -f -c -o "$work/strace-cp.txt" cp -r --preserve=timestamps "$work/tree" "$work/out"
  rm -rf "${work:?}/out"
  printf '   %-18s %10s %10s %10s\n' "" "encrypt -r" "restore -r" "cp -r"
  # Calls that none of the three makes as often as once in twenty files are
  # summed as others; the rest are listed, most frequent in encrypt -r first.
  awk -v n="$files" '
    FNR == 1 { ++col }
    $1 ~ /^[0-9.]+$/ && $4 ~ /^[0-9]+$/ {
      if ($NF == "total") total[col] = $4
      else { calls[$NF, col] = $4; names[$NF] = 1 }
    }
    END {
      for (name in names) {
        listed = 0
        for (c = 1; c <= 3; ++c) if (calls[name, c] / n >= 0.05) listed = 1
        if (listed) {
          printf "%s\t   %-18s %10.2f %10.2f %10.2f\n", calls[name, 1] / n + calls[name, 2] / n / 1000,
                 name, calls[name, 1] / n, calls[name, 2] / n, calls[name, 3] / n
        } else {
          for (c = 1; c <= 3; ++c) others[c] += calls[name, c]
        }
      }
      printf "-1\t   %-18s %10.2f %10.2f %10.2f\n", "others", others[1] / n, others[2] / n, others[3] / n
      printf "-2\t   %-18s %10.2f %10.2f %10.2f\n", "total", total[1] / n, total[2] / n, total[3] / n
    }' "$work/strace-encrypt.txt" "$work/strace-restore.txt" "$work/strace-cp.txt" |
    sort -t $'\t' -k1,1gr | cut -f2-
  rm -f "$work"/strace-*.txt
fi
rm -rf "${work:?}/tree" "${work:?}/cip-tree"
echo

# The source, its cipher tree and one output at a time: a 4 KiB file takes
# one 4 KiB block, its cipher file two, and every file an inode.
needed_kib=$((big_files * 20))
available_kib=$(df --output=avail -BK "$work" | tail -1 | tr -dc 0-9)
free_inodes=$(df --output=iavail "$work" | tail -1 | tr -dc 0-9)
if ((big_files == 0)); then
  echo "CLI 4. The large tree: skipped (TXTCIP_BENCH_CLI_BIG_FILES=0)"
elif ((available_kib < needed_kib)); then
  echo "CLI 4. A tree of $big_files files: skipped, the work folder has" \
    "$((available_kib / 1024)) MiB free of the $((needed_kib / 1024)) MiB it needs"
elif ((free_inodes < big_files * 4)); then
  echo "CLI 4. A tree of $big_files files: skipped, the work folder's file system has" \
    "$free_inodes inodes free of the $((big_files * 4)) it needs"
else
  echo "CLI 4. A tree of $big_files files of 4 KiB in folders of $per_folder:" \
    "against cp -r and tar, $(rounds_of "$big_rounds") in turn"
  started=$EPOCHREALTIME
  make_tree "$work/tree" "$big_files"
  echo "   tree made in $(seconds_since "$started") s"
  fresh "$work/cip-tree"
  "$cli" encrypt -q -r -o "$work/cip-tree" "$work/tree"
  tree_rounds "$work/tree" "$work/cip-tree" "$big_files" "$big_rounds" $((24 * 1024))
  rm -rf "${work:?}/tree" "${work:?}/cip-tree"
fi
echo

win_cli=$root/build-win64/txtcip-cli.exe
wine64=/usr/lib/wine/wine64
win_prefix=$work/wineprefix
# Wine maps the drive Z: to the root of the Linux file system.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
win_encrypt() { # tree out
  "$root/cmake/wine-run" "$win_prefix" "$win_cli" encrypt -q -r -o "$(windows_path "$2")" \
    "$(windows_path "$1")" </dev/null
}
win_xcopy() { # tree out
  "$root/cmake/wine-run" "$win_prefix" xcopy /E /I /Q /Y "$(windows_path "$1")" \
    "$(windows_path "$2")" </dev/null
}
# The Wine session is the benchmark's own prefix's, so ending it ends
# nobody else's.
end_wine_session() {
  WINEPREFIX=$win_prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$win_prefix wineserver -w 2>/dev/null || true
}
if ((win_files == 0)); then
  echo "CLI 5. Windows under Wine: skipped (TXTCIP_BENCH_CLI_WIN_FILES=0)"
elif [[ ! -x $wine64 ]]; then
  echo "CLI 5. Windows under Wine: skipped, Wine is not installed ($wine64)"
elif [[ ! -f $win_cli ]]; then
  echo "CLI 5. Windows under Wine: skipped, there is no build-win64/txtcip-cli.exe" \
    "(scripts/test-windows builds it)"
else
  echo "CLI 5. Windows: a tree of $win_files files under Wine, txtcip-cli.exe encrypt -r" \
    "beside xcopy /E /I, $(rounds_of "$rounds") in turn"
  # In a subshell of its own, so that a failure under Wine ends this line
  # and not the benchmark, and its Wine session is ended whatever happens.
  set +e
  (
    set -e
    trap end_wine_session EXIT
    started=$EPOCHREALTIME
    "$root/scripts/wine-prefix" "$win_prefix" >/dev/null 2>&1
    # One Wine session for all the rounds, so that each program starts in
    # it rather than bringing Wine up anew; both commands still pay for
    # starting a Windows process, as they would on Windows.
    WINEPREFIX=$win_prefix wineserver -p
    "$root/cmake/wine-run" "$win_prefix" cmd /c exit </dev/null >/dev/null 2>&1
    echo "   Wine prefix made and started in $(seconds_since "$started") s"
    make_tree "$work/tree" "$win_files"
    win_enc=() xcopies=()
    for ((round = 0; round <= rounds; ++round)); do
      absent "$work/out"
      x=$(elapsed win_xcopy "$work/tree" "$work/out")
      fresh "$work/out"
      e=$(elapsed win_encrypt "$work/tree" "$work/out")
      if ((round > 0)); then win_enc+=("$e") xcopies+=("$x"); fi
    done
    [[ $(find "$work/out" -name '*.CIP' | wc -l) -eq $win_files ]] ||
      { echo "cli_bench: txtcip-cli.exe did not write every cipher file" >&2; exit 1; }
    read -r _ enc_median _ <<<"$(spread "${win_enc[@]}")"
    read -r _ xcopy_median _ <<<"$(spread "${xcopies[@]}")"
    printf '   %-26s %7.3fs (median)\n' "xcopy /E /I" "$xcopy_median"
    printf '   %-26s %7.3fs (median)  %s x xcopy\n' "txtcip-cli.exe encrypt -r" "$enc_median" \
      "$(ratio "$enc_median" "$xcopy_median")"
    echo "   rounds, s: encrypt -r ${win_enc[*]}"
    echo "              xcopy ${xcopies[*]}"
  )
  status=$?
  set -e
  ((status == 0)) || echo "   the Windows line failed under Wine (exit status $status)"
  rm -rf "${work:?}/tree" "${work:?}/out" "${win_prefix:?}"
fi
