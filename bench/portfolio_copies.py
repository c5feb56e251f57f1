#!/usr/bin/env python3
"""Writes a portfolio of a real one copied several times, in the sample's layout.

The source is a folder of a public portfolio brought onto the machine
beforehand and never committed (the GenApp CICS/DB2 programs: folder
base/src of cicsdev/cics-genapp): its programs (*.cbl), copybooks (*.cpy)
and BMS map sets (*.bms). Copy k of the programs goes into a folder of its
own below "1.1 - COBOL Programs", every program renamed: the first two
letters of each program's name become a code of the copy (AA, AB, ...), and
so does every word of any program that names a program of the portfolio
(PROGRAM-ID, CALL and LINK targets, the data items that hold them), so the
copies are distinct programs that link among themselves as the original
does. The copybooks and map sets are shared by all copies, as in a
portfolio that grew around one library: copybooks into "1.1.1 - COBOL
Copybooks", map sets into "1.6 - BMS Sources", and the symbolic map of each
map set (the copybook the BMS assembler would write, named after the map
set) into "1.1.3 - COBOL BMS Copybooks".

Usage: portfolio_copies.py SOURCE ROOT COPIES [--grammars DIR]
Writes ROOT/project.xml as bench/portfolio_gen.py does and prints the
number of COBOL lines (programs and copybooks).
"""
import argparse
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import portfolio_gen as gen  # noqa: E402

# The letters that name a copy replace this many leading letters of a name.
CODE_LENGTH = 2
LETTERS = 26
# A named field of a map: its label in column 1, then DFHMDF and its operands.
FIELD_RE = re.compile(r"^([A-Z][A-Z0-9#@$]{0,6})\s+DFHMDF\s+(.*)$", re.I)
MAP_RE = re.compile(r"^([A-Z][A-Z0-9#@$]{0,6})\s+DFHMDI\b", re.I)
LENGTH_RE = re.compile(r"\bLENGTH=(\d+)", re.I)


def copy_code(k):
    """AA, AB, ... AZ, BA, ... for copy 0, 1, ..."""
    return chr(ord("A") + k // LETTERS) + chr(ord("A") + k % LETTERS)


def read(path):
    with open(path, encoding="cp1252") as fh:
        return fh.read().replace("\r\n", "\n")


def symbolic_map(bms_text):
    """The symbolic map copybook of a map set: per map an input record of
    the fields' length, flag, attribute and input, and an output record
    redefining it."""
    maps = []
    for line in bms_text.split("\n"):
        if line.startswith("*"):
            continue
        m = MAP_RE.match(line)
        if m:
            maps.append((m.group(1).upper(), []))
            continue
        f = FIELD_RE.match(line)
        length = LENGTH_RE.search(line)
        if f and length and maps:
            maps[-1][1].append((f.group(1).upper(), int(length.group(1))))
    c = gen.Cobol()
    for name, fields in maps:
        c.a(f"01  {name}I.")
        c.b("02  FILLER".ljust(24) + "PIC X(12).")
        for field, n in fields:
            c.b(f"02  {field}L".ljust(24) + "PIC S9(4) COMP.")
            c.b(f"02  {field}F".ljust(24) + "PIC X.")
            c.b(f"02  FILLER REDEFINES {field}F.")
            c.b(f"03  {field}A".ljust(22) + "PIC X.", 2)
            c.b(f"02  {field}I".ljust(24) + f"PIC X({n}).")
        c.a(f"01  {name}O REDEFINES {name}I.")
        c.b("02  FILLER".ljust(24) + "PIC X(12).")
        for field, n in fields:
            c.b("02  FILLER".ljust(24) + "PIC X(3).")
            c.b(f"02  {field}O".ljust(24) + f"PIC X({n}).")
    return c.text()


def generate(source, root, copies, grammars):
    shutil.rmtree(root, ignore_errors=True)
    for folder in (gen.COBOL_DIR, gen.COPY_DIR, gen.DB2_DIR, gen.BMSCPY_DIR, gen.JCL_DIR, gen.PROC_DIR,
                   gen.INCLUDE_DIR, gen.MEMBER_DIR, gen.DDL_DIR, gen.BMS_DIR):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    files = sorted(os.listdir(source))
    programs = [f for f in files if f.lower().endswith(".cbl")]
    if not programs:
        raise SystemExit(f"{source} holds no COBOL program (*.cbl)")
    names = sorted({os.path.splitext(p)[0].upper() for p in programs}, key=len, reverse=True)
    name_re = re.compile(r"\b(%s)\b" % "|".join(map(re.escape, names)), re.I)
    lines = 0
    for f in files:
        stem, ext = os.path.splitext(f)
        if ext.lower() == ".cpy":
            lines += gen.write(os.path.join(root, gen.COPY_DIR, stem.upper() + ".cpy"), read(os.path.join(source, f)))
        elif ext.lower() == ".bms":
            text = read(os.path.join(source, f))
            gen.write(os.path.join(root, gen.BMS_DIR, stem.upper() + ".bms"), text)
            lines += gen.write(os.path.join(root, gen.BMSCPY_DIR, stem.upper() + ".cpy"), symbolic_map(text))
    texts = [(os.path.splitext(p)[0].upper(), read(os.path.join(source, p))) for p in programs]
    for k in range(copies):
        code = copy_code(k)
        rename = lambda m: code + m.group(1)[CODE_LENGTH:].upper()  # noqa: E731
        for stem, text in texts:
            target = os.path.join(root, gen.COBOL_DIR, f"C{k:03d}", code + stem[CODE_LENGTH:] + ".cbl")
            lines += gen.write(target, name_re.sub(rename, text))
    gen.project_file(root, grammars)
    return lines


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("source")
    ap.add_argument("root")
    ap.add_argument("copies", type=int)
    ap.add_argument("--grammars", default=os.path.join(gen.REPO, "production", "0.1 - Grammars"))
    args = ap.parse_args(argv)
    print(generate(os.path.abspath(args.source), os.path.abspath(args.root), args.copies,
                   os.path.abspath(args.grammars)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
