"""Records coming in: import as a user runs it on the built program, with
every error kind and its FILE:LINE: COLUMN: message, the dry run,
duplicates, cut texts, an append that fails half-way, and round trips: a log
typed through the screens goes out as CSV and comes back byte for byte, and
LubeLogger files go both ways. After every run that must not write, every
file is compared byte for byte with what was there before."""

import datetime
import os
import signal
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402
import csvheader  # noqa: E402
from odovantfiles import entry_record, log_name, mbf, name_record  # noqa: E402

PROGRAM = None

HEADER = csvheader.HEADER
ROWS = ("1,45678,1/5/91,Oil change,Smith Motors,Springfield,19.95,A123,Receipt,77,Invoice\n"
        '2,46000.5,2/20/91,"Tyres, ""all four""",Pneus Plus,Caf\u00e9 Nord,310,,,,\n')
RECORDS = (entry_record(45678, "1/5/91", "Oil change", "Smith Motors", "Springfield", 19.95,
                        "A123", "Receipt", "77", "Invoice")
           + entry_record(46000.5, "2/20/91", 'Tyres, "all four"', "Pneus Plus", "Caf\u00e9 Nord",
                          310))
SEVEN = b"".join(entry_record(40000 + 800 * n, "1/%d/90" % n, "Service %d" % n) for n in range(1, 8))
BLANK = entry_record()  # what the entry form stores for empty answers


class ImportCase(files.DataDirectoryCase):
    def put(self, data):
        files.write_files(self.directory, data)

    def write(self, name, text):
        path = os.path.join(self.root, name)
        with open(path, "wb") as handle:
            handle.write(text.encode("utf-8") if isinstance(text, str) else text)
        return path

    def run_odovant(self, *arguments, stdin=None, preexec=None):
        result = files.run_command(PROGRAM, arguments, self.directory, stdin=stdin,
                                   preexec=preexec)
        self.assertNotIn(b"Sanitizer", result.stderr, result.stderr.decode("utf-8", "replace"))
        return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")

    def tree(self):
        return files.tree(self.root)

    def data(self):
        return files.read_files(self.directory)

    def assertUnchanged(self, before):
        after = self.tree()
        self.assertEqual(after, before, files.describe_difference(before, after))

    def escort(self, log=SEVEN):
        self.put({files.NAMES: name_record("Ford Escort"), log_name(1): log})


class Messages(ImportCase):
    def test_dry_run_then_import(self):
        self.escort()
        path = self.write("two.csv", HEADER + ROWS)
        before = self.tree()
        self.assertEqual(self.run_odovant("import", "1", "--dry-run", path),
                         (0, "2 records would be added to vehicle 1 (Ford Escort) as records 8 "
                             "to 9\n", ""))
        self.assertEqual(self.run_odovant("import", "1", "-n", path)[1:],
                         ("2 records would be added to vehicle 1 (Ford Escort) as records 8 "
                          "to 9\n", ""))
        self.assertUnchanged(before)
        self.assertEqual(self.run_odovant("import", "1", path),
                         (0, "2 records added to vehicle 1 (Ford Escort) as records 8 to 9\n", ""))
        self.assertEqual(self.data()[log_name(1)], SEVEN + RECORDS)
        self.assertEqual(sorted(self.data()), [files.NAMES, log_name(1)])

    def test_one_record_none_and_a_vehicle_without_name_or_files(self):
        self.escort()
        one = self.write("one.csv", HEADER + ROWS.splitlines(True)[0])
        none = self.write("none.csv", HEADER)
        self.assertEqual(self.run_odovant("import", "1", "--dry-run", one),
                         (0, "1 record would be added to vehicle 1 (Ford Escort) as record 8\n",
                          ""))
        before = self.tree()
        for arguments in (["--dry-run", none], [none], ["--dry-run", "-"], ["-"]):
            with self.subTest(arguments=arguments):
                status, out, err = self.run_odovant("import", "4", *arguments,
                                                    stdin=HEADER.encode())
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(out, "0 records %s to vehicle 4\n"
                                 % ("would be added" if "--dry-run" in arguments else "added"))
                self.assertUnchanged(before)
        self.assertEqual(self.run_odovant("import", "1", one),
                         (0, "1 record added to vehicle 1 (Ford Escort) as record 8\n", ""))
        self.assertEqual(self.run_odovant("import", "3", "-", stdin=(HEADER + ROWS).encode()),
                         (0, "2 records added to vehicle 3 as records 1 to 2\n", ""))
        self.assertEqual(self.data()[log_name(3)], RECORDS)
        self.assertNotIn(files.sheet_name(3), self.data())

    def test_standard_input_leaves_no_file_behind(self):
        self.escort()
        before = sorted(os.listdir(self.directory))
        self.assertEqual(self.run_odovant("import", "1", "-", stdin=(HEADER + ROWS).encode())[0], 0)
        self.assertEqual(sorted(os.listdir(self.directory)), before)
        self.assertEqual(self.run_odovant("import", "2", "-", stdin=b"oops\n")[0], 1)
        self.assertEqual(sorted(os.listdir(self.directory)), before)


