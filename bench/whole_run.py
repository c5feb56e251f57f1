#!/usr/bin/env python3
"""The whole batch run as a user starts it, beside GnuCOBOL's syntax check.

For each size the benchmark writes a portfolio with its project file and
measures, in the same run:
  - cobc: `cobc -fsyntax-only -std=ibm` on every program, one process per
    file, one after the other pinned to CPU 0, and as many processes side by
    side as there are processors. Twice: on the programs as they stand,
    with the portfolio's copybook folders (-I each folder, the shipped CICS
    copybooks last), as a user would run it, whatever it says of the EXEC
    blocks it does not know; and on the programs with their EXEC blocks
    stubbed as cobc_syntax_check.py does (prepared before the timing), the
    second baseline. The files cobc refuses are counted;
  - ours, the whole default chain: `VelderMigrix project.xml` (preprocess,
    model, link, convert, produce Java, dump, upload, enhance: the sample
    project's job list), on one core (the process pinned to CPU 0) and on
    all cores; "first use" runs on a portfolio whose output folders do not
    exist yet, "warm" runs again over the outputs of the run before (the
    best of --repeat runs);
  - ours, the front end alone: the same project with the conversion to Java
    and the database jobs switched off (preprocess, model, link, report);
  - with --ceiling, the front end on the same number of units split into
    one portfolio per processor, each run by its own one-core program pinned
    to its own CPU, all started together (the span from the first start to
    the last end).
Lines are the physical lines of the COBOL programs and copybooks, the same
count for every row. Each row gives wall seconds, lines per second, the
ratio to cobc's lines per second (as they stand) in the same mode, the peak
resident memory of the process and the bytes it wrote to files (the
kernel's count of the process's writes, and per line). Under each run of
the whole chain, when each job began (its first console message, in seconds
from the start) says where the time went. A last block reads the figures
against the goals: the front end 5x cobc (one core against one process,
all cores against as many processes side by side); the whole chain on all
cores within 3x the front end's wall and 5x faster than on one core, at
most 3 KB written per line, peak RSS under 500 MB; the front end's time per
line within 1.5x from the smallest size to the largest; the upload job (its
span in the warm run on all cores) within 1.5x of SQLite's own bulk load of
the same rows with the same indexes (bench/SqliteBulkLoad on the run's
database, built by `scripts/build.sh release SqliteBulkLoad`).

Portfolios (--portfolio):
  - genapp (the default): a public CICS/DB2 portfolio (--genapp, the folder
    base/src of cicsdev/cics-genapp, brought onto the machine beforehand
    and never committed) copied --copies times with renamed programs
    (bench/portfolio_copies.py);
  - generated: --units units of bench/portfolio_gen.py (programs, copybooks,
    JCL, BMS and DDL of its own).

Every run of ours keeps its recent-projects file in the work folder
(XDG_CONFIG_HOME=<work>/config), as a user's few recent projects, not in
the configuration folder of the one who runs the benchmark.

Usage: whole_run.py [--bin PATH] [--portfolio genapp|generated] [--genapp DIR]
                    [--copies N ...] [--units N ...] [--work DIR] [--repeat K]
                    [--front-end] [--ceiling]
The work folder (default build/bench-whole/) is emptied first.
"""
import argparse
import concurrent.futures
import glob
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
import portfolio_copies  # noqa: E402
import portfolio_gen  # noqa: E402

# The jobs after the link: the conversion to Java and the database jobs,
# what the front end project (preprocess, model, link, report) switches off.
CONVERSION_JOBS = ("Convert COBOL", "Convert JCL", "Convert BMS", "Produce Java", "Patch Java")
DATABASE_JOBS = ("Dump", "Upload", "Enhance")
FULL_PROJECT = "project.xml"
FRONT_END_PROJECT = "project-front.xml"

# What a run writes below the production environment (emptied for a first use).
OUTPUT_PREFIXES = ("2.", "3 - ", "3.", "4 - ", "5 - ", "6 - ", "9 - ")
LOGGING_DIR = "9 - Logging"
DATABASE_DIR = "6 - Database"
# SQLite's own bulk load, the upload's baseline (built beside the program).
SQLITE_BULK_LOAD = os.path.join(REPO, "build", "release", "bench", "SqliteBulkLoad")
# A console message of the run: its level, then the index of its job.
MESSAGE_RE = re.compile(rb"^[A-Z][a-z]+ \[(\d+)\]")
# The run's CSV log names its jobs in the order of their indexes.
JOB_RE = re.compile(r"(?:Starting|Skipping) job '([^']*)'")
SKIPPED_RE = re.compile(r"Skipping job '")

