#!/usr/bin/env python3
"""Mutation fuzzing of the geoscreen command, end to end.

Each run takes a real table (the shipped examples and test tables, and a
few made here), mutates its bytes, picks random options and runs geoscreen
(best the sanitizer build: make asan) in a scratch folder whose output
folder may already hold an earlier run, or a decoy. A run is a finding when:
a sanitizer reports, the program dies of a signal or hangs, the status is
not 0, 1 or 2, the output folder is not one run whole (status 0 or 1: the
marker, summary.csv and anomalies.csv there and no hidden folder left
beside it; status 2: the folder exactly as before), or the JSON on standard
output does not parse.

Usage: scripts/fuzz-command.py [--runs N] [--jobs J] [--seed S] [--program PATH] [--keep DIR]
Not part of make test; the findings' inputs are kept under --keep.
"""
import argparse
import hashlib
import json
import multiprocessing
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SEEDS = [os.path.join(ROOT, "examples", name) for name in ("survey.csv", "SURVEY.DAT")]
SEEDS += [os.path.join(ROOT, "tests", "geoscreen", "data", "STREAM.DAT")]

MADE = [
    b"# Soil survey\nsample,Cu,Zn,Cr\nMEU-001,5,3,5\nMEU-002,100,n.d.,5\nMEU-003,2,20,5\nMEU-004,8,6,5\n"
    b"MEU-005,17,1,5\nMEU-006,1,100,5\nMEU-007,10,,5\nMEU-008,3,8,5\nMEU-009,6,2,5\nMEU-010,9,7,NA\n",
    b"sample;As;Sb;Hg\nT-01;4.5;0.8;0.1\nT-02;12;0.5;0.1\nT-03;3.1;2.9;0.1\nT-04;6;<0.2;0.1\nT-05;48;1.1;0.1\n"
    b"T-06;5.2;0.6;0.1\nT-07;2.8;0.9;0.1\nT-08;7.7;14;0.1\nT-09;3.9;;0.1\nT-10;5,5;0.7;0.1\n",
    b"id\tAu\tAg\r\n1\t0.01\t-0.5\r\n2\t0.2\t3\r\n3\t<0.005\t4\r\n4\t1e3\t>100\r\n5\t0.3\t\"7\"\r\n",
]

# Bytes a mutation likes to put in: delimiters, quotes, line ends, codes,
# signs, control characters, pieces of UTF-8 and of numbers.
PIECES = [b",", b";", b"\t", b" ", b"\"", b"\n", b"\r\n", b"\r", b"NA", b"n.d.", b"<", b">", b"-", b"--", b"?",
          b"1e308", b"1e-320", b"-0", b"nan", b"inf", b"0x1p3", b"\x00", b"\x1b[31m", b"\xef\xbb\xbf", b"\xc3",
          b"\xff", b"#", b"1,5", b"99999999999999999999", b".", b"e", b"+", b"\x85", b"A" * 300]


def read_seeds():
    tables = [open(path, "rb").read() for path in SEEDS if os.path.exists(path)]
    return tables + MADE


def mutate(rng, data, others):
    data = bytearray(data)
    for _ in range(rng.choice([0, 1, 1, 1, 2, 3, 5, 10])):
        kind = rng.randrange(9)
        at = rng.randrange(len(data) + 1)
        if kind == 0 and data:  # flip a bit
            i = rng.randrange(len(data))
            data[i] ^= 1 << rng.randrange(8)
        elif kind == 1:  # a piece put in
            data[at:at] = rng.choice(PIECES)
        elif kind == 2 and data:  # a run taken out
            del data[at:at + rng.randrange(1, 64)]
        elif kind == 3 and data:  # a byte replaced
            data[rng.randrange(len(data))] = rng.randrange(256)
        elif kind == 4:  # a line repeated
            lines = bytes(data).split(b"\n")
            line = rng.choice(lines)
            lines.insert(rng.randrange(len(lines) + 1), line)
            data = bytearray(b"\n".join(lines))
        elif kind == 5:  # cut short
            del data[at:]
        elif kind == 6:  # lines of another table spliced in
            other = rng.choice(others).split(b"\n")
            start = rng.randrange(len(other))
            data[at:at] = b"\n".join(other[start:start + rng.randrange(1, 20)])
        elif kind == 7:  # a wide header
            data[0:0] = b",".join(b"h%d" % k for k in range(rng.randrange(2, 3000))) + b"\n"
        elif kind == 8:  # a field made long
            data[at:at] = bytes([rng.choice(b"0123456789.")]) * rng.randrange(1, 5000)
    return bytes(data)


