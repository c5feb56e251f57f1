#!/usr/bin/env bash
# Sets up, builds and runs the workbench on the bundled sample portfolio.
# Extra arguments replace the sample project file.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" release
PROJECT="${1:-$ROOT/samples/portfolio/project.xml}"
BIN="$ROOT/build/release/app"
# The recent-projects file goes to the working directory: keep it in the build tree.
cd "$ROOT/build/release"
rc=0
"$BIN/VelderMigrix" "$PROJECT" || rc=$?
if [ -f "$BIN/VelderMigrix.out" ]; then
  echo "--- summary ($BIN/VelderMigrix.out)"
  cat "$BIN/VelderMigrix.out"
fi
exit $rc