# The goals the summary reads the figures against.
GOAL_FRONT_END_VS_COBC = 5.0
GOAL_CHAIN_VS_FRONT_END = 3.0
GOAL_CHAIN_SCALING = 5.0
GOAL_BYTES_PER_LINE = 3000
GOAL_PEAK_MB = 500
GOAL_TIME_PER_LINE_GROWTH = 1.5
GOAL_UPLOAD_VS_SQLITE = 1.5


def cpu_count():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


# The environment of every run of ours (main sets XDG_CONFIG_HOME).
RUN_ENV = dict(os.environ)


class Run:
    """One measured process: wall seconds, exit code, peak RSS (MB), MB written
    and, where its console was read, the times of each job's first and last
    message."""

    def __init__(self, seconds, code, rss, written, spans=None, job_written=None):
        self.seconds, self.code, self.rss, self.written = seconds, code, rss, written
        self.spans = spans or {}
        # Per job index: the process's written MB when the job's first
        # message came (where the console was read).
        self.job_written = job_written or {}


def written_so_far(pid):
    """The MB the process has written to files so far (the kernel's count), or None."""
    try:
        with open(f"/proc/{pid}/io") as fh:
            for line in fh:
                if line.startswith("write_bytes:"):
                    return int(line.split()[1]) / 1e6
    except OSError:
        pass
    return None


def run_measured(argv, cwd, cpus=None, read_console=False):
    preexec = (lambda: os.sched_setaffinity(0, cpus)) if cpus is not None else None
    spans = {}
    job_written = {}
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.PIPE if read_console else subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, preexec_fn=preexec, env=RUN_ENV)
    if read_console:
        for line in proc.stdout:
            m = MESSAGE_RE.match(line)
            if m:
                now = time.perf_counter() - start
                index = int(m.group(1))
                if index not in spans:
                    job_written[index] = written_so_far(proc.pid)
                first, _ = spans.get(index, (now, now))
                spans[index] = (first, now)
        proc.stdout.close()
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    return Run(seconds, os.waitstatus_to_exitcode(status), usage.ru_maxrss / 1024.0,
               usage.ru_oublock * 512 / 1e6, spans, job_written)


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


def make_portfolio(args, root, size):
    """Writes the portfolio of one size and its front end project; returns its COBOL lines."""
    grammars = os.path.join(REPO, "production", "0.1 - Grammars")
    if args.portfolio == "genapp":
        lines = portfolio_copies.generate(args.genapp, root, size, grammars)
    else:
        shutil.rmtree(root, ignore_errors=True)
        lines = portfolio_gen.generate(root, size, grammars)
    with open(os.path.join(root, FULL_PROJECT), encoding="utf-8") as fh:
        text = fh.read()
    with open(os.path.join(root, FRONT_END_PROJECT), "w", encoding="utf-8") as fh:
        fh.write(switched_off(text, CONVERSION_JOBS + DATABASE_JOBS))
    return lines


def cobol_files(root, folder):
    return sorted(os.path.join(base, name) for base, _, files in os.walk(os.path.join(root, folder))
                  for name in files)


def copybook_folders(root):
    """Every folder holding a copybook of the portfolio, the shipped CICS copybooks last."""
    folders = []
    for folder in (portfolio_gen.COPY_DIR, portfolio_gen.DB2_DIR, portfolio_gen.BMSCPY_DIR):
        folders += sorted({os.path.dirname(path) for path in cobol_files(root, folder)})
    return folders + [os.path.join(portfolio_gen.BUILTINS, "CICS")]


def stubbed_inputs(root, tmp):
    """The programs rewritten for cobc into tmp, with their copybooks flat beside them."""
    copybooks = [path for folder in copybook_folders(root) for path in cobol_files(folder, "")]
    for path in copybooks:
        with open(path, encoding="cp1252") as fh:
            text = fh.read()
        target = os.path.join(tmp, os.path.splitext(os.path.basename(path))[0].upper() + ".cpy")
        if not os.path.exists(target):  # the portfolio's own copy wins
            with open(target, "w", encoding="cp1252") as fh:
                fh.write(cobc_syntax_check.rewrite(text))
    with open(os.path.join(tmp, "SQLCA.cpy"), "w") as fh:
        fh.write(cobc_syntax_check.SQLCA)
    programs = []
    for path in cobol_files(root, portfolio_gen.COBOL_DIR):
        with open(path, encoding="cp1252") as fh:
            text = fh.read()
        target = os.path.join(tmp, "prog_" + os.path.basename(path))
        with open(target, "w", encoding="cp1252") as fh:
            fh.write(cobc_syntax_check.rewrite(text))
        programs.append(target)
    return programs


