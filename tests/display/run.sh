#!/usr/bin/env bash
# Runs the real-display tests as a clerk's desktop would show them: a private X server (Xvfb)
# with a window manager (openbox), the program's windows on the xcb platform.
#   run.sh DISPLAY_TESTS_BINARY [gtest arguments...]
# TT_DISPLAY_WRAPPER runs the binary under another program, e.g. "gdb -batch -ex run -ex bt --args".
set -euo pipefail

binary="$1"
shift
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number and writes it to the given descriptor when it is ready.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1600x1000x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
number=""
for _ in $(seq 100); do
  read -t 0.1 -u "$displayfd" number && break || true
done
[[ -n "$number" ]] || { cat "$work/xvfb.log" >&2; echo "display tests: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# The window manager is up when it has set its name on the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
  || { cat "$work/openbox.log" >&2; echo "display tests: openbox did not start" >&2; exit 1; }

# The desktop's opener, as the program calls it: it writes down what it was asked to open.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<'OPENER'
#!/bin/sh
printf '%s\n' "$1" >>"$TT_OPENED_LOG"
exit "${TT_OPENER_EXIT:-0}"
OPENER
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH" TT_OPENED_LOG="$work/opened.log"

unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
set +e
${TT_DISPLAY_WRAPPER:-} "$binary" "$@"
rc=$?
set -e
exit "$rc"
