#!/usr/bin/env python3
"""Reads a unified diff (git diff -U0) and writes one that keeps only the
added lines a change really writes: a line whose text (spaces aside) the same
diff removes somewhere is moved, not changed, and is left out. The result
names each run of kept lines as a hunk of its own, which is all that
clang-format-diff reads of it."""
import re
import sys

lines = sys.stdin.read().split("\n")
removed = {l[1:].strip() for l in lines if l.startswith("-") and not l.startswith("---")}
out = []
target = None
run_start = run_length = 0
line_no = 0


def flush():
    global run_length
    if target is not None and run_length:
        out.append(f"@@ -0,0 +{run_start},{run_length} @@")
        out.extend(["+"] * run_length)
    run_length = 0


for l in lines:
    if l.startswith("+++ "):
        flush()
        target = l
        out.extend(["--- /dev/null", l])
    elif l.startswith("@@"):
        flush()
        m = re.match(r"@@ -\S+ \+(\d+)", l)
        line_no = int(m.group(1)) if m else 0
    elif l.startswith("+"):
        if l[1:].strip() in removed:
            flush()
        else:
            if not run_length:
                run_start = line_no
            run_length += 1
        line_no += 1
flush()
print("\n".join(out))
