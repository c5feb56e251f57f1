#!/usr/bin/env bash
# Sets up, builds and runs all tests. Usage: test.sh [release|sanitize]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CONFIG="${1:-release}"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" "$CONFIG"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$ROOT/build/$CONFIG" --output-on-failure -j "$(nproc)"
