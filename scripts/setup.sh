#!/usr/bin/env bash
# Installs the Debian packages that building and testing need.
# Idempotent: packages already present are left alone.
set -euo pipefail
# A caller that has already set up everything (the CI run, once for all its
# stages) says so, and the stages' own calls return at once.
if [ -n "${MIGRIX_SETUP_DONE:-}" ]; then exit 0; fi
# openjdk-17-jdk-headless: the Java tests compile and run produced Java.
# clang-format: the format check of changed lines (scripts/format-check.sh).
# libmimalloc-dev: the programs' memory allocator.
PKGS=(g++ cmake ninja-build ccache libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev openjdk-17-jdk-headless
      clang-format libmimalloc-dev)
# The analysis database: ODBC (unixODBC) with the SQLite and PostgreSQL
# drivers, libpq and the SQLite library for the bulk loads, a PostgreSQL
# server for the tests (scripts/pg.sh), the sqlite3 shell to look inside.
PKGS+=(unixodbc-dev odbc-postgresql libsqliteodbc libpq-dev postgresql sqlite3 libsqlite3-dev)
# "fuzz": also the clang toolchain with libFuzzer.
if [ "${1:-}" = fuzz ]; then PKGS+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