class Problems(ImportCase):
    # (name, format, text, messages on standard error)
    CASES = [
        ("a number that is not one number", "csv",
         HEADER + "1,12a,,,,,1.5,,,,\n2,1,,,,,\"$5\",,,,\n",
         ['FILE:2: Mileage: "12a" is not one number', 'FILE:3: Cost: "$5" is not one number'],
         2),
        ("a number too large", "csv", HEADER + "1,1e39,,,,,0,,,,\n",
         ['FILE:2: Mileage: "1e39" is too large to store'], 1),
        ("a date that does not read", "lubelogger",
         "Date,Odometer,Cost\n2/30/2026,1,1\n1/5/2026,50000,1\nsoon,1,1\n",
         ['FILE:2: Date: "2/30/2026" is not a date (YYYY-MM-DD or month/day/year)',
          'FILE:4: Date: "soon" is not a date (YYYY-MM-DD or month/day/year)'], 2),
        ("a text longer than its field", "csv",
         HEADER + "1,0,,%s,,,0,,,,\n" % ("x" * 51),
         ["FILE:2: Description: the text is 51 characters long, more than the 50 of the field "
          "(--cut cuts it)"], 1),
        ("a character with no code page 437 glyph", "csv",
         HEADER + "1,0,,\u20ac 5 off,,,0,,,,\n",
         ["FILE:2: Description: the character \u20ac (U+20AC) has no code page 437 form"], 1),
        ("a missing required column", "lubelogger", "Date,Odometer,Description\n1/5/2026,1,x\n",
         ["FILE:1: no Cost column (read under the names Cost, Total Cost, TotalCost or Total "
          "Price)"], 1),
        ("a header that is not the header", "csv", "Mileage,Cost\n1,2\n",
         ["FILE:1: the header line must be " + HEADER.strip() + ' (found "Mileage,Cost")'], 1),
        ("too many and too few fields", "csv",
         HEADER + "1,0,,,,,0,,,,,more\n\n2,0,,,,\n",
         ["FILE:2: 12 fields, where the header has 11",
          "FILE:4: 6 fields, where the header has 11"], 2),
        ("broken quotes", "csv",
         HEADER + '1,0,,"Oil" change,,,0,,,,\n2,0,,Oil "change",,,0,,,,\n'
         '3,0,,"two\nlines\nopen,,,0,,,,\n',
         ["FILE:2: Description: text after the closing quote of a field",
          "FILE:3: Description: a quote inside a field that does not start with one",
          "FILE:4: Description: a quoted field is not closed"], 3),
        ("bytes that are not UTF-8", "csv",
         (HEADER + "1,0,,caf").encode() + b"\xe9" + b",,,0,,,,\n",
         ["FILE:2: Description: bytes that are not UTF-8"], 1),
        ("an empty file", "csv", "", ["FILE:1: the file is empty: no header line"], 1),
    ]

    def test_every_problem_is_told_and_nothing_is_written(self):
        self.escort()
        for name, form, text, messages, count in self.CASES:
            with self.subTest(name):
                path = self.write("bad.csv", text)
                before = self.tree()
                summary = ("odovant import: nothing imported: %d problem%s in %s"
                           % (count, "" if count == 1 else "s", path))
                for dry in ([], ["--dry-run"]):
                    status, out, err = self.run_odovant("import", "1", "--format", form, *dry,
                                                        path)
                    self.assertEqual((status, out), (1, ""), err)
                    self.assertEqual(err.splitlines(),
                                     [m.replace("FILE", path) for m in messages] + [summary])
                    self.assertUnchanged(before)
                # The same from standard input, named "-".
                status, out, err = self.run_odovant(
                    "import", "1", "--format", form, "-",
                    stdin=text if isinstance(text, bytes) else text.encode())
                self.assertEqual((status, out), (1, ""))
                self.assertEqual(err.splitlines(), [m.replace("FILE", "-") for m in messages]
                                 + [summary.replace(" in " + path, " in -")])
                self.assertUnchanged(before)

    def test_a_file_that_cannot_be_read(self):
        self.escort()
        before = self.tree()
        missing = os.path.join(self.root, "missing.csv")
        self.assertEqual(self.run_odovant("import", "1", missing),
                         (1, "", 'odovant import: cannot open "%s": No such file or directory\n'
                          % missing))
        self.assertEqual(self.run_odovant("import", "1", self.root),
                         (1, "", 'odovant import: cannot open "%s": Is a directory\n'
                          % self.root))
        self.assertUnchanged(before)

    def test_usage_errors(self):
        self.escort()
        path = self.write("two.csv", HEADER + ROWS)
        before = self.tree()
        usage = ("Usage: odovant [-C DIR] import VEHICLE "
                 "[--format csv|lubelogger|fuelly|drivvo|fuelio|acar|may|auto] [--vehicle NAME] "
                 "[--dry-run] [--new] [--cut] [--round] [--strict] [--max-gap MILES] "
                 "[--allow-duplicates] [--delimiter CHAR] [--date-order mdy|dmy|ymd] "
                 "[--decimal-comma] FILE|-")
        cases = [
            ([], "missing VEHICLE and FILE ('-' reads standard input)"),
            (["1"], "missing FILE ('-' reads standard input)"),
            (["6", path], "VEHICLE must be one of 1 to 5, not '6'"),
            (["1", path, "extra"], "unexpected argument 'extra'"),
            (["1", "--format", "json", path],
             "--format must be one of csv, lubelogger, fuelly, drivvo, fuelio, acar, may, auto, "
             "not 'json'"),
            (["1", "--date-order", "dmy", path], "--date-order goes with the apps' formats, not csv"),
            (["1", "--vehicle", "Civic", path], "--vehicle goes with the apps' formats, not csv"),
            (["1", "--new", "--allow-duplicates", path],
             "--new and --allow-duplicates do not go together"),
            (["1", "--max-gap", "0", path], "--max-gap must be a number of miles above 0, not '0'"),
            (["1", "-f", "lubelogger", "--date-order", "dym", path],
             "--date-order must be one of mdy, dmy, ymd, not 'dym'"),
            (["1", "--delimiter", "ab", path],
             "--delimiter must be one punctuation character other than a quote, or 'tab', "
             "not 'ab'"),
            (["1", "--delimiter", '"', path],
             "--delimiter must be one punctuation character other than a quote, or 'tab', "
             "not '\"'"),
            (["1", "--skip-undated", path], "unknown option '--skip-undated'"),
            (["1", "--output", "x", path], "unknown option '--output'"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                status, out, err = self.run_odovant("import", *arguments)
                self.assertEqual((status, out), (2, ""))
                self.assertEqual(err.splitlines(), ["odovant import: " + message, usage,
                                                    "Try 'odovant import --help' for more "
                                                    "information."])
                self.assertUnchanged(before)


class Duplicates(ImportCase):
    def test_the_same_file_twice(self):
        self.escort(b"")
        path = self.write("two.csv", HEADER + ROWS)
        self.assertEqual(self.run_odovant("import", "1", path)[0], 0)
        before = self.tree()
        label = "vehicle 1 (Ford Escort)"
        status, out, err = self.run_odovant("import", "1", path)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err.splitlines(), [
            "%s:2: the same as record 1 of %s" % (path, label),
            "%s:3: the same as record 2 of %s" % (path, label),
            "odovant import: nothing imported: 2 rows are already in the log "
            "(--new adds the others, --allow-duplicates adds them all the same)"])
        self.assertUnchanged(before)
        self.assertEqual(self.run_odovant("import", "1", "--allow-duplicates", path),
                         (0, "2 records added to %s as records 3 to 4\n" % label, ""))
        self.assertEqual(self.data()[log_name(1)], RECORDS + RECORDS)

    def test_more_rows_than_one_look_up_holds(self):
        rows = "".join("%d,%d,1/1/91,Service %d,,,1,,,,\n" % (n, n, n) for n in range(1, 20001))
        path = self.write("many.csv", HEADER + rows)
        self.escort(b"")
        self.assertEqual(self.run_odovant("import", "1", path)[0], 0)
        before = self.tree()
        status, out, err = self.run_odovant("import", "1", "--dry-run", path)
        self.assertEqual((status, out), (1, ""))
        lines = err.splitlines()
        self.assertEqual(lines[-1], "odovant import: nothing imported: 20000 rows are already in "
                                    "the log (--new adds the others, --allow-duplicates adds them all "
                                    "the same)")
        self.assertEqual(lines[:-1], ["%s:%d: the same as record %d of vehicle 1 (Ford Escort)"
                                      % (path, n + 1, n) for n in range(1, 20001)])
        self.assertUnchanged(before)

    def test_problems_and_duplicates_together(self):
        self.escort(RECORDS)
        path = self.write("mixed.csv", HEADER + ROWS + "3,x,,,,,0,,,,\n")
        before = self.tree()
        status, out, err = self.run_odovant("import", "1", path)
        self.assertEqual(status, 1)
        self.assertEqual(sorted(err.splitlines()[:-1]), sorted([
            '%s:4: Mileage: "x" is not one number' % path,
            "%s:2: the same as record 1 of vehicle 1 (Ford Escort)" % path,
            "%s:3: the same as record 2 of vehicle 1 (Ford Escort)" % path]))
        self.assertEqual(err.splitlines()[-1],
                         "odovant import: nothing imported: 1 problem in %s; 2 rows are already "
                         "in the log (--new adds the others, --allow-duplicates adds them all the "
                         "same)" % path)
        self.assertUnchanged(before)


class Cut(ImportCase):
    def test_long_texts_are_cut_and_listed(self):
        self.escort(b"")
        path = self.write("long.csv", HEADER + "1,5,1/5/1991,%s,Smith Motors and Sons Limited,,"
                          "0,1234567,,,\n" % ("d" * 60))
        status, out, err = self.run_odovant("import", "1", "--cut", path)
        self.assertEqual((status, out), (0, "1 record added to vehicle 1 (Ford Escort) as "
                                            "record 1\n"))
        self.assertEqual(err.splitlines(), [
            '%s:2: Description: cut to 50 characters: "%s"' % (path, "d" * 50),
            '%s:2: DealerName: cut to 25 characters: "Smith Motors and Sons Lim"' % path,
            '%s:2: Doc1Number: cut to 6 characters: "123456"' % path])
        self.assertEqual(self.data()[log_name(1)],
                         entry_record(5, "1/5/1991", "d" * 50, "Smith Motors and Sons Lim", "", 0,
                                      "123456"))


class Appending(ImportCase):
    def test_the_count_is_taken_again_just_before_the_append(self):
        self.escort()
        environment = {k: v for k, v in os.environ.items() if k != "ODOVANT_DIR"}
        # (The rows rise far above the log's mileages: --max-gap lets them.)
        process = subprocess.Popen([PROGRAM, "import", "1", "--max-gap", "100000", "-"],
                                   cwd=self.directory,
                                   env=environment, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        process.stdin.write((HEADER + ROWS).encode())
        process.stdin.flush()
        time.sleep(0.3)  # the import is checking the rows and waits for more
        # Meanwhile another run appends a record, as the entry form does.
        with open(os.path.join(self.directory, log_name(1)), "ab") as log:
            log.write(BLANK)
        out, err = process.communicate(timeout=60)
        self.assertEqual((process.returncode, err), (0, b""))
        self.assertEqual(out, b"2 records added to vehicle 1 (Ford Escort) as records 9 to 10\n")
        self.assertEqual(self.data()[log_name(1)], SEVEN + BLANK + RECORDS)

    def test_a_refusal_after_runs_went_into_the_log_leaves_it_as_it_was(self):
        # The rows of a file go into the log as they are read: a problem, a
        # duplicate or a plausibility finding (--strict) on the last row,
        # after some 2,000 records went in, takes them all back.
        many = "".join("%d,%d,1/1/91,Service %d,,,1,,,,\n" % (n, 45600 + n, n)
                       for n in range(1, 2001))
        cases = [
            ("a problem", "2001,lots,1/1/91,Late,,,1,,,,\n", [],
             "1 problem in FILE"),
            ("a duplicate", "2001,45600,1/7/90,Service 7,,,,,,,\n", [], None),
            ("a finding, --strict", "2001,99999,1/1/91,Far,,,1,,,,\n", ["--strict"],
             "1 problem in FILE"),
        ]
        for name, last, options, why in cases:
            for log in (SEVEN, None):
                with self.subTest(name, log=log is not None):
                    for entry in os.listdir(self.directory):
                        os.remove(os.path.join(self.directory, entry))
                    self.put({files.NAMES: name_record("Ford Escort")})
                    if log is not None:
                        self.put({log_name(1): log})
                    path = self.write("late.csv", HEADER + many + last)
                    before = self.tree()
                    if why is None:
                        # Refused as a duplicate only where the log holds it.
                        status, out, err = self.run_odovant("import", "1", path)
                        if log is None:
                            self.assertEqual(status, 0, err)
                            continue
                        self.assertIn("already in the log", err.splitlines()[-1])
                    else:
                        status, out, err = self.run_odovant("import", "1", *options, path)
                        self.assertEqual(err.splitlines()[-1],
                                         "odovant import: nothing imported: "
                                         + why.replace("FILE", path))
                    self.assertEqual((status, out), (1, ""))
                    self.assertUnchanged(before)

    def test_an_ending_signal_during_the_import_takes_every_record_back(self):
        # SIGINT already pending (and held) when the import starts: it is
        # seen before the first run goes into the log, and nothing stays.
        many = "".join("%d,%d,1/1/91,Service %d,,,1,,,,\n" % (n, 45600 + n, n)
                       for n in range(1, 2001))
        path = self.write("many.csv", HEADER + many)

        def pending_interrupt():
            signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGINT])
            os.kill(os.getpid(), signal.SIGINT)

        for log in (SEVEN, None):
            with self.subTest(log=log is not None):
                for entry in os.listdir(self.directory):
                    os.remove(os.path.join(self.directory, entry))
                self.put({files.NAMES: name_record("Ford Escort")})
                if log is not None:
                    self.put({log_name(1): log})
                before = self.tree()
                status, out, err = self.run_odovant("import", "1", path,
                                                    preexec=pending_interrupt)
                self.assertEqual((status, out), (1, ""))
                self.assertEqual(err.splitlines(), [
                    "odovant import: interrupted: nothing imported: vehicle 1 (Ford Escort) "
                    "is as it was"])
                self.assertUnchanged(before)

    def test_a_failed_append_leaves_the_log_as_it_was(self):
        many = "".join("%d,%d,1/1/91,Service %d,,,1,,,,\n" % (n, 45600 + n, n)
                       for n in range(1, 2001))
        path = self.write("many.csv", HEADER + many)
        # The records go into the log as they are read; where it takes no
        # more they wait in a temporary file instead, and the failure is told
        # once every row is checked. The limit on a file's size holds there
        # too (288,000 bytes): the logs are longer than that.
        long_log = SEVEN * 300
        damaged = long_log + b"\xee" * 60  # the count rounds it down
        for name, log in (("a log", long_log), ("a damaged log", damaged), ("no log", None)):
            with self.subTest(name):
                for entry in os.listdir(self.directory):
                    os.remove(os.path.join(self.directory, entry))
                self.put({files.NAMES: name_record("Ford Escort")})
                if log is not None:
                    self.put({log_name(1): log})
                before = self.tree()
                # Room for the first runs of records, not for all 2,000.
                limit = len(log or b"") + 100000
                status, out, err = self.run_odovant("import", "1", path,
                                                    preexec=files.file_size_limit(limit))
                self.assertEqual((status, out), (1, ""))
                # Without a log, the temporary file is the first to fill.
                self.assertEqual(err.splitlines(), [
                    'odovant import: cannot write "%s": File too large'
                    % ("a temporary file" if log is None else "Car1File.001"),
                    "odovant import: nothing imported: vehicle 1 (Ford Escort) is as it was"])
                self.assertUnchanged(before)


