#!/usr/bin/env bash
# A page of many curves against the import of its data, in two layouts (graph_bench
# --write-curves): "curves", one variable over 800 t x 5,000 x whose x grid is written once for
# all times, and "steps", 800 blocks "STEP n TIME t" each listing its own 5,000 x with two
# variables, so that every time point has an x grid of its own. One selection per t. For each
# layout it times korva-dump --summary of the data file and korva-render --export bmp of the
# documents of 1, 100 and 800 curves, each in a process of its own, and prints the best of
# ROUNDS runs (default 3): wall and CPU seconds and peak memory, and the 800-curve page's
# ratios to the import (target: at most 3 for time and for memory).
#   bench/run_many_curves.sh [BUILD_DIR] [DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/release}"
dir="${2:-${TMPDIR:-/tmp}/korva_many_curves}"
rounds="${ROUNDS:-3}"
mkdir -p "$dir"
export QT_QPA_PLATFORM=offscreen
[ -f "$dir/curves.txt" ] && [ -f "$dir/steps.txt" ] || "$build/bench/graph_bench" --write-curves "$dir"

# Prints "wall cpu peak_kb" of the command, the best of the rounds for each figure.
measure() {
  local best_wall="" best_cpu="" best_peak=""
  for ((round = 0; round < rounds; ++round)); do
    /usr/bin/time -o "$dir/time.txt" -f "%e %U %S %M" "$@" >/dev/null 2>&1
    read -r wall user system peak <"$dir/time.txt"
    local cpu
    cpu=$(echo "$user + $system" | bc -l)
    if [ -z "$best_wall" ] || (($(echo "$wall < $best_wall" | bc -l))); then best_wall=$wall; fi
    if [ -z "$best_cpu" ] || (($(echo "$cpu < $best_cpu" | bc -l))); then best_cpu=$cpu; fi
    if [ -z "$best_peak" ] || ((peak < best_peak)); then best_peak=$peak; fi
  done
  echo "$best_wall $best_cpu $best_peak"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), best of $rounds runs each"
for layout in curves steps; do
  sed -n '/^\$IMPORTFORMAT/,/^\$END/p' "$dir/$layout-1.Korva" | sed '1d;$d' | tr -d '\r' >"$dir/$layout.fmt"
  echo
  echo "$layout.txt ($(du -m "$dir/$layout.txt" | cut -f1) MB)"
  printf '%-26s %8s %8s %9s\n' run wall_s cpu_s peak_MB
  read -r dump_wall dump_cpu dump_peak <<<"$(measure "$build/tools/korva-dump" --summary "$dir/$layout.fmt" "$dir/$layout.txt")"
  printf '%-26s %8.2f %8.2f %9.1f\n' "korva-dump --summary" "$dump_wall" "$dump_cpu" "$(echo "$dump_peak / 1024" | bc -l)"
  for curves in 1 100 800; do
    read -r wall cpu peak <<<"$(measure "$build/tools/korva-render" --export bmp "$dir/$layout-$curves.Korva" "$dir/out-$layout-$curves")"
    printf '%-26s %8.2f %8.2f %9.1f\n' "korva-render, $curves curves" "$wall" "$cpu" "$(echo "$peak / 1024" | bc -l)"
  done
  printf '800 curves / import: wall %.1fx, cpu %.1fx, peak %.1fx (targets <= 3)\n' "$(echo "$wall / $dump_wall" | bc -l)" \
    "$(echo "$cpu / $dump_cpu" | bc -l)" "$(echo "$peak / $dump_peak" | bc -l)"
done