def cobc_time(programs, includes, cwd, parallel):
    """Seconds for cobc over every program, parallel processes at a time;
    and how many programs it refused."""
    options = [arg for folder in includes for arg in ("-I", folder)]

    def one(args):
        index, path = args
        cpus = {index % cpu_count()} if parallel > 1 else {0}
        return run_measured(["cobc", "-fsyntax-only", "-std=ibm", *options, path], cwd, cpus).code != 0

    start = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(max_workers=parallel) as pool:
        refused = sum(pool.map(one, enumerate(programs)))
    return time.perf_counter() - start, refused


# The database jobs, the last of the chain, run beside the conversion jobs
# from "Link Models" on: their lines come earlier in the log than their
# places in the chain.
BRANCH_JOBS = ("Dump", "Upload", "Enhance")


def job_names(root):
    """The run's jobs in the order of their indexes, from its newest CSV log."""
    logs = sorted(glob.glob(os.path.join(root, LOGGING_DIR, "Log*.csv")))
    if not logs:
        return [], set()
    with open(logs[-1], encoding="cp1252", errors="replace") as fh:
        text = fh.read()
    jobs = []
    for line in text.splitlines():
        m = JOB_RE.search(line)
        if m:
            jobs.append((m.group(1), SKIPPED_RE.search(line) is not None))
    ordered = [job for job in jobs if job[0] not in BRANCH_JOBS] + [job for job in jobs if job[0] in BRANCH_JOBS]
    names = [name for name, _ in ordered]
    skipped = {index for index, (_, skip) in enumerate(ordered) if skip}
    return names, skipped


def ours(binary, root, cpus, project, read_console=False):
    run = run_measured([binary, os.path.join(root, project)], root, cpus, read_console)
    if run.code != 0:
        raise SystemExit(f"the run of {project} on {root} ended with exit code {run.code}")
    return run


def row(label, seconds, lines, base_rate=None, run=None, note=""):
    rate = lines / seconds
    text = f"  {label:<36}{seconds:9.2f} s {rate:10,.0f} lines/s"
    if base_rate:
        text += f" {rate / base_rate:7.2f}x cobc"
    if run is not None:
        text += f" {run.rss:6.0f} MB peak {run.written:9.1f} MB written ({run.written * 1e6 / lines:,.0f} B/line)"
    print(text + note, flush=True)
    return rate


def print_starts(run, root):
    """When each job that ran began (its first console message) and when the run ended."""
    names, skipped = job_names(root)
    parts = []
    for index, (first, _) in sorted(run.spans.items(), key=lambda item: item[1][0]):
        if index not in skipped:
            parts.append(f"{names[index] if index < len(names) else f'job {index}'} {first:.1f}")
    if parts:
        print("    jobs began at (s): " + ", ".join(parts) + f"; end {run.seconds:.1f}", flush=True)
    # What each job wrote: the written count at its first message to the
    # next job's (the last job's to the run's end).
    starts = sorted((first, index) for index, (first, _) in run.spans.items() if index not in skipped)
    written = []
    for k, (_, index) in enumerate(starts):
        begin = run.job_written.get(index)
        end = run.job_written.get(starts[k + 1][1]) if k + 1 < len(starts) else run.written
        if begin is not None and end is not None:
            name = names[index] if index < len(names) else f"job {index}"
            written.append(f"{name} {end - begin:.0f}")
    if written:
        print("    MB written by job: " + ", ".join(written), flush=True)


def job_seconds(run, root, job):
    """Seconds from the job's first console message to the first one of a later job of the chain that began
    after it (the next job of its own branch), or to the end."""
    names, skipped = job_names(root)
    starts = {index: first for index, (first, _) in run.spans.items() if index not in skipped}
    for index, first in starts.items():
        if index < len(names) and names[index] == job:
            later = [other for i, other in starts.items() if i > index and other >= first]
            return (min(later) if later else run.seconds) - first
    return None


