#!/usr/bin/env python3
"""The whole batch run as a user starts it, beside GnuCOBOL's syntax check.

For each size (units of bench/portfolio_gen.py; the default sizes are 16x
apart) the benchmark writes a generated portfolio with its project file and
measures, in the same run:
  - ours: `VelderMigrix project.xml` (preprocess, model, link, report: the
    project's whole job chain), on one core (the process pinned to CPU 0)
    and on all cores; "first use" runs on a portfolio whose output folders
    do not exist yet, "warm" runs again over the outputs of the run before;
  - cobc: `cobc -fsyntax-only -std=ibm` on every program (EXEC blocks stubbed
    as cobc_syntax_check.py does, prepared before the timing), one process
    after the other pinned to CPU 0, and as many processes side by side as
    there are processors;
  - ceiling: the same number of units split into one portfolio per
    processor, each run by its own one-core program pinned to its own CPU,
    all started together: what the machine gives for this work with nothing
    shared. Its time is the span from the first start to the last end;
  - on one core, warm, the same project with the database jobs (dump,
    upload, queries) switched off: the difference is their time.
Lines are the physical lines of the COBOL programs and copybooks, the same
count for every row. Each row gives wall seconds, lines per second, the
ratio to cobc's lines per second in the same mode, the peak resident memory
of the process (the largest one for the ceiling) and the bytes it wrote to
files (the kernel's count of the process's writes, and per line). A last
block reads the figures against the goals: one core at least 5x cobc at each
size, with the time per line within 1.5x across the sizes; all cores at
least 90% of the ceiling; peak RSS under 500 MB; the bytes written per line.

Every run of ours keeps its recent-projects file in the work folder
(XDG_CONFIG_HOME=<work>/config), as a user's few recent projects, not in
the configuration folder of the one who runs the benchmark, where the
benchmark's own runs would pile up thousands of entries that every start
reads and writes back.

With --front-end every run of ours is the front end alone (preprocess, model,
link, report): the database jobs and the conversion to Java switched off.

Usage: whole_run.py [--bin PATH] [--units N ...] [--work DIR] [--repeat K] [--front-end]
The work folder (default build/bench-whole/) is emptied first.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
sys.path.insert(0, HERE)

import cobc_syntax_check  # noqa: E402
import portfolio_gen  # noqa: E402

# The jobs that fill and query the analysis database, and the project file
# that runs everything else.
DATABASE_JOBS = ("Dump", "Upload", "Enhance")
NO_DATABASE_PROJECT = "project-nodb.xml"
# The jobs after the link that write Java: with the database jobs, what the
# front end project (preprocess, model, link, report) switches off.
CONVERSION_JOBS = ("Convert COBOL", "Convert JCL", "Convert BMS", "Produce Java", "Patch Java")
FRONT_END_PROJECT = "project-front.xml"

# What a run writes below the production environment (emptied for a first use).
OUTPUT_PREFIXES = ("2.", "3 - ", "3.", "4 - ", "5 - ", "6 - ", "9 - ")


def cpu_count():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


# The environment of every run of ours (main sets XDG_CONFIG_HOME).
RUN_ENV = dict(os.environ)


def run_measured(argv, cwd, cpus=None):
    """Runs argv; returns (seconds, exit code, peak RSS in MB, MB written)."""
    preexec = (lambda: os.sched_setaffinity(0, cpus)) if cpus is not None else None
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=preexec, env=RUN_ENV)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    return seconds, proc.returncode, usage.ru_maxrss / 1024.0, usage.ru_oublock * 512 / 1e6


def clear_outputs(root):
    for entry in os.listdir(root):
        if entry.startswith(OUTPUT_PREFIXES):
            shutil.rmtree(os.path.join(root, entry))


def switched_off(text, jobs):
    """The project file's text with the boolean switches of jobs set to false."""
    for job in jobs:
        text, n = re.subn(r'(<option name="%s" type="boolean" value=")(?:true|false)(")' % re.escape(job),
                          r"\1false\2", text)
        if n != 1:
            raise SystemExit(f"the sample project file has no {job} switch")
    return text


