#!/usr/bin/env bash
# Sets up, builds the program (only the program) and runs it on the bundled
# sample portfolio. Arguments replace the sample project file; they are the
# program's own (a relative path is taken from where you are; --help).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" release VelderMigrix grammars
BIN="$ROOT/build/release/app/VelderMigrix"
# The program writes its summary next to itself; only this run's is shown.
SUMMARY="$ROOT/build/release/app/VelderMigrix.out"
rm -f "$SUMMARY"
if (($# == 0)); then set -- "$ROOT/samples/portfolio/project.xml"; fi
rc=0
"$BIN" "$@" || rc=$?
if [ -f "$SUMMARY" ]; then
  echo "--- summary ($SUMMARY)"
  cat "$SUMMARY"
fi
exit $rc
