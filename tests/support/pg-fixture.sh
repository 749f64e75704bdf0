#!/usr/bin/env bash
# Starts or stops the throwaway PostgreSQL server of the test run.
#   pg-fixture.sh start STATE_DIR   initdb into a temporary folder, free loopback port,
#                                   writes STATE_DIR/connection (a connection string)
#                                   and STATE_DIR/datadir (where the server lives)
#   pg-fixture.sh stop STATE_DIR    stops it and removes both folders
#   pg-fixture.sh halt STATE_DIR [MODE]   stops the server, keeping its data
#                                   (MODE fast or immediate, as pg_ctl takes it)
#   pg-fixture.sh resume STATE_DIR  starts it again on the same port
#   pg-fixture.sh standby STATE_DIR PRIMARY_STATE_DIR   a hot standby of that server
#                                   (pg_basebackup -R, streaming replication on
#                                   loopback, a port of its own); stop as above
# As root the server runs as the postgres user, which initdb requires.
set -euo pipefail
action=$1
state=$2

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "PostgreSQL server binaries not found (install the postgresql package: scripts/install-deps.sh)" >&2
  exit 1
fi

run_as() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$action" in
start)
  if [ -f "$state/datadir" ]; then
    "$0" stop "$state" || true
  fi
  mkdir -p "$state"
  # The server's own folder lies under /tmp: the postgres user may not reach
  # a build tree under root's home.
  data=$(mktemp -d /tmp/kal-pgtest.XXXXXX)
  chmod 755 "$data"
  printf '%s\n' "$data" > "$state/datadir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$data"; fi
  port=$(python3 - <<'PY' 2>/dev/null || true
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
)
  if [ -z "$port" ]; then port=$(( 20000 + RANDOM % 20000 )); fi
  password=kaltest
  printf '%s\n' "$password" > "$data/pwfile"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$data/pwfile"; fi
  run_as "$bindir/initdb" -D "$data/data" -U kal --pwfile="$data/pwfile" -A md5 -E UTF8 --locale=C.UTF-8 >"$data/initdb.log" 2>&1 \
    || { cat "$data/initdb.log" >&2; exit 1; }
  # Kept in the server's own settings, so that a halted server resumes alike.
  run_as sh -c "cat >> '$data/data/postgresql.conf'" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$data'
fsync = off
timezone = 'UTC'
CONF
  run_as "$bindir/pg_ctl" -D "$data/data" -l "$data/server.log" -w -t 60 start >/dev/null \
    || { cat "$data/server.log" >&2; exit 1; }
  PGPASSWORD=$password "$bindir/psql" -h 127.0.0.1 -p "$port" -U kal -d postgres -qc "CREATE DATABASE kaltest" >/dev/null
  printf 'postgresql://kal:%s@127.0.0.1:%s/kaltest\n' "$password" "$port" > "$state/connection"
  echo "PostgreSQL test server on 127.0.0.1:$port"
  ;;
standby)
  primary=$3
  if [ -f "$state/datadir" ]; then
    "$0" stop "$state" || true
  fi
  mkdir -p "$state"
  data=$(mktemp -d /tmp/kal-pgtest.XXXXXX)
  chmod 755 "$data"
  printf '%s\n' "$data" > "$state/datadir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$data"; fi
  source_conn=$(cat "$primary/connection")
  source_port=${source_conn##*:}
  source_port=${source_port%%/*}
  port=$(python3 - <<'PY' 2>/dev/null || true
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
)
  if [ -z "$port" ]; then port=$(( 20000 + RANDOM % 20000 )); fi
  # A copy of the primary that follows it: standby.signal and primary_conninfo.
  run_as env PGPASSWORD=kaltest "$bindir/pg_basebackup" -h 127.0.0.1 -p "$source_port" -U kal -D "$data/data" \
    -R -X stream -c fast >"$data/basebackup.log" 2>&1 || { cat "$data/basebackup.log" >&2; exit 1; }
  run_as sh -c "cat >> '$data/data/postgresql.conf'" <<CONF
port = $port
unix_socket_directories = '$data'
hot_standby = on
CONF
  run_as "$bindir/pg_ctl" -D "$data/data" -l "$data/server.log" -w -t 60 start >/dev/null \
    || { cat "$data/server.log" >&2; exit 1; }
  printf 'postgresql://kal:kaltest@127.0.0.1:%s/kaltest\n' "$port" > "$state/connection"
  echo "PostgreSQL standby on 127.0.0.1:$port of 127.0.0.1:$source_port"
  ;;
halt)
  data=$(cat "$state/datadir")
  run_as "$bindir/pg_ctl" -D "$data/data" -m "${3:-fast}" -w stop >/dev/null
  ;;
resume)
  data=$(cat "$state/datadir")
  run_as "$bindir/pg_ctl" -D "$data/data" -l "$data/server.log" -w -t 60 start >/dev/null
  ;;
stop)
  if [ -f "$state/datadir" ]; then
    data=$(cat "$state/datadir")
    if [ -d "$data/data" ]; then
      run_as "$bindir/pg_ctl" -D "$data/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    case "$data" in /tmp/kal-pgtest.*) rm -rf "$data" ;; esac
  fi
  rm -rf "$state"
  ;;
*)
  echo "usage: $0 start|stop|halt|resume STATE_DIR | standby STATE_DIR PRIMARY_STATE_DIR" >&2; exit 2 ;;
esac
