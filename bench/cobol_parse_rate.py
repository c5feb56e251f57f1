#!/usr/bin/env python3
"""Parse rate and speed of the COBOL grammar beside GnuCOBOL's syntax check.

Fetches nothing: it reads the folders it is given. Every *.cbl/*.CBL file of
a folder is a program; its copybooks are looked for in the folder itself and
in the -I folders. Both sides run on one core (CPU affinity of the child
processes) in the same run:
  - ours: tools/cobolparse -m over all programs (preprocessing, parsing and
    building and linking each program's COBOL model), and once more without
    -m (preprocessing and parsing only);
  - cobc: `cobc -fsyntax-only`, first with -std=ibm and, where that fails,
    with the default dialect, each program rewritten for cobc as
    cobc_syntax_check.py does (EXEC blocks left to our side).
Lines are the physical lines of the program files, the same for both.

The "Cobol" grammar is compiled once with rumagen (beside cobolparse) into a
parser file in a temporary folder, and cobolparse imports it, as the product
loads its grammars.

Usage: cobol_parse_rate.py --cobolparse BIN [--grammar DIR] [--cpu N]
                           [-I copybook-dir]... folder...
Prints the programs cobc accepts that we reject (with our error), the parse
rate over the programs cobc accepts, and lines per second of both.

The measured programs are public ones brought onto the machine beforehand
and never committed: the NIST COBOL-85 test programs (folder
src/test/resources/gov/nist of uwol/proleap-cobol-parser, copybooks beside
them) and the GenApp CICS programs (folder base/src of cicsdev/cics-genapp;
give -I with the folder holding DFHEIBLC, e.g. the sample portfolio's
"1.1.1 - COBOL Copybooks"). For example:

  bench/cobol_parse_rate.py --cobolparse build/release/tools/cobolparse \
      -I "samples/portfolio/1.1.1 - COBOL Copybooks" genapp/base/src nist
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cobc_syntax_check import rewrite, SQLCA  # noqa: E402


def pin(cpu):
    def apply():
        if hasattr(os, "sched_setaffinity"):
            os.sched_setaffinity(0, {cpu})
    return apply


def read(path):
    with open(path, encoding="cp1252") as fh:
        return fh.read().replace("\r\n", "\n")


def programs_of(folder):
    return sorted(os.path.join(folder, f) for f in os.listdir(folder)
                  if re.search(r"\.cbl$", f, re.I) and os.path.isfile(os.path.join(folder, f)))


def copybooks_of(dirs):
    for d in dirs:
        for f in sorted(os.listdir(d)):
            if os.path.isfile(os.path.join(d, f)) and not re.search(r"\.cbl$", f, re.I):
                yield os.path.join(d, f)


def run_ours(binary, grammar, parser_file, includes, programs, cpu, model=True):
    cmd = [binary, "-g", grammar, "-p", parser_file] + (["-m"] if model else [])
    for d in includes:
        cmd += ["-I", d]
    cmd += programs
    start = time.perf_counter()
    r = subprocess.run(cmd, capture_output=True, text=True, preexec_fn=pin(cpu))
    return time.perf_counter() - start, r.stdout


def run_cobc(includes, programs, cpu):
    accepted = {}
    seconds = 0.0
    with tempfile.TemporaryDirectory() as tmp:
        for src in copybooks_of(includes):
            name = os.path.splitext(os.path.basename(src))[0].upper() + ".cpy"
            with open(os.path.join(tmp, name), "w", encoding="cp1252") as fh:
                fh.write(rewrite(read(src)))
        with open(os.path.join(tmp, "SQLCA.cpy"), "w") as fh:
            fh.write(SQLCA)
        for p in programs:
            out = os.path.join(tmp, "prog_" + os.path.basename(p))
            with open(out, "w", encoding="cp1252") as fh:
                fh.write(rewrite(read(p)))
            ok = False
            for std in (["-std=ibm"], []):
                start = time.perf_counter()
                r = subprocess.run(["cobc", "-fsyntax-only"] + std + ["-I", tmp, out], capture_output=True,
                                   text=True, preexec_fn=pin(cpu))
                seconds += time.perf_counter() - start
                if r.returncode == 0:
                    ok = True
                    break
            accepted[p] = ok
    return accepted, seconds


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cobolparse", required=True)
    ap.add_argument("--grammar", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                      "production", "0.1 - Grammars"))
    ap.add_argument("--cpu", type=int, default=0)
    ap.add_argument("-I", dest="includes", action="append", default=[])
    ap.add_argument("folders", nargs="+")
    args = ap.parse_args()

    total_accepted = total_parsed = 0
    work = tempfile.TemporaryDirectory()
    parser_file = os.path.join(work.name, "Cobol.par")
    rumagen = os.path.join(os.path.dirname(os.path.abspath(args.cobolparse)), "rumagen")
    subprocess.run([rumagen, os.path.join(args.grammar, "Cobol.xml"), os.path.join(args.grammar, "Cobol.bnf"),
                    parser_file], check=True, capture_output=True)
    for folder in args.folders:
        programs = [os.path.abspath(p) for p in programs_of(folder)]
        includes = [os.path.abspath(folder)] + [os.path.abspath(d) for d in args.includes]
        lines = sum(read(p).count("\n") for p in programs)

        ours_seconds, out = run_ours(args.cobolparse, args.grammar, parser_file, includes, programs, args.cpu)
        parsed = {}
        for line in out.splitlines():
            fields = line.split("\t")
            if len(fields) == 3 and fields[0] in ("OK", "FAIL"):
                parsed[fields[1]] = "" if fields[0] == "OK" else fields[2]
        parse_seconds, _ = run_ours(args.cobolparse, args.grammar, parser_file, includes, programs, args.cpu, False)
        accepted, cobc_seconds = run_cobc(includes, programs, args.cpu)

        acc = [p for p in programs if accepted.get(p)]
        ok_of_acc = [p for p in acc if parsed.get(p) == ""]
        print(f"== {folder}: {len(programs)} programs, {lines} lines")
        for p in acc:
            if parsed.get(p) != "":
                print(f"   rejected (cobc accepts): {os.path.basename(p)}: {parsed.get(p)}")
        ours_rate = lines / ours_seconds if ours_seconds else 0
        cobc_rate = lines / cobc_seconds if cobc_seconds else 0
        print(f"   cobc accepts {len(acc)}; we parse {len(ok_of_acc)} of them"
              f" ({100.0 * len(ok_of_acc) / len(acc) if acc else 0:.1f}%),"
              f" {sum(1 for p in programs if parsed.get(p) == '')} of all {len(programs)}")
        parse_rate = lines / parse_seconds if parse_seconds else 0
        print(f"   lines/s on one core: ours {ours_rate:.0f} ({ours_seconds:.3f} s) with models,"
              f" {parse_rate:.0f} ({parse_seconds:.3f} s, {parse_rate / cobc_rate if cobc_rate else 0:.1f}x) parse only,"
              f" cobc -fsyntax-only {cobc_rate:.0f} ({cobc_seconds:.3f} s),"
              f" ratio with models {ours_rate / cobc_rate if cobc_rate else 0:.1f}x")
        total_accepted += len(acc)
        total_parsed += len(ok_of_acc)
    if len(args.folders) > 1:
        print(f"== all: {total_parsed} of {total_accepted} programs cobc accepts parsed"
              f" ({100.0 * total_parsed / total_accepted if total_accepted else 0:.1f}%)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
