#!/usr/bin/env bash
# Sets up, builds and runs the tests.
# Usage: test.sh [release|sanitize|tsan]
# The release and sanitize configurations run the database tests against a
# throw-away PostgreSQL server (scripts/pg.sh) that they start and stop,
# unless MIGRIX_TEST_PG already names one.
# The release configuration then runs the tests that convert several
# programs again with the run confined to one processor and to two (the
# conversion sizes its thread pool by the processors it may use), so that a
# result that depends on the order the converter threads go in fails here
# on a machine of any size.
# The sanitize configuration leaves out the tests labelled java and cobc,
# whose time goes to the JDK and to GnuCOBOL; the release configuration runs
# every test.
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
# The tests whose time goes to the JDK or to GnuCOBOL (labels java and cobc,
# cmake/TestLabels.cmake) run in the release stage only: the sanitizers do
# not watch those tools, and the conversion they check runs under the
# sanitizers in the conversion tests.
if [ "$CONFIG" = sanitize ]; then
  FILTER=(-LE '^(java|cobc)$')
fi
# How many tests the stage runs, of how many the suite holds (the tsan
# build holds only the binaries it runs; the release stage, with no
# selection, runs them all).
count() { ctest --test-dir "$ROOT/build/$CONFIG" -N "$@" | awk '/^Total Tests:/ {print $3}'; }
if [ "$CONFIG" = tsan ]; then
  echo "$CONFIG: running $(count "${FILTER[@]}") tests"
else
  echo "$CONFIG: running $(count "${FILTER[@]}") of the suite's $(count) tests"
fi
ctest --test-dir "$ROOT/build/$CONFIG" --output-on-failure -j "$(nproc)" "${FILTER[@]}"
if [ "$CONFIG" = release ]; then
  # Calls across folders, copybooks shared and named like programs, and the
  # same conversion folder on one processor and on all the run may use.
  PINNED='^(CobolJavaUnitTest|CobolJavaSameOutput|CobolJavaMeaningCall)\.|^CobolJavaCompile\.CopybooksNamedLikeProgramsAndCallsInACopybookCompile$'
  # The first n processors this process may use, as taskset takes them.
  first_cpus() {
    local n="$1" part a b c
    local -a parts cpus=()
    IFS=, read -ra parts <<<"$(awk '/^Cpus_allowed_list/ {print $2}' /proc/self/status)"
    for part in "${parts[@]}"; do
      a="${part%-*}"
      b="${part#*-}"
      for ((c = a; c <= b && ${#cpus[@]} < n; c++)); do cpus+=("$c"); done
    done
    (IFS=,; echo "${cpus[*]}")
  }
  for n in 1 2; do
    echo "pinned to $n processor(s): $(first_cpus "$n")"
    taskset -c "$(first_cpus "$n")" ctest --test-dir "$ROOT/build/$CONFIG" --output-on-failure -R "$PINNED"
  done
fi
