#!/usr/bin/env python3
"""Whole-process figures of `odovant due` beside `odovant list` on the same
files: five vehicles of 100,000 records each, every sheet with an interval,
months set and odometer readings, so that due works out every figure it
can (the next mileage, the next date, the pace over the most recent records
and the readings, the estimate).

  due reads the last record of each log and, for the pace, the most recent
  512: a fixed amount whatever the log's length. list reads the last record
  of each log. The runs alternate (A B A B ...) and the ratio is taken pair
  by pair; the medians are shown.

Usage: due_bench.py [--program build/odovant] [--records 100000] [--runs 21]
                    [--keep DIR]

--keep DIR makes the files in DIR (which must not exist) and leaves them
there, for timing with another tool; nothing is timed then.
"""

import argparse
import datetime
import os
import shutil
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run_commands import run  # noqa: E402
from run_whole_program import COLOUR_SET, mbf, text  # noqa: E402


def record(n, start):
    """Record n: one a day, 2 miles a day (a two-digit year, as the entry
    form stores it; the most recent read as this century's)."""
    day = start + datetime.timedelta(days=n - 1)
    return b"".join([
        mbf(1000.0 + 2.0 * n), text(day.strftime("%m/%d/%y"), 8),
        text("Oil, filter and check %d" % n, 50), text("Northside Motors", 25),
        text("Springfield", 25), mbf(49.95), text(str(n % 100000), 6), text("Invoice", 8),
        text("", 6), text("", 8)])


def make(directory, records):
    os.makedirs(directory)
    with open(os.path.join(directory, "Odovant.INI"), "wb") as f:
        f.write(COLOUR_SET)
    with open(os.path.join(directory, "CARNAMES.001"), "wb") as f:
        for name in ["Sedan", "Pickup", "Van", "Wagon", "Coupe"]:
            f.write(text(name, 33))
    # The last record falls a few days before today.
    start = datetime.date.today() - datetime.timedelta(days=records - 1 + 3)
    reminders = []
    for slot in range(1, 6):
        sheet = bytearray(b" " * 304)
        sheet[77:81] = mbf(3000.0 * slot)
        sheet[81:85] = bytes(4)
        sheet[203:207] = bytes(4)
        sheet[260:264] = bytes(4)
        with open(os.path.join(directory, "Veh%dStat.001" % slot), "wb") as f:
            f.write(bytes(sheet))
        with open(os.path.join(directory, "Car%dFile.001" % slot), "wb") as f:
            block = []
            for n in range(1, records + 1):
                block.append(record(n, start))
                if len(block) == 4096:
                    f.write(b"".join(block))
                    block = []
            f.write(b"".join(block))
        reminders.append("months %d %d" % (slot, 6 * slot))
        reminders.append("odometer %d %s %d" % (
            slot, datetime.date.today().isoformat(), 1000 + 2 * records + 4))
    with open(os.path.join(directory, "Odovant.due"), "w") as f:
        f.write("\n".join(reminders) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "odovant"))
    parser.add_argument("--records", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--keep")
    options = parser.parse_args()
    if options.keep:
        make(options.keep, options.records)
        return
    program = os.path.abspath(options.program)
    directory = os.path.join(tempfile.mkdtemp(prefix="odovant-due-"), "data")
    try:
        make(directory, options.records)
        # due exits 3 when a service is due; these files have none due.
        run([program, "due"], directory)
        run([program, "list"], directory)
        results = []
        for _ in range(options.runs):
            results.append((run([program, "due"], directory), run([program, "list"], directory)))
        for name, index in (("due", 0), ("list", 1)):
            print("%-6s %7.2f ms wall %7.2f ms cpu (median of %d)" % (
                name, 1000 * statistics.median(r[index][0] for r in results),
                1000 * statistics.median(r[index][1] for r in results), options.runs))
        print("due over list: %.2f (median of the pairs' ratios)"
              % statistics.median(r[0][0] / r[1][0] for r in results))
    finally:
        shutil.rmtree(os.path.dirname(directory))


if __name__ == "__main__":
    main()
