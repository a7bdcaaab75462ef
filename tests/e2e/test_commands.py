"""The command line as a user meets it, on the built program: help,
version and usage errors, the data directory (-C and ODOVANT_DIR), list and
export, and how output files are written. Every run is checked for its exit
status, its standard output and error, and the files it left, byte for
byte."""

import datetime
import json
import os
import re
import signal
import stat
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402
from odovantfiles import (corrected_record, entry_record, log_name, name_record,  # noqa: E402
                          sheet_name, sheet_record)

PROGRAM = None
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

HEADER = ("Record,Mileage,ServiceDate,Description,DealerName,Location,Cost,Doc1Number,Doc1Type,"
          "Doc2Number,Doc2Type\n")

ESCORT = entry_record(45678, "1/5/91", "Oil change", "Smith Motors", "Springfield", 19.95,
                      "A123", "Receipt", "77", "Invoice")
TYRES = entry_record(46000.5, "2/20/91", 'Tyres, "all four"', "Pneus Plus", "Caf\u00e9 Nord",
                     310, "", "", "", "")
CORRECTED = corrected_record(47000, "3/1/91", "Brakes", "", "", 0.5, "5", "Card")
NEVER_WRITTEN = bytes(files.LOG_LENGTH)

ESCORT_CSV = ("1,45678,1/5/91,Oil change,Smith Motors,Springfield,19.95,A123,Receipt,77,Invoice\n")
TYRES_CSV = '2,46000.5,2/20/91,"Tyres, ""all four""",Pneus Plus,Caf\u00e9 Nord,310,,,,\n'
CORRECTED_CSV = '3,47000,"3/1/91  ",Brakes,,,0.5,"5     ",Card,,\n'
NEVER_WRITTEN_CSV = "4,0,,,,,0,,,,\n"


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as handle:
        return re.search(r"project\(odovant VERSION ([0-9.]+)", handle.read()).group(1)


def standard_files():
    return {files.SETTINGS: files.COLOUR_SET,
            files.NAMES: name_record("Ford Escort") + name_record("Citro\u00ebn 2CV"),
            log_name(1): ESCORT + TYRES + CORRECTED + NEVER_WRITTEN}


class CommandCase(files.DataDirectoryCase):
    def put(self, data, directory=None):
        files.write_files(directory or self.directory, data)

    def run_odovant(self, *arguments, cwd=None, env=None, stdin=None, preexec=None):
        result = files.run_command(PROGRAM, arguments, cwd or self.directory, env, stdin, preexec)
        self.assertNotIn(b"Sanitizer", result.stderr, result.stderr.decode("utf-8", "replace"))
        return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")

    def tree(self):
        """Every file under the test's root: path -> bytes."""
        return files.tree(self.root)

    def assertUsageError(self, result, first_line, usage):
        status, out, err = result
        self.assertEqual(status, 2, err)
        self.assertEqual(out, "")
        lines = err.splitlines()
        self.assertEqual(lines[0], first_line)
        self.assertEqual(lines[1], "Usage: odovant " + usage)
        self.assertRegex(lines[2], r"^Try 'odovant( \w+)? --help' for more information\.$")
        self.assertEqual(len(lines), 3, err)


