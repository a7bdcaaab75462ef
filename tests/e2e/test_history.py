"""`odovant history`, the filters it shares with `export` and `report`, and
`odovant verify`, on the real program. Each filter case is checked against a
reference filter written here over the json export; every output format is
read back with python's own csv and json parsers; the pager is a fake
script on a pseudo-terminal."""

import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import csvheader  # noqa: E402
import odovantfiles as files  # noqa: E402

PROGRAM = None

LONG = "Brake pads and discs renewed, calipers cleaned, fluid"[:50]
RECORDS = [
    # mileage, date, description, dealer, location, cost, doc1, type1, doc2, type2
    (10000, "1/15/91", "Oil change", "Smith Motors", "Springfield", 19.95, "A1", "Receipt"),
    (12500, "3/1/1991", "BRAKE PADS front", "Garage Lef\u00e8vre", "Paris", 120.0),
    (15000, "12/31/99", LONG, "\u00c9lan Autos", "Lyon", 310.5, "77", "Invoice", "W2",
     "Warranty"),
    (15000, "1/1/00", "Tyres", "Pneus Plus", "Arras", 100.0),
    (18000, "soon", "Timing belt", "Smith Motors", "Springfield", 412.75),
    (20000, "", "Wipers, rear", "", "", 0),
    None,  # never written
    (25000, "2.29.24", "Brake fluid", "\u00e9lan autos", "Lyon", 45.0, "B9", "Bill"),
    (30000, "6-30-26", "Oil & filter <synthetic>", "Smith \"Quick\" Motors", "Springfield",
     99.99),
]


def record_bytes(entry):
    if entry is None:
        return bytes(files.LOG_LENGTH)
    return files.entry_record(*entry)


def service_date(text):
    """A date as the program reads a stored one: month/day/year with one
    separator twice, a year of two or four digits (in 2026, YY above 26 is
    19YY)."""
    match = re.fullmatch(r"\s*(\d{1,2})([/.-])(\d{1,2})\2(\d{2}|\d{4})\s*", text)
    if not match:
        return None
    month, day, year = int(match.group(1)), int(match.group(3)), match.group(4)
    year = int(year) if len(year) == 4 else (1900 if int(year) > 26 else 2000) + int(year)
    try:
        import datetime
        return datetime.date(year, month, day)
    except ValueError:
        return None


def option_date(text):
    import datetime
    if re.fullmatch(r"\d{4}-\d\d-\d\d", text):
        return datetime.date.fromisoformat(text)
    return service_date(text)


TEXT_KEYS = ["serviceDate", "description", "dealerName", "location", "doc1Number", "doc1Type",
             "doc2Number", "doc2Type"]


def reference(records, since=None, until=None, mileage=None, match=(), regex=False,
              cost_over=None):
    """The records (of the json export) that pass, and how many a date
    range left out for a date that does not read."""
    passed, undated = [], 0
    low = high = None
    if mileage:
        a, b = mileage.split("-")
        low = float(a) if a else None
        high = float(b) if b else None
    for record in records:
        if low is not None and record["mileage"] < low:
            continue
        if high is not None and record["mileage"] > high:
            continue
        if cost_over is not None and not record["cost"] > float(cost_over):
            continue
        if since or until:
            date = service_date(record["serviceDate"])
            if date is None:
                undated += 1
                continue
            if since and date < option_date(since):
                continue
            if until and date > option_date(until):
                continue
        texts = [record[key] for key in TEXT_KEYS]
        if regex:
            found = all(any(re.search(m, t, re.I) for t in texts) for m in match)
        else:
            found = all(any(m.lower() in t.lower() for t in texts) for m in match)
        if not found:
            continue
        passed.append(record)
    return passed, undated


def arguments_of(case):
    arguments = []
    for key in ("since", "until", "mileage", "cost_over"):
        if case.get(key):
            arguments += ["--" + key.replace("_", "-"), case[key]]
    for text in case.get("match", ()):
        arguments += ["--match", text]
    if case.get("regex"):
        arguments.append("--regex")
    return arguments


