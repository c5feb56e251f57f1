#!/usr/bin/env bash
# Configures and builds into build/<config>. Usage: build.sh [release|sanitize]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CONFIG="${1:-release}"
case "$CONFIG" in
  release)  EXTRA=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) EXTRA=(-DCMAKE_BUILD_TYPE=Debug -DMIGRIX_SANITIZE=ON -DMIGRIX_BENCH=OFF) ;;
  *) echo "unknown configuration '$CONFIG' (release or sanitize)" >&2; exit 2 ;;
esac
cmake -S "$ROOT" -B "$ROOT/build/$CONFIG" -G Ninja "${EXTRA[@]}" >/dev/null
cmake --build "$ROOT/build/$CONFIG"