class HelpVersionAndUsage(CommandCase):
    COMMANDS = ["export", "import", "list", "report", "due", "remind", "odometer"]

    def test_help_and_version_print_on_standard_output_and_touch_nothing(self):
        self.put(standard_files())
        before = self.tree()
        for arguments in (["--help"], ["-h"], ["--version"], ["-V"], ["-C", "nowhere", "--help"]):
            with self.subTest(arguments=arguments):
                status, out, err = self.run_odovant(*arguments)
                self.assertEqual((status, err), (0, ""))
                if "--version" in arguments or "-V" in arguments:
                    self.assertEqual(out, "odovant %s\n" % project_version())
                else:
                    self.assertTrue(out.startswith("Usage: odovant [-C DIR] [COMMAND"), out)
                self.assertEqual(self.tree(), before)
        # An empty directory stays empty.
        empty = os.path.join(self.root, "empty")
        os.mkdir(empty)
        self.run_odovant("--help", cwd=empty)
        self.run_odovant("export", "--help", cwd=empty)
        self.assertEqual(os.listdir(empty), [])

    def test_help_lists_every_command_and_option(self):
        status, out, _ = self.run_odovant("--help")
        for command in self.COMMANDS:
            self.assertRegex(out, r"\n  %s +\S" % command)
        for option in ("-C, --directory DIR", "-h, --help", "-V, --version", "ODOVANT_DIR"):
            self.assertIn(option, out)
        for line in out.splitlines():
            self.assertLessEqual(len(line), 80, line)
        for command in self.COMMANDS:
            with self.subTest(command=command):
                status, text, err = self.run_odovant(command, "--help")
                self.assertEqual((status, err), (0, ""))
                usage = text.splitlines()[0]
                self.assertTrue(usage.startswith("Usage: odovant [-C DIR] %s" % command), usage)
                # Every option in the usage line is described on a line of its own.
                for option in re.findall(r"--[a-z-]+", usage):
                    self.assertRegex(text, r"\n  (-\w, |    )%s\b.*\S" % option, option)
                self.assertIn("--help", text)
                for line in text.splitlines()[1:]:
                    self.assertLessEqual(len(line), 80, line)

    def test_usage_errors(self):
        self.put(standard_files())
        before = self.tree()
        top = "[-C DIR] [COMMAND [ARGUMENT...]]"
        export = ("[-C DIR] export VEHICLE [--format csv|lubelogger|json] [--output FILE] "
                  "[--skip-undated]")
        cases = [
            (["-x"], "odovant: unknown option '-x'", top),
            (["--bogus"], "odovant: unknown option '--bogus'", top),
            (["some-file"], "odovant: unknown command 'some-file'", top),
            (["-C"], "odovant: option '--directory' needs a value (DIR)", top),
            (["export"], "odovant export: missing VEHICLE", export),
            (["export", "0"], "odovant export: VEHICLE must be one of 1 to 5, not '0'", export),
            (["export", "6"], "odovant export: VEHICLE must be one of 1 to 5, not '6'", export),
            (["export", "01"], "odovant export: VEHICLE must be one of 1 to 5, not '01'", export),
            (["export", " 1"], "odovant export: VEHICLE must be one of 1 to 5, not ' 1'", export),
            (["export", "1.0"], "odovant export: VEHICLE must be one of 1 to 5, not '1.0'", export),
            (["export", "1", "2"], "odovant export: unexpected argument '2'", export),
            (["export", "1", "--format", "xml"],
             "odovant export: --format must be one of csv, lubelogger, json, not 'xml'", export),
            (["export", "1", "--format", "CSV"],
             "odovant export: --format must be one of csv, lubelogger, json, not 'CSV'", export),
            (["export", "1", "--format"],
             "odovant export: option '--format' needs a value (FORMAT)", export),
            (["export", "1", "--skip-undated"],
             "odovant export: --skip-undated goes with --format lubelogger only", export),
            (["export", "1", "--format", "json", "--skip-undated"],
             "odovant export: --skip-undated goes with --format lubelogger only", export),
            (["export", "1", "--skip-undated=yes", "--format", "lubelogger"],
             "odovant export: option '--skip-undated' takes no value", export),
            (["export", "1", "--output", ""],
             "odovant export: --output needs a file name ('-': standard output)", export),
            (["export", "1", "--dry-run"], "odovant export: unknown option '--dry-run'", export),
            (["export", "1", "-q"], "odovant export: unknown option '-q'", export),
            (["list", "1"], "odovant list: unexpected argument '1'", "[-C DIR] list"),
        ]
        for arguments, first_line, usage in cases:
            with self.subTest(arguments=arguments):
                self.assertUsageError(self.run_odovant(*arguments), first_line, usage)
                self.assertEqual(self.tree(), before)

    def test_screens_with_arguments_that_are_not_a_command_do_not_start(self):
        empty = os.path.join(self.root, "empty")
        os.mkdir(empty)
        for arguments in (["-x"], ["some-file"], ["--help"]):
            self.run_odovant(*arguments, cwd=empty, stdin=b"y\n\n7\n")
            self.assertEqual(os.listdir(empty), [], arguments)


