#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $ASAN_BUILD_DIR) and runs the whole test suite there. Any
# report fails the test that produced it. Reports that only third-party
# libraries produce are suppressed through the files in scripts/sanitizer/.
#   JOBS=4 scripts/sanitize.sh [ctest arguments, e.g. -R tst_inifile]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${JOBS:-$(nproc)}"
supp="$root/scripts/sanitizer"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTOCKDESK_WERROR=ON \
  -DSTOCKDESK_SANITIZE=ON -DSTOCKDESK_BENCH=OFF ${CMAKE_ARGS:-}
cmake --build "$build" --parallel "$jobs"

# Qt WebEngine (Chromium) frees with sized deletes that do not match its own
# allocations (new-delete-type-mismatch, reported from inside
# libQt6WebEngineCore); ASan's suppression files cannot name that check, so
# it is switched off for the whole run.
export ASAN_OPTIONS="detect_leaks=1:new_delete_type_mismatch=0:suppressions=$supp/asan.supp${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" --timeout 1800 "$@"
