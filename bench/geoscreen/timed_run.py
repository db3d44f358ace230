"""The benchmark scripts' one way of timing a program: wall time of one
child, which must succeed, into an empty folder."""
import shutil
import subprocess
import sys
import time


def run(argv, folder, who):
    shutil.rmtree(folder, ignore_errors=True)
    start = time.perf_counter()
    child = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if child.returncode != 0:
        sys.stderr.write(child.stderr.decode(errors="replace"))
        sys.exit(f"{who}: {argv[0]} failed with status {child.returncode}")
    return elapsed
