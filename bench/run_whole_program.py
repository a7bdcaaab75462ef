#!/usr/bin/env python3
"""Whole-program figures of Odovant, each a ratio to its reference measured
side by side in the same run (the two alternate, run by run).

  start-up   the process started in an 80x25 pseudo-terminal until its first
             screen is drawn, beside `less` showing a file's first screen
  exit       the last key ("7", ENTER at the menu) until the process is
             reaped, beside `less` quitting on "q" in the same way
  first page the vehicle number typed at the chooser until the first history
             page has arrived, with logs of 100 and 100,000 records
  no data    the vehicle number typed at the chooser until the "No data"
             notice of an empty log has arrived, beside the first history
             page of a 100-record log
  long logs  whole visits over 100 and 100,000 records as one process each
             (keys from a pipe): the history viewer alone, and with the
             printed history, the cost analysis screen and the printed cost
             analysis added, each beside the visit without it and beside a
             process reading the log file front to back (cat); the peak
             resident memory of each process, as wait4 reports it; and the
             least the printed history's file output can cost: its bytes
             written in its pieces (one write a page prompt), beside cat

The terminal bytes are worked out by bench/least_bytes.py.

Usage: run_whole_program.py [--program build/odovant] [--runs 15] [--json out.json]
                            [--only startup|exit|first_page|no_data|long_logs]
                            [--records 100,100000,1000000]
       run_whole_program.py --visit-dir DIR --records 1000000

Needs Python 3 with pyte (Debian's python3-pyte) for the pseudo-terminal
figures, and `less` for the start-up reference.
"""

import argparse
import json
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import fcntl
import termios

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

COLOUR_SET = bytes([0x01, 0x00, 0x04, 0x00, 0x17, 0x00, 0x14, 0x00, 0x10, 0x00])
RECORD_LENGTH = 144


# ---------------------------------------------------------------- files

def mbf(value):
    """A float as the 4-byte single of the Microsoft Binary Format."""
    if value == 0:
        return bytes(4)
    bits = struct.unpack("<I", struct.pack("<f", value))[0]
    sign = bits >> 31
    exponent = (bits >> 23) & 0xFF
    fraction = bits & 0x7FFFFF
    return bytes([fraction & 0xFF, (fraction >> 8) & 0xFF,
                  ((fraction >> 16) & 0x7F) | (sign << 7), exponent + 2])


def text(value, width):
    return value.encode("ascii")[:width].ljust(width, b" ")


def record(n):
    number = str(n)
    return b"".join([
        mbf(500.0 + 9.5 * n),
        text("03/15/91", 8),
        text("Oil, filter, lube, rotation and brake check " + number, 50),
        text("Northside Motors " + number, 25),
        text("Springfield, Route 66", 25),
        mbf(1.99 + (n * 37) % 999),
        text(number, 6), text("Invoice", 8),
        text("W" + number, 6), text("Warranty", 8),
    ])


def make_vehicle_dir(records):
    """A directory with the settings, names, vehicle 1's sheet and a log."""
    directory = tempfile.mkdtemp(prefix="odovant-whole-")
    with open(os.path.join(directory, "Odovant.INI"), "wb") as f:
        f.write(COLOUR_SET)
    with open(os.path.join(directory, "CARNAMES.001"), "wb") as f:
        for name in ["1990 Sedan", "Pickup", "Van", "Wagon", "Coupe"]:
            f.write(text(name, 33))
    sheet = bytearray(b" " * 304)
    sheet[77:81] = mbf(3000.0)   # service interval
    sheet[81:85] = mbf(500.0)    # purchase mileage
    sheet[203:207] = bytes(4)
    sheet[260:264] = bytes(4)
    with open(os.path.join(directory, "Veh1Stat.001"), "wb") as f:
        f.write(bytes(sheet))
    with open(os.path.join(directory, "Car1File.001"), "wb") as f:
        block = []
        for n in range(1, records + 1):
            block.append(record(n))
            if len(block) == 4096:
                f.write(b"".join(block))
                block = []
        f.write(b"".join(block))
    return directory


# ---------------------------------------------------------------- machine

def machine():
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return {"nproc": os.cpu_count(), "cpu": model}


# ---------------------------------------------------------------- start-up