def header_names(data):
    first = data.split(b"\n", 1)[0].replace(b"\0", b"").decode("utf-8", "replace")
    for d in (",", ";", "\t", " "):
        if d in first:
            return [name.strip() for name in first.split(d) if name.strip()]
    return [first.strip()] if first.strip() else []


def options(rng, data):
    names = header_names(data)
    args = []
    for _ in range(rng.choice([0, 0, 0, 0, 0, 1, 2, 3])):
        args += ["-c", rng.choice(names) if names and rng.random() < 0.9 else str(rng.randrange(0, 8))]
    if rng.random() < 0.25:
        args += ["-i", rng.choice(names) if names and rng.random() < 0.9 else str(rng.randrange(0, 4))]
    flags = [["--log"], ["--no-header"], ["--log-axis"], ["--html"], ["-q"], ["--force"],
             ["--detection-limit", rng.choice(["half", "value", "drop", "HALF", "half", "x"])],
             ["--negatives", rng.choice(["value", "detection-limit", "value", "no"])],
             ["--delimiter", rng.choice(["comma", "semicolon", "tab", "space", "comma", "pipe"])],
             ["--alpha", rng.choice(["0.05", "0.5", "1e-9", "0.2", "0.01", "0", "nan"])],
             ["--max-columns", rng.choice(["1", "2", "5", "2000", "3", "0"])],
             ["--wait", rng.choice(["0", "0.1", "0", "-1"])]]
    for flag in flags:
        if rng.random() < 0.15:
            args += flag
    # Pages are slow in the sanitizer build: mostly none, at times the rest.
    plots = rng.choice(["none"] * 6 + ["pdf", "svg", "png"])
    args += ["--plots", plots]
    if plots == "png":
        args += ["--dpi", rng.choice(["10", "20"])]
    args += ["--format", rng.choice(["text", "csv", "json", "json"])]
    return args


def snapshot(folder):
    if not os.path.lexists(folder):
        return None
    if os.path.islink(folder) or not os.path.isdir(folder):
        return ("not a folder", os.path.islink(folder))
    found = {}
    for base, dirs, files in os.walk(folder):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(base, d))]:
            path = os.path.join(base, name)
            rel = os.path.relpath(path, folder)
            if os.path.islink(path):
                found[rel] = "link " + os.readlink(path)
            else:
                with open(path, "rb") as f:
                    found[rel] = hashlib.sha1(f.read()).hexdigest()
    return found


