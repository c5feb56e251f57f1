#!/usr/bin/env bash
# Configures and builds into build/<config>.
# Usage: build.sh [release|sanitize|tsan] [TARGET...]
#   release   optimised with debug info (the default)
#   sanitize  AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan      ThreadSanitizer (for the concurrency tests)
# With targets, only those (and what they need) are built; else everything.
# MIGRIX_WERROR=ON in the environment (as CI sets it) makes every compiler
# warning an error.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
CONFIG="${1:-release}"
case "$CONFIG" in
  release)  EXTRA=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) EXTRA=(-DCMAKE_BUILD_TYPE=Debug -DMIGRIX_SANITIZE=address -DMIGRIX_BENCH=OFF) ;;
  tsan)     EXTRA=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIGRIX_SANITIZE=thread -DMIGRIX_BENCH=OFF) ;;
  *) echo "unknown configuration '$CONFIG' (release, sanitize or tsan)" >&2; exit 2 ;;
esac
shift $(($# > 0 ? 1 : 0))
TARGETS=()
if (($#)); then TARGETS=(--target "$@"); fi
# The compiler cache hits for a checkout at any path: paths below the
# checkout are hashed relative to it, and the working directory not at all.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
# Qt's test module defines the test's source and build folders as absolute
# paths for QFINDTESTDATA and QTEST_MAIN, which no test of ours uses: left
# out of the hash, so the dialogs tests hit at any path too.
export CCACHE_IGNOREOPTIONS="-DQT_TESTCASE_SOURCEDIR=* -DQT_TESTCASE_BUILDDIR=*"
cmake -S "$ROOT" -B "$ROOT/build/$CONFIG" -G Ninja "${EXTRA[@]}" -DMIGRIX_WERROR="${MIGRIX_WERROR:-OFF}" >/dev/null
cmake --build "$ROOT/build/$CONFIG" "${TARGETS[@]}"