def first_screen_seconds(argv, cwd, marker, quiet=0.25, timeout=5.0):
    """Seconds from starting the process in an 80x25 pseudo-terminal to the
    last byte of its first screen: the output that has arrived, once marker
    is among it, before the program goes quiet waiting for a key."""
    environment = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
    size = struct.pack("HHHH", 25, 80, 0, 0)
    start = time.monotonic()
    pid, fd = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, size)
            os.chdir(cwd)
            os.execve(argv[0], argv, environment)
        finally:
            os._exit(127)
    output = bytearray()
    last = None
    try:
        until = start + timeout
        while time.monotonic() < until:
            ready, _, _ = select.select([fd], [], [], quiet)
            if not ready:
                if marker in output:
                    break
                continue
            try:
                data = os.read(fd, 65536)
            except OSError:
                break
            if not data:
                break
            output.extend(data)
            last = time.monotonic()
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
    if marker not in output or last is None:
        raise RuntimeError("no first screen from %s" % argv[0])
    return last - start


def median_ratio(ours, theirs):
    """The median of the run-by-run ratios of two interleaved series."""
    return statistics.median(x / y for x, y in zip(ours, theirs))


def side_by_side(runs, ours, theirs, names):
    """Times ours() and theirs() in turn, runs times each: the medians in ms
    under names, and the median of the run-by-run ratios."""
    a, b = [], []
    for _ in range(runs):
        a.append(ours())
        b.append(theirs())
    return {names[0]: 1e3 * statistics.median(a), names[1]: 1e3 * statistics.median(b),
            "ratio": median_ratio(a, b), "runs": runs}


def measure_startup(program, runs):
    less = shutil.which("less")
    if not less:
        return {"skipped": "less is not installed"}
    directory = make_vehicle_dir(1)
    try:
        page = os.path.join(directory, "page.txt")
        with open(page, "w") as f:
            f.write("Odovant start-up reference\n" * 10)
        return side_by_side(
            runs,
            lambda: first_screen_seconds([program], directory, b"Press ENTER to continue..."),
            lambda: first_screen_seconds([less, page], directory, b"Odovant start-up reference"),
            ("odovant_ms", "less_ms"))
    finally:
        shutil.rmtree(directory, ignore_errors=True)


# ---------------------------------------------------------------- exit

def exit_seconds(argv, cwd, keys, marker, quit_key, quiet=0.25, timeout=5.0):
    """Seconds from typing quit_key to the process being reaped, in an 80x25
    pseudo-terminal: keys are typed first, one at a time, each once the
    output has gone quiet, and quit_key once marker has been drawn and the
    output is quiet again. The little the process writes as it ends fits the
    terminal's buffer, so it is reaped without reading it."""
    environment = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
    size = struct.pack("HHHH", 25, 80, 0, 0)
    pid, fd = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, size)
            os.chdir(cwd)
            os.execve(argv[0], argv, environment)
        finally:
            os._exit(127)
    output = bytearray()

    def read_until_quiet(until):
        while time.monotonic() < until:
            ready, _, _ = select.select([fd], [], [], quiet)
            if not ready:
                return
            try:
                data = os.read(fd, 65536)
            except OSError:
                return
            if not data:
                return
            output.extend(data)

    try:
        for key in keys:
            read_until_quiet(time.monotonic() + timeout)
            os.write(fd, key)
        read_until_quiet(time.monotonic() + timeout)
        if marker not in output:
            raise RuntimeError("%s did not reach %r" % (argv[0], marker))
        start = time.monotonic()
        os.write(fd, quit_key)
        os.waitpid(pid, 0)
        seconds = time.monotonic() - start
        pid = 0
    finally:
        if pid:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(fd)
    return seconds


def measure_exit(program, runs):
    """The program's end from its last key ("7" and ENTER at the menu, the
    ENTER timed) beside less quitting ("q") on the same terminal, in turn."""
    less = shutil.which("less")
    if not less:
        return {"skipped": "less is not installed"}
    directory = make_vehicle_dir(1)
    try:
        page = os.path.join(directory, "page.txt")
        with open(page, "w") as f:
            f.write("Odovant exit reference\n" * 10)
        return side_by_side(
            runs,
            lambda: exit_seconds([program], directory, [b"\r", b"7"], b"Choice number:", b"\r"),
            lambda: exit_seconds([less, page], directory, [], b"Odovant exit reference", b"q"),
            ("odovant_ms", "less_ms"))
    finally:
        shutil.rmtree(directory, ignore_errors=True)


# ---------------------------------------------------------------- first page

