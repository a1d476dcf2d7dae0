#!/usr/bin/env bash
# Installs what is needed, builds, and starts stockdesk on the embedded
# SQLite database. A setting.ini for the embedded database is written into
# the program folder when there is none. On the first start the program asks
# for the password of the administrator account "admin" (or takes it from
# STOCKDESK_ADMIN_PASSWORD).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
bin="${BUILD_DIR:-$root/build}/bin"
if [ ! -f "$bin/setting.ini" ]; then
  printf '[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n' > "$bin/setting.ini"
fi
exec "$bin/stockdesk" "$@"