class DataDirectory(CommandCase):
    def elsewhere(self):
        other = os.path.join(self.root, "elsewhere")
        os.mkdir(other)
        return other

    def test_directory_option_and_environment(self):
        self.put(standard_files())
        other = self.elsewhere()
        empty_list = self.run_odovant("list", cwd=other)[1]
        with_data = self.run_odovant("list")[1]
        self.assertIn("Ford Escort", with_data)
        self.assertNotIn("Ford Escort", empty_list)
        cases = [
            ("-C", (["-C", self.directory, "list"], None)),
            ("--directory DIR", (["--directory", self.directory, "list"], None)),
            ("--directory=DIR", (["--directory=" + self.directory, "list"], None)),
            ("relative -C", (["-C", "../data", "list"], None)),
            ("two -C, the second from the first", (["-C", self.root, "-C", "data", "list"], None)),
            ("ODOVANT_DIR", (["list"], {"ODOVANT_DIR": self.directory})),
            ("-C wins over ODOVANT_DIR", (["-C", self.directory, "list"], {"ODOVANT_DIR": other})),
        ]
        for name, (arguments, env) in cases:
            with self.subTest(name):
                self.assertEqual(self.run_odovant(*arguments, cwd=other, env=env),
                                 (0, with_data, ""))
        self.assertEqual(self.run_odovant("list", cwd=other, env={"ODOVANT_DIR": ""}),
                         (0, empty_list, ""))
        self.assertEqual(os.listdir(other), [])

    def test_relative_output_follows_the_directory(self):
        self.put(standard_files())
        other = self.elsewhere()
        status, out, err = self.run_odovant("-C", self.directory, "export", "1", "--output",
                                            "out.csv", cwd=other)
        self.assertEqual((status, out, err), (0, "", ""))
        with open(os.path.join(self.directory, "out.csv"), encoding="utf-8") as handle:
            self.assertTrue(handle.read().startswith(HEADER))
        self.assertEqual(os.listdir(other), [])

    def test_a_directory_that_cannot_be_used(self):
        other = self.elsewhere()
        plain_file = os.path.join(self.root, "plain")
        with open(plain_file, "w") as handle:
            handle.write("x")
        before = self.tree()
        missing = os.path.join(self.root, "missing")
        cases = [
            (["-C", missing], None, "odovant: cannot change to directory '%s': "
             "No such file or directory" % missing),
            (["-C", missing, "list"], None, "odovant: cannot change to directory '%s': "
             "No such file or directory" % missing),
            (["-C", plain_file, "export", "1"], None,
             "odovant: cannot change to directory '%s': Not a directory" % plain_file),
            (["list"], {"ODOVANT_DIR": missing}, "odovant: ODOVANT_DIR: cannot change to "
             "directory '%s': No such file or directory" % missing),
            ([], {"ODOVANT_DIR": plain_file}, "odovant: ODOVANT_DIR: cannot change to "
             "directory '%s': Not a directory" % plain_file),
        ]
        for arguments, env, message in cases:
            with self.subTest(arguments=arguments, env=env):
                status, out, err = self.run_odovant(*arguments, cwd=other, env=env,
                                                    stdin=b"y\n\n7\n")
                self.assertEqual((status, out, err), (2, "", message + "\n"))
                self.assertEqual(self.tree(), before)
                self.assertFalse(os.path.exists(missing))

    def test_the_screens_keep_their_files_in_the_directory(self):
        other = self.elsewhere()
        # First start: the colour question, the title, then 7 at the menu.
        status, out, _ = self.run_odovant("-C", self.directory, cwd=other, stdin=b"y\n\n7\n")
        self.assertEqual(status, 0, out)
        self.assertEqual(os.listdir(other), [])
        found = files.read_files(self.directory)
        self.assertEqual(found, {files.SETTINGS: files.COLOUR_SET, files.NAMES: b""})
        status, out, _ = self.run_odovant(cwd=other, env={"ODOVANT_DIR": self.directory},
                                          stdin=b"\n7\n")
        self.assertEqual(status, 0, out)
        self.assertEqual(os.listdir(other), [])


