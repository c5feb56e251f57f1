#!/usr/bin/env python3
"""The whole program on programs at the limits, beside GnuCOBOL's syntax check.

Shapes of one generated program, each at two sizes 16 times apart:
  - nested: IF statements nested N levels deep around one ADD (the Java of
    such a program is indented N levels: its size grows with N squared,
    and so may the time; 16 times the depth is at most 256 times the time);
  - compute: a COMPUTE of additions in parentheses nested N levels deep
    (the default largest, 4,992, is as deep as a model may be: eight levels
    of the model lie around the additions); its Java is one call of the
    runtime a level, so 16 times the depth should be about 16 times the
    time;
  - condition: an IF whose condition is ORs in parentheses nested N levels
    deep (likewise up to the model's depth);
  - paragraphs: N paragraphs, each adding to an item and performing the
    next one under a condition (the conversion's preparation of the model
    builds its control flow: 16 times the paragraphs should be about 16
    times the time);
  - uses: N MOVE statements over the same few items (the conversion copies
    every use of an item; 16 times the uses should be about 16 times the
    time);
  - items: N data items, records of a group of ten elementary items each,
    and a MOVE of the first and the last record (the data view of a program
    holds every item under its group; 16 times the items should be about
    16 times the time);
  - chain: N paragraphs, each performing the next, the last one adding to
    an item (the "program" rule asks of each paragraph whether the chain
    it performs ends the program: 16 times the paragraphs should be about
    16 times the time);
  - thru: a main paragraph of N statements PERFORM Pi THRU PN, one for
    each of the N paragraphs that follow it, each adding to an item (the
    "program" rule chains the ranges, and the choice of the program's form
    follows each: overlapping ranges of N/2 paragraphs on average, yet 16
    times the paragraphs should be about 16 times the time);
  - thruexit: the same ranges up to an EXIT paragraph that N more
    paragraphs follow: a main paragraph of N statements PERFORM Pi THRU
    PEXIT and STOP RUN, the N paragraphs Pi, PEXIT, and N paragraphs
    that nothing performs (the rule asks of each range whether a GO TO
    enters it: 16 times the paragraphs should be about 16 times the time);
  - jclif: a job of N IF ... THEN statements nested in one another around
    one step, then N ENDIF statements (the JCL conversion's preparation
    nests each IF's statements under it, and its "job" rule closes each
    condition after its IF's last object: 16 times the levels should be
    about 16 times the time; cobc has no part in it);
  - comments: a program copying REPB, a copybook of N comment lines and
    nothing else (a commented-out or documentation member; the conversion
    finds nothing in it to make a class of: 16 times the lines should be
    about 16 times the time);
  - replcomments: the same, copied with REPLACING.
For each program the benchmark writes a portfolio with the sample's project
file (the database jobs switched off) and measures, in the same run:
  - cobc: `cobc -fsyntax-only -std=ibm` on the program, the baseline;
  - ours: `VelderMigrix project.xml` (preprocess, model, link, convert,
    produce Java), first use (no output folders yet) and warm (again over
    the outputs of the run before): wall seconds, exit code and peak RSS,
    and the seconds of the conversion's "prepare" step and of the shape's
    own rule ("program" for the COBOL shapes, "job" for jclif) in the warm
    run (as its log gives them), and those seconds per unit of the size
    (milliseconds per paragraph, level, ...).

With --base PATH a second build of the program (the main line's, say) runs
on each program too, right before this one, and its figures are printed on
a line of their own ("base"). A run of the base that takes longer than
--base-cap seconds (default 200) is stopped: its figures read ">cap" and
its warm run is left out.

Usage: limits_run.py [--bin PATH] [--base PATH] [--base-cap S] [--work DIR] [--nested N ...] [--uses N ...]
                      [--items N ...] [--compute N ...] [--condition N ...] [--paragraphs N ...]
                      [--chain N ...] [--thru N ...] [--thruexit N ...] [--jclif N ...] [--comments N ...]
                      [--replcomments N ...]
A shape given no sizes (--items with nothing after it) is left out.
The work folder (default build/bench-limits/) is emptied first.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, HERE)

import portfolio_gen as gen  # noqa: E402
import whole_run  # noqa: E402


def cobol(name, data, procedure):
    lines = ["       IDENTIFICATION DIVISION.", f"       PROGRAM-ID. {name}.", "       DATA DIVISION.",
             "       WORKING-STORAGE SECTION."]
    lines += ["       " + line for line in data]
    lines += ["       PROCEDURE DIVISION.", "       MAIN-PARA."]
    lines += ["           " + line for line in procedure]
    return "\n".join(lines) + "\n"


def nested(n):
    procedure = [f"IF N > {i % 9000}" for i in range(n)] + ["ADD 1 TO N"] + ["END-IF"] * n
    return cobol("NESTED", ["01 N PIC 9(4) VALUE 9999."], procedure + ["STOP RUN."])


def uses(n):
    data = ["01 A PIC X(20).", "01 B PIC X(20).", "01 C PIC 9(8)."]
    procedure = [("MOVE A TO B", "MOVE B TO A", "ADD 1 TO C")[i % 3] for i in range(n)]
    return cobol("USES", data, procedure + ["STOP RUN."])


def items(n):
    records = max(n // 12, 1)
    data = []
    for r in range(records):
        data += [f"01 REC-{r}.", f"   05 GRP-{r}."]
        data += [f"      10 ITEM-{r}-{i} PIC X(8)." for i in range(10)]
    procedure = [f"MOVE REC-0 TO REC-{records - 1}", f"MOVE ITEM-{records - 1}-9 TO ITEM-0-0"]
    return cobol("ITEMS", data, procedure + ["STOP RUN."])


def parenthesised(head, n, innermost, operation, tail):
    # head, then n "(" and the innermost operand, then n times the operation
    # and ")", in lines of at most 50 characters.
    words = [head] + ["("] * n + [innermost] + [operation + " )"] * n
    lines = [""]
    for word in words:
        if lines[-1] and len(lines[-1]) + 1 + len(word) > 50:
            lines.append("")
        lines[-1] = (lines[-1] + " " + word).strip()
    return lines + tail


def compute(n):
    return cobol("DEEPADD", ["01 N PIC 9(8) VALUE 3."],
                 parenthesised("COMPUTE N =", n, "1", "+ 1", ["DISPLAY N", "STOP RUN."]))


def condition(n):
    return cobol("DEEPCOND", ["01 N PIC 9(8) VALUE 3."],
                 parenthesised("IF", n, "N > 1", "OR N > 2", ["DISPLAY N", "END-IF", "STOP RUN."]))


def paragraphs(n):
    text = cobol("PARAS", ["01 N PIC 9(8) VALUE 0."], ["PERFORM P1", "STOP RUN."])
    for i in range(1, n + 1):
        text += f"       P{i}.\n           ADD 1 TO N\n           IF N < 5 PERFORM P{i % n + 1} END-IF.\n"
    return text


def chain(n):
    text = cobol("CHAIN", ["01 N PIC 9(8) VALUE 0."], ["PERFORM P1", "STOP RUN."])
    for i in range(1, n):
        text += f"       P{i}.\n           PERFORM P{i + 1}.\n"
    return text + f"       P{n}.\n           ADD 1 TO N.\n"


def thru(n):
    text = cobol("OVERLAP", ["01 N PIC 9(8) VALUE 0."], [f"PERFORM P{i} THRU P{n}" for i in range(1, n)] +
                 [f"PERFORM P{n} THRU P{n}."])
    for i in range(1, n + 1):
        text += f"       P{i}.\n           ADD 1 TO N.\n"
    return text


def thruexit(n):
    text = cobol("OVEXIT", ["01 N PIC 9(8) VALUE 0."], [f"PERFORM P{i} THRU PEXIT" for i in range(1, n + 1)] +
                 ["STOP RUN."])
    for i in range(1, n + 1):
        text += f"       P{i}.\n           ADD 1 TO N.\n"
    text += "       PEXIT.\n           EXIT.\n"
    for i in range(1, n + 1):
        text += f"       Q{i}.\n           ADD 2 TO N.\n"
    return text


def jclif(n):
    lines = ["//NESTIF   JOB (ACCT),'NESTED IF',CLASS=A", "//S0       EXEC PGM=IEFBR14"]
    lines += [f"//I{i:<7} IF (S0.RC <= {i % 4096}) THEN" for i in range(n)]
    lines += ["//S1       EXEC PGM=IEFBR14"] + ["//         ENDIF"] * n
    return "\n".join(lines) + "\n"


def comment_copybook(n):
    return "".join(f"      * COMMENT LINE {i:08d} OF A MEMBER THAT HOLDS NO ITEM.\n" for i in range(n))


def comments(n):
    return cobol("COMMENTS", ["01 N PIC 9(4) VALUE 1.", "COPY REPB."], ["DISPLAY N", "STOP RUN."])


def replcomments(n):
    return cobol("REPLCOMM", ["01 N PIC 9(4) VALUE 1.", "COPY REPB REPLACING ==:P:== BY ==WS==."],
                 ["DISPLAY N", "STOP RUN."])


def timer_seconds(root, timer):
    # A timer of the newest log of the run: "prepare" is the seconds of the
    # conversion's preparation of its models, a rule's name its seconds.
    logs = sorted(glob.glob(os.path.join(root, "9 - Logging", "Log*.csv")))
    if not logs:
        return float("nan")
    pattern = re.compile(r'"%s: sum time: ([0-9.]+)' % re.escape(timer))
    with open(logs[-1], encoding="cp1252") as fh:
        for line in fh:
            m = pattern.search(line)
            if m:
                return float(m.group(1))
    return float("nan")


def run_capped(argv, cwd, cap):
    # Like whole_run.run_measured, but the process is stopped after cap
    # seconds (None then).
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env=whole_run.RUN_ENV)
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid != 0:
            return whole_run.Run(time.perf_counter() - start, os.waitstatus_to_exitcode(status),
                                 usage.ru_maxrss / 1024.0, usage.ru_oublock * 512 / 1e6)
        if time.perf_counter() - start > cap:
            proc.kill()
            os.wait4(proc.pid, 0)
            return None
        time.sleep(0.05)


def portfolio(root, name, text, folder=gen.COBOL_DIR, extension=".cbl", copybooks=()):
    shutil.rmtree(root, ignore_errors=True)
    for source_folder in (gen.COBOL_DIR, gen.COPY_DIR, gen.DB2_DIR, gen.BMSCPY_DIR, gen.JCL_DIR, gen.PROC_DIR,
                          gen.INCLUDE_DIR, gen.MEMBER_DIR, gen.DDL_DIR, gen.BMS_DIR):
        os.makedirs(os.path.join(root, source_folder), exist_ok=True)
    program = os.path.join(root, folder, name + extension)
    gen.write(program, text)
    for copybook, copy_text in copybooks:
        gen.write(os.path.join(root, gen.COPY_DIR, copybook), copy_text)
    gen.project_file(root, os.path.join(REPO, "production", "0.1 - Grammars"))
    project = os.path.join(root, "project.xml")
    with open(project, encoding="utf-8") as fh:
        project_text = fh.read()
    with open(project, "w", encoding="utf-8") as fh:
        fh.write(whole_run.switched_off(project_text, whole_run.DATABASE_JOBS))
    return program


def cobc_seconds(program, cwd):
    start = time.perf_counter()
    code = subprocess.run(["cobc", "-fsyntax-only", "-std=ibm", "-I", os.path.join(cwd, gen.COPY_DIR), program],
                          cwd=cwd, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode
    return time.perf_counter() - start, code


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(REPO, "build", "release", "app", "VelderMigrix"))
    ap.add_argument("--base", help="another build of the program, measured beside it")
    ap.add_argument("--work", default=os.path.join(REPO, "build", "bench-limits"))
    ap.add_argument("--nested", type=int, nargs="*", default=[100, 1600])
    ap.add_argument("--uses", type=int, nargs="*", default=[20000, 320000])
    ap.add_argument("--items", type=int, nargs="*", default=[4000, 64000])
    ap.add_argument("--compute", type=int, nargs="*", default=[312, 4992])
    ap.add_argument("--condition", type=int, nargs="*", default=[312, 4992])
    ap.add_argument("--paragraphs", type=int, nargs="*", default=[3125, 50000])
    ap.add_argument("--chain", type=int, nargs="*", default=[3125, 50000])
    ap.add_argument("--thru", type=int, nargs="*", default=[1250, 20000])
    ap.add_argument("--thruexit", type=int, nargs="*", default=[1250, 20000])
    ap.add_argument("--jclif", type=int, nargs="*", default=[500, 8000])
    ap.add_argument("--comments", type=int, nargs="*", default=[3750, 60000])
    ap.add_argument("--replcomments", type=int, nargs="*", default=[3750, 60000])
    ap.add_argument("--base-cap", type=float, default=200.0)
    args = ap.parse_args(argv)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    whole_run.RUN_ENV["XDG_CONFIG_HOME"] = os.path.join(args.work, "config")
    print(f"{'program':<21} {'lines':>8} {'cobc s':>8} {'first s':>8} {'warm s':>8} {'prep s':>7} {'rule s':>7} "
          f"{'prep ms/u':>9} {'rule ms/u':>9} {'exit':>5} {'peak MB':>8}")
    cobol_shapes = (("nested", nested, args.nested), ("uses", uses, args.uses), ("items", items, args.items),
                    ("compute", compute, args.compute), ("condition", condition, args.condition),
                    ("paragraphs", paragraphs, args.paragraphs), ("chain", chain, args.chain),
                    ("thru", thru, args.thru), ("thruexit", thruexit, args.thruexit))
    shapes = [(shape, make, sizes, gen.COBOL_DIR, ".cbl", "program", None) for shape, make, sizes in cobol_shapes]
    shapes.append(("jclif", jclif, args.jclif, gen.JCL_DIR, ".jcl", "job", None))
    shapes += [(shape, make, sizes, gen.COBOL_DIR, ".cbl", "copybooks", comment_copybook)
               for shape, make, sizes in (("comments", comments, args.comments),
                                          ("replcomments", replcomments, args.replcomments))]
    for shape, make, sizes, folder, extension, rule, copybook in shapes:
        for n in sizes:
            root = os.path.join(args.work, f"{shape}-{n}")
            text = make(n)
            copybooks = [("REPB.cpy", copybook(n))] if copybook else []
            program = portfolio(root, shape.upper(), text, folder, extension, copybooks)
            cobc = cobc_seconds(program, root)[0] if extension == ".cbl" else float("nan")
            lines = text.count(chr(10)) + sum(copy_text.count(chr(10)) for _, copy_text in copybooks)
            builds = [(" base", args.base, args.base_cap)] if args.base else []
            builds.append(("", args.bin, None))
            for label, binary, cap in builds:
                # Each build starts from the portfolio without outputs (every
                # folder but the numbered source folders "1...").
                for entry in os.listdir(root):
                    if entry[0] in "2345" or entry.startswith("9 "):
                        shutil.rmtree(os.path.join(root, entry), ignore_errors=True)
                name = f"{shape} {n}{label}"
                runs = []
                for _ in range(2):
                    run = run_capped([binary, "project.xml"], root, cap) if cap else whole_run.run_measured(
                        [binary, "project.xml"], root)
                    runs.append(run)
                    if run is None:
                        break
                if runs[-1] is None:
                    shown = "" if len(runs) == 1 else f" {runs[0].seconds:>8.2f}"
                    print(f"{name:<21} {lines:>8} {cobc:>8.2f}{shown} >{cap:.0f} s: stopped", flush=True)
                    continue
                first, warm = runs
                prepare, own = timer_seconds(root, "prepare"), timer_seconds(root, rule)
                print(f"{name:<21} {lines:>8} {cobc:>8.2f} {first.seconds:>8.2f} {warm.seconds:>8.2f} "
                      f"{prepare:>7.2f} {own:>7.2f} {prepare * 1000 / n:>9.4f} {own * 1000 / n:>9.4f} "
                      f"{warm.code:>5} {max(first.rss, warm.rss):>8.0f}", flush=True)
            shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
