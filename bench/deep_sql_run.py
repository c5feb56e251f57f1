#!/usr/bin/env python3
"""The whole program on queries nested many levels deep, beside GnuCOBOL's syntax check.

Two shapes, each at the sizes given (the defaults are 16 times apart):
  - exec: a COBOL program whose one EXEC SQL SELECT holds N subselects, each
    in the IN predicate of the one around it, each from a table of its own
    that no DDL declares (every column name looked up from below passes the
    aliases of all the queries around it, whose tables fail);
  - ddl: a DDL file of the same tables declared for every second level and
    a view over the same N nested subselects.
For each program the benchmark writes a portfolio with the sample's project
file (the database jobs switched off) and measures, in the same run:
  - cobc: `cobc -fsyntax-only -std=ibm` on the program as it stands (it
    knows no EXEC SQL and stops at the block), and on the program with the
    block stubbed as cobc_syntax_check.py does ("stubbed"), the reference
    (the ddl shape has no COBOL program: its row shows none);
  - base (--base PATH, with the grammars of that build's checkout): another
    build of the program, the main line's say, stopped after --cap seconds
    ("> cap" then);
  - ours: `VelderMigrix project.xml` (preprocess, model, link, convert,
    produce Java), first use (no output folders yet): wall seconds, exit
    code and peak RSS.
Each shape is also run at one level, whose time stands for what a run
costs whatever the depth; "ms/level" is the time per level, "ms/level
over 1" the time beyond the one-level run's per level beyond the first.
The time per level must stay flat (within 1.5x) from the smaller size to
the larger.

Usage: deep_sql_run.py [--bin PATH] [--base PATH] [--base-grammars DIR] [--cap S]
                       [--work DIR] [--levels N ...] [--shapes exec ddl]
The work folder (default build/bench-deep-sql/) is emptied first.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, HERE)

import cobc_syntax_check  # noqa: E402
import limits_run  # noqa: E402
import portfolio_gen as gen  # noqa: E402
import whole_run  # noqa: E402

GRAMMARS = os.path.join("production", "0.1 - Grammars")
# Lines of the procedure division hold at most this many characters after
# their indentation (the code area ends at column 72).
LINE_WIDTH = 50


def wrapped(words):
    lines = [""]
    for word in words:
        if lines[-1] and len(lines[-1]) + 1 + len(word) > LINE_WIDTH:
            lines.append("")
        lines[-1] = (lines[-1] + " " + word).strip()
    return lines


def nested_select(n, head):
    # head, then n - 1 subselects each in the IN predicate of the one
    # around it, the innermost with a plain condition.
    words = head.split() + ["FROM", "T0", "WHERE", "C0", "IN"]
    for k in range(1, n):
        words += [f"(SELECT C{k}", "FROM", f"T{k}", "WHERE", f"C{k}"] + (["IN"] if k + 1 < n else [])
    if n == 1:
        words = head.split() + ["FROM", "T0", "WHERE", "C0"]
    words += ["> 0"] + [")"] * (n - 1)
    return wrapped(words)


def exec_program(n):
    procedure = ["EXEC SQL"] + ["    " + line for line in nested_select(n, "SELECT C0 INTO :N")]
    procedure += ["END-EXEC", "DISPLAY N", "STOP RUN."]
    return limits_run.cobol("DEEPSQL", ["01 N PIC 9(8) VALUE 3."], procedure)


def ddl_file(n):
    tables = [f"CREATE TABLE T{k} (C{k} INTEGER);" for k in range(0, n, 2)]
    return "\n".join(tables + ["CREATE VIEW DEEPV AS"] + nested_select(n, "SELECT C0")) + ";\n"


def write_project(root, grammars, name):
    gen.project_file(root, grammars)
    path = os.path.join(root, "project.xml")
    with open(path, encoding="utf-8") as fh:
        text = whole_run.switched_off(fh.read(), whole_run.DATABASE_JOBS)
    os.remove(path)
    with open(os.path.join(root, name), "w", encoding="utf-8") as fh:
        fh.write(text)


def portfolio(root, shape, n, base_grammars):
    shutil.rmtree(root, ignore_errors=True)
    for folder in (gen.COBOL_DIR, gen.COPY_DIR, gen.DB2_DIR, gen.BMSCPY_DIR, gen.JCL_DIR, gen.PROC_DIR,
                   gen.INCLUDE_DIR, gen.MEMBER_DIR, gen.DDL_DIR, gen.BMS_DIR):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    if shape == "exec":
        program = os.path.join(root, gen.COBOL_DIR, "DEEPSQL.cbl")
        gen.write(program, exec_program(n))
    else:
        program = None
        gen.write(os.path.join(root, gen.DDL_DIR, "DEEPV.sql"), ddl_file(n))
    # gen.project_file writes "project.xml": the base's is renamed first.
    if base_grammars:
        write_project(root, base_grammars, "project-base.xml")
    write_project(root, os.path.join(REPO, GRAMMARS), "project.xml")
    return program


def cobc_as_written(program, root):
    if program is None:
        return float("nan")
    seconds, _ = limits_run.cobc_seconds(program, root)
    return seconds


def cobc_stubbed(program, root):
    if program is None:
        return float("nan")
    stubbed = os.path.join(root, "cobc", os.path.basename(program))
    os.makedirs(os.path.dirname(stubbed), exist_ok=True)
    with open(program, encoding="utf-8") as fh:
        text = cobc_syntax_check.rewrite(fh.read())
    with open(stubbed, "w", encoding="utf-8") as fh:
        fh.write(text)
    seconds, _ = limits_run.cobc_seconds(stubbed, root)
    shutil.rmtree(os.path.dirname(stubbed))
    return seconds


def clear_outputs(root):
    for folder in os.listdir(root):
        if folder[0] in "2345" or folder.startswith("9 "):
            shutil.rmtree(os.path.join(root, folder), ignore_errors=True)


def run_capped(binary, project, root, cap):
    # The process and whatever it starts run in a session of their own, so
    # that a run past the cap is ended whole.
    clear_outputs(root)
    start = time.perf_counter()
    proc = subprocess.Popen([binary, project], cwd=root, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env=whole_run.RUN_ENV, start_new_session=True)
    try:
        proc.wait(timeout=cap)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        return None
    return time.perf_counter() - start, proc.returncode


def run_ours(binary, root):
    clear_outputs(root)
    return whole_run.run_measured([binary, "project.xml"], root)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(REPO, "build", "release", "app", "VelderMigrix"))
    ap.add_argument("--base", help="another build of the program, measured beside it")
    ap.add_argument("--base-grammars", help="that build's grammar folder (default: its checkout's)")
    ap.add_argument("--cap", type=float, default=60.0, help="seconds after which the base build is stopped")
    ap.add_argument("--work", default=os.path.join(REPO, "build", "bench-deep-sql"))
    ap.add_argument("--levels", type=int, nargs="+", default=[25, 400])
    ap.add_argument("--shapes", nargs="+", default=["exec", "ddl"], choices=["exec", "ddl"])
    args = ap.parse_args(argv)
    base_grammars = args.base_grammars
    if args.base and not base_grammars:
        # <checkout>/build/<type>/app/VelderMigrix
        checkout = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(args.base)))))
        base_grammars = os.path.join(checkout, GRAMMARS)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    whole_run.RUN_ENV["XDG_CONFIG_HOME"] = os.path.join(args.work, "config")
    print(f"{'program':<10} {'cobc s':>7} {'stubbed':>8} {'base s':>8} {'ours s':>7} {'exit':>5} {'peak MB':>8} "
          f"{'ms/level':>9} {'ms/level over 1':>16}")
    for shape in args.shapes:
        floor = None
        for n in [1] + args.levels:
            root = os.path.join(args.work, f"{shape}-{n}")
            program = portfolio(root, shape, n, base_grammars if args.base else None)
            cobc = cobc_as_written(program, root)
            stubbed = cobc_stubbed(program, root)
            base = "-"
            if args.base:
                capped = run_capped(args.base, "project-base.xml", root, args.cap)
                base = f"> {args.cap:.0f}" if capped is None else f"{capped[0]:.2f}"
            ours = run_ours(args.bin, root)
            if n == 1:
                floor = ours.seconds
            per_level = 1000.0 * ours.seconds / n
            over = f"{1000.0 * (ours.seconds - floor) / (n - 1):>16.3f}" if n > 1 else f"{'-':>16}"
            print(f"{shape + ' ' + str(n):<10} {cobc:>7.2f} {stubbed:>8.2f} {base:>8} {ours.seconds:>7.2f} {ours.code:>5} "
                  f"{ours.rss:>8.0f} {per_level:>9.2f} {over}", flush=True)
            shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
