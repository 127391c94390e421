#!/usr/bin/env bash
# Installs what is missing, builds the editor and the admin command (Release,
# in build-release/, the folder the README's package steps use; the tests and
# the benchmark are built by scripts/test.sh in build/), creates the demo
# database on the first run only and starts the editor.
#   scripts/run.sh [--xvfb] [-- editor arguments...]
#   --xvfb   with no display, run the editor under xvfb-run
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

use_xvfb=0
editor_args=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --xvfb) use_xvfb=1 ;;
    --) shift; editor_args=("$@"); break ;;
    -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
    *) echo "run: unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/install-deps.sh

# A folder of its own: scripts/test.sh builds build/ for debugging with warnings as errors, and
# sharing it would reconfigure (and rebuild) it at every switch between the two.
BUILD=build-release
options=(-DCMAKE_BUILD_TYPE=Release -DTT_BUILD_TESTS=OFF -DTT_BUILD_BENCH=OFF)
cache="$BUILD/CMakeCache.txt"
if [[ -f "$cache" ]] && grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$ROOT" "$cache" \
   && grep -qx "CMAKE_BUILD_TYPE:STRING=Release" "$cache"; then
  echo "run: $BUILD/ is already configured"
else
  echo "run: configuring $BUILD/ (Release, without the tests and the benchmark)"
  cmake -S . -B "$BUILD" "${options[@]}"
fi
echo "run: compiling the editor and the admin command (-j2)"
cmake --build "$BUILD" -j2 --target timetable timetable-admin

BIN=$BUILD/bin
DATA="$BIN/Data"
DB="$DATA/timetable.db"

if [[ -f "$DB" ]]; then
  echo "run: the demo database already exists: $ROOT/$DB"
  echo "run: a new one-time password for the clerk: $BIN/timetable-admin set-password --sqlite $DB --login clerk"
else
  echo "run: creating the demo database in $ROOT/$DATA"
  "$BIN/timetable-admin" setup-demo --data-dir "$DATA"
  if [[ ! -f "$DB" ]]; then
    echo "run: timetable-admin setup-demo did not create $DB" >&2
    exit 1
  fi
fi

if [[ ! -x "$BIN/timetable" ]]; then
  echo "run: the demo database is ready; the editor window arrives in a later version"
  exit 0
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$BIN/timetable" "${editor_args[@]}"
fi
if [[ $use_xvfb -eq 1 ]]; then
  echo "run: no display, starting the editor under xvfb-run"
  exec xvfb-run -a "$BIN/timetable" "${editor_args[@]}"
fi
echo "run: the editor needs a graphical session (DISPLAY or WAYLAND_DISPLAY is not set)." >&2
echo "run: start it from a desktop session, or use: scripts/run.sh --xvfb" >&2
exit 1