def one_run(job):
    program, seed, keep = job
    rng = random.Random(seed)
    tables = read_seeds()
    data = mutate(rng, rng.choice(tables), tables)
    args = options(rng, data)
    work = tempfile.mkdtemp(prefix="fuzz-command-")
    try:
        with open(os.path.join(work, "t.csv"), "wb") as f:
            f.write(data)
        target = os.path.join(work, "out")
        # The target beforehand: none, an earlier run, a folder of the
        # user's, a file, or a link.
        before_kind = rng.choice(["none"] * 4 + ["earlier"] * 4 + ["mine", "file", "link"])
        if before_kind == "earlier":
            subprocess.run([program, "-q", "--plots", "none", "t.csv", "-o", "out"], cwd=work,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
            if not os.path.exists(target):
                os.mkdir(target)
                open(os.path.join(target, ".geoscreen"), "w").write("geoscreen\n")
        elif before_kind == "mine":
            os.mkdir(target)
            open(os.path.join(target, "summary.csv"), "w").write("mine\n")
        elif before_kind == "file":
            open(target, "w").write("a file\n")
        elif before_kind == "link":
            os.mkdir(os.path.join(work, "elsewhere"))
            os.symlink(os.path.join(work, "elsewhere"), target)
        before = snapshot(target)
        argv = [program] + args + ["-o", "out", "t.csv"]
        env = dict(os.environ, SOURCE_DATE_EPOCH="1766534400",
                   ASAN_OPTIONS="detect_leaks=1:abort_on_error=0",
                   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        start = time.time()
        try:
            done = subprocess.run(argv, cwd=work, env=env, capture_output=True, timeout=300)
        except subprocess.TimeoutExpired:
            return finding(keep, seed, data, argv, "hang (300 s)", "")
        seconds = time.time() - start
        err = done.stderr.decode("utf-8", "replace")
        problems = []
        if "Sanitizer" in err or "runtime error:" in err:
            problems.append("sanitizer report")
        if done.returncode < 0:
            problems.append("signal %d" % -done.returncode)
        elif done.returncode not in (0, 1, 2):
            problems.append("status %d" % done.returncode)
        leftovers = [n for n in os.listdir(work) if n.startswith(".out.geoscreen-")]
        if leftovers:
            problems.append("hidden folders left: %s" % leftovers)
        if done.returncode in (0, 1):
            for name in (".geoscreen", "summary.csv", "anomalies.csv"):
                if not os.path.isfile(os.path.join(target, name)):
                    problems.append("no %s in the folder" % name)
            if "json" in args[args.index("--format") + 1]:
                try:
                    json.loads(done.stdout)
                except ValueError as e:
                    problems.append("JSON does not parse: %s" % e)
        elif done.returncode == 2 and snapshot(target) != before:
            problems.append("status 2 but the folder changed")
        if problems:
            return finding(keep, seed, data, argv, "; ".join(problems), err)
        return ("ok", seed, done.returncode, seconds)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def finding(keep, seed, data, argv, what, err):
    os.makedirs(keep, exist_ok=True)
    with open(os.path.join(keep, "seed-%d.csv" % seed), "wb") as f:
        f.write(data)
    with open(os.path.join(keep, "seed-%d.txt" % seed), "w") as f:
        f.write("%s\n%s\n\n%s\n" % (what, " ".join(argv), err[-20000:]))
    return ("finding", seed, what, 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=1000)
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--program", default=os.path.join(ROOT, "build-asan", "geoscreen", "geoscreen"))
    parser.add_argument("--keep", default=os.path.join(ROOT, "build-asan", "fuzz-command-findings"))
    a = parser.parse_args()
    a.program = os.path.abspath(a.program)
    jobs = [(a.program, a.seed * 1_000_000 + k, a.keep) for k in range(a.runs)]
    statuses = {}
    findings = []
    start = time.time()
    with multiprocessing.Pool(a.jobs) as pool:
        for n, result in enumerate(pool.imap_unordered(one_run, jobs, chunksize=4), 1):
            if result[0] == "finding":
                findings.append(result)
                print("finding: seed %d: %s" % (result[1], result[2]), flush=True)
            else:
                statuses[result[2]] = statuses.get(result[2], 0) + 1
            if n % 500 == 0:
                print("%d runs, %d findings, %.0f s" % (n, len(findings), time.time() - start), flush=True)
    print("%d runs in %.0f s: statuses %s; %d findings%s" % (
        a.runs, time.time() - start, dict(sorted(statuses.items())), len(findings),
        " (inputs in %s)" % a.keep if findings else ""))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
