#!/usr/bin/env bash
# The README's benchmark steps run as they are written there, in a copy of the sources (they build
# into build/ and start a server of their own): the Release build, the throwaway PostgreSQL
# server, its environment and the benchmark program, narrowed by the README's own variables to the
# smallest database and by Google Benchmark's BENCHMARK_FILTER to a few quick operations. The
# summary must name them on both engines.
#   readme-benchmarks.sh SOURCE_DIR
set -euo pipefail

source_dir="$(cd "$1" && pwd)"
work="$(mktemp -d)"
copy="$work/src"
cleanup() {
  if [[ -f "$copy/build/pg-cluster.state" ]]; then
    (cd "$copy" && bash scripts/pg-cluster.sh stop >/dev/null 2>&1) || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "readme benchmarks: $*" >&2; exit 1; }

# The block under "## Benchmarks", line by line.
block="$(awk '/^## Benchmarks$/ {section = 1; next} /^## / {section = 0}
              section && /^```sh$/ {inside = 1; next} inside && /^```$/ {exit} inside {print}' "$source_dir/README.md")"
[[ -n "$block" ]] || fail "the README has no sh block under \"## Benchmarks\""
grep -q "timetable_bench" <<<"$block" || fail "the README's benchmark block does not run the benchmark"

mkdir -p "$copy"
(cd "$source_dir" && git ls-files -z | xargs -0 cp --parents -t "$copy")

export TT_BENCH_SIZES=10000 TT_BENCH_ENGINES=sqlite,postgres
export BENCHMARK_FILTER='board_fill|open_editor_edit_mode|save_1_group'
unset TT_PG_HOST TT_PG_PORT TT_PG_USER TT_PG_STATE
log="$work/block.log"
(cd "$copy" && set -e && eval "$block") >"$log" 2>&1 || { tail -n 40 "$log" >&2; fail "the README's steps failed"; }

summary="$(sed -n '/^Summary/,/^$/p' "$log")"
echo "$summary"
for engine in sqlite postgres; do
  for op in board_fill open_editor_edit_mode save_1_group; do
    grep -Eq "^$op +$engine +10000 " <<<"$summary" || fail "the summary has no $op on $engine"
  done
done
