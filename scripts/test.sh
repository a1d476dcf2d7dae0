#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite. The
# PostgreSQL test server is started and stopped by the suite itself.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 900

# The fuzz targets, built with clang in a folder of their own, each run for a
# few seconds from its seeds.
if command -v clang++ >/dev/null; then
  FUZZ_BUILD_DIR="${FUZZ_BUILD_DIR:-$build-fuzz}" "$root/scripts/fuzz.sh" test
fi