class List(CommandCase):
    def test_the_five_vehicles_as_an_aligned_table(self):
        damaged = ESCORT[:100]  # 100 bytes count as one record
        self.put({files.NAMES: name_record("Ford Escort") + name_record("Citro\u00ebn 2CV")
                  + bytes(33) + name_record("undesignated vehicle #4"),
                  log_name(1): ESCORT + TYRES, log_name(3): CORRECTED, log_name(4): damaged,
                  log_name(5): b""})
        before = self.tree()
        status, out, err = self.run_odovant("list")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.splitlines(), [
            "Vehicle  Name                     Records  Latest mileage",
            "1        Ford Escort                    2         46000.5",
            "2        Citro\u00ebn 2CV                    0               -",
            "3                                       1           47000",
            "4        undesignated vehicle #4        1           45678",
            "5                                       0               -",
        ])
        self.assertEqual(self.tree(), before)

    def test_a_vehicle_that_cannot_be_read_does_not_hide_the_others(self):
        self.put({files.NAMES: name_record("Ford Escort") + name_record("Fiat"),
                  log_name(1): ESCORT + TYRES, log_name(3): CORRECTED})
        os.mkfifo(os.path.join(self.directory, log_name(2)))
        status, out, err = self.run_odovant("list")
        self.assertEqual(status, 1)
        self.assertEqual(out.splitlines(), [
            "Vehicle  Name         Records  Latest mileage",
            "1        Ford Escort        2         46000.5",
            "2",
            "3                           1           47000",
            "4                           0               -",
            "5                           0               -",
        ])
        self.assertEqual(err, 'odovant list: cannot open "%s": it is a FIFO, not a regular file\n'
                         % log_name(2))

    def test_nothing_is_created_in_an_empty_directory(self):
        status, out, err = self.run_odovant("list")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(len(out.splitlines()), 6)
        self.assertEqual(os.listdir(self.directory), [])


class ExportCsv(CommandCase):
    def test_records_oldest_first_byte_for_byte(self):
        self.put(standard_files())
        before = self.tree()
        status, out, err = self.run_odovant("export", "1")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, HEADER + ESCORT_CSV + TYRES_CSV + CORRECTED_CSV + NEVER_WRITTEN_CSV)
        self.assertEqual(self.run_odovant("export", "1", "--format", "csv"), (0, out, ""))
        self.assertEqual(self.run_odovant("export", "1", "--format=csv", "-o", "-"), (0, out, ""))
        self.assertEqual(self.tree(), before)

    def test_every_code_page_437_character_and_number_form(self):
        texts = bytes(range(1, 256)).replace(b" ", b"")
        records = b""
        for i in range(0, len(texts), 50):
            records += entry_record(0.1 * i, "", texts[i:i + 50], "", "", -i * 1.5)
        self.put({log_name(2): records})
        status, out, err = self.run_odovant("export", "2")
        self.assertEqual((status, err), (0, ""))
        self.assertNotIn("\ufffd", out)
        self.assertEqual([c for c in out if c != "\n" and (ord(c) < 32 or 0x7F <= ord(c) < 0xA0)],
                         [], "control characters in the export")
        numbers = [line.split(",")[1] for line in out.splitlines()[1:]]
        self.assertEqual(numbers[:3], ["0", "5", "10"])
        for text in numbers:
            self.assertRegex(text, r"^-?\d+(\.\d+)?$")

    def test_a_vehicle_without_records_gives_the_header_alone(self):
        for data in ({}, {log_name(3): b""}):
            with self.subTest(files=sorted(data)):
                for name in os.listdir(self.directory):
                    os.remove(os.path.join(self.directory, name))
                self.put(data)
                self.assertEqual(self.run_odovant("export", "3"), (0, HEADER, ""))
                self.assertEqual(sorted(os.listdir(self.directory)), sorted(data))


