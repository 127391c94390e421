#!/usr/bin/env bash
# A private throwaway PostgreSQL 15 cluster for the tests.
#   scripts/pg-cluster.sh start   fresh cluster in a temp dir on 127.0.0.1:<free port>
#   scripts/pg-cluster.sh stop    stop it and delete everything (safe to repeat)
#   scripts/pg-cluster.sh env     print export lines for the running cluster
#   scripts/pg-cluster.sh stop-immediate     stop it as a crash would (pg_ctl -m immediate), keep its data
#   scripts/pg-cluster.sh start-stopped      start the recorded cluster again, on the same port
#   scripts/pg-cluster.sh restart-immediate  both: what the tests of a lost connection use
# State file: $TT_PG_STATE (default build/pg-cluster.state).
# As root the server runs as the 'postgres' system user; otherwise as the caller.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
STATE="${TT_PG_STATE:-$ROOT/build/pg-cluster.state}"
case "$STATE" in /*) ;; *) STATE="$PWD/$STATE" ;; esac
cd "$ROOT"

PGBIN=/usr/lib/postgresql/15/bin
TMP_PREFIX=/tmp/tt-pg.
HOST=127.0.0.1

say() { echo "pg-cluster: $*" >&2; }
die() { say "$*"; exit 1; }

# Runs a command as the cluster owner, in a directory it can read.
as_pg() {
  if [[ $EUID -eq 0 ]]; then
    (cd / && runuser -u postgres -- "$@")
  else
    (cd / && "$@")
  fi
}

state_get() {
  [[ -f "$STATE" ]] || return 0
  sed -n "s/^$1=//p" "$STATE" | tail -n1
}

write_state() { # dir port
  mkdir -p "$(dirname "$STATE")"
  printf 'TT_PG_DIR=%s\nTT_PG_PORT=%s\n' "$1" "$2" >"$STATE.tmp"
  mv -f "$STATE.tmp" "$STATE"
}

port_in_use() {
  (exec 3<>"/dev/tcp/$HOST/$1") 2>/dev/null
}

do_stop() {
  local dir
  dir="$(state_get TT_PG_DIR)"
  if [[ -z "$dir" ]]; then
    say "no cluster recorded in $STATE, nothing to stop"
    rm -f "$STATE"
    return 0
  fi
  # Only ever delete a directory this script made.
  case "$dir" in
    "$TMP_PREFIX"*) ;;
    *) die "refusing to touch '$dir' (not $TMP_PREFIX*); remove $STATE by hand" ;;
  esac
  if [[ -f "$dir/data/postmaster.pid" ]]; then
    say "stopping the server in $dir"
    if ! as_pg "$PGBIN/pg_ctl" stop -D "$dir/data" -m fast -w -t 60 >/dev/null 2>&1; then
      as_pg "$PGBIN/pg_ctl" stop -D "$dir/data" -m immediate -w -t 30 >/dev/null 2>&1 || true
    fi
    if [[ -f "$dir/data/postmaster.pid" ]]; then
      local pid
      pid="$(head -n1 "$dir/data/postmaster.pid" 2>/dev/null || true)"
      if [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
        say "server $pid still running, killing it"
        kill -KILL "$pid" 2>/dev/null || true
      fi
    fi
  fi
  rm -rf -- "$dir"
  rm -f "$STATE"
  say "stopped and removed $dir"
}

# EXIT trap while starting: on failure show the server log and clean up.
on_failed_start() {
  local rc=$?
  [[ $rc -ne 0 ]] || return 0
  say "start failed (see above)"
  if [[ -f "$START_DIR/postgres.log" ]]; then tail -n 20 "$START_DIR/postgres.log" >&2; fi
  do_stop || true
}

do_start() {
  [[ -x "$PGBIN/initdb" ]] || die "$PGBIN/initdb not found; run scripts/install-deps.sh"
  if [[ $EUID -eq 0 ]]; then
    id -u postgres >/dev/null 2>&1 || die "system user 'postgres' missing; run scripts/install-deps.sh"
  fi
  if [[ -f "$STATE" ]]; then
    say "an old cluster is recorded in $STATE; stopping it first"
    do_stop
  fi

  local dir
  dir="$(mktemp -d "${TMP_PREFIX}XXXXXXXX")"
  write_state "$dir" ""
  # If anything below fails, leave nothing behind.
  START_DIR="$dir"
  trap on_failed_start EXIT
  if [[ $EUID -eq 0 ]]; then
    chown postgres:postgres "$dir"
  fi
  chmod 0700 "$dir"

  say "initdb in $dir/data"
  as_pg "$PGBIN/initdb" -D "$dir/data" -U postgres -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 \
    || { cat "$dir/initdb.log" >&2; die "initdb failed"; }

  as_pg tee "$dir/data/pg_hba.conf" >/dev/null <<'HBA'
# throwaway test cluster (scripts/pg-cluster.sh)
# TYPE  DATABASE  USER      ADDRESS        METHOD
local   all       postgres                 trust
host    all       postgres  127.0.0.1/32   trust
host    all       all       127.0.0.1/32   scram-sha-256
HBA

  local base tries port=""
  base=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
  for tries in $(seq 0 19); do
    local p=$(( 20000 + (base - 20000 + tries * 7919) % 40000 ))
    if port_in_use "$p"; then continue; fi
    # Test settings live in an included file, rewritten for each port tried.
    as_pg tee "$dir/data/tt-test.conf" >/dev/null <<CONF
listen_addresses = '$HOST'
port = $p
unix_socket_directories = '$dir'
max_connections = 100
# Big enough for the benchmark's largest database (about 400 MB), as on a server sized for it.
shared_buffers = 512MB
fsync = off
synchronous_commit = off
full_page_writes = off
password_encryption = 'scram-sha-256'
logging_collector = off
log_min_messages = warning
CONF
    if ! grep -q "^include_if_exists = 'tt-test.conf'" "$dir/data/postgresql.conf"; then
      echo "include_if_exists = 'tt-test.conf'" | as_pg tee -a "$dir/data/postgresql.conf" >/dev/null
    fi
    write_state "$dir" "$p"
    say "starting on $HOST:$p"
    if as_pg "$PGBIN/pg_ctl" start -D "$dir/data" -l "$dir/postgres.log" -w -t 60 >/dev/null 2>&1; then
      port="$p"
      break
    fi
    as_pg "$PGBIN/pg_ctl" stop -D "$dir/data" -m immediate >/dev/null 2>&1 || true
    # Retry only when the port was taken meanwhile; any other failure is final.
    grep -qE 'could not bind|Address already in use|could not create any TCP/IP sockets' \
      "$dir/postgres.log" 2>/dev/null || die "server did not start"
    say "port $p is taken, trying another"
    as_pg truncate -s 0 "$dir/postgres.log"
  done
  [[ -n "$port" ]] || die "could not start the server on any port"

  local i
  for i in $(seq 1 60); do
    if "$PGBIN/pg_isready" -q -h "$HOST" -p "$port" -t 2; then break; fi
    [[ $i -eq 60 ]] && die "server on $HOST:$port did not become ready"
    sleep 0.5
  done
  trap - EXIT

  say "ready: $("$PGBIN/postgres" --version) on $HOST:$port, data in $dir"
  echo "TT_PG_HOST=$HOST"
  echo "TT_PG_PORT=$port"
  echo "TT_PG_USER=postgres"
}

do_env() {
  local port
  port="$(state_get TT_PG_PORT)"
  [[ -n "$port" ]] || die "no running cluster recorded in $STATE; run: scripts/pg-cluster.sh start"
  echo "export TT_PG_HOST=$HOST"
  echo "export TT_PG_PORT=$port"
  echo "export TT_PG_USER=postgres"
}

recorded_dir() {
  local dir
  dir="$(state_get TT_PG_DIR)"
  [[ -n "$dir" && -d "$dir/data" ]] || die "no cluster recorded in $STATE"
  case "$dir" in
    "$TMP_PREFIX"*) ;;
    *) die "refusing to touch '$dir' (not $TMP_PREFIX*)" ;;
  esac
  echo "$dir"
}

do_stop_immediate() {
  local dir
  dir="$(recorded_dir)"
  as_pg "$PGBIN/pg_ctl" stop -D "$dir/data" -m immediate -w -t 30 >/dev/null
}

do_start_stopped() {
  local dir port i
  dir="$(recorded_dir)"
  port="$(state_get TT_PG_PORT)"
  as_pg "$PGBIN/pg_ctl" start -D "$dir/data" -l "$dir/postgres.log" -w -t 60 >/dev/null
  for i in $(seq 1 60); do
    if "$PGBIN/pg_isready" -q -h "$HOST" -p "$port" -t 2; then return 0; fi
    sleep 0.2
  done
  die "server on $HOST:$port did not become ready"
}

case "${1:-}" in
  start) do_start ;;
  stop) do_stop ;;
  env) do_env ;;
  stop-immediate) do_stop_immediate ;;
  start-stopped) do_start_stopped ;;
  restart-immediate) do_stop_immediate; do_start_stopped ;;
  *) echo "usage: $0 start|stop|env|stop-immediate|start-stopped|restart-immediate" >&2; exit 2 ;;
esac
