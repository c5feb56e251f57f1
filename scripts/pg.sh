#!/usr/bin/env bash
# A throw-away PostgreSQL server for the database tests.
#
#   eval "$(scripts/pg.sh start)"   # starts one, prints the two exports below
#   scripts/pg.sh stop [folder]     # stops it and removes its folder
#                                   # (default: $MIGRIX_PG_DIR)
#
# start makes a private temporary folder, creates a cluster in it (Debian's
# postgresql package: initdb and pg_ctl), listening on 127.0.0.1 only, at a
# free port, with its socket in the folder, password authentication for one
# user and a password drawn at random. It prints
#   export MIGRIX_PG_DIR=<folder>
#   export MIGRIX_TEST_PG=<folder>/connection
# where "connection" (readable by its owner only) holds the ODBC connection
# string of the server; the password is never printed. The database tests
# read that file and run against the server; without MIGRIX_TEST_PG they are
# skipped, unless MIGRIX_TEST_PG_REQUIRED=1 (the CI run) makes that a failure.
#
# PostgreSQL refuses to run as root: as root the server runs as the user
# "postgres" (which the package creates), otherwise as the calling user.
set -euo pipefail

pg_bindir() {
  local dir
  if command -v pg_config >/dev/null && dir="$(pg_config --bindir 2>/dev/null)" && [ -x "$dir/initdb" ]; then
    echo "$dir"; return
  fi
  dir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"
  if [ -n "$dir" ] && [ -x "$dir/initdb" ]; then echo "$dir"; return; fi
  echo "pg.sh: initdb not found (install the postgresql package)" >&2
  exit 1
}

# Runs a program (an argument vector, never a shell text) as the server's user.
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start() {
  local bin dir port password tries
  bin="$(pg_bindir)"
  dir="$(mktemp -d "${TMPDIR:-/tmp}/migrix-pg.XXXXXXXX")"
  chmod 700 "$dir"
  mkdir "$dir/data" "$dir/sock"
  # Letters and digits only, so that the connection string needs no quoting.
  password="$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
  password="${password:0:24}"
  umask 077
  printf '%s\n' "$password" >"$dir/pwfile"
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$dir"; fi
  as_server "$bin/initdb" -D "$dir/data" -U migrix --pwfile="$dir/pwfile" --auth=scram-sha-256 \
    --encoding=UTF8 --locale=C >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  rm -f "$dir/pwfile"
  for tries in 1 2 3 4 5 6 7 8; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    port_in_use "$port" && continue
    if as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
         -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir/sock -c fsync=off" \
         start >/dev/null; then
      printf 'Driver=PostgreSQL ANSI;Server=127.0.0.1;Port=%s;Database=postgres;UID=migrix;PWD=%s;\n' \
        "$port" "$password" >"$dir/connection"
      echo "export MIGRIX_PG_DIR=$dir"
      echo "export MIGRIX_TEST_PG=$dir/connection"
      return
    fi
  done
  echo "pg.sh: the server did not start; see $dir/server.log" >&2
  exit 1
}

stop() {
  local dir="${1:-${MIGRIX_PG_DIR:-}}"
  if [ -z "$dir" ] || [ ! -d "$dir/data" ]; then
    echo "pg.sh: no server folder given (MIGRIX_PG_DIR)" >&2
    exit 1
  fi
  as_server "$(pg_bindir)/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
  rm -rf -- "$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  *) echo "usage: pg.sh start | stop [folder]" >&2; exit 2 ;;
esac
