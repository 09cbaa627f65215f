#!/usr/bin/env bash
# Builds Kelvora with its tests and runs the whole suite on SQLite and on a
# throw-away PostgreSQL server (a cluster in a temporary folder, 127.0.0.1
# only, stopped at the end).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
install_missing_packages
# The whole suite needs no debug information, and runs about 30 cases of a
# program in one process rather than one process per case.
build_kelvora -DKELVORA_BUILD_TESTS=ON -DKELVORA_BUILD_BENCH=ON -DKELVORA_DEBUG_INFO=OFF -DKELVORA_TEST_BATCH=30

PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
PG_DIR="$(mktemp -d /tmp/kelvora-pg.XXXXXX)"
PG_PORT="${KELVORA_TEST_PGPORT:-$((20000 + RANDOM % 20000))}"
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
stop_pg() {
  as_pg "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PG_DIR"
}
trap stop_pg EXIT
[ "$(id -u)" -eq 0 ] && chown postgres "$PG_DIR"
as_pg "$PG_BIN/initdb" -D "$PG_DIR/data" -U postgres --auth=trust -E UTF8 >/dev/null
start_pg() {
  as_pg "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $PG_PORT -k $PG_DIR -c fsync=off -c max_connections=200" start >/dev/null
}
# A port taken by another program: try a few others before giving up.
for attempt in 1 2 3 4 5; do
  start_pg && break
  if [ "$attempt" -eq 5 ] || [ -n "${KELVORA_TEST_PGPORT:-}" ]; then
    cat "$PG_DIR/server.log" >&2
    exit 1
  fi
  PG_PORT=$((20000 + RANDOM % 20000))
done

# The tests connect as a plain role, as a desk does: no superuser rights, no
# right to create schemas. The superuser only makes each test's schema, owned
# by that role, and the role the query builder reads as (kelvora_query).
as_pg "$PG_BIN/psql" -h "$PG_DIR" -p "$PG_PORT" -U postgres -q -v ON_ERROR_STOP=1 \
  -c "CREATE ROLE kelvora LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE" \
  -c "CREATE ROLE kelvora_query LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE" \
  -c "CREATE DATABASE kelvora" \
  -c "REVOKE CREATE ON DATABASE kelvora FROM PUBLIC" >/dev/null

export KELVORA_TEST_PGHOST=127.0.0.1 KELVORA_TEST_PGPORT="$PG_PORT" KELVORA_TEST_PGUSER=kelvora
export KELVORA_TEST_PGADMIN=postgres KELVORA_TEST_PGDATABASE=kelvora KELVORA_REQUIRE_PG=1 QT_QPA_PLATFORM=offscreen
cd "$KELVORA_BUILD"
# Twice as many programs as cores: a good part of each test's time is spent
# waiting for the server or a timer.
ctest --output-on-failure --parallel "$(( $(nproc) * 2 ))" --timeout 300
