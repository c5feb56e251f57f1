#!/usr/bin/env bash
# Sets up, builds and runs the tests.
# Usage: test.sh [release|sanitize|tsan]
# The release and sanitize configurations run the database tests against a
# throw-away PostgreSQL server (scripts/pg.sh) that they start and stop,
# unless MIGRIX_TEST_PG already names one.
# The tsan configuration runs only the concurrency tests (names containing
# "Concurrency" or "Stress", the batch runs on their worker thread and the
# progress dialog's logic over real runs), and builds only the test binaries
# that hold them.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CONFIG="${1:-release}"
"$ROOT/scripts/setup.sh"
FILTER=()
TARGETS=()
if [ "$CONFIG" = tsan ]; then
  PATTERN='Concurrency|Stress|KivBatchRun|ProgressLogic'
  FILTER=(-R "$PATTERN")
  # tests/<folder>/ builds the test binary <folder>_tests.
  while IFS= read -r file; do
    TARGETS+=("$(basename "$(dirname "$file")")_tests")
  done < <(grep -lE "^TEST(_F|_P)?\(.*($PATTERN)" "$ROOT"/tests/*/*.cpp)
  mapfile -t TARGETS < <(printf '%s\n' "${TARGETS[@]}" | sort -u)
  echo "tsan: building ${TARGETS[*]}"
fi
"$ROOT/scripts/build.sh" "$CONFIG" "${TARGETS[@]}"
export QT_QPA_PLATFORM=offscreen
if [ "$CONFIG" != tsan ] && [ -z "${MIGRIX_TEST_PG:-}" ]; then
  eval "$("$ROOT/scripts/pg.sh" start)"
  trap '"$ROOT/scripts/pg.sh" stop "$MIGRIX_PG_DIR"' EXIT
fi
if [ "$CONFIG" = sanitize ]; then
  export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
ctest --test-dir "$ROOT/build/$CONFIG" --output-on-failure -j "$(nproc)" "${FILTER[@]}"
