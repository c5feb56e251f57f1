#!/usr/bin/env bash
# Checks that the C++ lines a branch writes are formatted as .clang-format
# says. Lines it does not touch are left as they are, and so are lines it
# only moves (a line whose text the same change removes elsewhere), so that
# splitting a file does not ask for it to be reformatted. Prints what
# clang-format would change and fails when there is anything.
# Usage: format-check.sh [BASE]
#   BASE  the commit to compare the working tree with; by default where the
#         branch left the main branch (main, else origin/main), and on the
#         main branch itself the previous commit. Without that commit (a
#         clone of one commit) nothing is checked.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
BASE="${1:-}"
if [ -z "$BASE" ]; then
  for ref in main origin/main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
      BASE="$(git merge-base HEAD "$ref")"
      break
    fi
  done
fi
if [ -z "$BASE" ] || [ "$BASE" = "$(git rev-parse HEAD)" ]; then BASE="HEAD~1"; fi
if ! git rev-parse -q --verify "$BASE^{commit}" >/dev/null; then
  # A clone without history (a shallow clone of one commit) has nothing to
  # compare with: say so and check nothing rather than fail the build.
  echo "format-check: there is no commit $BASE to compare with (a shallow clone?); nothing is checked" >&2
  exit 0
fi
out="$(git diff -U0 --no-color --no-ext-diff "$BASE" -- '*.cpp' '*.h' |
  python3 "$ROOT/scripts/changed-lines.py" |
  clang-format-diff -p1 -binary "${CLANG_FORMAT:-clang-format}")"
short="$(git rev-parse --short "$BASE")"
if [ -n "$out" ]; then
  echo "format-check: lines written since $short are not formatted as .clang-format says:"
  echo "$out"
  exit 1
fi
echo "format-check: the lines written since $short are formatted"
