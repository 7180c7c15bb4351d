#!/usr/bin/env bash
# The command line's part of scripts/bench, which calls it at its end:
#
#   bench/cli_bench.sh WORK CLI BENCH
#
# WORK is the benchmark's work folder, CLI the txtcip-cli to measure and
# BENCH the benchmark program, whose runs are the window's. It measures, in
# rounds that take the commands in turn and give the median:
#   1. txtcip-cli encrypt and restore of one large source against the
#      window's runs of the same file (target: within 5 %);
#   2. txtcip-cli encrypt -r and restore -r of a tree of small files against
#      cp -r --preserve=timestamps of the same tree (target: 1.5 x cp at
#      most), the system calls each makes per file (strace -c), and the peak
#      resident memory of each (target: under 16 MiB).
# TXTCIP_BENCH_CLI_MIB (1024), TXTCIP_BENCH_CLI_FILES (10000, in folders of
# 100) and TXTCIP_BENCH_CLI_ROUNDS (5) change the sizes, for a quick trial.
set -euo pipefail
export LC_ALL=C

work=$1/cli
cli=$2
bench=$3
big_mib=${TXTCIP_BENCH_CLI_MIB:-1024}
files=${TXTCIP_BENCH_CLI_FILES:-10000}
rounds=${TXTCIP_BENCH_CLI_ROUNDS:-5}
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

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { printf "%.4f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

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

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "CLI 1. One $big_mib MiB source: txtcip-cli against the window's runs, $rounds rounds in turn"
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

echo "CLI 2. A tree of $files files of 4 KiB in folders of $per_folder: against cp, $rounds rounds in turn"
line='The quick brown fox jumps over the lazy dog; 0123456789.'
# yes ends on the closed pipe, which pipefail would take for a failure.
{ yes "$line" || true; } | head -c $((per_folder * 4096)) >"$work/block.txt"
for ((folder = 0; folder * per_folder < files; ++folder)); do
  mkdir -p "$work/tree/d$folder"
  count=$((files - folder * per_folder < per_folder ? files - folder * per_folder : per_folder))
  head -c $((count * 4096)) "$work/block.txt" |
    split -b 4096 -d -a 3 --additional-suffix=.txt - "$work/tree/d$folder/f"
done
fresh "$work/cip-tree"
"$cli" encrypt -q -r -o "$work/cip-tree" "$work/tree"
enc=() res=() cp_times=()
for ((round = 0; round <= rounds; ++round)); do
  fresh "$work/out"
  e=$(elapsed "$cli" encrypt -q -r -o "$work/out" "$work/tree")
  fresh "$work/out"
  r=$(elapsed "$cli" restore -q -r -o "$work/out" "$work/cip-tree")
  rm -rf "${work:?}/cp"
  sync
  c=$(elapsed cp -r --preserve=timestamps "$work/tree" "$work/cp")
  if ((round > 0)); then enc+=("$e") res+=("$r") cp_times+=("$c"); fi
done
diff -r "$work/tree" "$work/out" >/dev/null ||
  { echo "cli_bench: the restored tree differs from its source" >&2; exit 1; }
cp_median=$(median "${cp_times[@]}")
printf '   %-22s %7.3fs\n' "cp -r" "$cp_median"
for run in encrypt restore; do
  if [[ $run == encrypt ]]; then m=$(median "${enc[@]}"); else m=$(median "${res[@]}"); fi
  printf '   %-22s %7.3fs  %s x cp (median)\n' "txtcip-cli $run -r" "$m" "$(ratio "$m" "$cp_median")"
done

# System calls per file, and where they go: strace's count of each call,
# divided by the number of files.
per_file() { # label command...
  local label=$1
  shift
  strace -f -c -o "$work/strace.txt" "$@" >/dev/null 2>&1
  # Each row: % time, seconds, usecs/call, calls, [errors,] name.
  awk -v n="$files" -v l="$label" '
    $1 ~ /^[0-9.]+$/ && $4 ~ /^[0-9]+$/ {
      if ($NF == "total") total = $4; else calls[$NF] = $4 }
    END {
      line = ""
      for (c in calls) if (calls[c] / n >= 0.5) line = line sprintf(" %s %.1f", c, calls[c] / n)
      printf "   %-22s %.1f calls a file:%s\n", l, total / n, line
    }' "$work/strace.txt"
}
fresh "$work/out"
per_file "txtcip-cli encrypt -r" "$cli" encrypt -q -r -o "$work/out" "$work/tree"
fresh "$work/out"
per_file "txtcip-cli restore -r" "$cli" restore -q -r -o "$work/out" "$work/cip-tree"
rm -rf "${work:?}/cp"
per_file "cp -r" cp -r --preserve=timestamps "$work/tree" "$work/cp"

fresh "$work/out"
printf '   peak memory: encrypt -r %d KiB' "$(peak_kib "$cli" encrypt -q -r -o "$work/out" "$work/tree")"
fresh "$work/out"
printf ', restore -r %d KiB\n' "$(peak_kib "$cli" restore -q -r -o "$work/out" "$work/cip-tree")"
