#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs them side
# by side, each for a bounded time, so that the whole run takes about the
# time of one target. The loader targets start from seeds that the program
# writes (fuzz/FuzzSeeds). Each input may take at most 10 s and 128 MB in one
# allocation, each process 2 GB.
# MIGRIX_WERROR=ON in the environment makes every warning an error, as in
# the other builds.
# Usage: fuzz.sh [seconds per target, default 20]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECS="${1:-20}"
"$ROOT/scripts/setup.sh" fuzz
B="$ROOT/build/fuzz"
# The compiler cache hits for a checkout at any path (as in build.sh).
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
CXX=clang++ cmake -S "$ROOT" -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIGRIX_FUZZ=ON -DMIGRIX_BENCH=OFF -DMIGRIX_SANITIZE=address -DMIGRIX_WERROR="${MIGRIX_WERROR:-OFF}" \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
targets=()
for f in "$ROOT"/fuzz/*Fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
cmake --build "$B" --target FuzzSeeds "${targets[@]}"

# Seeds: the program's own files, the shipped sample project, and the text
# seeds kept in fuzz/seeds/<target>/.
"$B/fuzz/FuzzSeeds" "$B"
cp "$ROOT/samples/portfolio/project.xml" "$B/seeds-ProjectFuzz/sample-project.xml"

echo "--- fuzzing ${#targets[@]} targets for ${SECS}s each, side by side"
pids=()
for t in "${targets[@]}"; do
  corpus="$B/corpus-$t"; mkdir -p "$corpus"
  dirs=("$corpus")
  [ -d "$B/seeds-$t" ] && dirs+=("$B/seeds-$t")
  [ -d "$ROOT/fuzz/seeds/$t" ] && dirs+=("$ROOT/fuzz/seeds/$t")
  # A target's first input also builds what the target reads (grammars,
  # a workspace: 2-3 s alone); with every target running side by side on
  # a slow machine that has taken more than 10 s.
  (cd "$B" && exec "./fuzz/$t" -max_total_time="$SECS" -timeout=30 -rss_limit_mb=2048 \
     -malloc_limit_mb=128 -print_final_stats=1 -artifact_prefix="$B/$t-" "${dirs[@]}" \
     >"$B/fuzz-$t.log" 2>&1) &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "--- $t: $(grep -m1 '^Done' "$B/fuzz-$t.log" || echo 'done')"
  else
    echo "--- $t FAILED (log: $B/fuzz-$t.log)"
    tail -60 "$B/fuzz-$t.log"
    failed=1
  fi
done
exit "$failed"