LUBE_HEADER = ("Date,Odometer,Description,Cost,Notes,Tags,extrafield_Dealer,extrafield_Location,"
               "extrafield_Doc1Number,extrafield_Doc1Type,extrafield_Doc2Number,"
               "extrafield_Doc2Type\n")


class ExportLubeLogger(CommandCase):
    def pivot_records(self):
        """Two records with two-digit years either side of this year's."""
        this = datetime.date.today().year % 100
        if this == 99:
            self.skipTest("no two-digit year above this year's")
        return ([entry_record(100, "6/30/%02d" % this, "This century"),
                 entry_record(200, "6/30/%02d" % (this + 1), "Last century")],
                ["%d-06-30" % (2000 + this), "%d-06-30" % (1900 + this + 1)])

    def test_rows_byte_for_byte(self):
        (this_century, last_century), (this_date, last_date) = self.pivot_records()
        self.put({log_name(1): ESCORT + TYRES + CORRECTED
                  + entry_record(-0.5, "12.31.99", "", "", "", 0.125, "", "Bill", "9", "")
                  + this_century + last_century})
        status, out, err = self.run_odovant("export", "1", "--format", "lubelogger")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, LUBE_HEADER
                         + "1991-01-05,45678,Oil change,19.95,Dealer: Smith Motors; Location: "
                           "Springfield; #A123 Receipt; #77 Invoice,odovant,Smith Motors,"
                           "Springfield,A123,Receipt,77,Invoice\n"
                         + '1991-02-20,46001,"Tyres, ""all four""",310.00,Dealer: Pneus Plus; '
                           "Location: Caf\u00e9 Nord,odovant,Pneus Plus,Caf\u00e9 Nord,,,,\n"
                         + '1991-03-01,47000,Brakes,0.50,#5 Card,odovant,,,"5     ",Card,,\n'
                         + "1999-12-31,-1,,0.13,Bill; #9,odovant,,,,Bill,9,\n"
                         + "%s,100,This century,0.00,,odovant,,,,,,\n" % this_date
                         + "%s,200,Last century,0.00,,odovant,,,,,,\n" % last_date)

    def test_records_without_a_date_that_reads(self):
        records = (ESCORT + entry_record(1, "13/45/91", "Bad") + NEVER_WRITTEN
                   + entry_record(2, "", "No date") + TYRES)
        self.put({log_name(1): records})
        kept = os.path.join(self.root, "kept.csv")
        with open(kept, "wb") as handle:
            handle.write(b"old")
        before = self.tree()
        listing = ["record 2%s has the date \"13/45/91\", which does not read as "
                   "month/day/year", "record 3%s was never written", "record 4%s has no date"]
        for output in ([], ["--output", kept], ["--output", os.path.join(self.root, "new.csv")]):
            with self.subTest(output=output):
                status, out, err = self.run_odovant("export", "1", "-f", "lubelogger", *output)
                self.assertEqual((status, out), (1, ""))
                self.assertEqual(err.splitlines(), [
                    "odovant export: " + line % "" for line in listing] + [
                    "odovant export: nothing exported: 3 records have no date that reads "
                    "(--skip-undated leaves them out)"])
                self.assertEqual(self.tree(), before)
        status, out, err = self.run_odovant("export", "1", "-f", "lubelogger", "--skip-undated")
        self.assertEqual(status, 0)
        self.assertEqual(err.splitlines(),
                         ["odovant export: " + line % " left out: it" for line in listing])
        self.assertEqual([line.split(",")[0] for line in out.splitlines()],
                         ["Date", "1991-01-05", "1991-02-20"])

    def test_a_vehicle_without_records(self):
        self.assertEqual(self.run_odovant("export", "4", "-f", "lubelogger"), (0, LUBE_HEADER, ""))
        self.assertEqual(os.listdir(self.directory), [])


