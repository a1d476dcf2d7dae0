#!/usr/bin/env bash
# The libFuzzer targets of fuzz/, built with clang into build-fuzz/ (or
# $FUZZ_BUILD_DIR); the whole build there is instrumented with ASan + UBSan.
#   scripts/fuzz.sh build                   build the targets only
#   scripts/fuzz.sh test                    build, then run each for a few seconds (CTest label "fuzz")
#   scripts/fuzz.sh run [seconds] [name...] build, then run each named target (default: all) for
#                                           [seconds] (default 600), one after the other
# New inputs a run finds go to build-fuzz/fuzz/corpus/<target>/ and are used
# again by the next run; inputs that fail go to build-fuzz/fuzz/artifacts/.
# Set FUZZ_JOBS=N to run N fuzzing processes per target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
cxx="${FUZZ_CXX:-clang++}"
command -v "$cxx" >/dev/null || { echo "$cxx not found: run scripts/install-deps.sh" >&2; exit 1; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DSTOCKDESK_FUZZ=ON -DSTOCKDESK_BENCH=OFF -DSTOCKDESK_WERROR="${STOCKDESK_WERROR:-ON}" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --target fuzzers --parallel "${JOBS:-$(nproc)}"

mode="${1:-test}"
case "$mode" in
  build) ;;
  test)
    cd "$build"
    ctest -L fuzz --output-on-failure --parallel "${JOBS:-$(nproc)}"
    ;;
  run)
    seconds="${2:-600}"
    shift $(( $# >= 2 ? 2 : $# ))
    targets=("$@")
    if [ "${#targets[@]}" -eq 0 ]; then
      mapfile -t targets < <(cd "$build/bin" && ls fuzz_* 2>/dev/null)
    fi
    for t in "${targets[@]}"; do
      seeds="$root/fuzz/seeds/${t#fuzz_}"
      corpus="$build/fuzz/corpus/$t"
      mkdir -p "$corpus" "$build/fuzz/artifacts"
      echo "== $t for ${seconds}s"
      "$build/bin/$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2560 -print_final_stats=1 \
        ${FUZZ_JOBS:+-fork=$FUZZ_JOBS} -artifact_prefix="$build/fuzz/artifacts/$t-" "$corpus" "$seeds"
    done
    ;;
  *)
    echo "usage: $0 build|test|run [seconds] [target...]" >&2
    exit 2
    ;;
esac
