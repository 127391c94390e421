#!/usr/bin/env bash
# Runs every test: installs what is missing, builds with -Werror, starts a
# throwaway PostgreSQL 15 cluster on 127.0.0.1, runs ctest, stops the cluster.
# Exits with ctest's status.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
started=$SECONDS

bash scripts/install-deps.sh
bash scripts/build.sh --werror

export TT_PG_STATE="${TT_PG_STATE:-$ROOT/build/pg-cluster.state}"
stop_cluster() {
  local log="$ROOT/build/pg-cluster-stop.log"
  bash "$ROOT/scripts/pg-cluster.sh" stop >"$log" 2>&1 || cat "$log" >&2
}
trap stop_cluster EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "test: starting a throwaway PostgreSQL 15 cluster"
while IFS= read -r line; do
  case "$line" in
    TT_PG_*=*) export "${line?}" ;;
  esac
done < <(bash scripts/pg-cluster.sh start)
[[ -n "${TT_PG_PORT:-}" ]] || { echo "test: the PostgreSQL cluster did not start" >&2; exit 1; }

pg_version="$(/usr/lib/postgresql/15/bin/psql -h "$TT_PG_HOST" -p "$TT_PG_PORT" -U "$TT_PG_USER" \
  -d postgres -XAtc "SELECT split_part(current_setting('server_version'), ' ', 1)")"

echo "test: setup took $((SECONDS - started)) s"
echo "test: the tests run against SQLite (embedded) and against PostgreSQL $pg_version on $TT_PG_HOST:$TT_PG_PORT"
set +e
ctest --test-dir build --output-on-failure -j2 --timeout 600
rc=$?
set -e
exit "$rc"
