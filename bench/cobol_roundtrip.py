#!/usr/bin/env python3
"""Round trip of the COBOL producer over real programs, with GnuCOBOL as judge.

Fetches nothing: it reads the folders it is given. Every *.cbl/*.CBL file of
a folder is a program; its copybooks are looked for in the folder itself and
in the -I folders. For the programs that `cobc -fsyntax-only` accepts (each
rewritten for cobc as cobc_syntax_check.py does, and with the CICS built-ins
DFHRESP(x) and DFHVALUE(x) as the number 0; first with -std=ibm, else the
default dialect), on one core (CPU affinity) in one run:
  - tools/cobolproduce --check parses and models each program, writes it
    back with the COBOL producer (the program and its copybooks into a folder
    of its own), parses the produced program again and compares the shapes of
    both models (no positions, no comments): "same model";
  - cobc -fsyntax-only checks each produced program, the produced copybooks
    first on its include path: "cobc accepts";
  - with --run, the programs whose name starts with the prefix (NC, the NIST
    nucleus tests) that GnuCOBOL compiles and runs are compiled and run from
    the original and from the produced text, each in an empty folder (with the
    folder's *.DAT files), and the files they write (the printed test report)
    and their standard output are compared: "same report".
Producing time is the producer's alone (text and files), beside the time of
preprocessing, parsing and modelling the same programs in the same run.

The "Cobol" grammar is compiled once with rumagen (beside cobolproduce) into
a parser file in a temporary folder, as bench/cobol_parse_rate.py does.

Usage: cobol_roundtrip.py --cobolproduce BIN [--grammar DIR] [--cpu N]
                          [--run [--prefix NC]] [--keep DIR]
                          [-I copybook-dir]... folder...
Prints every program that fails a step with the reason, then per folder the
counts of each step and the times. For example (the NIST COBOL-85 programs
and the GenApp CICS programs, brought onto the machine beforehand and never
committed):

  bench/cobol_roundtrip.py --cobolproduce build/release/tools/cobolproduce --run \\
      -I "samples/portfolio/1.1.1 - COBOL Copybooks" nist genapp/base/src
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cobc_syntax_check import rewrite, SQLCA  # noqa: E402

BUILTIN_RE = re.compile(r"\bDFH(RESP|VALUE)\s*\(\s*[A-Z0-9-]+\s*\)", re.I)
# How long one test program may run.
RUN_SECONDS = 20


def pin(cpu):
    def apply():
        if hasattr(os, "sched_setaffinity"):
            os.sched_setaffinity(0, {cpu})
    return apply


def read(path):
    with open(path, encoding="cp1252") as fh:
        return fh.read().replace("\r\n", "\n")


def for_cobc(text):
    """The program as cobc can read it: EXEC blocks stubbed, CICS built-ins 0."""
    return BUILTIN_RE.sub("0", rewrite(text))


def programs_of(folder):
    return sorted(os.path.join(folder, f) for f in os.listdir(folder)
                  if re.search(r"\.cbl$", f, re.I) and os.path.isfile(os.path.join(folder, f)))


def copy_copybooks(dirs, target):
    """Every non-program file of the folders as NAME.cpy (the first one wins)."""
    os.makedirs(target, exist_ok=True)
    for d in dirs:
        for f in sorted(os.listdir(d)):
            src = os.path.join(d, f)
            if not os.path.isfile(src) or re.search(r"\.(cbl|dump2?)$", f, re.I):
                continue
            name = os.path.join(target, os.path.splitext(f)[0].upper() + ".cpy")
            if not os.path.exists(name):
                with open(name, "w", encoding="cp1252") as fh:
                    fh.write(for_cobc(read(src)))
    with open(os.path.join(target, "SQLCA.cpy"), "w") as fh:
        fh.write(SQLCA)


def cobc_check(program, include_dirs, tmp, cpu):
    """The dialect options cobc accepts the program with, or None and the errors."""
    out = os.path.join(tmp, "prog_" + os.path.basename(program))
    with open(out, "w", encoding="cp1252") as fh:
        fh.write(for_cobc(read(program)))
    errors = ""
    for std in (["-std=ibm"], []):
        cmd = ["cobc", "-fsyntax-only"] + std
        for d in include_dirs:
            cmd += ["-I", d]
        r = subprocess.run(cmd + [out], capture_output=True, text=True, preexec_fn=pin(cpu))
        if r.returncode == 0:
            return std, ""
        errors = errors or (r.stdout + r.stderr).strip()
    return None, errors


def run_program(source, include_dirs, std, data_files, work, cpu):
    """Compiles and runs the program in an empty folder; the files it wrote
    and its output, or None when it does not compile or run."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    exe = os.path.join(work, "prog")
    cmd = ["cobc", "-x", "-o", exe] + std
    for d in include_dirs:
        cmd += ["-I", d]
    if subprocess.run(cmd + [source], capture_output=True, preexec_fn=pin(cpu)).returncode != 0:
        return None
    for f in data_files:
        shutil.copy(f, work)
    before = set(os.listdir(work))
    try:
        r = subprocess.run([exe], cwd=work, stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_SECONDS,
                           preexec_fn=pin(cpu))
    except subprocess.TimeoutExpired:
        return None
    written = {}
    for f in sorted(set(os.listdir(work)) - before):
        with open(os.path.join(work, f), "rb") as fh:
            written[f] = fh.read()
    return r.returncode, r.stdout, written


