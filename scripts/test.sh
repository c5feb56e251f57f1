#!/usr/bin/env bash
# Sets up, builds and runs the tests.
# Usage: test.sh [release|sanitize|tsan]
# The tsan configuration runs only the concurrency tests (names containing
# "Concurrency" or "Stress", the batch runs on their worker thread and the
# progress dialog's logic over real runs).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CONFIG="${1:-release}"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" "$CONFIG"
export QT_QPA_PLATFORM=offscreen
FILTER=()
if [ "$CONFIG" = tsan ]; then FILTER=(-R 'Concurrency|Stress|KivBatchRun|ProgressLogic'); fi
ctest --test-dir "$ROOT/build/$CONFIG" --output-on-failure -j "$(nproc)" "${FILTER[@]}"