class ExportJson(CommandCase):
    SHEET_KEYS = ["make", "year", "model", "bodyType", "vin", "licenseNumber", "licenseState",
                  "weight", "warrantyTerms", "serviceInterval", "purchaseMileage", "options",
                  "dealer", "dealerAddress", "salesman", "purchaseDate", "purchaseCost", "lender",
                  "lenderAddress", "rate", "saleDate", "salePrice", "buyer", "buyerAddress"]
    RECORD_KEYS = ["record", "mileage", "serviceDate", "description", "dealerName", "location",
                   "cost", "doc1Number", "doc1Type", "doc2Number", "doc2Type"]

    def test_the_vehicle_its_sheet_and_its_records(self):
        sheet = sheet_record(make="  Ford", year="88", model="Escort", weight="3000",
                             interval=3000, purchase_mileage=12000.5, purchase_cost=8999.99,
                             rate="7.5", sale_date="1/2/99", sale_price=-1, buyer='A "B", C')
        data = standard_files()
        data[sheet_name(1)] = sheet
        self.put(data)
        status, out, err = self.run_odovant("export", "1", "--format", "json")
        self.assertEqual((status, err), (0, ""))
        document = json.loads(out, object_pairs_hook=lambda pairs: pairs)
        top = dict(document)
        self.assertEqual([key for key, _ in document], ["format", "version", "vehicle", "records"])
        self.assertEqual((top["format"], top["version"]), ("odovant", 1))
        vehicle = dict(top["vehicle"])
        self.assertEqual((vehicle["number"], vehicle["name"]), (1, "Ford Escort"))
        self.assertEqual([key for key, _ in vehicle["sheet"]], self.SHEET_KEYS)
        expected_sheet = {key: "" for key in self.SHEET_KEYS}
        expected_sheet.update(make="  Ford", year="88", model="Escort", weight="3000",
                              serviceInterval=3000, purchaseMileage=12000.5, purchaseCost=8999.99,
                              rate="7.5", saleDate="1/2/99", salePrice=-1, buyer='A "B", C')
        for key in ("purchaseCost", "purchaseMileage", "serviceInterval", "salePrice"):
            expected_sheet.setdefault(key, 0)
        self.assertEqual(dict(vehicle["sheet"]), expected_sheet)
        records = [dict(r) for r in top["records"]]
        for r in top["records"]:
            self.assertEqual([key for key, _ in r], self.RECORD_KEYS)
        self.assertEqual(records[0], {
            "record": 1, "mileage": 45678, "serviceDate": "1/5/91", "description": "Oil change",
            "dealerName": "Smith Motors", "location": "Springfield", "cost": 19.95,
            "doc1Number": "A123", "doc1Type": "Receipt", "doc2Number": "77",
            "doc2Type": "Invoice"})
        self.assertEqual((records[1]["description"], records[1]["location"]),
                         ('Tyres, "all four"', "Caf\u00e9 Nord"))
        self.assertEqual((records[2]["serviceDate"], records[2]["doc1Number"]), ("3/1/91  ", "5     "))
        self.assertEqual(records[3], dict(zip(self.RECORD_KEYS, [4, 0, "", "", "", "", 0, "", "",
                                                                 "", ""])))
        # The numbers are written as in csv: the shortest plain decimal.
        self.assertIn('"cost": 19.95,', out)
        self.assertIn('"mileage": 46000.5,', out)

    def test_a_vehicle_without_anything(self):
        status, out, err = self.run_odovant("export", "5", "-f", "json")
        self.assertEqual((status, err), (0, ""))
        document = json.loads(out)
        self.assertEqual(document["records"], [])
        self.assertEqual(document["vehicle"]["name"], "")
        self.assertEqual(document["vehicle"]["sheet"]["serviceInterval"], 0)
        self.assertEqual(document["vehicle"]["sheet"]["make"], "")
        self.assertEqual(os.listdir(self.directory), [])


