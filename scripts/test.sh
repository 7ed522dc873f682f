#!/usr/bin/env bash
# Installs what is missing, builds Korva with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test, then runs the thread tests again under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

export QT_QPA_PLATFORM=offscreen
# GCC 12's LeakSanitizer mistakes a thread-local block that glibc 2.36 puts at a page's 16th
# byte (libjpeg's, loaded with Qt's JPEG plugin) for its own header and crashes; here it does not
# follow __tls_get_addr, so it no longer reads those blocks.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVA_ASAN=ON -DKORVA_WERROR=ON
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 600

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVA_TSAN=ON -DKORVA_WERROR=ON
# Thread tests under ThreadSanitizer: only the test programs that hold them are built here, and
# only the suites that run threads are run.
tsan_targets=(korva_tests_platform korva_tests_plots korva_tests_app korva_tests_loader)
tsan_tests='^platform\.|^plots\.PageWorkers|^app\.MainWindow|^app\.DocumentCommandsMainWindow|^app\.Regression\.OpeningADocument|^loader\.[A-Za-z]*Concurrent|^loader\.LoaderThread'
cmake --build build/tsan -j "$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build/tsan -j "$jobs" --output-on-failure --timeout 600 -R "$tsan_tests"
