#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $ASAN_BUILD_DIR) and runs the whole test suite there. Any
# report fails the test that produced it. Reports that only third-party
# libraries produce are suppressed through the files in scripts/sanitizer/.
#   JOBS=4 scripts/sanitize.sh [ctest arguments, e.g. -R tst_inifile]
# TARGETS="stockdesk tst_startup" builds only those targets (the tests run
# are still chosen by the ctest arguments); SANITIZE_BUILD_ONLY=1 builds
# without running anything.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${JOBS:-$(nproc)}"
supp="$root/scripts/sanitizer"

# ccache keeps the instrumented objects apart from the plain ones (the
# compiler flags differ) and shares them between checkouts of the tree.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTOCKDESK_WERROR=ON \
  -DSTOCKDESK_SANITIZE=ON -DSTOCKDESK_BENCH=OFF "${launcher[@]}" ${CMAKE_ARGS:-}
targets=()
for t in ${TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$jobs" "${targets[@]}"
[ -z "${SANITIZE_BUILD_ONLY:-}" ] || exit 0

# Qt WebEngine (Chromium) frees with sized deletes that do not match its own
# allocations (new-delete-type-mismatch, reported from inside
# libQt6WebEngineCore); ASan's suppression files cannot name that check, so
# it is switched off for the whole run.
export ASAN_OPTIONS="detect_leaks=1:new_delete_type_mismatch=0:suppressions=$supp/asan.supp${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" --timeout 1800 "$@"
