#!/usr/bin/env python3
"""Whole-program figures of Odovant, each beside its reference from the same run.

  start-up   the process started in an 80x25 pseudo-terminal until its first
             screen is drawn, beside `dialog --msgbox` doing the same (skipped
             with a message when dialog is not installed)
  terminal   bytes the program writes to the terminal for typed characters,
             the menu, a full redraw and history pages, beside the least a
             renderer drawing cell by cell must send for the same change
             (worked out from the screens an independent terminal emulator
             shows before and after)
  first page the vehicle number typed at the chooser until the first history
             page has arrived, with logs of 100 and 100,000 records
  long logs  whole visits over 100 and 100,000 records as one process each
             (keys from a pipe): the history viewer alone, and with the
             printed history, the cost analysis screen and the printed cost
             analysis added; the time each report adds, the process's peak
             resident memory, beside reading the same log file sequentially

Usage: run_whole_program.py [--program build/odovant] [--runs 15] [--json out.json]

Needs Python 3 with pyte (Debian's python3-pyte) for the terminal figures.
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
    environment = dict(os.environ, TERM="xterm")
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


def measure_startup(program, runs):
    directory = make_vehicle_dir(1)
    try:
        dialog = shutil.which("dialog")
        ours, theirs = [], []
        for _ in range(runs):
            ours.append(first_screen_seconds([program], directory,
                                             b"Press ENTER to continue..."))
            if dialog:
                theirs.append(first_screen_seconds(
                    [dialog, "--msgbox", "Odovant start-up reference", "8", "40"],
                    directory, b"Odovant start-up reference"))
        result = {"odovant_ms": 1e3 * statistics.median(ours),
                  "odovant_min_ms": 1e3 * min(ours), "runs": runs}
        if dialog:
            result["dialog_ms"] = 1e3 * statistics.median(theirs)
            result["dialog_min_ms"] = 1e3 * min(theirs)
            result["ratio"] = result["odovant_ms"] / result["dialog_ms"]
        else:
            result["dialog"] = "not installed: comparison skipped"
        return result
    finally:
        shutil.rmtree(directory, ignore_errors=True)


# ---------------------------------------------------------------- terminal bytes

def screen_cells(program):
    """What every cell shows, as (glyph, fg, bg, blink)."""
    cells = []
    for row in range(1, 26):
        for col in range(1, 81):
            shown = program.cell(row, col)
            cells.append((shown.glyph or " ", shown.fg, shown.bg, shown.blink))
    return cells


def move_bytes(from_row, row, col):
    digits = lambda v: 1 if v < 10 else 2
    column = 3 + (0 if col == 1 else digits(col))
    position = 3 + (0 if row == 1 and col == 1 else digits(row)) + (0 if col == 1 else 1 + digits(col))
    return min(column, position) if from_row == row else position


def colour_bytes(current, wanted):
    params, size = 0, 3
    for index, width in ((1, 2), (2, 2), (3, 1 if wanted[3] else 2)):
        if current is None or current[index] != wanted[index]:
            size += width + (1 if params else 0)
            params += 1
    return size if params else 0


def minimum_bytes(before, after, cursor, attributes):
    """The least bytes for the change (see the C++ MinimumBytes): glyph bytes
    of the changed cells, one move per run not starting at the cursor, one
    colour change per run of the same colours. Returns the bytes and the
    colours such a drawing leaves in force."""
    size = 0
    row, col = cursor
    for index, cell in enumerate(after):
        if before is not None and before[index] == cell:
            continue
        r, c = index // 80 + 1, index % 80 + 1
        if (row, col) != (r, c):
            size += move_bytes(row, r, c)
        size += colour_bytes(attributes, cell)
        attributes = cell
        size += len(cell[0].encode("utf-8"))
        row, col = r, c + 1
    return size, attributes


class Recorder:
    """Runs the program in a pseudo-terminal read through pyte, and measures
    the bytes each action makes it write."""

    def __init__(self, ptyharness, program, directory):
        self.program = ptyharness.PtyProgram([program], directory)
        self.attributes = None
        self.rows = []

    def settle(self, quiet=0.3):
        while self.program.pump(quiet):
            mark = len(self.program.output)
            self.program.pump(quiet)
            if len(self.program.output) == mark:
                return

    def step(self, name, action, full=False):
        before = None if full else screen_cells(self.program)
        cursor = (0, 0) if full else self.program.cursor()
        attributes = None if full else self.attributes
        mark = len(self.program.output)
        action()
        self.settle()
        sent = len(self.program.output) - mark
        after = screen_cells(self.program)
        least, self.attributes = minimum_bytes(before, after, cursor, attributes)
        self.rows.append({"case": name, "bytes": sent, "minimum": least,
                          "ratio": sent / least if least else None})
        return sent

    def close(self):
        self.program.close()


def measure_terminal(program):
    try:
        import ptyharness
    except ImportError as error:
        return {"skipped": "pyte is not installed (%s)" % error}
    directory = make_vehicle_dir(12)
    recorder = Recorder(ptyharness, program, directory)
    p = recorder.program
    try:
        recorder.step("title screen (first screen, full draw)", lambda: None, full=True)
        recorder.step("menu after the title", lambda: p.type("\r"))

        # A resize makes the program draw everything again; the window is
        # grown first (not counted) and brought back.
        p.resize(26, 81)
        recorder.settle()
        recorder.step("menu, full redraw after a resize", lambda: p.resize(25, 80), full=True)
        recorder.step("typed '2', first character at the menu prompt", lambda: p.type("2"))
        recorder.step("ENTER: the chooser over the menu", lambda: p.type("\r"))
        recorder.step("typed '1', first character at the chooser", lambda: p.type("1"))
        recorder.step("typed 'x', next character", lambda: p.type("x"))
        recorder.step("typed '\u00e9', next character (2 UTF-8 bytes)", lambda: p.type("\u00e9"))
        recorder.step("backspace", lambda: p.type("\x7f"))
        recorder.step("backspace", lambda: p.type("\x7f"))
        recorder.step("ENTER: history page 1", lambda: p.type("\r"))
        recorder.step("typed 'a' at ENTER for more...", lambda: p.type("a"))
        recorder.step("ENTER: history page 2", lambda: p.type("\r"))
        recorder.step("ENTER: last records, reminder, hard copy question", lambda: p.type("\r"))
        recorder.step("ENTER: cost analysis question (window scrolls)", lambda: p.type("\r"))
        recorder.step("'y': cost analysis table", lambda: p.type("y\r"))
        recorder.step("ENTER: current cost question (window scrolls)", lambda: p.type("\r"))
        return {"cases": recorder.rows}
    finally:
        recorder.close()
        shutil.rmtree(directory, ignore_errors=True)


# ---------------------------------------------------------------- first page

def first_page_seconds(ptyharness, program, directory):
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
        p.type("1\r")
        # The page is drawn as one write that ends by showing the cursor.
        while True:
            ready, _, _ = select.select([p.fd], [], [], 5.0)
            if not ready:
                raise RuntimeError("no first page")
            data = os.read(p.fd, 65536)
            p.output.extend(data)
            tail = bytes(p.output[mark:])
            if b"ENTER for more..." in tail and tail.endswith(b"\x1b[?25h"):
                return time.monotonic() - start
    finally:
        p.close()


def measure_first_page(program, runs):
    try:
        import ptyharness
    except ImportError as error:
        return {"skipped": "pyte is not installed (%s)" % error}
    result = {}
    directories = {count: make_vehicle_dir(count) for count in (100, 100000)}
    try:
        times = {count: [] for count in directories}
        for _ in range(runs):
            for count, directory in directories.items():
                times[count].append(first_page_seconds(ptyharness, program, directory))
        for count in directories:
            result["records_%d_ms" % count] = 1e3 * statistics.median(times[count])
        result["ratio"] = result["records_100000_ms"] / result["records_100_ms"]
        result["runs"] = runs
        return result
    finally:
        for directory in directories.values():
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


def run_visit(program, directory, keys):
    """One whole process fed from a pipe: its wall seconds."""
    printed = os.path.join(directory, "Odovant.PRN")
    if os.path.exists(printed):
        os.remove(printed)
    start = time.monotonic()
    with tempfile.TemporaryFile() as final:
        process = subprocess.Popen([program], cwd=directory, stdin=subprocess.PIPE,
                                   stdout=final)
        process.stdin.write(keys.encode("ascii"))
        process.stdin.close()
        status = process.wait()
        seconds = time.monotonic() - start
        final.seek(0)
        screen = final.read().decode("utf-8", "replace")
    # The visit must have gone through every prompt to the farewell.
    if status != 0 or "Thanks for using" not in screen:
        raise RuntimeError("the visit did not end at the farewell:\n" + screen)
    return seconds


def peak_memory_kib(program, directory, keys):
    """The most memory (resident set, KiB) the process has held once it has
    gone through `keys` and waits at the menu. The kernel's high-water mark
    of the program itself (VmHWM) is read then; the rusage figure would
    include the memory of the Python process it was started from."""
    process = subprocess.Popen([program], cwd=directory, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL)
    try:
        process.stdin.write(keys.encode("ascii"))
        process.stdin.flush()
        pipe = process.stdin.fileno()
        until = time.monotonic() + 60
        while time.monotonic() < until:
            waiting = struct.unpack("i", fcntl.ioctl(pipe, termios.FIONREAD, b"\0" * 4))[0]
            with open("/proc/%d/stat" % process.pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            if waiting == 0 and state == "S":
                break
            time.sleep(0.01)
        with open("/proc/%d/status" % process.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    peak = int(line.split()[1])
        process.stdin.write(b"7\n")
        process.stdin.close()
    finally:
        process.wait()
    return peak


def raw_read_seconds(path):
    best = None
    for _ in range(5):
        start = time.monotonic()
        with open(path, "rb", buffering=0) as f:
            while f.read(65536):
                pass
        seconds = time.monotonic() - start
        best = seconds if best is None else min(best, seconds)
    return best


def measure_long_logs(program, runs):
    result = {}
    for count in (100, 100000):
        directory = make_vehicle_dir(count)
        try:
            log = os.path.join(directory, "Car1File.001")
            raw = raw_read_seconds(log)
            cases = {
                "viewer only": (False, False, False),
                "viewer + printed history": (True, False, False),
                "viewer + cost analysis": (False, True, False),
                "viewer + cost analysis + printed analysis": (False, True, True),
            }
            figures = {}
            for name, flags in cases.items():
                keys = visit_lines(count, *flags)
                samples = [run_visit(program, directory, keys) for _ in range(runs)]
                figures[name] = {
                    "seconds": statistics.median(samples),
                    "peak_rss_kib": peak_memory_kib(program, directory,
                                                    visit_lines(count, *flags, end=False)),
                }
            base = figures["viewer only"]["seconds"]
            added = {
                "printed history": figures["viewer + printed history"]["seconds"] - base,
                "cost analysis": figures["viewer + cost analysis"]["seconds"] - base,
                "printed analysis": figures["viewer + cost analysis + printed analysis"]["seconds"]
                - figures["viewer + cost analysis"]["seconds"],
            }
            result[str(count)] = {
                "log_bytes": os.path.getsize(log),
                "raw_read_ms": raw * 1e3,
                "visits": figures,
                "added_ms": {k: v * 1e3 for k, v in added.items()},
                "added_x_raw_read": {k: v / raw for k, v in added.items()},
            }
        finally:
            shutil.rmtree(directory, ignore_errors=True)
    return result


# ---------------------------------------------------------------- report

def report(results):
    m = results["machine"]
    print("Machine: %s processors, %s" % (m["nproc"], m["cpu"]))
    s = results.get("startup")
    if s:
        print("\nStart-up to the first drawn screen (median of %d runs)" % s["runs"])
        print("  odovant %.2f ms (best %.2f)" % (s["odovant_ms"], s["odovant_min_ms"]))
        if "dialog_ms" in s:
            print("  dialog --msgbox %.2f ms (best %.2f)" % (s["dialog_ms"], s["dialog_min_ms"]))
            print("  ratio odovant / dialog: %.2f" % s["ratio"])
        else:
            print("  " + s["dialog"])
    t = results.get("terminal")
    if t:
        print("\nBytes written to the terminal, against the least possible")
        if "skipped" in t:
            print("  skipped: " + t["skipped"])
        else:
            for row in t["cases"]:
                ratio = "%.2f" % row["ratio"] if row["ratio"] is not None else "-"
                print("  %-55s %6d bytes, least %6d, ratio %s" %
                      (row["case"], row["bytes"], row["minimum"], ratio))
    f = results.get("first_page")
    if f:
        print("\nFirst history page after the vehicle number (median of runs)")
        if "skipped" in f:
            print("  skipped: " + f["skipped"])
        else:
            print("  100 records %.2f ms, 100,000 records %.2f ms, ratio %.2f" %
                  (f["records_100_ms"], f["records_100000_ms"], f["ratio"]))
    l = results.get("long_logs")
    if l:
        print("\nWhole visits, keys from a pipe (median of runs)")
        for count, data in l.items():
            print("  %s records (%d bytes; raw sequential read %.2f ms)" %
                  (count, data["log_bytes"], data["raw_read_ms"]))
            for name, visit in data["visits"].items():
                print("    %-45s %8.1f ms, peak RSS %6d KiB" %
                      (name, visit["seconds"] * 1e3, visit["peak_rss_kib"]))
            for name, ms in data["added_ms"].items():
                print("    adds %-40s %8.1f ms = %6.1f x raw read" %
                      (name, ms, data["added_x_raw_read"][name]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "odovant"))
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--only", choices=["startup", "terminal", "first_page", "long_logs"],
                        action="append")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        sys.exit("no program at %s (build it first, or give --program)" % program)
    wanted = args.only or ["startup", "terminal", "first_page", "long_logs"]
    results = {"machine": machine(), "program": program}
    if "startup" in wanted:
        results["startup"] = measure_startup(program, args.runs)
    if "terminal" in wanted:
        results["terminal"] = measure_terminal(program)
    if "first_page" in wanted:
        results["first_page"] = measure_first_page(program, max(3, args.runs // 3))
    if "long_logs" in wanted:
        results["long_logs"] = measure_long_logs(program, max(3, args.runs // 3))
    report(results)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)


if __name__ == "__main__":
    main()