def same_run(first, second, produced):
    """The produced program's run equals the original's, apart from the lines
    in which two runs of the original differ (the time of day, ...)."""
    if produced is None or first[0] != produced[0] or set(first[2]) != set(produced[2]):
        return False
    outputs = [(first[1], second[1], produced[1])]
    outputs += [(first[2][f], second[2].get(f, b""), produced[2][f]) for f in first[2]]
    for a, b, c in outputs:
        la, lb, lc = a.split(b"\n"), b.split(b"\n"), c.split(b"\n")
        if len(la) != len(lc):
            return False
        for i, line in enumerate(la):
            steady = i < len(lb) and lb[i] == line
            if steady and lc[i] != line:
                return False
    return True


def run_produce(binary, grammar, parser_file, includes, programs, out, cpu):
    cmd = [binary, "-g", grammar, "-p", parser_file, "--out", out, "--check"]
    for d in includes:
        cmd += ["-I", d]
    r = subprocess.run(cmd + programs, capture_output=True, text=True, preexec_fn=pin(cpu))
    result, notes = {}, {}
    seconds = (0.0, 0.0)
    for line in r.stdout.splitlines():
        fields = line.split("\t")
        if len(fields) >= 2 and fields[0] in ("SAME", "DIFF", "FAIL"):
            result[fields[1]] = (fields[0], fields[2] if len(fields) > 2 else "")
        elif len(fields) >= 3 and fields[0] == "NOTE":
            notes.setdefault(fields[1], []).append(fields[2])
        m = re.match(r"produced .*, ([0-9.]+) seconds parsing and modelling, ([0-9.]+) seconds producing", line)
        if m:
            seconds = (float(m.group(1)), float(m.group(2)))
    return result, notes, seconds


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cobolproduce", required=True)
    ap.add_argument("--grammar", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                      "production", "0.1 - Grammars"))
    ap.add_argument("--cpu", type=int, default=0)
    ap.add_argument("--run", action="store_true", help="compare the reports of the test programs")
    ap.add_argument("--prefix", default="NC", help="the programs that --run runs")
    ap.add_argument("--keep", help="a folder for the produced programs (kept)")
    ap.add_argument("-I", dest="includes", action="append", default=[])
    ap.add_argument("folders", nargs="+")
    args = ap.parse_args()

    work = tempfile.TemporaryDirectory()
    parser_file = os.path.join(work.name, "Cobol.par")
    rumagen = os.path.join(os.path.dirname(os.path.abspath(args.cobolproduce)), "rumagen")
    subprocess.run([rumagen, os.path.join(args.grammar, "Cobol.xml"), os.path.join(args.grammar, "Cobol.bnf"),
                    parser_file], check=True, capture_output=True)
    totals = {"accepted": 0, "same": 0, "cobc": 0, "ran": 0, "agree": 0}
    for folder in args.folders:
        programs = [os.path.abspath(p) for p in programs_of(folder)]
        includes = [os.path.abspath(folder)] + [os.path.abspath(d) for d in args.includes]
        originals = os.path.join(work.name, "originals")
        shutil.rmtree(originals, ignore_errors=True)
        copy_copybooks(includes, originals)
        accepted = {}
        for p in programs:
            std, _ = cobc_check(p, [originals], originals, args.cpu)
            if std is not None:
                accepted[p] = std
        out = args.keep or os.path.join(work.name, "produced")
        out = os.path.join(out, os.path.basename(os.path.normpath(folder)))
        shutil.rmtree(out, ignore_errors=True)
        acc = [p for p in programs if p in accepted]
        result, notes, (model_seconds, produce_seconds) = run_produce(
            args.cobolproduce, args.grammar, parser_file, includes, acc, out, args.cpu)
        print(f"== {folder}: {len(programs)} programs, cobc accepts {len(acc)}")
        same = cobc_ok = ran = agree = 0
        for p in acc:
            name = os.path.basename(p)
            for note in notes.get(p, []):
                print(f"   note {name}: {note}")
            status, detail = result.get(p, ("FAIL", "no result"))
            if status == "SAME":
                same += 1
            else:
                print(f"   model differs {name}: {status} {detail}")
            produced_dir = os.path.join(out, name)
            produced = os.path.join(produced_dir, name)
            if not os.path.exists(produced):
                print(f"   not produced {name}")
                continue
            cobc_dir = os.path.join(work.name, "cobc-" + name)
            shutil.rmtree(cobc_dir, ignore_errors=True)
            copy_copybooks([produced_dir], cobc_dir)
            std, errors = cobc_check(produced, [cobc_dir, originals], cobc_dir, args.cpu)
            if std is not None:
                cobc_ok += 1
            else:
                print(f"   cobc rejects the produced {name}: {errors.splitlines()[0] if errors else ''}")
            if args.run and name.upper().startswith(args.prefix.upper()) and std is not None:
                data = [os.path.join(folder, f) for f in os.listdir(folder) if f.upper().endswith(".DAT")]
                original_src = os.path.join(originals, "prog_" + name)
                run_dir = os.path.join(work.name, "run")
                before = run_program(original_src, [originals], accepted[p], data, run_dir, args.cpu)
                if before is None:
                    continue
                again = run_program(original_src, [originals], accepted[p], data, run_dir, args.cpu)
                ran += 1
                produced_src = os.path.join(cobc_dir, "prog_" + name)
                after = run_program(produced_src, [cobc_dir, originals], std, data, run_dir, args.cpu)
                if again is not None and same_run(before, again, after):
                    agree += 1
                else:
                    print(f"   report differs {name}")
        rate = produce_seconds / model_seconds if model_seconds else 0.0
        print(f"   same model {same} of {len(acc)}; cobc accepts the produced text of {cobc_ok} of {len(acc)}")
        print(f"   one core: parsing and modelling {model_seconds:.3f} s, producing {produce_seconds:.3f} s"
              f" ({rate:.2f} of it)")
        if args.run:
            print(f"   {args.prefix} programs that compile and run: {ran}; same report from the produced text: {agree}")
        totals["accepted"] += len(acc)
        totals["same"] += same
        totals["cobc"] += cobc_ok
        totals["ran"] += ran
        totals["agree"] += agree
    if len(args.folders) > 1:
        print(f"== all: same model {totals['same']} of {totals['accepted']}, cobc accepts {totals['cobc']} of"
              f" {totals['accepted']}" + (f", same report {totals['agree']} of {totals['ran']}" if args.run else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