def compare_upload(run, root, work):
    """The upload job of a run beside SQLite's own bulk load of the same rows and indexes."""
    upload = job_seconds(run, root, "Upload")
    databases = glob.glob(os.path.join(root, DATABASE_DIR, "*.db"))
    if upload is None or len(databases) != 1 or not os.path.exists(SQLITE_BULK_LOAD):
        print("    (no upload to compare, or no bench/SqliteBulkLoad built)", flush=True)
        return None
    out = subprocess.run([SQLITE_BULK_LOAD, databases[0], os.path.join(work, "sqlite-bulk-load.db")],
                         capture_output=True, text=True)
    m = re.search(r"total ([0-9.]+)", out.stdout)
    if out.returncode != 0 or not m:
        raise SystemExit(f"SqliteBulkLoad failed: {out.stderr.strip()}")
    baseline = float(m.group(1))
    print(f"    upload job {upload:.2f} s; SQLite's own bulk load of its rows and indexes {baseline:.2f} s "
          f"({out.stdout.strip()}): {upload / baseline:.2f}x", flush=True)
    return upload / baseline


def measure_ours(binary, root, lines, cpus, project, label, base_rate, repeat):
    """A first use, then the best of repeat warm runs; returns (first, warm)."""
    whole = project == FULL_PROJECT
    clear_outputs(root)
    first = ours(binary, root, cpus, project, whole)
    row(f"{label}, first use", first.seconds, lines, base_rate, first)
    if whole:
        print_starts(first, root)
    warm = min((ours(binary, root, cpus, project, whole) for _ in range(repeat)), key=lambda r: r.seconds)
    row(f"{label}, warm", warm.seconds, lines, base_rate, warm)
    if whole:
        print_starts(warm, root)
    return first, warm