def make_portfolio(root, units):
    shutil.rmtree(root, ignore_errors=True)
    lines = portfolio_gen.generate(root, units, os.path.join(REPO, "production", "0.1 - Grammars"))
    # The same project with the database jobs switched off: the difference
    # of the two runs is the time of the dump, the upload and the queries.
    # And the front end alone: no database jobs and no conversion to Java.
    with open(os.path.join(root, "project.xml"), encoding="utf-8") as fh:
        text = fh.read()
    for name, jobs in ((NO_DATABASE_PROJECT, DATABASE_JOBS), (FRONT_END_PROJECT, DATABASE_JOBS + CONVERSION_JOBS)):
        with open(os.path.join(root, name), "w", encoding="utf-8") as fh:
            fh.write(switched_off(text, jobs))
    return lines


def cobc_inputs(root, tmp):
    """The programs rewritten for cobc into tmp, with their copybooks flat beside them."""
    for folder in (portfolio_gen.COPY_DIR, portfolio_gen.DB2_DIR, portfolio_gen.BMSCPY_DIR):
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                with open(os.path.join(base, name), encoding="cp1252") as fh:
                    text = fh.read()
                target = os.path.join(tmp, os.path.splitext(name)[0].upper() + ".cpy")
                with open(target, "w", encoding="cp1252") as fh:
                    fh.write(cobc_syntax_check.rewrite(text))
    with open(os.path.join(tmp, "SQLCA.cpy"), "w") as fh:
        fh.write(cobc_syntax_check.SQLCA)
    # The builtins the program finds on its own (CICS's DFHEIBLC).
    for base, _, files in os.walk(portfolio_gen.BUILTINS):
        for name in files:
            if name.lower().endswith(".cpy"):
                with open(os.path.join(base, name), encoding="cp1252") as fh:
                    text = fh.read()
                target = os.path.join(tmp, os.path.splitext(name)[0].upper() + ".cpy")
                with open(target, "w", encoding="cp1252") as fh:
                    fh.write(cobc_syntax_check.rewrite(text))
    programs = []
    for base, _, files in os.walk(os.path.join(root, portfolio_gen.COBOL_DIR)):
        for name in sorted(files):
            with open(os.path.join(base, name), encoding="cp1252") as fh:
                text = fh.read()
            target = os.path.join(tmp, "prog_" + name)
            with open(target, "w", encoding="cp1252") as fh:
                fh.write(cobc_syntax_check.rewrite(text))
            programs.append(target)
    return programs


def cobc_time(programs, tmp, parallel):
    def one(args):
        index, path = args
        cpus = {index % cpu_count()} if parallel > 1 else {0}
        seconds, code, _, _ = run_measured(["cobc", "-fsyntax-only", "-std=ibm", "-I", tmp, path], tmp, cpus)
        if code != 0:
            raise SystemExit(f"cobc refused {path}")
        return seconds

    start = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(max_workers=parallel) as pool:
        list(pool.map(one, enumerate(programs)))
    return time.perf_counter() - start


def ours(binary, root, cpus, project="project.xml"):
    seconds, code, rss, written = run_measured([binary, os.path.join(root, project)], root, cpus)
    if code != 0:
        raise SystemExit(f"the run on {root} ended with exit code {code}")
    return seconds, rss, written


