#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, run and test.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools
  libqt6sql6-sqlite libqt6sql6-psql
  qt6-charts-dev qt6-webengine-dev qt6-translations-l10n
  qt6-l10n-tools
  libgl-dev libxkbcommon-dev
  libfreexl-dev libgcrypt20-dev libsqlite3-dev sqlite3
  postgresql-15 postgresql-client-15 libpq-dev
  fonts-noto-cjk fonts-droid-fallback fonts-dejavu-core poppler-utils python3-xlwt
  xvfb xauth xdotool faketime ccache
  libbenchmark-dev
  clang libclang-rt-14-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
