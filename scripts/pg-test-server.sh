#!/usr/bin/env bash
# Starts or stops the PostgreSQL 15 server the tests use: a throw-away cluster
# on 127.0.0.1, run as an unprivileged user (PostgreSQL refuses root).
#   pg-test-server.sh start|stop|status|down|up
# start makes a new cluster and starts it, stop stops it and removes it; down
# stops the server as an administrator would (its sessions are ended) and up
# starts it again on the same data: a test that needs a server restart runs
# a server of its own with these, never the suite's.
# Settings (environment): SD_TEST_PG_PORT (55432; CTest passes the build
# folder's own port), SD_TEST_PG_DIR
# (/tmp/stockdesk-test-pg-<port>), SD_TEST_PG_OSUSER (sdtest when run as root),
# SD_TEST_PG_SHARED_BUFFERS (the server's default, 128MB; the benchmarks are
# measured with 1GB, as a database host serving a desk would run).
# The server's superuser is "sdtest" with password "sdtest"; tests make a
# scratch database of their own on it.
set -euo pipefail

port="${SD_TEST_PG_PORT:-55432}"
dir="${SD_TEST_PG_DIR:-/tmp/stockdesk-test-pg-$port}"
bindir="$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || true)"
[ -n "$bindir" ] || { echo "PostgreSQL 15 binaries not found: run scripts/install-deps.sh" >&2; exit 1; }

if [ "$(id -u)" -eq 0 ]; then
  osuser="${SD_TEST_PG_OSUSER:-sdtest}"
  id "$osuser" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$osuser"
  run() { runuser -u "$osuser" -- "$@"; }
else
  osuser="$(id -un)"
  run() { "$@"; }
fi

stop() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    run "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
}

launch() {
  run "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null \
    || { cat "$dir/server.log" >&2; exit 1; }
}

case "${1:-}" in
  start)
    stop
    rm -rf "$dir"
    mkdir -p "$dir"
    chown "$osuser" "$dir"
    chmod 700 "$dir"
    pwfile="$dir/pw"
    echo sdtest > "$pwfile"
    chown "$osuser" "$pwfile"
    run "$bindir/initdb" -D "$dir/data" -U sdtest --pwfile="$pwfile" -A scram-sha-256 \
      -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
max_connections = 200
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
    if [ -n "${SD_TEST_PG_SHARED_BUFFERS:-}" ]; then
      echo "shared_buffers = '${SD_TEST_PG_SHARED_BUFFERS//\'/}'" >>"$dir/data/postgresql.conf"
    fi
    launch
    echo "PostgreSQL test server on 127.0.0.1:$port"
    ;;
  stop)
    stop
    rm -rf "$dir"
    ;;
  status)
    run "$bindir/pg_ctl" -D "$dir/data" status
    ;;
  down)
    run "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
  up)
    launch
    ;;
  *)
    echo "usage: $0 start|stop|status|down|up" >&2
    exit 2
    ;;
esac