def chooser_answer_seconds(ptyharness, program, directory, vehicle, marker):
    """Seconds from typing the vehicle number at the chooser (menu choice 2)
    to the last byte of the screen it leads to: marker shows on it, and the
    drawing ends by showing the cursor."""
    p = ptyharness.PtyProgram([program], directory)
    try:
        if not p.wait_for_text("Press ENTER to continue..."):
            raise RuntimeError("no title screen")
        p.type("\r")
        if not p.wait_for_text("FUNCTION CHOICE"):
            raise RuntimeError("no menu")
        p.type("2\r")
        if not p.wait_for_text("WHICH VEHICLE?"):
            raise RuntimeError("no chooser")
        p.pump(0.2)
        mark = len(p.output)
        start = time.monotonic()
        p.type(vehicle + "\r")
        # The screen is drawn as one write that ends by showing the cursor.
        while True:
            ready, _, _ = select.select([p.fd], [], [], 5.0)
            if not ready:
                raise RuntimeError("no screen after the chooser")
            data = os.read(p.fd, 65536)
            p.output.extend(data)
            tail = bytes(p.output[mark:])
            if marker in tail and tail.endswith(b"\x1b[?25h"):
                return time.monotonic() - start
    finally:
        p.close()


def measure_first_page(program, runs):
    try:
        import ptyharness
    except ImportError as error:
        return {"skipped": "pyte is not installed (%s)" % error}
    directories = {count: make_vehicle_dir(count) for count in (100, 100000)}
    try:
        times = {count: [] for count in directories}
        for _ in range(runs):
            for count, directory in directories.items():
                times[count].append(chooser_answer_seconds(ptyharness, program, directory, "1",
                                                           b"ENTER for more..."))
        return {"records_100_ms": 1e3 * statistics.median(times[100]),
                "records_100000_ms": 1e3 * statistics.median(times[100000]),
                "ratio": median_ratio(times[100000], times[100]), "runs": runs}
    finally:
        for directory in directories.values():
            shutil.rmtree(directory, ignore_errors=True)


def measure_no_data(program, runs):
    """The "No data" notice of an empty log (vehicle 2: the read of its
    record 0 fails, and that failure leads to the notice) beside the first
    history page of a 100-record log (vehicle 1), in turn."""
    try:
        import ptyharness
    except ImportError as error:
        return {"skipped": "pyte is not installed (%s)" % error}
    directory = make_vehicle_dir(100)
    try:
        with open(os.path.join(directory, "Car2File.001"), "wb"):
            pass
        return side_by_side(
            runs,
            lambda: chooser_answer_seconds(ptyharness, program, directory, "2",
                                           b"No data entered for"),
            lambda: chooser_answer_seconds(ptyharness, program, directory, "1",
                                           b"ENTER for more..."),
            ("notice_ms", "page_ms"))
    finally:
        shutil.rmtree(directory, ignore_errors=True)


# ---------------------------------------------------------------- long logs

