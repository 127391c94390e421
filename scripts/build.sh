#!/usr/bin/env bash
# Configures and builds the project into build/.
#   scripts/build.sh [--werror] [--release]
#   --werror   warnings are errors (-DTT_WERROR=ON)
#   --release  RelWithDebInfo instead of Debug
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

build_type=Debug
werror=OFF
for arg in "$@"; do
  case "$arg" in
    --werror) werror=ON ;;
    --release) build_type=RelWithDebInfo ;;
    -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
    *) echo "build: unknown option: $arg" >&2; exit 2 ;;
  esac
done

# Configure only when build/ is new or its options differ: every configure
# stamps a new build time, which recompiles the sources that use it.
# (cmake --build re-runs the configure step by itself when CMake files change.)
cache=build/CMakeCache.txt
if [[ -f "$cache" ]] \
  && grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$ROOT" "$cache" \
  && grep -qx "CMAKE_BUILD_TYPE:STRING=$build_type" "$cache" \
  && grep -qx "TT_WERROR:BOOL=$werror" "$cache"; then
  echo "build: build/ is already configured ($build_type, TT_WERROR=$werror)"
else
  echo "build: configuring ($build_type, TT_WERROR=$werror)"
  cmake -S . -B build -DCMAKE_BUILD_TYPE="$build_type" -DTT_WERROR="$werror"
fi
echo "build: compiling (-j2)"
cmake --build build -j2
echo "build: done, executables in build/bin"