class OutputFiles(CommandCase):
    def setUp(self):
        super().setUp()
        self.put(standard_files())
        self.expected = self.run_odovant("export", "1")[1].encode("utf-8")

    def data_listing(self):
        return sorted(os.listdir(self.directory))

    def read(self, path):
        with open(path, "rb") as handle:
            return handle.read()

    def test_new_and_replaced_files_and_their_permissions(self):
        before = self.data_listing()
        for mask, mode in ((0o022, 0o644), (0o077, 0o600), (0o002, 0o664)):
            with self.subTest(umask=oct(mask)):
                path = os.path.join(self.root, "new-%o.csv" % mask)
                status, out, err = self.run_odovant("export", "1", "--output", path,
                                                    preexec=lambda m=mask: os.umask(m))
                self.assertEqual((status, out, err), (0, "", ""))
                self.assertEqual(self.read(path), self.expected)
                self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), mode)
        # An existing file is replaced whole and keeps its permissions.
        path = os.path.join(self.root, "old.csv")
        with open(path, "wb") as handle:
            handle.write(b"x" * 100000)
        os.chmod(path, 0o640)
        self.assertEqual(self.run_odovant("export", "1", "-o", path), (0, "", ""))
        self.assertEqual(self.read(path), self.expected)
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o640)
        # A symbolic link stays a link; the file it points to is replaced.
        link = os.path.join(self.root, "link.csv")
        os.symlink("old.csv", link)
        with open(path, "wb") as handle:
            handle.write(b"old")
        self.assertEqual(self.run_odovant("export", "1", "-o", link), (0, "", ""))
        self.assertTrue(os.path.islink(link))
        self.assertEqual(self.read(path), self.expected)
        # Nothing is left beside the files.
        self.assertEqual(sorted(os.listdir(self.root)),
                         ["data", "link.csv", "new-2.csv", "new-22.csv", "new-77.csv", "old.csv"])
        self.assertEqual(self.data_listing(), before)

    def test_special_files_are_written_directly(self):
        fifo = os.path.join(self.root, "fifo")
        os.mkfifo(fifo)
        received = []
        reader = threading.Thread(target=lambda: received.append(self.read(fifo)))
        reader.start()
        self.assertEqual(self.run_odovant("export", "1", "--output", fifo), (0, "", ""))
        reader.join(timeout=60)
        self.assertEqual(received, [self.expected])
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        for name in ("/dev/stdout", "-"):
            self.assertEqual(self.run_odovant("export", "1", "--output", name),
                             (0, self.expected.decode("utf-8"), ""))
        status, out, err = self.run_odovant("export", "1", "--output", "/dev/null")
        self.assertEqual((status, out, err), (0, "", ""))
        self.assertEqual(sorted(os.listdir(self.root)), ["data", "fifo"])

    def test_a_failed_write_leaves_the_old_file_and_no_other(self):
        path = os.path.join(self.root, "kept.csv")
        with open(path, "wb") as handle:
            handle.write(b"the old contents")
        # A file system that takes only 50 bytes per file.
        status, out, err = self.run_odovant("export", "1", "-o", path,
                                            preexec=files.file_size_limit(50))
        self.assertEqual(status, 1)
        self.assertEqual(out, "")
        self.assertRegex(err, r'^odovant export: cannot write "%s": File too large\n$'
                         % re.escape(path))
        self.assertEqual(self.read(path), b"the old contents")
        self.assertEqual(sorted(os.listdir(self.root)), ["data", "kept.csv"])
        # A directory that does not exist, and a directory as the file.
        for target, reason in ((os.path.join(self.root, "no", "x.csv"), "No such file or directory"),
                               (self.root, "Is a directory")):
            status, out, err = self.run_odovant("export", "1", "-o", target)
            self.assertEqual((status, out), (1, ""))
            self.assertEqual(err, 'odovant export: cannot open "%s": %s\n' % (target, reason))
        self.assertEqual(sorted(os.listdir(self.root)), ["data", "kept.csv"])

    def test_the_data_files_are_never_written_over(self):
        self.put({files.SETTINGS: files.COLOUR_SET, files.PRINTER: b"printed\n",
                  sheet_name(1): sheet_record(make="Ford")})
        os.symlink(os.path.join(self.directory, log_name(1)), os.path.join(self.root, "link"))
        before = self.tree()
        for target, name in ((log_name(1), log_name(1)), ("car1file.001", log_name(1)),
                             ("./Veh1Stat.001", sheet_name(1)), ("CARNAMES.001", files.NAMES),
                             ("car4FILE.001", log_name(4)), ("Odovant.PRN", files.PRINTER),
                             (os.path.join(self.root, "link"), log_name(1)),
                             (os.path.join(self.directory, "Odovant.INI"), files.SETTINGS)):
            with self.subTest(target=target):
                status, out, err = self.run_odovant("export", "1", "-o", target)
                self.assertEqual((status, out), (1, ""))
                self.assertEqual(err, 'odovant export: cannot open "%s": it is the data file %s; '
                                      "choose another name for the output\n" % (target, name))
                self.assertEqual(self.tree(), before)
        status, out, err = self.run_odovant("report", "1", "--output", "car1FILE.001")
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err, 'odovant report: cannot open "car1FILE.001": it is the data file '
                              "Car1File.001; choose another name for the output\n")
        self.assertEqual(self.tree(), before)
        # The same names elsewhere are only names.
        other = os.path.join(self.root, log_name(1))
        self.assertEqual(self.run_odovant("export", "1", "-o", other), (0, "", ""))
        self.assertEqual(self.read(other), self.expected)

    def test_standard_output_that_cannot_be_written_is_an_error(self):
        # What goes to standard output is the command's work: lost on a full
        # disk, it is said, as any GNU tool says it.
        for arguments in (["list"], ["--help"], ["--version"], ["export", "--help"],
                          ["export", "1"], ["export", "1", "--format", "json"]):
            with self.subTest(arguments=arguments):
                with open("/dev/full", "wb") as full:
                    result = subprocess.run([PROGRAM] + arguments, cwd=self.directory,
                                            stdout=full, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, 1)
                self.assertRegex(result.stderr.decode("utf-8"),
                                 r'^odovant( export)?: cannot write "standard output": '
                                 r"No space left on device\n$")

    def test_a_closed_pipe_ends_the_command_quietly(self):
        records = b"".join(entry_record(i, "1/5/91", "Service %d" % i) for i in range(1, 20001))
        self.put({log_name(2): records})
        for ignored in (False, True):
            with self.subTest(sigpipe_ignored=ignored):
                def set_up(ignored=ignored):
                    signal.signal(signal.SIGPIPE, signal.SIG_IGN if ignored else signal.SIG_DFL)
                process = subprocess.Popen([PROGRAM, "export", "2"], cwd=self.directory,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           preexec_fn=set_up)
                first = process.stdout.readline()
                process.stdout.close()
                err = process.stderr.read()
                status = process.wait(timeout=60)
                process.stderr.close()
                self.assertEqual(first.decode("utf-8"), HEADER)
                self.assertEqual(err, b"")
                # Ended by the signal, as cat would be; or, with the signal
                # ignored, with the status a shell gives a command it ended.
                self.assertEqual(status, 141 if ignored else -signal.SIGPIPE)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
