"""Where the service-history report's pages break, on the PDF headless
Chromium prints: read page by page with pdftotext, no page ends with a
heading, with the lines that lead into a table, or with a table's head,
whatever the height of the page (the bottom margin is stepped so that every
part of the report comes to stand at a page's foot in one print or
another). The pages of one print are turned into PNG pictures in
e2e-artifacts/ to look at."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402

PROGRAM = None

HEADINGS = {"In figures", "Cost per mile by mileage", "Service history", "Cost analysis",
            "Summary", "Identification", "Purchase", "Sale"}
# The first words of a line that leads into a table, and of the tables' heads.
LEADS = ("Every record in record order", "records, oldest first", "record, oldest first")
HEADS = ("No. Date Mileage Description", "No. Date Mileage New")


def records(count):
    out = []
    for n in range(1, count + 1):
        description = ("Brakes, discs skimmed, pads renewed %d" % n) if n % 5 == 0 else \
            "Oil change %d" % n
        out.append(files.entry_record(1000 + 250 * n, "%d/%d/9%d" % (n % 12 + 1, n % 28 + 1,
                                                                      n % 10),
                                      description, "Dealer %d" % (n % 9), "Town", 20 + n % 90,
                                      "D%d" % n, "Invoice"))
    return b"".join(out)


class ReportPages(unittest.TestCase):

    def test_no_page_ends_with_a_heading_or_a_table_head(self):
        browser = files.chromium()
        self.assertIsNotNone(browser, "chromium is needed (Debian: chromium)")
        holder = tempfile.TemporaryDirectory()
        self.addCleanup(holder.cleanup)
        directory = os.path.join(holder.name, "data")
        os.mkdir(directory)
        files.write_files(directory, {
            files.NAMES: files.name_record("Escort"),
            files.log_name(1): records(60),
            files.sheet_name(1): files.sheet_record(
                make="Ford", model="Escort", interval=3000, purchase_mileage=900)})
        report = os.path.join(holder.name, "report.html")
        result = files.run_command(PROGRAM, ["-C", directory, "report", "1", "--date",
                                             "2026-12-01", "-o", report], holder.name)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(report, encoding="utf-8") as handle:
            html = handle.read()
        artifacts = os.path.join(os.getcwd(), "e2e-artifacts")
        os.makedirs(artifacts, exist_ok=True)
        # From a full page to one a fifth shorter, in steps of 3 mm (at 13 to 25
        # mm the history's heading and its first line stood alone at the foot
        # of the first page before they were kept with the table).
        for margin in range(10, 70, 3):
            with self.subTest(bottom_margin_mm=margin):
                page = os.path.join(holder.name, "report-%d.html" % margin)
                with open(page, "w", encoding="utf-8") as handle:
                    handle.write(html.replace(
                        "</head>", "<style>@page { margin-bottom: %dmm; }</style></head>" % margin,
                        1))
                pdf = os.path.join(holder.name, "report-%d.pdf" % margin)
                printed = subprocess.run(
                    [browser] + files.chromium_flags(os.path.join(holder.name, "profile")) +
                    ["--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + page],
                    stdin=subprocess.DEVNULL, capture_output=True, timeout=240)
                self.assertTrue(os.path.exists(pdf),
                                printed.stderr.decode("utf-8", "replace")[-2000:])
                info = subprocess.run(["pdfinfo", pdf], capture_output=True, check=True,
                                      timeout=60).stdout.decode()
                pages = int(info.split("Pages:")[1].split()[0])
                self.assertGreater(pages, 2)
                last_lines = []
                for number in range(1, pages + 1):
                    text = subprocess.run(["pdftotext", "-layout", "-f", str(number), "-l",
                                           str(number), pdf, "-"], capture_output=True,
                                          check=True, timeout=60).stdout.decode("utf-8")
                    lines = [" ".join(line.split()) for line in text.split("\n") if line.strip()]
                    self.assertTrue(lines, "page %d is empty" % number)
                    last_lines.append(lines[-1])
                for number, last in enumerate(last_lines[:-1], start=1):
                    self.assertNotIn(last, HEADINGS, "page %d ends with a heading" % number)
                    self.assertFalse(any(lead in last for lead in LEADS),
                                     "page %d ends with %r" % (number, last))
                    self.assertFalse(last.startswith(HEADS),
                                     "page %d ends with a table's head" % number)
                if margin == 13:
                    subprocess.run(["pdftoppm", "-png", "-r", "50", pdf,
                                    os.path.join(artifacts, "report-pages")], check=True,
                                   timeout=120)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
