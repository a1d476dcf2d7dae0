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

# The suite again with the system clock moved (libfaketime): into another
# year, and onto a leap day shortly before midnight, so that no test and no
# screen depends on the day it runs. The embedded browser's tests are left
# out (Chromium's processes do not run under the preloaded clock); none of
# them reads the date. FAKETIME_DONT_RESET keeps one timeline for every
# process the suite starts (the PostgreSQL test server among them).
if [ "${SD_SKIP_MOVED_CLOCK:-}" != 1 ]; then
  for moved in "2027-03-01 09:30:00" "2028-02-29 23:40:00"; do
    echo "== the suite with the clock at $moved =="
    FAKETIME_DONT_RESET=1 QT_QPA_PLATFORM=offscreen faketime -f "@$moved" \
      ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -LE webengine
  done
fi

# The fuzz targets, built with clang in a folder of their own, each run for a
# few seconds from its seeds.
if command -v clang++ >/dev/null; then
  FUZZ_BUILD_DIR="${FUZZ_BUILD_DIR:-$build-fuzz}" "$root/scripts/fuzz.sh" test
fi
