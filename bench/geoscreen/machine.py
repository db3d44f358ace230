#!/usr/bin/python3
"""geoscreen on the whole machine, side by side with its peers in one run.

1. The benchmark table at 100,000 x 20 and 1,000,000 x 20 rows x columns
   (gen_screen_table.py): geoscreen without pages and with its default PDF
   pages, R (screen.R, without and with pages), Python (screen.py, without
   and with pages) and the machine's limit (floor TABLE full CORES DIR),
   the runs alternating, ROUNDS of each, every run into an empty folder.
   Medians, CPU/wall, peak resident memory (/usr/bin/time -f %M) and the
   ratios the goals name: geoscreen without pages at most 1.3x the limit at
   10^6 x 20; at least 35x faster than R at 10^5 x 20; with pages at least
   25x faster than R with pages at 10^5 x 20.
2. The 10^7 x 50 table (the generator's 20 columns repeated to 50) with
   --sorted none --plots none: time and peak memory (goals: under 30 s and
   under 3,000,000 kB). Left out when BIG=0.
The load average is printed before each part: the machine may be shared.
Not a test: it fails only when a program fails.

usage: machine.py GEOSCREEN PEERS WORK ROUNDS ROWS... (ROWS: 100000 1000000)
"""
import os
import shutil
import statistics
import subprocess
import sys

geoscreen, peers, work, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
sizes = [int(r) for r in sys.argv[5:]] or [100_000, 1_000_000]
cores = len(os.sched_getaffinity(0))


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def timed(argv, folder):
    """Wall, user + system seconds and peak kB of one child, which must succeed."""
    shutil.rmtree(folder, ignore_errors=True)
    report = os.path.join(work, "time.txt")
    child = subprocess.run(["/usr/bin/time", "-o", report, "-f", "%e %U %S %M"] + argv,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=work)
    if child.returncode != 0:
        sys.exit(f"machine: {' '.join(argv)} failed ({child.returncode}):\n{child.stderr.decode()[-2000:]}")
    wall, user, system, peak = open(report).read().split()[-4:]
    return float(wall), float(user) + float(system), int(peak)


def floor_binary():
    binary = os.path.join(work, "floor")
    subprocess.run(["g++", "-O3", "-std=c++20", "-pthread", os.path.join(peers, "floor.cpp"), "-o", binary],
                   check=True)
    return binary


def side_by_side(table, programs):
    times = {name: [] for name in programs}
    for _ in range(rounds):
        for name, argv in programs.items():
            times[name].append(timed(argv(os.path.join(work, "out-" + name.replace(" ", "-"))),
                                     os.path.join(work, "out-" + name.replace(" ", "-"))))
    medians = {}
    for name, runs in times.items():
        wall = statistics.median(r[0] for r in runs)
        cpu = statistics.median(r[1] for r in runs)
        peak = max(r[2] for r in runs)
        medians[name] = wall
        print(f"  {name:24} {wall:8.2f} s  CPU/wall {cpu / wall:5.2f}  peak {peak:>9} kB   "
              f"(runs: {', '.join(f'{r[0]:.2f}' for r in runs)})")
    return medians


floor = floor_binary()
for rows in sizes:
    table = os.path.join(work, f"survey-{rows}.csv")
    subprocess.run(["python3", os.path.join(peers, "gen_screen_table.py"), str(rows), "20", table],
                   check=True, stdout=subprocess.DEVNULL)
    print(f"{rows} x 20 ({cores} cores, load {load()}), medians of {rounds}:")
    programs = {
        "geoscreen no pages": lambda out: [geoscreen, table, "-i", "id", "-q", "-o", out, "--plots", "none"],
        "geoscreen pdf pages": lambda out: [geoscreen, table, "-i", "id", "-q", "-o", out],
        "floor": lambda out: [floor, table, "full", str(cores), out],
        "R": lambda out: ["Rscript", os.path.join(peers, "screen.R"), table, "id", out],
        "R pages": lambda out: ["Rscript", os.path.join(peers, "screen.R"), table, "id", out, "pages"],
        "Python": lambda out: ["/usr/bin/python3", os.path.join(peers, "screen.py"), table, "id", out],
        "Python pages": lambda out: ["/usr/bin/python3", os.path.join(peers, "screen.py"), table, "id", out, "pages"],
    }
    m = side_by_side(table, programs)
    print(f"  geoscreen / floor {m['geoscreen no pages'] / m['floor']:.2f}x (goal at 10^6: at most 1.3x); "
          f"R / geoscreen {m['R'] / m['geoscreen no pages']:.1f}x (goal at 10^5: at least 35x); "
          f"R pages / geoscreen pages {m['R pages'] / m['geoscreen pdf pages']:.1f}x (goal at 10^5: at least 25x); "
          f"Python / geoscreen {m['Python'] / m['geoscreen no pages']:.1f}x")
    os.remove(table)

if os.environ.get("BIG", "1") != "0":
    table = os.path.join(work, "survey-big.csv")
    subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "wide_survey.py"),
                    os.path.join(peers, "gen_screen_table.py"), "10000000", "50", table], check=True)
    print(f"10^7 x 50, --sorted none --plots none (load {load()}):")
    wall, cpu, peak = timed([geoscreen, table, "-i", "id", "-q", "-o", os.path.join(work, "out-big"),
                             "--sorted", "none", "--plots", "none"], os.path.join(work, "out-big"))
    print(f"  geoscreen {wall:.1f} s (goal under 30 s)  CPU/wall {cpu / wall:.2f}  "
          f"peak {peak} kB (goal under 3,000,000 kB)")