def visit_lines(records, hard_copy, analysis, printed, end=True):
    """The typed lines of a visit to vehicle 1's reports, then "7" at the
    menu to end the program (or nothing: the program waits at the menu)."""
    lines = ["", "2", "1"]
    lines += [""] * (records // 5)                    # ENTER for more...
    lines.append("y" if hard_copy else "n")           # Print hard copy (y/N)?
    if hard_copy:
        lines += [""] * (1 + records // 13)           # printer ready, page prompts
    lines.append("y" if analysis else "n")            # Cost analysis (y/N)?
    if analysis:
        lines += [""] * (records // 15)               # ENTER for more...
        lines.append("y" if printed else "n")         # Print hardcopy (y/N)?
        if printed:
            lines += [""] * (1 + records // 36)       # printer ready, page prompts
        lines.append("n")                             # Figure current cost/mile (y/N)?
    if end:
        lines.append("7")
    return "\n".join(lines) + "\n"


def peak_rss_starter(program):
    """bench/peak_rss as built beside the program (build/bench/peak_rss)."""
    starter = os.path.join(os.path.dirname(program), "bench", "peak_rss")
    if not os.access(starter, os.X_OK):
        sys.exit("no %s: build the benchmarks first (it starts the visits)" % starter)
    return starter


def run_visit(program, directory, keys):
    """One whole process fed from a file: its wall seconds and its peak
    resident memory in KiB, as wait4 reports it for that process. It is
    started through bench/peak_rss: a process's peak counts the memory of
    its starter until it runs the program, which for this script would be
    all of Python."""
    printed = os.path.join(directory, "Odovant.PRN")
    if os.path.exists(printed):
        os.remove(printed)
    with tempfile.TemporaryFile() as final, tempfile.TemporaryFile() as typed:
        typed.write(keys.encode("ascii"))
        typed.seek(0)
        start = time.monotonic()
        process = subprocess.run([peak_rss_starter(program), program], cwd=directory,
                                 stdin=typed, stdout=final, stderr=subprocess.PIPE)
        seconds = time.monotonic() - start
        final.seek(0)
        screen = final.read().decode("utf-8", "replace")
    # The visit must have gone through every prompt to the farewell.
    if process.returncode != 0 or "Thanks for using" not in screen:
        raise RuntimeError("the visit did not end at the farewell:\n" + screen)
    peak = int(process.stderr.decode().rsplit("peak_rss_kib", 1)[1])
    return seconds, peak


def read_log_seconds(path):
    """A process reading the log front to back: cat to /dev/null."""
    with open(os.devnull, "wb") as sink:
        start = time.monotonic()
        subprocess.run(["cat", path], stdout=sink, check=True)
        return time.monotonic() - start


def printer_floor_seconds(directory, size, piece):
    """Writing `size` bytes to a new file in the vehicle's directory in
    pieces of `piece` bytes, as the printed history reaches its file (one
    write at each page prompt): the least the printer file's output alone
    can cost. The file is removed after the timing."""
    path = os.path.join(directory, "floor.out")
    block = b"x" * piece
    start = time.monotonic()
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
    try:
        left = size
        while left > 0:
            left -= os.write(fd, block[:min(piece, left)])
    finally:
        os.close(fd)
    seconds = time.monotonic() - start
    os.remove(path)
    return seconds


def write_visit_dir(records, path):
    """A vehicle directory with a log of `records` and the typed lines of
    each long-log visit beside it (keys-<visit>), for timing the visits with
    public tools: `/usr/bin/time -f '%e %M' odovant < keys-viewer > /dev/null`
    in that directory, in turn with `/usr/bin/time -f '%e' cat Car1File.001 >
    /dev/null`."""
    made = make_vehicle_dir(records)
    shutil.copytree(made, path, dirs_exist_ok=True)
    shutil.rmtree(made, ignore_errors=True)
    for name, flags in (("viewer", (False, False, False)),
                        ("printed-history", (True, False, False)),
                        ("cost-analysis", (False, True, False)),
                        ("printed-analysis", (False, True, True))):
        with open(os.path.join(path, "keys-" + name), "w") as f:
            f.write(visit_lines(records, *flags))


CASES = {
    "viewer only": (False, False, False),
    "viewer + printed history": (True, False, False),
    "viewer + cost analysis": (False, True, False),
    "viewer + cost analysis + printed analysis": (False, True, True),
}
# Each report beside the visit without it.
WITHOUT = {
    "viewer + printed history": "viewer only",
    "viewer + cost analysis": "viewer only",
    "viewer + cost analysis + printed analysis": "viewer + cost analysis",
}


def measure_long_logs(program, runs, counts=(100, 100000)):
    result = {}
    for count in counts:
        directory = make_vehicle_dir(count)
        try:
            log = os.path.join(directory, "Car1File.001")
            keys = {name: visit_lines(count, *flags) for name, flags in CASES.items()}
            seconds = {name: [] for name in CASES}
            memory = {name: [] for name in CASES}
            cat = []
            floor = []
            # What the printed history writes, and in what pieces: its
            # file's size, one write a page prompt (13 records).
            printed_size = None
            # A round runs every visit once and reads the log once, so that
            # each ratio is taken between runs next to each other.
            for _ in range(runs):
                for name in CASES:
                    taken, peak = run_visit(program, directory, keys[name])
                    seconds[name].append(taken)
                    memory[name].append(peak)
                    if name == "viewer + printed history" and printed_size is None:
                        printed_size = os.path.getsize(os.path.join(directory, "Odovant.PRN"))
                cat.append(read_log_seconds(log))
                pieces = max(1, 1 + count // 13)
                floor.append(printer_floor_seconds(directory, printed_size,
                                                   max(1, printed_size // pieces)))
            figures = {}
            for name in CASES:
                figures[name] = {"ms": 1e3 * statistics.median(seconds[name]),
                                 "x_cat": median_ratio(seconds[name], cat),
                                 "peak_rss_kib": max(memory[name])}
                if name in WITHOUT:
                    figures[name]["x_without"] = median_ratio(seconds[name],
                                                              seconds[WITHOUT[name]])
            result[str(count)] = {"log_bytes": os.path.getsize(log),
                                  "cat_ms": 1e3 * statistics.median(cat), "visits": figures,
                                  "printed_bytes": printed_size,
                                  "printer_floor_ms": 1e3 * statistics.median(floor),
                                  "printer_floor_x_cat": median_ratio(floor, cat)}
        finally:
            shutil.rmtree(directory, ignore_errors=True)
    return result


# ---------------------------------------------------------------- report

def report(results):
    m = results["machine"]
    print("Machine: %s processors, %s" % (m["nproc"], m["cpu"]))
    s = results.get("startup")
    if s:
        print("\nStart-up to the first drawn screen, beside less showing a file")
        if "skipped" in s:
            print("  skipped: " + s["skipped"])
        else:
            print("  odovant %.2f ms, less %.2f ms (medians of %d each); odovant / less %.2f"
                  % (s["odovant_ms"], s["less_ms"], s["runs"], s["ratio"]))
    e = results.get("exit")
    if e:
        print("\nThe end, from the last key to the process reaped, beside less quitting")
        if "skipped" in e:
            print("  skipped: " + e["skipped"])
        else:
            print("  odovant %.2f ms, less %.2f ms (medians of %d each); odovant / less %.2f"
                  % (e["odovant_ms"], e["less_ms"], e["runs"], e["ratio"]))
    for key, title, fields in (
            ("first_page", "First history page after the vehicle number, 100,000 records "
             "beside 100", ("records_100000_ms", "records_100_ms")),
            ("no_data", "The \"No data\" notice beside a history page",
             ("notice_ms", "page_ms"))):
        f = results.get(key)
        if not f:
            continue
        print("\n" + title)
        if "skipped" in f:
            print("  skipped: " + f["skipped"])
        else:
            print("  %.2f ms beside %.2f ms (medians of %d each); ratio %.2f"
                  % (f[fields[0]], f[fields[1]], f["runs"], f["ratio"]))
    l = results.get("long_logs")
    if l:
        print("\nWhole visits, keys from a file: each beside the visit without its report "
              "and beside cat reading the log")
        for count, data in l.items():
            print("  %s records (%d bytes; cat %.2f ms)" % (count, data["log_bytes"],
                                                            data["cat_ms"]))
            for name, visit in data["visits"].items():
                without = ("x %.2f without it" % visit["x_without"]) if "x_without" in visit else ""
                print("    %-43s %8.1f ms  x %6.1f cat  %-18s peak %6d KiB"
                      % (name, visit["ms"], visit["x_cat"], without, visit["peak_rss_kib"]))
            if "printer_floor_ms" in data:
                print("    %-43s %8.1f ms  x %6.1f cat  (%d bytes in the printed history's "
                      "pieces)" % ("writing the printer file alone", data["printer_floor_ms"],
                                   data["printer_floor_x_cat"], data["printed_bytes"]))


PARTS = ["startup", "exit", "first_page", "no_data", "long_logs"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "odovant"))
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--only", choices=PARTS, action="append")
    parser.add_argument("--records", default="100,100000",
                        help="the long logs' record counts, as 100,100000,1000000")
    parser.add_argument("--visit-dir", help="only write a vehicle directory with a log of the "
                        "first --records count and the long-log visits' typed lines to this "
                        "directory, then stop")
    args = parser.parse_args()
    if args.visit_dir:
        write_visit_dir(int(args.records.split(",")[0]), args.visit_dir)
        return
    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        sys.exit("no program at %s (build it first, or give --program)" % program)
    wanted = args.only or PARTS
    results = {"machine": machine(), "program": program}
    if "startup" in wanted:
        results["startup"] = measure_startup(program, args.runs)
    if "exit" in wanted:
        results["exit"] = measure_exit(program, args.runs)
    if "first_page" in wanted:
        results["first_page"] = measure_first_page(program, max(3, args.runs // 3))
    if "no_data" in wanted:
        results["no_data"] = measure_no_data(program, args.runs)
    if "long_logs" in wanted:
        counts = [int(count) for count in args.records.split(",")]
        results["long_logs"] = measure_long_logs(program, max(3, args.runs // 3), counts)
    report(results)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)


if __name__ == "__main__":
    main()
