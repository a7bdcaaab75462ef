#!/usr/bin/env python3
"""How long headless Chromium takes to show and to print `odovant report`.

For each log length the script writes one vehicle directory (the same
records as run_whole_program.py's long logs), has each program given write
its report of it, and then times, in turn for the programs so that a drift
of the machine's speed falls on both alike:

  first show  chromium --screenshot of the first screenful, from the
              browser's start to its exit (a blank page is timed too: the
              browser's own start-up and shut-down, in every figure)
  print       chromium --print-to-pdf of the whole report, with the pages
              counted by pdfinfo

Usage:
  report_browser.py --program build/odovant [--before OTHER/odovant]
                    [--records 1000,10000,100000] [--runs 3] [--pdf-records 10000]
                    [--pdf-runs 3] [--json out.json]

--before names the program to compare with (a build of an earlier commit);
its figures stand beside the program's. Needs Debian's chromium and
poppler-utils.
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run_whole_program import make_vehicle_dir  # noqa: E402

WINDOW = "1200,900"


def chromium():
    found = shutil.which("chromium") or shutil.which("chromium-browser")
    if not found:
        sys.exit("chromium is needed (Debian: chromium)")
    return found


def flags(profile):
    result = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update",
              "--disable-sync", "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        result.append("--no-sandbox")
    return result


def timed_chromium(browser, work, action, url, timeout):
    """Seconds from the browser's start to its exit; a new profile each time
    so that no cache carries over from one run to the next."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    try:
        start = time.monotonic()
        result = subprocess.run([browser] + flags(profile) + action + [url],
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        seconds = time.monotonic() - start
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if result.returncode != 0:
        sys.exit("chromium failed: " + result.stderr.decode("utf-8", "replace")[-2000:])
    return seconds


def screenshot_seconds(browser, work, html, timeout):
    png = os.path.join(work, "shot.png")
    if os.path.exists(png):
        os.remove(png)
    seconds = timed_chromium(browser, work, ["--window-size=" + WINDOW, "--screenshot=" + png],
                             "file://" + html, timeout)
    if not os.path.exists(png) or os.path.getsize(png) < 1000:
        sys.exit("chromium made no screenshot of " + html)
    return seconds


def print_seconds(browser, work, html, timeout):
    pdf = os.path.join(work, "printed.pdf")
    if os.path.exists(pdf):
        os.remove(pdf)
    seconds = timed_chromium(browser, work, ["--no-pdf-header-footer", "--print-to-pdf=" + pdf],
                             "file://" + html, timeout)
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, timeout=120, check=True)
    pages = [line.split()[-1] for line in info.stdout.decode().splitlines()
             if line.startswith("Pages:")]
    return seconds, int(pages[0])


def write_report(program, directory, html):
    subprocess.run([program, "-C", directory, "report", "1", "--output", html],
                   stdin=subprocess.DEVNULL, check=True, timeout=600)
    return os.path.getsize(html)


def spread(samples):
    return {"median": statistics.median(samples), "min": min(samples), "max": max(samples),
            "runs": len(samples)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default="build/odovant")
    parser.add_argument("--before", help="the program to compare with")
    parser.add_argument("--records", default="1000,10000,100000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--pdf-records", type=int, default=10000)
    parser.add_argument("--pdf-runs", type=int, default=3)
    parser.add_argument("--timeout", type=int, default=900, help="seconds for one browser run")
    parser.add_argument("--json")
    arguments = parser.parse_args()

    # Stopped from outside, it still removes its files.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    browser = chromium()
    programs = {"after": os.path.abspath(arguments.program)}
    if arguments.before:
        programs = {"before": os.path.abspath(arguments.before), **programs}
    counts = [int(c) for c in arguments.records.split(",") if c]
    if arguments.pdf_records and arguments.pdf_records not in counts:
        counts.append(arguments.pdf_records)

    work = tempfile.mkdtemp(prefix="odovant-browser-")
    results = {"window": WINDOW, "programs": programs, "reports": {}}
    try:
        blank = os.path.join(work, "blank.html")
        with open(blank, "w") as f:
            f.write("<!DOCTYPE html><title>blank</title><p>blank</p>\n")
        results["blank_page"] = spread(
            [screenshot_seconds(browser, work, blank, arguments.timeout)
             for _ in range(arguments.runs)])
        print("blank page: %.2f s" % results["blank_page"]["median"], flush=True)

        for count in counts:
            directory = make_vehicle_dir(count)
            try:
                htmls = {}
                entry = {}
                for name, program in programs.items():
                    htmls[name] = os.path.join(work, "%s-%d.html" % (name, count))
                    entry[name] = {"html_bytes": write_report(program, directory, htmls[name])}
            finally:
                shutil.rmtree(directory, ignore_errors=True)

            if count in [int(c) for c in arguments.records.split(",") if c]:
                shots = {name: [] for name in programs}
                for _ in range(arguments.runs):
                    for name in programs:
                        shots[name].append(
                            screenshot_seconds(browser, work, htmls[name], arguments.timeout))
                for name in programs:
                    entry[name]["first_show_s"] = spread(shots[name])
                    print("%7d records, %-6s first show %7.2f s (%.2f-%.2f), %5.1f MB" %
                          (count, name, entry[name]["first_show_s"]["median"],
                           entry[name]["first_show_s"]["min"], entry[name]["first_show_s"]["max"],
                           entry[name]["html_bytes"] / 1e6), flush=True)

            if count == arguments.pdf_records:
                printed = {name: [] for name in programs}
                for _ in range(arguments.pdf_runs):
                    for name in programs:
                        printed[name].append(
                            print_seconds(browser, work, htmls[name], arguments.timeout))
                for name in programs:
                    entry[name]["print_s"] = spread([s for s, _ in printed[name]])
                    entry[name]["pdf_pages"] = printed[name][0][1]
                    print("%7d records, %-6s print to PDF %7.2f s (%.2f-%.2f), %d pages" %
                          (count, name, entry[name]["print_s"]["median"],
                           entry[name]["print_s"]["min"], entry[name]["print_s"]["max"],
                           entry[name]["pdf_pages"]), flush=True)
            for html in htmls.values():
                os.remove(html)
            results["reports"][str(count)] = entry
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if arguments.json:
        with open(arguments.json, "w") as f:
            json.dump(results, f, indent=2)


if __name__ == "__main__":
    main()
