#!/usr/bin/env bash
# Sets up, builds and runs the workbench on the bundled sample portfolio.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" release
exec "$ROOT/build/release/app/VelderMigrix" "$@"
