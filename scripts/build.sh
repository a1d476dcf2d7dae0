#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DSTOCKDESK_WERROR="${STOCKDESK_WERROR:-ON}" ${CMAKE_ARGS:-}
cmake --build "$build" --parallel "${BUILD_JOBS:-$(nproc)}"
