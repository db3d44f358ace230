#!/usr/bin/env python3
"""Whole-program timings of geoscreen (scripts/bench-geoscreen.sh runs it).

    screening.py GEOSCREEN PEERS_DIR WORK_DIR ROUNDS RUNS

1. The survey table of 100,000 rows and 20 element columns from the shared
   generator, screened whole by geoscreen and by the base-R peer, called as
   the peers' README says, alternating, ROUNDS runs each: the medians and
   their ratio (goal: geoscreen at least 10x faster). The peer draws no
   pages in this job, so geoscreen is given --plots none; its default PDF
   pages are timed against the peer's pages by bench-geoscreen-pages.sh.
2. geoscreen's peak resident memory on that table (the kernel's count for
   the child alone) against three times the table's numbers held as doubles,
   rows x element columns x 8 bytes (goal: under it).
3. A table of 1,000,000 rows and one element column, and its first 125,000,
   250,000 and 500,000 rows, run in turn RUNS times each, so a change in the
   machine's load falls on every length alike: time per row and per
   n log2 n, and each doubling's growth against the linear and the n log n
   one (goal: no step slower than n log n), in wall time and in CPU time.

Every run writes into an empty folder, as a first run does: replacing a
file by renaming onto it makes the file system flush it at once. Not a
test: the goals are reported; it fails only when a program fails.
"""
import csv
import math
import os
import shutil
import statistics
import subprocess
import sys
import time

MB = 1e6
LENGTHS = (125_000, 250_000, 500_000, 1_000_000)


class Run:
    """One child that must succeed: its wall time, CPU time and peak RSS."""

    def __init__(self, argv, folder):
        shutil.rmtree(folder, ignore_errors=True)
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        errors = child.stderr.read()
        _, status, usage = os.wait4(child.pid, 0)
        self.wall = time.perf_counter() - start
        self.cpu = usage.ru_utime + usage.ru_stime
        self.peak = usage.ru_maxrss * 1024  # the kernel counts KiB
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.stderr.write(errors.decode(errors="replace"))
            sys.exit(f"bench-geoscreen: {argv[0]} failed with status {code}")


def generate(peers, rows, columns, path):
    subprocess.run([sys.executable, os.path.join(peers, "gen_screen_table.py"), str(rows), str(columns), path],
                   check=True, stdout=subprocess.DEVNULL)


def table_shape(path):
    with open(path, newline="") as f:
        header = next(csv.reader(f))
        return sum(1 for _ in f), len(header) - 1


def against_r(geoscreen, peers, rounds):
    table = "survey.csv"
    generate(peers, 100_000, 20, table)
    programs = {
        "geoscreen": ([geoscreen, table, "-i", "id", "-o", "out-geoscreen", "--plots", "none"], "out-geoscreen"),
        "R": (["Rscript", os.path.join(peers, "screen.R"), table, "id", "out-r"], "out-r"),
    }
    runs = {name: [] for name in programs}
    for _ in range(rounds):
        for name, (argv, folder) in programs.items():
            runs[name].append(Run(argv, folder))

    rows, columns = table_shape(table)
    numbers = rows * columns * 8
    median = {name: statistics.median(r.wall for r in rs) for name, rs in runs.items()}
    peak = max(r.peak for r in runs["geoscreen"])
    print(f"bench-geoscreen: {rows} rows x {columns} element columns, {os.path.getsize(table) / MB:.1f} MB,"
          f" {rounds} alternating rounds each")
    for name, rs in runs.items():
        walls = [r.wall for r in rs]
        print(f"  {name:9s} median {median[name]:7.3f} s  (min {min(walls):.3f}, max {max(walls):.3f})"
              f"  peak RSS {max(r.peak for r in rs) / MB:6.1f} MB")
    ratio = median["R"] / median["geoscreen"]
    print(f"  ratio     geoscreen is {ratio:.1f}x faster than R (goal: at least 10x: {'met' if ratio >= 10 else 'NOT met'})")
    print(f"  memory    geoscreen's peak {peak / MB:.1f} MB; the numbers as doubles {numbers / MB:.1f} MB,"
          f" 3 times that {3 * numbers / MB:.1f} MB (goal: under it: {'met' if peak < 3 * numbers else 'NOT met'})")


def growth(geoscreen, peers, runs):
    generate(peers, LENGTHS[-1], 1, "single.csv")
    with open("single.csv", "rb") as f:
        lines = f.readlines()
    for n in LENGTHS:
        with open(f"single-{n}.csv", "wb") as out:
            out.writelines(lines[:n + 1])
    del lines
    argv = {n: [geoscreen, f"single-{n}.csv", "-i", "id", "-o", f"out-{n}", "-q", "--plots", "none"] for n in LENGTHS}
    for n in LENGTHS:  # a warm-up each, to have the tables in the page cache
        Run(argv[n], f"out-{n}")
    measured = {n: [] for n in LENGTHS}
    for _ in range(runs):
        for n in LENGTHS:
            measured[n].append(Run(argv[n], f"out-{n}"))

    print(f"bench-geoscreen: one element column, {runs} rounds over the lengths in turn (medians)")
    print(f"  {'rows':>9}  {'wall s':>7}  {'ns/row':>6}  {'ns/(n lg n)':>11}  {'step':>5}"
          f"  {'CPU s':>7}  {'ns/row':>6}  {'step':>5}  {'linear':>6}  {'n lg n':>6}")
    steps_met = True
    previous = None
    for n in LENGTHS:
        wall = statistics.median(r.wall for r in measured[n])
        cpu = statistics.median(r.cpu for r in measured[n])
        wall_step = cpu_step = linear = bound = ""
        if previous:
            m, w, c = previous
            b = n * math.log2(n) / (m * math.log2(m))
            wall_step, cpu_step = f"{wall / w:5.2f}", f"{cpu / c:5.2f}"
            linear, bound = f"{n / m:6.2f}", f"{b:6.2f}"
            steps_met = steps_met and wall / w <= b
        print(f"  {n:9d}  {wall:7.4f}  {wall / n * 1e9:6.1f}  {wall / (n * math.log2(n)) * 1e9:11.2f}  {wall_step:>5}"
              f"  {cpu:7.4f}  {cpu / n * 1e9:6.1f}  {cpu_step:>5}  {linear:>6}  {bound:>6}")
        previous = n, wall, cpu
    print(f"  goal: no step of the wall time slower than n log n: {'met' if steps_met else 'NOT met'}")


def main():
    geoscreen, peers, work, rounds, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
    os.chdir(work)
    against_r(geoscreen, peers, rounds)
    growth(geoscreen, peers, runs)


main()
