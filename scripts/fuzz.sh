#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a
# bounded time. Usage: fuzz.sh [seconds per target, default 20]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SECS="${1:-20}"
"$ROOT/scripts/setup.sh" fuzz
B="$ROOT/build/fuzz"
CXX=clang++ cmake -S "$ROOT" -B "$B" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMIGRIX_FUZZ=ON -DMIGRIX_BENCH=OFF -DMIGRIX_SANITIZE=address \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
targets=()
for f in "$ROOT"/fuzz/*Fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
cmake --build "$B" --target "${targets[@]}"
for t in "${targets[@]}"; do
  echo "--- fuzzing $t for ${SECS}s"
  corpus="$B/corpus-$t"; mkdir -p "$corpus"
  (cd "$B" && "./fuzz/$t" -max_total_time="$SECS" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" 2>&1 | tail -4)
done