def ceiling(binary, work, units, parts, project):
    """Splits the units over one portfolio per CPU; all run pinned together."""
    roots = []
    lines = 0
    for i in range(parts):
        root = os.path.join(work, f"ceiling-{units}-{i}")
        lines += make_portfolio(root, max(1, units // parts))
        ours(binary, root, {i}, project)  # untimed warm-up: every part's outputs exist
        roots.append(root)
    results = [None] * parts
    start = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(max_workers=parts) as pool:
        futures = {pool.submit(ours, binary, root, {i}, project): i for i, root in enumerate(roots)}
        for future in concurrent.futures.as_completed(futures):
            results[futures[future]] = future.result()
    span = time.perf_counter() - start
    return span, lines, max(r[1] for r in results), sum(r[2] for r in results)


def row(label, seconds, lines, base_rate, rss=None, written=None):
    rate = lines / seconds
    text = f"  {label:<28}{seconds:9.2f} s {rate:12,.0f} lines/s"
    if base_rate:
        text += f"  {rate / base_rate:6.2f}x cobc"
    if rss is not None:
        text += f"  {rss:8.0f} MB peak  {written:8.1f} MB written ({written * 1e6 / lines:,.0f} B/line)"
    print(text, flush=True)
    return rate


def measure(binary, work, units, repeat, front_end):
    """Prints the rows of one size; returns the figures the goals are read from.
    With front_end every run of ours is the front end project's, and the row
    without the database jobs is left out."""
    project = FRONT_END_PROJECT if front_end else "project.xml"
    root = os.path.join(work, f"portfolio-{units}")
    lines = make_portfolio(root, units)
    n = cpu_count()
    print(f"{units} units: {lines:,} COBOL lines, {n} CPUs", flush=True)
    with tempfile.TemporaryDirectory() as tmp:
        programs = cobc_inputs(root, tmp)
        cobc_one = min(cobc_time(programs, tmp, 1) for _ in range(repeat))
        cobc_all = min(cobc_time(programs, tmp, n) for _ in range(repeat))
    rate_one = row("cobc, one core", cobc_one, lines, 0)
    rate_all = row(f"cobc, {n} processes", cobc_all, lines, 0)
    figures = {"units": units, "lines": lines, "cobc_one": rate_one}
    for label, cpus, base in (("one core", {0}, rate_one), ("all cores", None, rate_all)):
        clear_outputs(root)
        seconds, rss, written = ours(binary, root, cpus, project)
        row(f"ours, {label}, first use", seconds, lines, base, rss, written)
        peak = rss
        best = min((ours(binary, root, cpus, project) for _ in range(repeat)), key=lambda r: r[0])
        warm = row(f"ours, {label}, warm", best[0], lines, base, best[1], best[2])
        figures[label] = {"rate": warm, "ratio": warm / base, "peak": max(peak, best[1]),
                          "bytes_per_line": best[2] * 1e6 / lines}
        if cpus is not None and not front_end:
            nodb = min((ours(binary, root, cpus, NO_DATABASE_PROJECT) for _ in range(repeat)), key=lambda r: r[0])
            row(f"ours, {label}, warm, no database", nodb[0], lines, base, nodb[1], nodb[2])
            figures["database_seconds"] = best[0] - nodb[0]
            print(f"  database jobs (dump, upload, queries), one core: {best[0] - nodb[0]:.2f} s "
                  f"of {best[0]:.2f} s", flush=True)
    span, ceiling_lines, rss, written = ceiling(binary, work, units, n, project)
    top = row(f"ceiling ({n} x one core)", span, ceiling_lines, rate_all, rss, written)
    figures["ceiling_share"] = figures["all cores"]["rate"] / top
    print(f"  all cores warm / ceiling: {figures['ceiling_share']:.2f}", flush=True)
    return figures


def summary(results):
    """The figures against the goals: one core at least 5x cobc at every size
    with the time per line within 1.5x from the smallest size to the largest,
    all cores at least 90% of the ceiling, peak RSS under 500 MB."""
    print("Against the goals:")
    for f in results:
        one, every = f["one core"], f["all cores"]
        print(f"  {f['units']} units: one core {one['ratio']:.2f}x cobc (goal 5x), "
              f"{1e6 / one['rate']:.1f} us/line; all cores {f['ceiling_share']:.0%} of the ceiling (goal 90%); "
              f"peak {max(one['peak'], every['peak']):.0f} MB (goal < 500 MB); "
              f"{one['bytes_per_line']:,.0f} B/line written", flush=True)
    if len(results) > 1:
        times = [1.0 / f["one core"]["rate"] for f in results]
        print(f"  time per line, largest / smallest size: {times[-1] / times[0]:.2f} (goal <= 1.5)", flush=True)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(REPO, "build", "release", "app", "VelderMigrix"))
    ap.add_argument("--units", type=int, nargs="+", default=[48, 768])
    ap.add_argument("--work", default=os.path.join(REPO, "build", "bench-whole"))
    ap.add_argument("--repeat", type=int, default=2)
    ap.add_argument("--front-end", action="store_true",
                    help="run the front end alone (preprocess, model, link, report): no database jobs, no Java")
    args = ap.parse_args(argv)
    if not shutil.which("cobc"):
        raise SystemExit("cobc (GnuCOBOL) is not installed")
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    RUN_ENV["XDG_CONFIG_HOME"] = os.path.join(os.path.abspath(args.work), "config")
    if args.front_end:
        print("front end alone: preprocess, model, link, report (no database jobs, no conversion)", flush=True)
    results = [measure(os.path.abspath(args.bin), args.work, units, args.repeat, args.front_end)
               for units in args.units]
    summary(results)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
