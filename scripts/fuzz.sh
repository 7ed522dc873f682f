#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz/ with clang and libFuzzer (with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz, then fuzzes each of them for SECONDS seconds
# (default 60), one after the other, starting from its saved corpus tests/fuzz/corpus/NAME/.
# New inputs are kept in build/fuzz/corpus/NAME/, an input that fails in
# build/fuzz/artifacts/NAME/, the whole output in build/fuzz/logs/NAME.log. Prints one line per
# target with the time it fuzzed and the inputs it ran; exits 1 when a target failed or stopped
# before its time was up.
#   [JOBS=N] bash scripts/fuzz.sh [SECONDS [NAME ...]]   (JOBS: build jobs, default all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
if [ $# -gt 0 ]; then shift; fi
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash scripts/fuzz.sh [SECONDS [NAME ...]]" >&2
  exit 2
fi
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for source in tests/fuzz/*.cpp; do
    name="$(basename "$source" .cpp)"
    [ "$name" = ReplayMain ] || names+=("$name")
  done
fi
bash scripts/deps.sh
export QT_QPA_PLATFORM=offscreen

build=build/fuzz
# Debug keeps the checks of the code; -O1 makes the fuzzer run many more inputs.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DKORVA_FUZZ=ON >/dev/null
targets=()
for name in "${names[@]}"; do targets+=("fuzz_$name"); done
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"

failed=0
for name in "${names[@]}"; do
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name" "$build/logs"
  log="$build/logs/$name.log"
  status=0
  "$build/tests/fuzz_$name" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$name/" "$build/corpus/$name" "tests/fuzz/corpus/$name" >"$log" 2>&1 ||
    status=$?
  # libFuzzer ends a run that used up its time with "Done N runs in S second(s)".
  done_line="$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -1 || true)"
  ran="$(echo "$done_line" | awk '{print $2}')"
  took="$(echo "$done_line" | awk '{print $5}')"
  if [ "$status" -ne 0 ] || [ -z "$done_line" ] || [ "$took" -lt "$seconds" ]; then
    printf '%-14s FAILED after %s s (status %d), see %s\n' "$name" "${took:-?}" "$status" "$log"
    failed=1
  else
    printf '%-14s fuzzed %s s, %s inputs\n' "$name" "$took" "$ran"
  fi
done
exit "$failed"