def ceiling(args, binary, work, size, parts):
    """Splits the portfolio over one per CPU; all run pinned together."""
    roots = []
    lines = 0
    for i in range(parts):
        root = os.path.join(work, f"ceiling-{size}-{i}")
        lines += make_portfolio(args, root, max(1, size // parts))
        ours(binary, root, {i}, FRONT_END_PROJECT)  # untimed warm-up: every part's outputs exist
        roots.append(root)
    start = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(max_workers=parts) as pool:
        runs = list(pool.map(lambda ir: ours(binary, ir[1], {ir[0]}, FRONT_END_PROJECT), enumerate(roots)))
    return time.perf_counter() - start, lines, runs


def measure_cobc(root, lines, n, repeat):
    """The four cobc rows; returns the rates of the programs as they stand (one core, all)."""
    programs = cobol_files(root, portfolio_gen.COBOL_DIR)
    includes = copybook_folders(root)
    rates = []
    with tempfile.TemporaryDirectory() as tmp:
        stubbed = stubbed_inputs(root, tmp)
        for label, files, folders in (("as they stand", programs, includes), ("EXEC stubbed", stubbed, [tmp])):
            for mode, parallel in (("one core", 1), (f"{n} processes", n)):
                seconds, refused = min(cobc_time(files, folders, tmp, parallel) for _ in range(repeat))
                note = f"  ({refused} of {len(files)} refused)" if refused else ""
                rates.append(row(f"cobc {label}, {mode}", seconds, lines, None, None, note))
    return rates[0], rates[1]


def measure(args, binary, size):
    """Prints the rows of one size; returns the figures the goals are read from."""
    root = os.path.join(args.work, f"portfolio-{size}")
    lines = make_portfolio(args, root, size)
    n = cpu_count()
    what = f"{size} copies" if args.portfolio == "genapp" else f"{size} units"
    print(f"{what}: {lines:,} COBOL lines, {n} CPUs", flush=True)
    cobc_one, cobc_all = measure_cobc(root, lines, n, args.repeat)
    figures = {"size": what, "lines": lines}
    projects = [("front end", FRONT_END_PROJECT)]
    if not args.front_end:
        projects.append(("whole chain", FULL_PROJECT))
    for name, project in projects:
        for mode, cpus, base in (("one core", {0}, cobc_one), ("all cores", None, cobc_all)):
            first, warm = measure_ours(binary, root, lines, cpus, project, f"ours, {name}, {mode}", base,
                                       args.repeat)
            figures[(name, mode)] = {"first": first, "warm": warm, "ratio": lines / warm.seconds / base,
                                     "first_ratio": lines / first.seconds / base}
            if project == FULL_PROJECT and cpus is None:
                figures["upload_ratio"] = compare_upload(warm, root, args.work)
    if args.ceiling:
        span, ceiling_lines, runs = ceiling(args, binary, args.work, size, n)
        top = row(f"ceiling ({n} x one core)", span, ceiling_lines, cobc_all)
        share = lines / figures[("front end", "all cores")]["warm"].seconds / top
        print(f"  front end, all cores, warm / ceiling: {share:.2f} (peak of a part "
              f"{max(r.rss for r in runs):.0f} MB)", flush=True)
    return figures


def summary(results, front_end_only):
    print("Against the goals (warm; first use in brackets):")
    for f in results:
        fe_one, fe_all = f[("front end", "one core")], f[("front end", "all cores")]
        print(f"  {f['size']}: front end one core {fe_one['ratio']:.2f}x cobc ({fe_one['first_ratio']:.2f}x), "
              f"all cores {fe_all['ratio']:.2f}x {cpu_count()} cobc processes ({fe_all['first_ratio']:.2f}x) "
              f"(goal {GOAL_FRONT_END_VS_COBC:g}x)", flush=True)
        peaks = [r.rss for key, v in f.items() if isinstance(key, tuple) for r in (v["first"], v["warm"])]
        if not front_end_only:
            ch_one, ch_all = f[("whole chain", "one core")], f[("whole chain", "all cores")]
            print(f"    whole chain all cores {ch_all['warm'].seconds:.2f} s = "
                  f"{ch_all['warm'].seconds / fe_all['warm'].seconds:.2f}x the front end's wall "
                  f"({ch_all['first'].seconds / fe_all['first'].seconds:.2f}x) "
                  f"(goal <= {GOAL_CHAIN_VS_FRONT_END:g}x); all cores vs one core "
                  f"{ch_one['warm'].seconds / ch_all['warm'].seconds:.2f}x "
                  f"({ch_one['first'].seconds / ch_all['first'].seconds:.2f}x) (goal >= {GOAL_CHAIN_SCALING:g}x)",
                  flush=True)
            if f.get("upload_ratio"):
                print(f"    upload job {f['upload_ratio']:.2f}x SQLite's own bulk load (goal <= "
                      f"{GOAL_UPLOAD_VS_SQLITE:g}x)", flush=True)
            print(f"    whole chain written {ch_all['warm'].written * 1e6 / f['lines']:,.0f} B/line "
                  f"({ch_all['first'].written * 1e6 / f['lines']:,.0f}) (goal <= {GOAL_BYTES_PER_LINE:,} B)",
                  flush=True)
        print(f"    peak RSS {max(peaks):.0f} MB (goal < {GOAL_PEAK_MB} MB)", flush=True)
    if len(results) > 1:
        key = ("front end", "one core")
        times = [f[key]["warm"].seconds / f["lines"] for f in results]
        print(f"  front end one core, time per line, largest / smallest size: {times[-1] / times[0]:.2f} "
              f"(goal <= {GOAL_TIME_PER_LINE_GROWTH:g})", flush=True)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(REPO, "build", "release", "app", "VelderMigrix"))
    ap.add_argument("--portfolio", choices=("genapp", "generated"), default="genapp")
    ap.add_argument("--genapp", help="the GenApp source folder (base/src of cicsdev/cics-genapp)")
    ap.add_argument("--copies", type=int, nargs="+", default=[16, 64])
    ap.add_argument("--units", type=int, nargs="+", default=[48, 768])
    ap.add_argument("--work", default=os.path.join(REPO, "build", "bench-whole"))
    ap.add_argument("--repeat", type=int, default=2)
    ap.add_argument("--front-end", action="store_true",
                    help="the front end alone (preprocess, model, link, report), not the whole chain")
    ap.add_argument("--ceiling", action="store_true",
                    help="also the front end split over one one-core process per CPU")
    args = ap.parse_args(argv)
    if not shutil.which("cobc"):
        raise SystemExit("cobc (GnuCOBOL) is not installed")
    if args.portfolio == "genapp":
        if not args.genapp or not os.path.isdir(args.genapp):
            raise SystemExit("give the GenApp source folder with --genapp (base/src of cicsdev/cics-genapp)")
        args.genapp = os.path.abspath(args.genapp)
    args.work = os.path.abspath(args.work)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    RUN_ENV["XDG_CONFIG_HOME"] = os.path.join(args.work, "config")
    sizes = args.copies if args.portfolio == "genapp" else args.units
    binary = os.path.abspath(args.bin)
    results = [measure(args, binary, size) for size in sizes]
    summary(results, args.front_end)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
