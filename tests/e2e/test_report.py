"""`odovant report` on the real program: the HTML file it writes is
rendered in headless Chromium and printed to PDF, and pdftotext must find
on the pages the vehicle's name, the mileages and the cost-per-mile figures
that the cost analysis screen shows for the same files; the first page is
turned into an image with pdftoppm (kept in e2e-artifacts/ beside the test
run). The errors leave no output file and create no data file."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402

PROGRAM = None

NAME = "Citro\u00ebn 2CV <Spécial>"
# A description as long as its field: the report shows it whole.
LONG = "Brakes \"front\" & rear, discs skimmed, pads renewed"
RECORDS = [
    (12500, "1/5/91", "Oil change & filter", "Garage Lef\u00e8vre", "Paris", 20.5, "123", "Invoice"),
    (14000, "2/20/91", LONG,
     "Citro\u00ebn Ville", "Lyon", 245.5, "A77", "Receipt"),
    (15000, "3/1/91", "Tyres", "Pneus Plus", "Arras", 310, "", ""),
    (18250, "6/12/91", "Timing belt", "Garage Lef\u00e8vre", "Paris", 412.75, "9001", "Bill"),
]


# A row of either table as pdftotext lays it out: its number, then its date.
ROW = re.compile(r"^\s*([\d,]+)\s+\d\d/\d\d/\d\d\s")
# The words of the two tables' heads (a head may take two lines, and a
# browser may break "cost/mile" after its slash).
HEAD_WORDS = {"No.", "Date", "Mileage", "Description", "Dealer", "Location", "Cost", "Documents",
              "New", "miles", "Cum.", "cost", "mile"}


def is_head(line, table):
    words = line.replace("/", " ").split()
    if not words or not set(words) <= HEAD_WORDS:
        return False
    main = {"No.", "Date", "Mileage"} <= set(words)
    return not main or ("Description" in words) == (table == "history")


def long_log(count):
    """Records whose texts wrap differently, with none, one or two documents."""
    records = []
    for n in range(1, count + 1):
        description = ("Brakes, discs skimmed, pads renewed, fluid changed %d" % n)[:50] \
            if n % 7 == 0 else "Oil change %d" % n
        docs = [("D%d" % n, "Invoice"), ("W%d" % n, "Warranty")][:n % 3]
        docs += [("", "")] * (2 - len(docs))
        records.append(files.entry_record(1000 + 11 * n, "%02d/%02d/9%d" % (n % 12 + 1, n % 28 + 1, n % 10),
                                          description, "Dealer %d" % (n % 40), "Town %d" % (n % 17),
                                          (n * 37) % 500 + 0.5, docs[0][0], docs[0][1], docs[1][0],
                                          docs[1][1]))
    return b"".join(records)


class Report(unittest.TestCase):

    def setUp(self):
        holder = tempfile.TemporaryDirectory()
        self.addCleanup(holder.cleanup)
        self.holder = holder.name
        self.directory = os.path.join(self.holder, "data")
        os.mkdir(self.directory)
        log = b"".join(files.entry_record(m, d, desc, dealer, loc, cost, doc, kind)
                       for m, d, desc, dealer, loc, cost, doc, kind in RECORDS)
        self.data = {files.SETTINGS: files.COLOUR_SET, files.NAMES: files.name_record("") +
                     files.name_record(NAME), files.log_name(2): log,
                     files.sheet_name(2): files.sheet_record(
                         make="Citro\u00ebn", year="89", model="2CV Special", vin="VF7AZKA00KA123456",
                         interval=3000, purchase_mileage=10000, purchase_cost=5995,
                         dealer="Garage Lef\u00e8vre", purchase_date="03/01/89")}
        files.write_files(self.directory, self.data)

    def report(self, *arguments):
        return subprocess.run([PROGRAM, "-C", self.directory, "report"] + list(arguments),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)

    def screen_figures(self):
        """The cost analysis screen's rows for vehicle 2, on piped input:
        (mileage, cost per mile) as shown."""
        answers = ["", "2", "2", "n", "y"]  # ends at its print question
        result = subprocess.run([PROGRAM], cwd=self.directory, capture_output=True, timeout=60,
                                input="".join(a + "\n" for a in answers).encode())
        rows = result.stdout.decode("utf-8").split("\n")
        figures = []
        for line in rows[4:]:
            if line.startswith("Print hardcopy"):
                break
            if line.startswith("\u2500"):
                continue
            figures.append((line[8:20].strip(), line[67:76].strip()))
        self.assertEqual(len(figures), len(RECORDS), "\n".join(rows))
        return figures

    def test_report_prints_from_chromium_with_the_screens_figures(self):
        browser = files.chromium()
        self.assertIsNotNone(browser, "chromium is needed (Debian: chromium)")
        output = os.path.join(self.holder, "history.html")
        result = self.report("2", "--output", output)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        # Nothing else made, nothing changed.
        self.assertEqual(sorted(os.listdir(self.holder)), ["data", "history.html"])
        self.assertEqual(files.read_files(self.directory), self.data)

        pdf = os.path.join(self.holder, "history.pdf")
        printed = subprocess.run(
            [browser] + files.chromium_flags(os.path.join(self.holder, "profile")) +
            ["--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + output],
            stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        self.assertTrue(os.path.exists(pdf), printed.stderr.decode("utf-8", "replace")[-2000:])
        text = subprocess.run(["pdftotext", "-raw", pdf, "-"], capture_output=True,
                              timeout=60).stdout.decode("utf-8")
        self.assertIn(NAME, text)
        self.assertIn("VF7AZKA00KA123456", text)
        self.assertEqual(len(LONG), 50)
        self.assertIn(LONG, " ".join(text.split()))
        for mileage, per_mile in self.screen_figures():
            self.assertIn(mileage, text)
            self.assertIn(per_mile, text)
        self.assertIn("21,000 miles", text)  # the next service due

        artifacts = os.path.join(os.getcwd(), "e2e-artifacts")
        os.makedirs(artifacts, exist_ok=True)
        first_page = os.path.join(artifacts, "report-page")
        subprocess.run(["pdftoppm", "-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf,
                        first_page], check=True, timeout=60)
        with open(first_page + ".png", "rb") as handle:
            self.assertEqual(handle.read(8), b"\x89PNG\r\n\x1a\n")
        # Black on white, and not blank.
        page = subprocess.run(["pdftoppm", "-gray", "-r", "30", "-f", "1", "-l", "1", pdf],
                              capture_output=True, timeout=60).stdout
        pixels = page[page.index(b"255\n") + 4:]
        self.assertGreater(sum(1 for p in pixels if p < 100), 500)
        self.assertGreater(sum(1 for p in pixels if p > 250), len(pixels) // 2)

    def test_a_long_report_prints_every_record_under_a_head_on_each_page(self):
        browser = files.chromium()
        self.assertIsNotNone(browser, "chromium is needed (Debian: chromium)")
        count = 2500
        files.write_files(self.directory, {files.log_name(2): long_log(count)})
        output = os.path.join(self.holder, "long.html")
        result = self.report("2", "--output", output)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(output, encoding="utf-8") as handle:
            html = handle.read()
        # Letter, the browser's default, and A4.
        a4 = os.path.join(self.holder, "long-a4.html")
        with open(a4, "w", encoding="utf-8") as handle:
            handle.write(html.replace("</head>", "<style>@page { size: A4; }</style></head>", 1))
        for paper, page_size, page in (("Letter", "(letter)", output),
                                       ("A4", "(A4)", a4)):
            with self.subTest(paper=paper):
                pdf = os.path.join(self.holder, paper + ".pdf")
                printed = subprocess.run(
                    [browser] + files.chromium_flags(os.path.join(self.holder, "profile-" + paper)) +
                    ["--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + page],
                    stdin=subprocess.DEVNULL, capture_output=True, timeout=240)
                self.assertTrue(os.path.exists(pdf),
                                printed.stderr.decode("utf-8", "replace")[-2000:])
                info = subprocess.run(["pdfinfo", pdf], capture_output=True, timeout=60,
                                      check=True).stdout.decode()
                self.assertIn(page_size, info)
                pages = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
                self.check_pages(pdf, pages, count)

    def check_pages(self, pdf, pages, count):
        """Every record once in each table, and on every page a table goes on
        from the page before, its head is the first thing on the page."""
        rows = {"history": [], "analysis": []}
        table = None
        for number in range(1, pages + 1):
            text = subprocess.run(["pdftotext", "-layout", "-f", str(number), "-l", str(number),
                                   pdf, "-"], capture_output=True, timeout=60, check=True)
            lines = [line for line in text.stdout.decode("utf-8").split("\n") if line.strip()]
            going_on = table is not None and rows[table]
            head = False
            for at, line in enumerate(lines):
                if line.strip() == "Service history":
                    table, going_on = "history", False
                elif line.strip() == "Cost analysis":
                    table, going_on = "analysis", False
                elif line.strip() == "Summary" or line.startswith("Made by Odovant"):
                    table, going_on = None, False
                elif table and is_head(line, table):
                    head = head or {"No.", "Date", "Mileage"} <= set(line.split())
                elif table and ROW.match(line):
                    if not head:
                        self.fail("page %d: a row of the %s before its head:\n%s" %
                                  (number, table, "\n".join(lines[:at + 1])))
                    rows[table].append(int(ROW.match(line).group(1).replace(",", "")))
                elif going_on and not head:
                    self.fail("page %d: the %s goes on under something else than its head: %r" %
                              (number, table, line))
        self.assertEqual(rows["history"], list(range(1, count + 1)))
        self.assertEqual(rows["analysis"], list(range(1, count + 1)))

    def test_figures_too_wide_for_their_pattern_stay_whole_on_paper(self):
        """A mileage past 999,999, a service of $100,000 or more and a jump of
        more than 999,999 miles come out of their patterns with "%" and are
        longer than their columns' usual width: each stays on one line."""
        browser = files.chromium()
        self.assertIsNotNone(browser, "chromium is needed (Debian: chromium)")
        records = [(12500, "1/5/91", 20.5), (1512500, "2/6/91", 150000), (1513000, "3/7/91", 9.5),
                   (2000, "4/8/91", 10)]
        files.write_files(self.directory, {files.log_name(2): b"".join(
            files.entry_record(m, d, "Service", "Dealer", "Town", cost) for m, d, cost in records)})
        output = os.path.join(self.holder, "wide.html")
        result = self.report("2", "--output", output)
        self.assertEqual(result.returncode, 0, result.stderr)
        pdf = os.path.join(self.holder, "wide.pdf")
        subprocess.run([browser] + files.chromium_flags(os.path.join(self.holder, "profile")) +
                       ["--no-pdf-header-footer", "--print-to-pdf=" + pdf, "file://" + output],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                              timeout=60, check=True).stdout.decode("utf-8")
        lines = text.split("\n")

        def line_of(*figures):
            return [line for line in lines if all(figure in line.split() for figure in figures)]
        # In the history, with the record's number and date.
        self.assertTrue(line_of("2", "2/6/91", "%1,512,500", "$150,000.00"), text)
        # In the cost analysis, the whole row on one line.
        self.assertTrue(line_of("2", "2/6/91", "%1,512,500", "%1,500,000", "$%150000.00",
                                "$%150020.50", "$0.099847"), text)
        self.assertTrue(line_of("4", "4/8/91", "2,000", "%-1,511,000", "$%150040.00",
                                "$%-18.754999"), text)

    def test_errors_leave_no_output_file_and_create_no_data_file(self):
        output = os.path.join(self.holder, "history.html")
        # A vehicle without records, and with no files at all.
        result = self.report("3", "--output", output)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "odovant report: vehicle 3 has no records: there is no Car3File.001\n")
        files.write_files(self.directory, {files.log_name(4): b""})
        result = self.report("4", "-o", output)
        self.assertEqual(result.returncode, 1)
        self.assertIn("Car4File.001 is empty", result.stderr.decode())
        self.assertEqual(sorted(os.listdir(self.holder)), ["data"])
        self.assertEqual(sorted(os.listdir(self.directory)),
                         sorted(list(self.data) + [files.log_name(4)]))

        # A sheet that cannot be read: an existing output file stays as it was.
        with open(output, "w") as handle:
            handle.write("before")
        os.remove(os.path.join(self.directory, files.sheet_name(2)))
        os.mkdir(os.path.join(self.directory, files.sheet_name(2)))
        result = self.report("2", "--output", output)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "odovant report: cannot open \"Veh2Stat.001\": Is a directory\n")
        with open(output) as handle:
            self.assertEqual(handle.read(), "before")
        self.assertEqual(sorted(os.listdir(self.holder)), ["data", "history.html"])

    def test_standard_output_is_the_default(self):
        result = self.report("2")
        self.assertEqual(result.returncode, 0, result.stderr)
        html = result.stdout.decode("utf-8")
        self.assertTrue(html.startswith("<!DOCTYPE html>"))
        self.assertIn("<h1>Citro\u00ebn 2CV &lt;Spécial&gt;</h1>", html)

    def test_the_summary_gives_the_next_date_when_months_are_set(self):
        html = self.report("2").stdout.decode("utf-8")
        self.assertNotIn("whichever comes first", html)
        remind = subprocess.run([PROGRAM, "-C", self.directory, "remind", "2", "--every-months", "12"],
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(remind.returncode, 0, remind.stderr)
        result = self.report("2")
        self.assertEqual(result.returncode, 0, result.stderr)
        # The last service, 6/12/91, plus twelve months; the mileage as before.
        summary = result.stdout.decode("utf-8").split('id="summary"')[1].split("</section>")[0]
        self.assertRegex(summary, r"21,000[^<]* or on 1992-06-12, whichever comes first")

if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
