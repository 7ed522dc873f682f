#!/usr/bin/env bash
# Installs what is missing, builds Korva (release) with its command-line tools (korva-dump,
# korva-render and korva-mesh in build/release/tools/) and runs it with the given arguments:
#   bash scripts/run.sh [DOCUMENT [DATAFILE [ENCODING]]]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target korva korva-dump korva-render korva-mesh -j "$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Korva is a desktop program and this machine has no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Run it from a desktop session, or under a virtual display: xvfb-run -a bash scripts/run.sh $*" >&2
  exit 1
fi
exec build/release/korva "$@"