CASES = [
    ("no filter", {}),
    ("since, ISO", {"since": "1999-12-31"}),
    ("since, as stored", {"since": "12/31/99"}),
    ("until, its end included", {"until": "1991-03-01"}),
    ("a range of one day", {"since": "2024-02-29", "until": "2024-02-29"}),
    ("mileage, both ends included", {"mileage": "12500-15000"}),
    ("mileage from", {"mileage": "20000-"}),
    ("mileage to", {"mileage": "-10000"}),
    ("match, without regard to case", {"match": ["brake"]}),
    ("match, a Latin capital", {"match": ["\u00c9LAN"]}),
    ("match in another field", {"match": ["a1"]}),
    ("match, all of several", {"match": ["smith", "oil"]}),
    ("match, an HTML character", {"match": ["<synthetic>"]}),
    ("regex", {"match": ["^oil", "spring.*d$"], "regex": True}),
    ("cost over", {"cost_over": "100"}),
    ("combined", {"since": "1991-01-01", "until": "2000-01-01", "match": ["e"],
                  "cost_over": "50", "mileage": "11000-16000"}),
    ("nothing passes", {"match": ["no such text"]}),
    ("nothing in range", {"since": "2030-01-01"}),
]


class History(unittest.TestCase):

    def setUp(self):
        holder = tempfile.TemporaryDirectory()
        self.addCleanup(holder.cleanup)
        self.holder = holder.name
        self.directory = os.path.join(self.holder, "data")
        os.mkdir(self.directory)
        files.write_files(self.directory, {
            files.log_name(1): b"".join(record_bytes(r) for r in RECORDS),
            files.sheet_name(1): files.sheet_record(interval=3000, purchase_mileage=9000)})

    def run_program(self, *arguments, env=None):
        return files.run_command(PROGRAM, ["-C", self.directory] + list(arguments), self.holder,
                                 env=env, stdin=b"")

    def records(self):
        result = self.run_program("export", "1", "--format", "json")
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)["records"]

    def test_filters_pass_what_the_reference_passes_in_every_format(self):
        everything = self.records()
        self.assertEqual(len(everything), len(RECORDS))
        for name, case in CASES:
            with self.subTest(case=name):
                expected, undated = reference(everything, **case)
                numbers = [r["record"] for r in expected]
                arguments = arguments_of(case)
                jsonl = self.run_program("history", "1", "--format", "jsonl", *arguments)
                self.assertEqual(jsonl.returncode, 0, jsonl.stderr)
                rows = [json.loads(line) for line in jsonl.stdout.decode().splitlines()]
                self.assertEqual(rows, expected)
                told = jsonl.stderr.decode()
                if undated:
                    self.assertIn("left out %d record" % undated, told)
                else:
                    self.assertEqual(told, "")

                exported = self.run_program("export", "1", *arguments)
                self.assertEqual(exported.returncode, 0, exported.stderr)
                history_csv = self.run_program("history", "1", "--format", "csv", *arguments)
                self.assertEqual(history_csv.stdout, exported.stdout)
                table = list(csv.reader(io.StringIO(exported.stdout.decode())))
                self.assertEqual(table[0], csvheader.COLUMNS)
                self.assertEqual([int(row[0]) for row in table[1:]], numbers)
                self.assertEqual([row[3] for row in table[1:]],
                                 [r["description"] for r in expected])

                tsv = self.run_program("history", "1", "--format", "tsv", *arguments)
                rows = list(csv.reader(io.StringIO(tsv.stdout.decode()), delimiter="\t",
                                       quoting=csv.QUOTE_NONE))
                self.assertEqual(rows[0], csvheader.COLUMNS)
                self.assertEqual([int(row[0]) for row in rows[1:]], numbers)
                self.assertEqual([row[5] for row in rows[1:]], [r["location"] for r in expected])

                newest = self.run_program("history", "1", "--format", "jsonl", "--newest-first",
                                          *arguments)
                self.assertEqual([json.loads(line)["record"]
                                  for line in newest.stdout.decode().splitlines()],
                                 numbers[::-1])

    def test_total_gives_the_count_and_the_sum_in_every_format(self):
        expected, _ = reference(self.records(), match=["smith"])
        cost = sum(r["cost"] for r in expected)
        jsonl = self.run_program("history", "1", "--format", "jsonl", "--match", "smith",
                                 "--total").stdout.decode().splitlines()
        total = json.loads(jsonl[-1])["total"]
        self.assertEqual(total["records"], len(expected))
        self.assertAlmostEqual(total["cost"], cost, places=2)
        rows = list(csv.reader(io.StringIO(self.run_program(
            "history", "1", "--format", "csv", "--match", "smith", "--total").stdout.decode())))
        self.assertEqual(rows[-1][0], "Total")
        self.assertEqual(rows[-1][3], "%d records" % len(expected))
        self.assertAlmostEqual(float(rows[-1][6]), cost, places=2)
        table = self.run_program("history", "1", "--format", "table", "--match", "smith",
                                 "--total").stdout.decode()
        self.assertEqual(table.splitlines()[-1], "%d records, total cost $%.2f" % (
            len(expected), cost))

    def test_values_that_do_not_read_are_usage_errors(self):
        for arguments in (["--since", "2024-13-01"], ["--until", "yesterday"],
                          ["--mileage", "10000"], ["--mileage", "a-b"], ["--cost-over", "lots"],
                          ["--regex"], ["--match", "(", "--regex"],
                          ["--since", "2025-01-01", "--until", "2024-01-01"],
                          ["--format", "xml"]):
            with self.subTest(arguments=arguments):
                result = self.run_program("history", "1", *arguments)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertTrue(result.stderr.startswith(b"odovant history: "), result.stderr)
        result = self.run_program("export", "1", "--mileage", "x")
        self.assertEqual(result.returncode, 2)

    def test_a_table_not_on_a_terminal_has_whole_texts_under_aligned_heads(self):
        table = self.run_program("history", "1", "--format", "table").stdout.decode()
        lines = table.splitlines()
        self.assertEqual(lines[0].split(), ["Record", "Date", "Mileage", "Cost", "Description",
                                            "Dealer", "Location", "Documents"])
        self.assertIn(LONG, table)
        self.assertNotIn("\u2026", table)
        start = lines[0].index("Description")
        self.assertEqual(lines[3].split()[0], "3")
        self.assertEqual(lines[3][start:start + len(LONG)], LONG)
        # Without a format on a pipe: tsv.
        self.assertTrue(self.run_program("history", "1").stdout.startswith(b"Record\tMileage"))

    def on_terminal(self, arguments, env, columns=80):
        """Runs history on a pseudo-terminal of that width: what it shows."""
        import fcntl
        import struct
        import termios
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, columns, 0, 0))
        environment = {k: v for k, v in os.environ.items() if k not in ("PAGER", "ODOVANT_DIR")}
        environment.update(env)
        process = subprocess.Popen([PROGRAM, "-C", self.directory, "history", "1"] + arguments,
                                   stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                   env=environment)
        os.close(slave)
        shown = b""
        while True:
            try:
                piece = os.read(master, 65536)
            except OSError:
                break
            if not piece:
                break
            shown += piece
        process.wait(timeout=60)
        os.close(master)
        self.assertEqual(process.returncode, 0, process.stderr.read())
        process.stderr.close()
        return shown.decode().replace("\r\n", "\n")

    def test_on_a_terminal_the_table_fits_and_goes_through_the_pager(self):
        script = os.path.join(self.holder, "pager.sh")
        paged = os.path.join(self.holder, "paged.txt")
        with open(script, "w") as handle:
            handle.write("#!/bin/sh\n{ echo \"pager: $*\"; cat; } > '%s'\n" % paged)
        os.chmod(script, 0o755)
        shown = self.on_terminal([], {"PAGER": script + " --an-option"})
        self.assertEqual(shown, "")
        with open(paged, encoding="utf-8") as handle:
            lines = handle.read().splitlines()
        self.assertEqual(lines[0], "pager: --an-option")
        self.assertEqual(lines[1].split()[:2], ["Record", "Date"])
        self.assertEqual(len(lines), 2 + len(RECORDS))
        for line in lines[1:]:
            self.assertLessEqual(len(line), 80, line)
        self.assertIn("\u2026", lines[4])  # the long description, cut
        self.assertTrue(lines[4].split()[0] == "3")
        os.remove(paged)

        # --no-pager, an empty PAGER and cat write to the terminal directly.
        for arguments, env in (([["--no-pager"], {"PAGER": script}]),
                               ([], {"PAGER": ""}), ([], {"PAGER": "cat"})):
            with self.subTest(arguments=arguments, env=env):
                shown = self.on_terminal(arguments, env, columns=100).splitlines()
                self.assertFalse(os.path.exists(paged))
                self.assertEqual(shown[0].split()[:2], ["Record", "Date"])
                self.assertTrue(all(len(line) <= 100 for line in shown), shown)
        # Not on a terminal: never the pager.
        result = self.run_program("history", "1", "--format", "table", env={"PAGER": script})
        self.assertFalse(os.path.exists(paged))
        self.assertIn(LONG, result.stdout.decode())


    def test_on_a_terminal_the_first_rows_show_before_the_log_is_read_to_its_end(self):
        import fcntl
        import select
        import signal
        import struct
        import termios
        # 1,000,000 records of which the first matches: when its row reaches
        # the terminal, the program has read only a part of the log (as the
        # kernel counts the bytes it read).
        count = 1000000
        first = files.entry_record(100, "1/1/91", "Needle in the log", "Smith Motors", "", 10)
        hay = files.entry_record(200, "1/2/91", "Hay", "Smith Motors", "", 1)
        files.write_files(self.directory, {files.log_name(2): first + hay * (count - 1)})
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        process = subprocess.Popen([PROGRAM, "-C", self.directory, "history", "2", "--match",
                                    "needle", "--no-pager"], stdin=slave, stdout=slave,
                                   stderr=subprocess.DEVNULL)
        os.close(slave)
        self.addCleanup(os.close, master)
        shown = b""
        while b"Needle" not in shown:
            ready, _, _ = select.select([master], [], [], 60)
            self.assertTrue(ready, "nothing shown in 60 s")
            shown += os.read(master, 65536)
        try:
            os.kill(process.pid, signal.SIGSTOP)
            with open("/proc/%d/io" % process.pid) as handle:
                read = int(re.search(r"^rchar: (\d+)", handle.read(), re.M).group(1))
        finally:
            process.kill()
            process.wait(timeout=60)
        self.assertLess(read, count * files.LOG_LENGTH // 2)


class Verify(unittest.TestCase):

    def setUp(self):
        holder = tempfile.TemporaryDirectory()
        self.addCleanup(holder.cleanup)
        self.holder = holder.name
        self.directory = os.path.join(self.holder, "data")
        os.mkdir(self.directory)
        files.write_files(self.directory, {
            files.log_name(1): b"".join(record_bytes(r) for r in RECORDS),
            files.sheet_name(1): files.sheet_record(interval=3000, purchase_mileage=9000)})

    def run_program(self, *arguments):
        return files.run_command(PROGRAM, ["-C", self.directory] + list(arguments), self.holder,
                                 stdin=b"")

    def report(self, name, *arguments):
        path = os.path.join(self.holder, name)
        result = self.run_program("report", "1", "--date", "2026-12-01", "-o", path, *arguments)
        self.assertEqual(result.returncode, 0, result.stderr)
        return path

    def export(self, name, *arguments):
        path = os.path.join(self.holder, name)
        result = self.run_program("export", "1", "-o", path, *arguments)
        self.assertEqual(result.returncode, 0, result.stderr)
        return path

    def test_verify_tells_a_match_a_changed_record_and_other_filters(self):
        whole = self.report("whole.html")
        brakes = self.report("brakes.html", "--match", "brake")
        all_csv = self.export("all.csv")
        brakes_csv = self.export("brakes.csv", "--match", "brake")
        with open(whole, encoding="utf-8") as handle:
            html = handle.read()
        # One byte of record 4's row changed: its cost.
        changed = os.path.join(self.holder, "changed.html")
        self.assertEqual(html.count("<td>$100.00</td>"), 1)
        with open(changed, "w", encoding="utf-8") as handle:
            handle.write(html.replace("<td>$100.00</td>", "<td>$109.00</td>"))

        cases = [
            (["verify", whole, "1"], 0, "matches"),
            (["verify", whole, "--csv", all_csv], 0, "matches"),
            (["verify", brakes, "1"], 0, "matches the records of vehicle 1 matching \"brake\""),
            (["verify", brakes, "--csv", brakes_csv], 0, "matches"),
            (["verify", changed, "1"], 1, "record 4 differs: the report shows Cost \"$109.00\""),
            (["verify", changed, "--csv", all_csv], 1, "record 4 differs"),
            (["verify", brakes, "--csv", all_csv], 1, "record 1 is not in the report"),
            (["verify", whole, "--csv", brakes_csv], 1,
             "record 1 is in the report but not in the records"),
        ]
        for arguments, status, said in cases:
            with self.subTest(arguments=arguments[1:]):
                result = self.run_program(*arguments)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertIn(said, result.stdout.decode())

        # A record of the log changed after the report: named.
        log = os.path.join(self.directory, files.log_name(1))
        with open(log, "r+b") as handle:
            handle.seek(7 * files.LOG_LENGTH + 12)
            handle.write(b"b")
        result = self.run_program("verify", whole, "1")
        self.assertEqual(result.returncode, 1)
        self.assertIn("record 8 differs: the report shows Description \"Brake fluid\"",
                      result.stdout.decode())

    def test_usage_and_files_that_are_not_reports(self):
        whole = self.report("whole.html")
        other = os.path.join(self.holder, "other.html")
        with open(other, "w") as handle:
            handle.write("<html><body>hello</body></html>")
        for arguments, status in ((["verify"], 2), (["verify", whole], 2),
                                  (["verify", whole, "6"], 2), (["verify", other, "1"], 2),
                                  (["verify", os.path.join(self.holder, "none.html"), "1"], 1)):
            with self.subTest(arguments=arguments):
                result = self.run_program(*arguments)
                self.assertEqual(result.returncode, status, result.stderr)

    def test_reports_of_the_same_files_are_byte_identical_and_say_what_they_cover(self):
        first = self.report("first.html", "--since", "1991-02-01")
        second = self.report("second.html", "--since", "1991-02-01")
        with open(first, "rb") as a, open(second, "rb") as b:
            self.assertEqual(a.read(), b.read())
        with open(first, encoding="utf-8") as handle:
            html = handle.read()
        self.assertIn("Covers the records since 1991-02-01: 5 records of 9, numbers 2 to 9, "
                      "1991-03-01 to 2026-06-30; 3 records whose dates do not read are left out.",
                      " ".join(html.split()))
        # (The three: "soon", a blank date and the record never written.)
        whole = self.report("whole.html")
        with open(whole, encoding="utf-8") as handle:
            text = " ".join(handle.read().split())
        self.assertIn("Covers records 1 to 9, 1991-01-15 to 2026-06-30 (2 dates do not read).",
                      text)
        # The summary: services, money, the last one, the next due.
        self.assertIn("<dt>Services in total</dt><dd>8</dd>", text)
        self.assertIn("<dt>Last service</dt><dd>Record 9, 6-30-26, 30,000 miles", text)
        self.assertIn("<dt>Next service due</dt><dd>33,000 miles</dd>", text)
        exported = self.run_program("export", "1", "--format", "csv").stdout
        import hashlib
        self.assertIn('data-records="9" data-sha256="%s"' % hashlib.sha256(exported).hexdigest(),
                      text)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
