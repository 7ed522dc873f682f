#!/usr/bin/env bash
# Import benchmark: generates the 50 MB data file once, then measures in one run Korva's import,
# a plain std::from_chars loop and numpy.loadtxt on it, each in a process of its own so that
# every peak memory figure is that of one reader.
#   bench/run_import_bench.sh [BUILD_DIR] [DATA_FILE] [ROWS]
# ROWS sizes a file that does not exist yet (640,000 rows, about 50 MB, by default; 131,000 rows
# make about 10 MB and 2,400,000 about 185 MB). ENCODING=n imports in data-file encoding n (5,
# UTF-8, by default; 0 is "Auto", which reads an ASCII file in the ANSI code page). CPUS=list
# runs every reader under `taskset -c list` (CPUS=0 one core, CPUS=0-2 three), as a container
# or a busy machine would leave it.
# Then the same LINE_VALUES values "1" (10,000,002 by default, about 20 MB) are imported as one
# grid and two variables from one long line and from lines of three, which should cost about
# the same time and memory; LINE_VALUES=0 leaves this out. 32,000,001 values (64 MB) overflow
# the store's 10,000,000 values, which the import reports as 1015.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build/bench}"
data="${2:-${TMPDIR:-/tmp}/korva_import_bench.txt}"
tool="$build/bench/korva_import_bench"
[ -x "$tool" ] || tool="$build/korva_import_bench"
[ -f "$data" ] || "$tool" generate "$data" ${3:+"$3"}
echo "file $data $(stat -c %s "$data") bytes"

field() { sed -n "s/^$1 //p" <<<"$2"; }
pin=()
if [ -n "${CPUS:-}" ]; then
  pin=(taskset -c "$CPUS")
  echo "readers pinned to cores $CPUS"
fi
python=/usr/bin/python3  # Debian's python3 with python3-numpy
[ -x "$python" ] || python=python3
run_numpy() {
  "${pin[@]}" "$python" - "$data" <<'PY'
import resource, sys, time
import numpy
start = time.perf_counter()
a = numpy.loadtxt(sys.argv[1])
seconds = time.perf_counter() - start
print("seconds %.3f" % seconds)
print("values %d" % a.size)
print("sum %.6e" % a.sum())
print("peak_kb %d" % resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
PY
}
# Each reader runs ROUNDS times, interleaved with the others; the fastest run counts, which
# keeps the comparison fair on a busy machine.
# The median of all runs is shown beside it.
rounds="${ROUNDS:-5}"
declare -A best all
for ((round = 0; round < rounds; ++round)); do
  for name in korva fromchars numpy; do
    case $name in
      korva) out=$("${pin[@]}" "$tool" korva "$data" "${ENCODING:-5}") ;;
      fromchars) out=$("${pin[@]}" "$tool" fromchars "$data") ;;
      numpy) out=$(run_numpy) ;;
    esac
    all[$name]+="$(field seconds "$out") "
    if [ -z "${best[$name]:-}" ] || (( $(echo "$(field seconds "$out") < $(field seconds "${best[$name]}")" | bc -l) )); then
      best[$name]="$out"
    fi
  done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), best of $rounds runs each"
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
printf '%-12s %8s %8s %10s %14s %12s\n' reader seconds median values sum peak_MB
for name in korva fromchars numpy; do
  out="${best[$name]}"
  printf '%-12s %8s %8s %10s %14s %12.1f\n' "$name" "$(field seconds "$out")" "$(median "${all[$name]}")" \
    "$(field values "$out")" "$(field sum "$out")" "$(echo "$(field peak_kb "$out") / 1024" | bc -l)"
done
korva="${best[korva]}"
echo "korva's import threads sized for $(field cores "$korva") cores"
numpy="${best[numpy]}"
store=$(field store_bytes "$korva")
peak=$(( $(field peak_kb "$korva") * 1024 ))
echo "korva speed-up over numpy.loadtxt: $(echo "$(field seconds "$numpy") / $(field seconds "$korva")" | bc -l | cut -c1-5)x (target >= 2)"
echo "korva peak / (1.2 x store bytes + 50 MB): $(echo "$peak / (1.2 * $store + 52428800)" | bc -l | cut -c1-5) (target <= 1), store $(( store / 1048576 )) MB"

line_values="${LINE_VALUES:-10000002}"
if [ "$line_values" != 0 ]; then
  echo
  echo "$line_values values \"1\" as x, v1, v2, best of $rounds runs each"
  printf '%-16s %10s %8s %8s %12s\n' layout bytes result seconds peak_MB
  for per_line in 0 3; do
    file="${TMPDIR:-/tmp}/korva_line_bench_${line_values}_${per_line}.txt"
    [ -f "$file" ] || "$tool" ones "$file" "$line_values" "$per_line"
    best_line=""
    for ((round = 0; round < rounds; ++round)); do
      out=$("${pin[@]}" "$tool" xv2 "$file")
      if [ -z "$best_line" ] || (( $(echo "$(field seconds "$out") < $(field seconds "$best_line")" | bc -l) )); then
        best_line="$out"
      fi
    done
    layout=$([ "$per_line" = 0 ] && echo "one line" || echo "$per_line to a line")
    printf '%-16s %10s %8s %8s %12.1f\n' "$layout" "$(stat -c %s "$file")" "$(field result "$best_line")" \
      "$(field seconds "$best_line")" "$(echo "$(field peak_kb "$best_line") / 1024" | bc -l)"
  done
fi
