#!/usr/bin/env bash
# Runs one test program under an X server of its own (Xvfb), on Qt's xcb
# platform: for the tests that drive Qt WebEngine, which renders through a
# real window system there. Each run starts its own server; Xvfb picks a
# free display number itself (-displayfd), so tests running in parallel
# never race for one, and the server is stopped when the test ends.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
  echo "xvfb-test: Xvfb is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
# The server writes its display number once it accepts connections.
for _ in $(seq 1 200); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "xvfb-test: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "xvfb-test: Xvfb gave no display" >&2
  exit 1
fi

export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb
# No GPU behind the virtual screen: Qt draws its scenes in software and
# loads no GLX driver (Chromium itself runs with --disable-gpu). The GL
# driver modules would also be unloaded before the leak checker of a
# sanitizer run could name them.
export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
export QT_XCB_GL_INTEGRATION="${QT_XCB_GL_INTEGRATION:-none}"
unset WAYLAND_DISPLAY
"$@"
