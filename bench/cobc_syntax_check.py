#!/usr/bin/env python3
"""Checks COBOL programs with GnuCOBOL's syntax checker, EXEC blocks aside.

cobc knows neither EXEC SQL nor EXEC CICS, so each program is rewritten into a
temporary folder first:
  - EXEC SQL INCLUDE member END-EXEC becomes COPY member (SQLCA becomes a small
    stand-in copybook with SQLCODE);
  - any other EXEC ... END-EXEC becomes CONTINUE in the procedure division and
    disappears elsewhere; line numbers are kept (blank lines fill the gap);
  - a program with EXEC CICS gets COPY DFHEIBLC after its WORKING-STORAGE
    SECTION when it has none, as the COBOL preprocessor does.
Usage: cobc_syntax_check.py [-I copybook-dir]... program...
Prints one line per program and a closing "N passed, N failed" line; exit
code 1 when a program fails.
"""
import os
import re
import subprocess
import sys
import tempfile

EXEC_RE = re.compile(r"EXEC\s+(SQL|CICS|DLI)\b(.*?)END-EXEC(\s*\.)?", re.S | re.I)
INCLUDE_RE = re.compile(r"^\s*INCLUDE\s+([A-Z0-9#@$-]+)\s*$", re.S | re.I)
SQLCA = "       01  SQLCA.\n           05  SQLCODE                 PIC S9(9) COMP.\n"


def code_area(line):
    """Columns 7-72 of a fixed-format line (indicator included)."""
    return line[6:72] if len(line) > 6 else ""


def rewrite(text):
    lines = text.split("\n")
    # Work on the code area only, then put the sequence area back.
    body = "\n".join(code_area(l) for l in lines)
    in_procedure = re.compile(r"PROCEDURE\s+DIVISION", re.I)

    def repl(m):
        kind, inner = m.group(1).upper(), m.group(2)
        newlines = m.group(0).count("\n")  # keeps the line numbers
        inc = INCLUDE_RE.match(inner.replace("\n", " "))
        period = m.group(3) or ""
        if kind == "SQL" and inc:
            new = " COPY " + inc.group(1).upper() + period.strip()
        elif in_procedure.search(body, 0, m.start()):
            new = " CONTINUE" + period.strip()
        else:
            new = ""  # a data-division block goes with its period
        if not newlines:
            return new
        # Keep what follows END-EXEC (a period) in its column, off the indicator.
        col = m.end() - (body.rfind("\n", 0, m.end()) + 1)
        return new + "\n" * newlines + " " * col

    body = EXEC_RE.sub(repl, body)
    result = "\n".join("      " + l for l in body.split("\n"))
    if re.search(r"EXEC\s+CICS", text, re.I) and not re.search(r"COPY\s+DFHEIBLC", text, re.I):
        result = re.sub(r"(WORKING-STORAGE\s+SECTION\s*\.)", r"\1 COPY DFHEIBLC.", result, count=1, flags=re.I)
    return result


def main(argv):
    incs, progs = [], []
    it = iter(argv)
    for a in it:
        if a == "-I":
            incs.append(next(it))
        else:
            progs.append(a)
    ok = bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        # Copybooks get the same treatment (DCLGEN members hold EXEC SQL DECLARE).
        for d in incs:
            for root, _, files in os.walk(d):
                for f in files:
                    src = os.path.join(root, f)
                    with open(src, encoding="cp1252") as fh:
                        text = fh.read().replace("\r\n", "\n")
                    name = os.path.splitext(f)[0].upper() + ".cpy"
                    with open(os.path.join(tmp, name), "w", encoding="cp1252") as fh:
                        fh.write(rewrite(text))
        with open(os.path.join(tmp, "SQLCA.cpy"), "w") as fh:
            fh.write(SQLCA)
        for p in progs:
            with open(p, encoding="cp1252") as fh:
                text = fh.read().replace("\r\n", "\n")
            out = os.path.join(tmp, "prog_" + os.path.basename(p))
            with open(out, "w", encoding="cp1252") as fh:
                fh.write(rewrite(text))
            r = subprocess.run(["cobc", "-fsyntax-only", "-std=ibm", "-I", tmp, out],
                               capture_output=True, text=True)
            if r.returncode == 0:
                ok += 1
                print("ok     " + p)
            else:
                bad += 1
                print("FAILED " + p)
                sys.stdout.write(r.stdout + r.stderr)
    print(f"{ok} passed, {bad} failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
