#!/usr/bin/env python3
"""The whole import of a CSV into an empty vehicle beside cat of the same file.

In a directory made by run_commands.py (or by hand: a vehicle 2 set up and
its rows in out.csv), runs in turn, whole processes through sh:
  A: rm -f Car2File.001; exec PROGRAM import 2 out.csv
  B: exec cat out.csv > copy.csv          (or, with --old, the import of OLD
                                           into vehicle 3)
and prints the medians and the median of the pairs' ratios (wall and cpu,
the cpu from the children's rusage).
"""

import argparse
import os
import resource
import statistics
import subprocess
import time


def timed(command, directory):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(["sh", "-c", command], cwd=directory, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--dir", required=True, help="the directory with out.csv")
    parser.add_argument("--old", help="another build's program, imported into vehicle 3 as B")
    parser.add_argument("--runs", type=int, default=11, help="pairs (default 11)")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    a = f"rm -f Car2File.001; exec {program} import 2 out.csv"
    if args.old:
        b = f"rm -f Car3File.001; exec {os.path.abspath(args.old)} import 3 out.csv"
    else:
        b = "exec cat out.csv > copy.csv"
    timed(a, args.dir)  # a warm-up run of each, not counted
    timed(b, args.dir)
    pairs = []
    for _ in range(args.runs):
        pairs.append((timed(a, args.dir), timed(b, args.dir)))
    print(f"A: {a}\nB: {b}\npairs: {args.runs}")
    for name, k in (("wall", 0), ("cpu", 1)):
        a_median = statistics.median(p[0][k] for p in pairs)
        b_median = statistics.median(p[1][k] for p in pairs)
        ratio = statistics.median(p[0][k] / p[1][k] for p in pairs if p[1][k] > 0)
        print(f"{name}: A {a_median:.3f} s, B {b_median:.3f} s, A/B {ratio:.2f} "
              "(median of the pairs)")


if __name__ == "__main__":
    main()
