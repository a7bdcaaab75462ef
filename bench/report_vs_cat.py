#!/usr/bin/env python3
"""The service-history report beside a cat of its own output, as whole processes.

Writes a vehicle directory with a long log (the records of
run_whole_program.py), has the program write its report of it once, then runs,
in turn, the report to OUT.html and `sh -c 'cat OUT.html > COPY'`, each timed
from its start to its reaping (wall, and user + system time from wait4). Each
replaces what the run before it left, as a user making the report again
would: the report renames its new file over the old one, the cat truncates
its copy. With --fresh both outputs are removed before each run instead, so
neither pays for letting go of an old file. Prints the medians, and the
median, least and largest of the pair-by-pair ratios.

  python3 bench/report_vs_cat.py --program build/odovant --records 1000000 --runs 9
"""

import argparse
import os
import shutil
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run_whole_program import make_vehicle_dir  # noqa: E402


def timed(command):
    """Runs a command, its output to nowhere; returns (wall s, cpu s)."""
    null = os.open(os.devnull, os.O_RDWR)
    try:
        start = time.monotonic()
        pid = os.posix_spawn(shutil.which(command[0]) or command[0], command, dict(os.environ),
                             file_actions=[(os.POSIX_SPAWN_DUP2, null, 0),
                                           (os.POSIX_SPAWN_DUP2, null, 1),
                                           (os.POSIX_SPAWN_DUP2, null, 2)])
        _, status, usage = os.wait4(pid, 0)
        wall = time.monotonic() - start
    finally:
        os.close(null)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise SystemExit("%s failed with status %d" % (" ".join(command), code))
    return wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "odovant"))
    parser.add_argument("--records", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--fresh", action="store_true",
                        help="remove both outputs before each run")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    directory = make_vehicle_dir(args.records)
    try:
        out = os.path.join(directory, "OUT.html")
        copy = os.path.join(directory, "COPY")
        report = [program, "-C", directory, "report", "1", "--no-print-limit", "--date",
                  "2026-12-26", "-o", out]
        cat = ["sh", "-c", "cat '%s' > '%s'" % (out, copy)]

        def fresh():
            if args.fresh:
                for path in (out, copy):
                    if os.path.exists(path):
                        os.remove(path)

        timed(report)  # the page cache warm, and a report to copy
        timed(cat)
        size = os.path.getsize(out)
        pairs = []
        for _ in range(args.runs):
            fresh()
            a = timed(report)
            if args.fresh and os.path.exists(copy):
                os.remove(copy)
            b = timed(cat)
            pairs.append((a, b))
        print("log of %d records, report of %d bytes, %d pairs%s" %
              (args.records, size, args.runs, ", fresh outputs" if args.fresh else ""))
        for name, index in (("report", 0), ("cat of its output", 1)):
            print("%-20s %8.1f ms wall %8.1f ms cpu (medians)" %
                  (name, statistics.median(p[index][0] for p in pairs) * 1000,
                   statistics.median(p[index][1] for p in pairs) * 1000))
        for what, index in (("wall", 0), ("cpu", 1)):
            ratios = sorted(p[0][index] / p[1][index] for p in pairs)
            print("report / cat, %-4s  %.2f (%.2f-%.2f)" %
                  (what, statistics.median(ratios), ratios[0], ratios[-1]))
    finally:
        shutil.rmtree(directory)


if __name__ == "__main__":
    main()
