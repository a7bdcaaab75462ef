#!/usr/bin/env python3
"""Whole-process figures of export and import, each beside cat doing the
same amount of reading and writing, in one run.

  speed   export of a 200,000-record log to a file, beside `cat` of that log
          to a file; history with filters beside export to /dev/null; the
          report beside `cat` of the report to a file; import of the exported CSV into an empty vehicle,
          beside `cat` of the CSV to a file. The runs alternate (A B A B ...)
          and each ratio is taken pair by pair, so a machine whose speed
          drifts still gives a fair ratio. The median of the runs is shown.
  memory  the peak resident memory of export and import over a log of
          1,000,000 records, beside the program doing nothing (--version)

Usage: run_commands.py [--program build/odovant] [--records 200000]
                       [--runs 11] [--memory-records 1000000] [--only speed|memory]

Times are wall-clock seconds (a monotonic clock around each child) and CPU
seconds (user + system, from the kernel's accounting of the reaped child).
Peak memory is the high-water mark /usr/bin/time reports (Debian's `time`).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run_whole_program import make_vehicle_dir  # noqa: E402


def run(command, cwd, stdout_path=None):
    """Runs a command in cwd, its output to stdout_path (or nowhere);
    returns (wall s, cpu s)."""
    out = os.open(stdout_path or os.devnull, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    null = os.open(os.devnull, os.O_WRONLY)
    previous = os.getcwd()
    try:
        os.chdir(cwd)
        start = time.monotonic()
        pid = os.posix_spawn(shutil.which(command[0]) or command[0], command, dict(os.environ),
                             file_actions=[(os.POSIX_SPAWN_DUP2, out, 1),
                                           (os.POSIX_SPAWN_DUP2, null, 2)])
        _, status, usage = os.wait4(pid, 0)
        wall = time.monotonic() - start
    finally:
        os.chdir(previous)
        os.close(out)
        os.close(null)
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        raise SystemExit("%s failed with status %d" % (" ".join(command), code))
    return wall, usage.ru_utime + usage.ru_stime


def paired(name, a, b, runs, against="cat of the same"):
    """Runs a() and b() in turn; prints their medians and the ratio."""
    a(), b()  # warm the page cache and the program
    results = []
    for _ in range(runs):
        results.append((a(), b()))
    wall_a = statistics.median(r[0][0] for r in results)
    wall_b = statistics.median(r[1][0] for r in results)
    cpu_a = statistics.median(r[0][1] for r in results)
    cpu_b = statistics.median(r[1][1] for r in results)
    ratio = statistics.median(r[0][0] / r[1][0] for r in results)
    print("%-44s %8.1f ms wall %8.1f ms cpu" % (name, wall_a * 1000, cpu_a * 1000))
    print("%-44s %8.1f ms wall %8.1f ms cpu" % ("  " + against, wall_b * 1000, cpu_b * 1000))
    print("%-44s %8.1f   (median of the %d pairs' ratios)" % ("  wall time over " +
                                                              against.split()[0], ratio, runs))


def speed(program, records, runs):
    directory = make_vehicle_dir(records)
    try:
        log = os.path.join(directory, "Car1File.001")
        csv = os.path.join(directory, "out.csv")
        print("log of %d records: %d bytes; its CSV:" % (records, os.path.getsize(log)), end=" ")
        run([program, "export", "1"], directory, csv)
        print("%d bytes" % os.path.getsize(csv))

        paired("export 1 > out.csv",
               lambda: run([program, "export", "1"], directory, csv),
               lambda: run(["cat", log], directory, os.path.join(directory, "copy.bin")), runs)

        def import_once():
            target = os.path.join(directory, "Car2File.001")
            if os.path.exists(target):
                os.remove(target)
            return run([program, "import", "2", csv], directory)

        # A filtered history beside an export of the same log, both to
        # /dev/null; the report beside a cat of the report it writes.
        for filters in (["--match", "check 99999"],
                        ["--since", "1991-01-01", "--cost-over", "100", "--mileage", "1000-"]):
            paired("history 1 " + " ".join(filters),
                   lambda: run([program, "history", "1"] + filters, directory),
                   lambda: run([program, "export", "1"], directory), runs,
                   against="export 1 > /dev/null")
        html = os.path.join(directory, "report.html")
        paired("report 1 --no-print-limit -o report.html",
               lambda: run([program, "report", "1", "--no-print-limit", "-o", html], directory),
               lambda: run(["cat", html], directory, os.path.join(directory, "copy.html")), runs)

        paired("import 2 out.csv (into an empty vehicle)", import_once,
               lambda: run(["cat", csv], directory, os.path.join(directory, "copy.csv")), runs)
        with open(log, "rb") as a, open(os.path.join(directory, "Car2File.001"), "rb") as b:
            if a.read() != b.read():
                raise SystemExit("the imported log differs from the exported one")
    finally:
        shutil.rmtree(directory)


def peak(command, cwd, stdout_path=None):
    """The peak resident memory of a command in KiB, as /usr/bin/time reports
    it (the child forked from time's own small process: a child of this
    Python process would start its count from Python's size)."""
    report = os.path.join(cwd, ".peak")
    wall = run(["/usr/bin/time", "-f", "%M", "-o", report] + command, cwd, stdout_path)[0]
    with open(report) as handle:
        kib = int(handle.read().split()[-1])
    os.remove(report)
    return kib, wall


def memory(program, records):
    directory = make_vehicle_dir(records)
    try:
        csv = os.path.join(directory, "big.csv")
        two = os.path.join(directory, "two.csv")
        rows = [
            ("--version (the program doing nothing)", [program, "--version"], None),
            ("export 1 (csv) of %d records" % records, [program, "export", "1"], csv),
            ("export 1 --format json", [program, "export", "1", "-f", "json"], None),
            ("export 1 --format lubelogger", [program, "export", "1", "-f", "lubelogger"], None),
            ("history 1 --match 'check 99999'", [program, "history", "1", "--match",
                                                 "check 99999"], None),
            ("import 2 of %d rows into an empty vehicle" % records,
             [program, "import", "2", csv], None),
        ]
        for name, command, output in rows:
            kib, wall = peak(command, directory, output)
            print("%-52s %8d KiB peak %8.2f s" % (name, kib, wall))
        # Two rows that are not in the log: the first record's with other
        # mileages.
        with open(csv, encoding="utf-8") as handle:
            header = handle.readline()
            first = handle.readline().split(",", 2)
        with open(two, "w", encoding="utf-8") as handle:
            handle.write(header + "".join(",".join([first[0], mileage, first[2]])
                                          for mileage in ("0.25", "0.75")))
        kib, wall = peak([program, "import", "1", "--dry-run", two], directory)
        print("%-52s %8d KiB peak %8.2f s" % ("import 1 of 2 rows into the %d-record log" % records,
                                              kib, wall))
    finally:
        shutil.rmtree(directory)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "odovant"))
    parser.add_argument("--records", type=int, default=200000)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--memory-records", type=int, default=1000000)
    parser.add_argument("--only", choices=["speed", "memory"])
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)
    if arguments.only in (None, "speed"):
        speed(program, arguments.records, arguments.runs)
    if arguments.only in (None, "memory"):
        memory(program, arguments.memory_records)


if __name__ == "__main__":
    main()