# Typing through the screens, on piped input: ENTER at the title, then the
# menu's choices.
TITLE = [""]
FAREWELL = ["7"]


def entry(*answers):
    """Menu 1, vehicle 1, the ten answers of the form, no other entry."""
    return ["1", "1"] + list(answers) + ["n"]


def correction(record, *items):
    """Menu 5, vehicle 1, the record number known; each item is (number,
    answer); then the save's ENTER."""
    lines = ["5", "1", "y", str(record), "y"]
    for i, (item, answer) in enumerate(items):
        lines += [str(item), answer, "y" if i + 1 < len(items) else "n"]
    return lines + [""]


class RoundTrips(ImportCase):
    def type_log(self):
        self.put({files.SETTINGS: files.COLOUR_SET, files.NAMES: name_record("Ford Escort")})
        lines = (TITLE
                 + entry("45678", "1/5/91", "Oil change", "Smith Motors", "Springfield", "19.95",
                         "A123", "Receipt", "77", "Invoice")
                 + entry("46000.5", '"2/20, 91"', 'Tyres, "all four"', "Citro\u00ebn Nord",
                         "Caf\u00e9", "310", "", "", "", "")
                 + entry("", "", "", "", "", "", "", "", "", "")
                 + entry("0.1", "  3/1/00 ", "x" * 60, "\u00bd \u2591 \u2588 \u2248 \u00f1",
                         "  leading", "-5", "1234567", "\u00e9t\u00e9", "9", "Bill")
                 + correction(2, (2, "2/21/91"), (7, "9"), (6, "1234.56"))
                 + correction(7, (3, "Past the end"))
                 + FAREWELL)
        status, screen, err = files.run_lines(PROGRAM, self.directory, lines)
        self.assertEqual(status, 0, screen + err.decode("utf-8", "replace"))
        log = self.data()[log_name(1)]
        self.assertEqual(len(log), 7 * files.LOG_LENGTH, screen)
        return log

    def test_csv_of_a_log_typed_through_the_screens_comes_back_byte_for_byte(self):
        log = self.type_log()
        record = [log[i * 144:(i + 1) * 144] for i in range(7)]
        self.assertEqual(record[1][4:12], b"2/21/91 ", "the correction stores the date on the left")
        self.assertEqual(record[4], bytes(144), "record 5 was never written")
        self.assertEqual(record[6][12:24], b"Past the end", record[6])
        status, exported, err = self.run_odovant("export", "1")
        self.assertEqual((status, err), (0, ""))
        path = self.write("out.csv", exported)
        # The log is an odd one, and the plausibility rules say so; they only
        # warn.
        self.assertEqual(self.run_odovant("import", "2", path), (
            0, "7 records added to vehicle 2 as records 1 to 7\n",
            "%s:5: Mileage: 0.1 is lower than 46000.5, the mileage of the row on line 3, dated "
            "before it\n"
            "%s:6: the same as the row on line 4\n"
            "%s:7: the same as the row on line 4\n"
            "odovant import: 3 rows look wrong (above): they are imported all the same "
            "(--strict refuses them)\n" % (path, path, path)))
        back = self.data()[log_name(2)]
        back = [back[i * 144:(i + 1) * 144] for i in range(7)]
        # Every record the screens wrote whole comes back as the same bytes.
        for n in (0, 1, 2, 3):
            self.assertEqual(back[n], record[n], "record %d" % (n + 1))
        # The never-written places come back as blanks and zeros.
        self.assertEqual(back[4:6], [BLANK, BLANK])
        self.assertEqual(back[6], entry_record(0, "", "Past the end"))
        self.assertEqual(self.run_odovant("export", "2"), (0, exported, ""))
        # And export, import, export gives the same text once more.
        self.assertEqual(self.run_odovant("import", "3", "-", stdin=exported.encode())[0], 0)
        self.assertEqual(self.run_odovant("export", "3"), (0, exported, ""))

    def test_lubelogger_both_ways(self):
        log = self.type_log()
        status, out, err = self.run_odovant("export", "1", "--format", "lubelogger",
                                            "--skip-undated")
        self.assertEqual(status, 0)
        # The empty entry, the two never-written places and the one
        # corrected past the end have no date that reads.
        self.assertEqual(err.splitlines(), [
            "odovant export: record 3 left out: it has no date",
            "odovant export: record 5 left out: it was never written",
            "odovant export: record 6 left out: it was never written",
            "odovant export: record 7 left out: it has no date"])
        path = self.write("lube.csv", out)
        status, out, err = self.run_odovant("import", "2", "--format", "lubelogger", path)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.splitlines(), [
            "3 records added to vehicle 2 as records 1 to 3",
            "Notes and Tags were not kept: Odovant has no such fields (3 rows have them)"])
        back = self.data()[log_name(2)]
        # What LubeLogger keeps comes back: dates as MM/DD/YY, whole miles,
        # cents, and the texts from the extra fields.
        self.assertEqual(back[0:144], entry_record(45678, "01/05/91", "Oil change",
                                                   "Smith Motors", "Springfield", 19.95, "A123",
                                                   "Receipt", "77", "Invoice"))
        second = entry_record(46001, "02/21/91", 'Tyres, "all four"', "Citro\u00ebn Nord",
                              "Caf\u00e9", 1234.56)
        # The document number as the correction stored it, on the left.
        self.assertEqual(log[144 + 116:144 + 122], b"9     ")
        self.assertEqual(back[144:288], second[:116] + b"9     " + second[122:])
        self.assertEqual(back[288:432], entry_record(0, "03/01/00", "x" * 50,
                                                     "\u00bd \u2591 \u2588 \u2248 \u00f1",
                                                     "  leading", -5, "123456", "\u00e9t\u00e9",
                                                     "9", "Bill"))
        self.assertEqual(len(back), 3 * 144)

    def test_a_file_as_lubelogger_writes_it(self):
        self.put({files.NAMES: name_record("Ford Escort")})
        year = datetime.date.today().year
        text = ("Date,Odometer,Description,Notes,Cost,Tags,Fuel Economy,extrafield_Mechanic\r\n"
                "1/3/%d,45678,Oil Change,\"Synthetic, 5 qt\",\"$1,234.50\",maintenance,,Bob\r\n"
                "12/24/%d,46001,Tire Rotation,,45.00,,,\r\n" % (year - 1, year - 1))
        path = self.write("service.csv", text)
        status, out, err = self.run_odovant("import", "1", "-f", "lubelogger", "--dry-run", path)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.splitlines(), [
            "2 records would be added to vehicle 1 (Ford Escort) as records 1 to 2",
            "Notes and Tags would not be kept: Odovant has no such fields (1 row has them)"])
        self.assertEqual(self.run_odovant("import", "1", "-f", "lubelogger", path)[0], 0)
        self.assertEqual(self.data()[log_name(1)],
                         entry_record(45678, "01/03/%02d" % ((year - 1) % 100), "Oil Change", "", "",
                                      1234.5)
                         + entry_record(46001, "12/24/%02d" % ((year - 1) % 100), "Tire Rotation",
                                        "", "", 45))
        # Day first, with a decimal comma and semicolons, as spreadsheets
        # in those countries write it.
        path = self.write("service-de.csv", "Date;Odometer;Cost\n03.01.%d;100;\"1.234,50\"\n" % year)
        self.assertEqual(self.run_odovant("import", "2", "-f", "lubelogger", "--date-order", "dmy",
                                          "--decimal-comma", "--delimiter", ";", path)[0], 0)
        self.assertEqual(self.data()[log_name(2)],
                         entry_record(100, "01/03/%02d" % (year % 100), "", "", "", 1234.5))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
