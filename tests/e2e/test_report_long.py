"""The report of a 100,000-record log, which no browser prints (headless
Chromium runs out of memory at about 7,000 pages and leaves no PDF): the
report refuses it, writes nothing, and names filters that leave few enough
records; the report those filters make prints in headless Chromium, ends
with its summary and its foot, and `odovant verify` finds it matches.

A test of its own, so that ctest runs it beside the others: the print takes
a minute or two."""

import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402

PROGRAM = None
COUNT = 100000


def long_log(count):
    """Mileages that grow by 10 a record, dates over thirty years."""
    out = []
    for n in range(1, count + 1):
        date = "%d/%d/%02d" % (n % 12 + 1, n % 28 + 1, (96 + n * 30 // count) % 100)
        out.append(files.entry_record(10 * n, date, "Service %d" % n, "Dealer %d" % (n % 50),
                                      "Town", 10 + n % 400, "D%d" % n, "Invoice"))
    return b"".join(out)


class LongReport(unittest.TestCase):

    def test_a_log_too_long_to_print_is_refused_with_filters_that_print(self):
        browser = files.chromium()
        self.assertIsNotNone(browser, "chromium is needed (Debian: chromium)")
        holder = tempfile.TemporaryDirectory()
        self.addCleanup(holder.cleanup)
        directory = os.path.join(holder.name, "data")
        os.mkdir(directory)
        files.write_files(directory, {files.log_name(1): long_log(COUNT),
                                      files.sheet_name(1): files.sheet_record(interval=5000)})
        output = os.path.join(holder.name, "report.html")
        refused = files.run_command(PROGRAM, ["-C", directory, "report", "1", "-o", output],
                                    holder.name)
        self.assertEqual(refused.returncode, 1)
        message = refused.stderr.decode()
        self.assertIn("100,000 records are more than a browser can print", message)
        self.assertEqual(sorted(os.listdir(holder.name)), ["data"])
        suggested = re.findall(r"^  odovant report 1 (.*) \(([\d,]+) records\)$", message, re.M)
        self.assertEqual([s[0].split()[0] for s in suggested], ["--since", "--mileage"], message)

        # The first suggestion, as the message spells it.
        arguments = shlex.split(suggested[0][0])
        made = files.run_command(PROGRAM, ["-C", directory, "report", "1", "-o", output] +
                                 arguments, holder.name)
        self.assertEqual(made.returncode, 0, made.stderr)
        with open(output, encoding="utf-8") as handle:
            html = handle.read()
        rows = int(suggested[0][1].replace(",", ""))
        self.assertLessEqual(rows, 10000)
        self.assertIn("<p>%s records, oldest first.</p>" % suggested[0][1], html)

        pdf = os.path.join(holder.name, "report.pdf")
        printed = subprocess.run(
            [browser] + files.chromium_flags(os.path.join(holder.name, "profile")) +
            ["--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + output],
            stdin=subprocess.DEVNULL, capture_output=True, timeout=280)
        self.assertTrue(os.path.exists(pdf), printed.stderr.decode("utf-8", "replace")[-2000:])
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, check=True,
                              timeout=60).stdout.decode()
        pages = int(info.split("Pages:")[1].split()[0])
        last = subprocess.run(["pdftotext", "-f", str(pages), "-l", str(pages), pdf, "-"],
                              capture_output=True, check=True, timeout=60).stdout.decode()
        self.assertIn("SHA-256", last)
        self.assertIn("Made by Odovant", last)
        verified = files.run_command(PROGRAM, ["-C", directory, "verify", output, "1"],
                                     holder.name)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
