"""Faults a user can meet, on the real program with piped input: places it
cannot write, a full disk, damaged files, answers at their limits, and the
input ending at any prompt. After each run every data file is compared byte
for byte with what it must hold."""

import contextlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402
from odovantfiles import entry_record, log_name, mbf, name_record, sheet_record  # noqa: E402
import ptyharness  # noqa: E402

PROGRAM = None

TITLE = [""]  # ENTER at the title screen (the colour set is stored)
FAREWELL = ["7"]
NOTICE_ENTER = [""]

PEUGEOT = name_record("Peugeot 205")
RENAULT = name_record("Renault 4")
NAMES = PEUGEOT + RENAULT
OIL = entry_record(12500, "1/5/91", "Oil change", "Garage Nord", "Lille", 20.5, "123", "Invoice")
TYRES = entry_record(14000, "2/20/91", "Tyres", "Pneus Plus", "Arras", 310, "77", "Bill")
SHEET = sheet_record(make="Peugeot", year="88", interval=3000, purchase_mileage=10000)

# Ten answers of the entry form and the record they store.
NEW_ANSWERS = ["15000", "3/1/91", "Brakes", "Garage Sud", "Douai", "99.5", "5", "Card", "", ""]
NEW_RECORD = entry_record(15000, "3/1/91", "Brakes", "Garage Sud", "Douai", 99.5, "5", "Card")

FILLER = "zz-filler"


def standard_files():
    """A colour set, two named vehicles, vehicle 1 with two records and a
    sheet."""
    return {files.SETTINGS: files.COLOUR_SET, files.NAMES: NAMES, log_name(1): OIL + TYRES,
            files.sheet_name(1): SHEET}


class ProgramCase(unittest.TestCase):
    """A fresh directory per test and ways to run the program in it."""

    def setUp(self):
        self.holder = tempfile.TemporaryDirectory()
        self.addCleanup(self.holder.cleanup)
        self.directory = os.path.join(self.holder.name, "data")
        os.mkdir(self.directory)
        self.program = PROGRAM
        # Whatever a test makes read-only, the clean-up may remove.
        holder = self.holder.name
        self.addCleanup(lambda: subprocess.run(["chmod", "-R", "u+rwx", holder]))

    def put(self, data):
        files.write_files(self.directory, data)

    def run_program(self, lines, preexec=None):
        status, screen, errors = files.run_lines(self.program, self.directory, lines,
                                                 preexec=preexec)
        self.assertNotIn(b"Sanitizer", errors, errors.decode("utf-8", "replace"))
        self.assertIn(status, (0, 1), "status %d:\n%s\n%s" % (status, screen, errors))
        return status, screen

    def data_files(self):
        found = files.read_files(self.directory)
        found.pop(FILLER, None)
        found.pop(files.PRINTER, None)
        return found

    def assertFiles(self, expected, screen=""):
        actual = self.data_files()
        self.assertEqual(actual, expected,
                         files.describe_difference(expected, actual) + "\n" + screen)

    def unprivileged(self):
        """A child set-up under which file permissions hold (root ignores
        them): the directory is handed to an unprivileged user. None when
        not root."""
        set_up = ptyharness.unprivileged()
        if set_up is not None:
            # The build may sit where only its owner may enter (a checkout
            # in a mode 0700 directory): that user runs a copy beside the
            # data instead.
            self.program = os.path.join(self.holder.name, os.path.basename(PROGRAM))
            shutil.copy2(PROGRAM, self.program)
            user, group = ptyharness.unprivileged_ids()
            for root, dirs, names in os.walk(self.holder.name):
                for name in [root] + [os.path.join(root, n) for n in dirs + names]:
                    os.chown(name, user, group)
        return set_up

    def read_only(self, *names):
        for name in names:
            path = os.path.join(self.directory, name)
            mode = os.stat(path).st_mode
            os.chmod(path, mode & ~(stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH))


class UnwritablePlaces(ProgramCase):
    def test_read_only_directory_at_the_first_start(self):
        set_up = self.unprivileged()
        os.chmod(self.directory, 0o555)
        # The colour question comes (no settings can be read), the answer
        # cannot be saved, and without a names file the program stops.
        status, screen = self.run_program(["y"] + NOTICE_ENTER + TITLE + NOTICE_ENTER, set_up)
        self.assertEqual(status, 1, screen)
        self.assertIn("Odovant cannot go on without its vehicle names file.", screen)
        self.assertIn('Cannot open "CARNAMES.001"', screen)
        self.assertFiles({})
        status, screen = self.run_program(["y"], set_up)
        self.assertIn("The colour choice could not be saved", screen)

    def test_read_only_directory_with_data(self):
        self.put(standard_files())
        set_up = self.unprivileged()
        os.chmod(self.directory, 0o555)
        # Vehicle 2 has no files and none can be created; deleting vehicle 1
        # marks its name but cannot remove its files.
        entry_for_2 = ["1", "2"]
        status, screen = self.run_program(TITLE + entry_for_2, set_up)
        self.assertIn('Cannot open "Car2File.001"', screen)
        deletion = ["4", "1", "y"]
        # The failed removal's message is shown for a moment, then the menu.
        status, screen = self.run_program(TITLE + entry_for_2 + NOTICE_ENTER + deletion, set_up)
        expected = standard_files()
        expected[files.NAMES] = name_record("undesignated vehicle #1") + RENAULT
        self.assertFiles(expected, screen)
        status, screen = self.run_program(TITLE + FAREWELL, set_up)
        self.assertEqual(status, 0)
        self.assertFiles(expected, screen)

    def test_read_only_log(self):
        self.put(standard_files())
        set_up = self.unprivileged()
        self.read_only(log_name(1))
        entry = ["1", "1"] + NEW_ANSWERS
        status, screen = self.run_program(TITLE + entry, set_up)
        self.assertIn('Cannot write "Car1File.001"', screen)
        correction = ["5", "1", "y", "2", "y", "4", "Pneus Moins", "n"]
        status, screen = self.run_program(TITLE + correction, set_up)
        self.assertIn("No data entered for Peugeot 205", screen)
        self.assertIn("Record 2 was not saved", screen)
        # Both lead back to the menu; the log is as it was.
        status, screen = self.run_program(TITLE + entry + NOTICE_ENTER + correction + NOTICE_ENTER
                                          + FAREWELL, set_up)
        self.assertIn("Thanks for using  ODOVANT", screen)
        self.assertFiles(standard_files(), screen)

    def test_read_only_names_file(self):
        self.put(standard_files())
        set_up = self.unprivileged()
        self.read_only(files.NAMES)
        set_up_label = ["3", "2", "Citroen"]
        status, screen = self.run_program(TITLE + set_up_label, set_up)
        self.assertIn('Cannot write "CARNAMES.001"', screen)
        # Deletion writes the name first: when that fails, nothing is
        # deleted.
        deletion = ["4", "1", "y"]
        status, screen = self.run_program(TITLE + deletion, set_up)
        self.assertIn('Cannot write "CARNAMES.001"', screen)
        status, screen = self.run_program(TITLE + set_up_label + NOTICE_ENTER + deletion
                                          + NOTICE_ENTER + FAREWELL, set_up)
        self.assertIn("Thanks for using  ODOVANT", screen)
        self.assertFiles(standard_files(), screen)

    def test_printer_file_that_cannot_be_written(self):
        self.put(standard_files())
        os.mkdir(os.path.join(self.directory, files.PRINTER))
        sheet_print = ["6", "1", "p", ""]
        status, screen = self.run_program(TITLE + sheet_print)
        self.assertIn('Cannot print to "Odovant.PRN"', screen)
        self.assertIn("The vehicle sheet was not printed in full.", screen)
        history_print = ["2", "1", "y", ""]
        status, screen = self.run_program(TITLE + history_print)
        self.assertIn("No data entered for Peugeot 205", screen)
        cost_print = ["2", "1", "n", "y", "y", ""]
        status, screen = self.run_program(TITLE + cost_print)
        self.assertIn("No data entered for Peugeot 205", screen)
        status, screen = self.run_program(TITLE + sheet_print + NOTICE_ENTER + ["r"] + history_print
                                          + NOTICE_ENTER + cost_print + NOTICE_ENTER + FAREWELL)
        self.assertIn("Thanks for using  ODOVANT", screen)
        self.assertFiles(standard_files(), screen)
        self.assertEqual(os.listdir(os.path.join(self.directory, files.PRINTER)), [])

    def test_settings_file_that_cannot_be_read_or_written(self):
        os.mkdir(os.path.join(self.directory, files.SETTINGS))
        status, screen = self.run_program(["n"])
        self.assertIn("The colour choice could not be saved", screen)
        status, screen = self.run_program(["n"] + NOTICE_ENTER + TITLE + FAREWELL)
        self.assertEqual(status, 0)
        self.assertIn("Thanks for using  ODOVANT", screen)
        self.assertFiles({files.NAMES: b""})


class SmallFilesystem:
    """A tmpfs of its own for the data directory, filled up to the last
    page, so that any write needing new room fails with ENOSPC. Needs root;
    available is False otherwise."""

    def __init__(self, directory):
        self.directory = directory
        self.available = False
        if os.geteuid() != 0 or not shutil.which("mount"):
            return
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k,mode=0777", "tmpfs",
                                 directory], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.available = result.returncode == 0

    def fill(self):
        with open(os.path.join(self.directory, FILLER), "wb", buffering=0) as filler:
            for size in (65536, 4096, 1):
                with contextlib.suppress(OSError):
                    while True:
                        filler.write(b"\0" * size)

    def release(self):
        if self.available:
            subprocess.run(["umount", "-l", self.directory])


class FullDisk(ProgramCase):
    """Each case runs on a disk with no room left: a small filesystem when
    one can be mounted, and always under a file-size limit (writes that
    would grow a file past it fail with EFBIG, as on a full disk)."""

    def ways(self):
        """The ways of filling the disk that work here."""
        ways = ["file-size limit"]
        probe = SmallFilesystem(tempfile.mkdtemp(dir=self.holder.name))
        if probe.available:
            probe.release()
            ways.append("small filesystem")
        return ways

    def prepare(self, way, data, limit):
        """Puts the files in place on a disk filled by way; returns the
        child set-up. Under the file-size limit no file may grow past
        limit bytes."""
        if way == "small filesystem":
            disk = SmallFilesystem(self.directory)
            self.addCleanup(disk.release)
            self.assertTrue(disk.available)
            self.put(data)
            disk.fill()
            return None
        self.put(data)
        return files.file_size_limit(limit)

    def fresh_directory(self):
        self.directory = tempfile.mkdtemp(dir=self.holder.name)
        os.chmod(self.directory, 0o777)

    def test_appending_a_record(self):
        # 28 records end 64 bytes short of a 4096-byte page: the next record
        # half fits, so the write stops part way and must be undone.
        long_log = (OIL + TYRES) * 14
        for way in self.ways():
            for log in (b"", long_log):
                with self.subTest(way=way, records=len(log) // 144):
                    self.fresh_directory()
                    data = dict(standard_files(), **{log_name(1): log})
                    set_up = self.prepare(way, data, len(log) + 64 if log else 0)
                    status, screen = self.run_program(TITLE + ["1", "1"] + NEW_ANSWERS
                                                      + NOTICE_ENTER + FAREWELL, set_up)
                    self.assertIn("Thanks for using  ODOVANT", screen)
                    self.assertFiles(data, screen)
                    status, screen = self.run_program(TITLE + ["1", "1"] + NEW_ANSWERS, set_up)
                    self.assertIn('Cannot write "Car1File.001"', screen)
                    self.assertFiles(data, screen)

    def test_saving_the_sheet(self):
        for way in self.ways():
            with self.subTest(way=way):
                self.fresh_directory()
                data = dict(standard_files(), **{files.sheet_name(1): b""})
                set_up = self.prepare(way, data, 100)
                edit = ["6", "1", "e", "Volvo"] + [""] * 23
                status, screen = self.run_program(TITLE + edit, set_up)
                self.assertIn("The changes to the vehicle sheet were not saved.", screen)
                status, screen = self.run_program(TITLE + edit + NOTICE_ENTER + ["r"] + FAREWELL,
                                                  set_up)
                self.assertIn("Thanks for using  ODOVANT", screen)
                self.assertFiles(data, screen)

    def test_saving_a_correction(self):
        long_log = (OIL + TYRES) * 14
        for way in self.ways():
            with self.subTest(way=way):
                self.fresh_directory()
                data = dict(standard_files(), **{log_name(1): long_log})
                set_up = self.prepare(way, data, len(long_log))
                # Record 40 lies past the end: saving it needs room.
                correction = ["5", "1", "y", "40", "y", "1", "5", "n"]
                status, screen = self.run_program(TITLE + correction, set_up)
                self.assertIn("Record 40 was not saved", screen)
                self.assertFiles(data, screen)
                # A record rewritten in place needs no room and is saved. On
                # the full file system its journal finds no room either: the
                # write goes ahead without one, and the run says so once.
                correction = ["5", "1", "y", "2", "y", "1", "14100", "n"]
                if way == "small filesystem":
                    status, screen = self.run_program(TITLE + correction, set_up)
                    self.assertIn("Writes go ahead without a journal", screen)
                    self.assertIn('Cannot write "Car1File.001-journal"', screen)
                    correction += NOTICE_ENTER
                status, screen = self.run_program(TITLE + correction + [""] + FAREWELL, set_up)
                self.assertIn("Thanks for using  ODOVANT", screen)
                data[log_name(1)] = OIL + mbf(14100) + TYRES[4:] + long_log[288:]
                self.assertFiles(data, screen)

    def test_saving_the_colours_and_a_name(self):
        for way in self.ways():
            with self.subTest(way=way):
                # A first start: the settings file can be made, not filled.
                self.fresh_directory()
                set_up = self.prepare(way, {}, 0)
                status, screen = self.run_program(["y"], set_up)
                self.assertIn("The colour choice could not be saved", screen)
                status, screen = self.run_program(["y"] + NOTICE_ENTER + TITLE + FAREWELL, set_up)
                self.assertIn("Thanks for using  ODOVANT", screen)
                self.assertFiles({files.SETTINGS: b"", files.NAMES: b""}, screen)

                self.fresh_directory()
                data = {files.SETTINGS: files.COLOUR_SET, files.NAMES: b""}
                set_up = self.prepare(way, data, 0)
                status, screen = self.run_program(TITLE + ["3", "1", "Saab 900"], set_up)
                self.assertIn('Cannot write "CARNAMES.001"', screen)
                status, screen = self.run_program(TITLE + ["3", "1", "Saab 900"] + NOTICE_ENTER
                                                  + FAREWELL, set_up)
                self.assertIn("Thanks for using  ODOVANT", screen)
                self.assertFiles(data, screen)

    def test_printing(self):
        for way in self.ways():
            with self.subTest(way=way):
                self.fresh_directory()
                data = standard_files()
                set_up = self.prepare(way, data, 200)
                status, screen = self.run_program(TITLE + ["2", "1", "y", ""], set_up)
                self.assertIn("No data entered for Peugeot 205", screen)
                self.assertFiles(data, screen)
                # What reached the printer file is whole lines only.
                printed = files.read_files(self.directory).get(files.PRINTER, b"")
                self.assertTrue(printed == b"" or printed.endswith(b"\n"), printed)


class DamagedFiles(ProgramCase):
    def test_log_lengths_that_are_not_whole_records(self):
        # (length of the damaged log, records it counts, where the next entry
        # goes): a part record of less than half is not counted, one of half
        # or more is (its missing bytes read as zero).
        cases = [(60, 0, 1), (72, 1, 2), (144 + 50, 1, 2), (288 + 100, 3, 4)]
        whole = OIL + TYRES + OIL
        for length, count, next_number in cases:
            with self.subTest(length=length):
                self.setUp()
                damaged = whole[:length]
                self.put(dict(standard_files(), **{log_name(1): damaged}))
                status, screen = self.run_program(TITLE + ["2", "1"])
                if count == 0:
                    self.assertIn("No data entered for Peugeot 205", screen)
                else:
                    self.assertIn("record #%s" % plain_number(count), screen)
                status, screen = self.run_program(TITLE + ["1", "1"] + NEW_ANSWERS + ["n"]
                                                  + FAREWELL)
                self.assertIn("Thanks for using  ODOVANT", screen)
                start = (next_number - 1) * 144
                expected_log = damaged[:start].ljust(start, b"\0") + NEW_RECORD
                self.assertFiles(dict(standard_files(), **{log_name(1): expected_log}), screen)

    def test_names_and_settings_of_odd_length(self):
        self.put(dict(standard_files(), **{files.NAMES: NAMES[:50]}))
        status, screen = self.run_program(TITLE + ["1"])
        self.assertIn("1. Peugeot 205", screen)
        self.assertIn(" 2. Renault ", screen)  # 17 bytes, then zero bytes shown blank
        status, screen = self.run_program(TITLE + ["3", "4", "Lada", "n", ""] + FAREWELL)
        self.assertFiles(dict(standard_files(), **{
            files.NAMES: NAMES[:50] + bytes(49) + name_record("Lada")}), screen)

        # Settings of 5 bytes: the highlight colour is read, so no question.
        self.setUp()
        self.put({files.SETTINGS: files.COLOUR_SET[:5]})
        status, screen = self.run_program(TITLE + FAREWELL)
        self.assertIn("Thanks for using  ODOVANT", screen)
        self.assertFiles({files.SETTINGS: files.COLOUR_SET[:5], files.NAMES: b""}, screen)
        # Settings of 1 byte: no highlight colour, so the question; the
        # answer is stored whole.
        self.setUp()
        self.put({files.SETTINGS: b"\x01"})
        status, screen = self.run_program(["n"] + TITLE + FAREWELL)
        self.assertFiles({files.SETTINGS: files.MONOCHROME_SET, files.NAMES: b""}, screen)

    def test_sheet_of_odd_length(self):
        self.put(dict(standard_files(), **{files.sheet_name(1): SHEET[:100]}))
        status, screen = self.run_program(TITLE + ["2", "1"])
        self.assertIn("Next scheduled maintenance due at:  15,000 miles.", screen)
        status, screen = self.run_program(TITLE + ["6", "1", "e"] + [""] * 24 + ["r"] + FAREWELL)
        self.assertFiles(dict(standard_files(), **{
            files.sheet_name(1): SHEET[:100] + bytes(204)}), screen)

    def test_every_exponent_of_the_stored_numbers(self):
        # Record e holds exponent byte e in its mileage and cost; the last
        # record is the exponent-0 one (the value 0), so the cost analysis
        # runs through every other record first.
        records = b""
        for exponent in list(range(1, 256)) + [0]:
            number = bytes([0x55, 0xAA, 0x2A if exponent % 2 else 0xAA, exponent])
            record = bytearray(entry_record(0, "1/1/91", "exponent %d" % exponent))
            record[0:4] = number
            record[112:116] = number
            records += bytes(record)
        data = dict(standard_files(), **{log_name(1): records})
        self.put(data)
        pauses = [""] * (256 // 5)
        printer_pauses = [""] * (256 // 13)
        cost_pauses = [""] * (255 // 15)
        visit = (["2", "1"] + pauses + ["y", ""] + printer_pauses + ["y"] + cost_pauses + [""]
                 + FAREWELL)
        status, screen = self.run_program(TITLE + visit)
        self.assertIn("Thanks for using  ODOVANT", screen)
        self.assertFiles(data, screen)
        lines = self.printed_lines()
        for line in lines:
            self.assertLessEqual(len(line), 80, line)
        # The largest values, near 2^127 either way, do not fit
        # "miles:####,###": "%" and every digit, and the description goes to
        # column 26 of the next line.
        for exponent in (255, 254):
            value = int(files.mbf_value(bytes([0x55, 0xAA, 0x2A if exponent % 2 else 0xAA,
                                               exponent])))
            self.assertIn("miles:%" + format(value, ","), lines)
        self.assertIn("miles:       0" + " " * 11 + "exponent 1".ljust(50), lines)
        self.assertIn("miles:       0" + " " * 11 + "exponent 0".ljust(50), lines)
        self.assertIn("miles:       1" + " " * 11 + "exponent 129".ljust(50), lines)

        # The analysis with huge values that overflow its sums, through the
        # current cost per mile.
        self.setUp()
        huge = bytearray(entry_record(0, "1/1/91", "huge"))
        huge[0:4] = huge[112:116] = bytes([0xFF, 0xFF, 0x7F, 0xFF])
        data = dict(standard_files(), **{log_name(1): bytes(huge) * 3})
        self.put(data)
        status, screen = self.run_program(TITLE + ["2", "1", "n", "y", "y", "", "y", "1e38", ""]
                                          + FAREWELL)
        self.assertIn("Thanks for using  ODOVANT", screen)
        self.assertFiles(data, screen)
        for line in self.printed_lines():
            self.assertLessEqual(len(line), 80, line)

    def printed_lines(self):
        with open(os.path.join(self.directory, files.PRINTER), "rb") as printed:
            data = printed.read()
        self.assertEqual(files.control_problems(data), [])
        self.assertTrue(data.endswith(b"\n"))
        return data.decode("utf-8").split("\n")[:-1]


def plain_number(n):
    """A number as the program prints it plainly: a blank, the digits, a
    blank."""
    return " %d " % n


class AnswersAtTheirLimits(ProgramCase):
    def test_long_blank_quoted_and_comma_answers_in_the_entry_form(self):
        self.put(standard_files())
        long_text = "".join(chr(ord("a") + i % 26) for i in range(300))
        answers = [
            "45,500",            # refused: a thousands comma
            "   ",               # only blanks: 0
            "1,5",               # refused: a comma outside quotes
            '"a"b',              # refused: text after the closing quote
            ' "1/5,91" ',        # a quoted item keeps its comma
            long_text,           # description: 255 characters taken, 50 stored
            "   ",               # dealer: only blanks
            '"quoted", too',     # location: a whole line keeps quotes and commas
            "99999.99",
            long_text, long_text, long_text, long_text,
        ]
        status, screen = self.run_program(TITLE + ["1", "1"] + answers + ["n"] + FAREWELL)
        record = (mbf(0) + b"  1/5,91" + long_text[:50].encode() + b" " * 25
                  + files.left('"quoted", too', 25) + mbf(99999.99) + long_text[:6].encode()
                  + long_text[:8].encode() + long_text[:6].encode() + long_text[:8].encode())
        self.assertFiles(dict(standard_files(), **{log_name(1): OIL + TYRES + record}), screen)

    def test_numbers_at_and_past_the_stored_range(self):
        self.put(standard_files())
        # (typed, stored bytes) for mileages that are taken; the refused ones
        # are typed before them and asked again.
        largest = "1.7014117e38"  # the largest single below 2^127
        cases = [
            (["3.4e38", "1e39", "1.7014119e38", largest], bytes([0xFF, 0xFF, 0x7F, 0xFF])),
            (["-" + largest], bytes([0xFF, 0xFF, 0xFF, 0xFF])),
            (["1.1754944e-38"], bytes([0, 0, 0, 3])),  # 2^-126, the smallest stored
            (["1e-40"], bytes(4)),  # below it: stored as 0
            (["0.5"], bytes([0, 0, 0, 0x80])),
        ]
        lines = TITLE
        expected = OIL + TYRES
        for typed, stored in cases:
            lines = lines + ["1", "1"] + typed + NEW_ANSWERS[1:] + ["n"]
            expected += stored + NEW_RECORD[4:]
        status, screen = self.run_program(lines + FAREWELL)
        self.assertFiles(dict(standard_files(), **{log_name(1): expected}), screen)

    def test_integers_at_and_past_their_range(self):
        self.put(standard_files())
        # Record numbers: out of range refused, below 1 asked again, 32767
        # taken; item numbers out of 1 to 10 asked again.
        correction = (["5", "1", "y", "32768", "-32769", "-32768", "0", "32767", "y",
                       "32768", "-32768", "32767", "11", "0", "1", "5", "n", ""])
        status, screen = self.run_program(TITLE + correction + FAREWELL)
        self.assertIn("Thanks for using  ODOVANT", screen)
        log = (OIL + TYRES).ljust(32766 * 144, b"\0") + mbf(5) + bytes(140)
        self.assertFiles(dict(standard_files(), **{log_name(1): log}), screen)

    def test_long_answers_elsewhere(self):
        self.put(standard_files())
        long_text = "Z" * 300
        visit = (["3", "3", long_text, "n", ""]                # a label: 33 kept
                 + ["6", "1" * 300, "2", "e", long_text] + [""] * 23 + ["r"]
                 + ["1", "   2.0 and more"] + NEW_ANSWERS + ["n"]
                 + ["1" + "x" * 299]                           # unlisted: choice 1 again
                 + ["1"] + NEW_ANSWERS + [long_text])          # a long no
        status, screen = self.run_program(TITLE + visit + FAREWELL)
        self.assertIn("Thanks for using  ODOVANT", screen)
        self.assertFiles({
            files.SETTINGS: files.COLOUR_SET,
            files.NAMES: NAMES + name_record("Z" * 33),
            log_name(1): OIL + TYRES + NEW_RECORD,
            files.sheet_name(1): SHEET,
            log_name(2): NEW_RECORD,
            "Veh2stat.001": sheet_record(unset=b"\0", make="Z" * 12),
        }, screen)


class EndOfInput(ProgramCase):
    """A whole visit, cut after every answer: wherever the input ends, the
    program ends cleanly and each file holds only whole records, each one
    of those the visit writes."""

    VISIT = (TITLE
             + ["3", "3", "Lada Niva", "y", "4", "Trabant", "n", ""]
             + ["6", "3", "e", "Lada", "84", "Niva"] + [""] * 6 + ["5000", "20000"] + [""] * 13
             + ["p", "", "r"]
             + ["1", "3"] + NEW_ANSWERS + ["y"] + NEW_ANSWERS + ["n"]
             + ["2", "3", "y", "", "y", "n", "y", "30000", ""]
             + ["5", "3", "y", "1", "y", "3", "Pads", "n", ""]
             + ["4", "4", "y"]
             + FAREWELL)

    def known_records(self):
        corrected = bytearray(NEW_RECORD)
        corrected[12:62] = files.left("Pads", 50)
        sheet = sheet_record(unset=b"\0", make="Lada", year="84", model="Niva", interval=5000,
                             purchase_mileage=20000)
        return {
            "odovant.ini": {files.COLOUR_SET},
            "carnames.001": {PEUGEOT, RENAULT, name_record("Lada Niva"), name_record("Trabant"),
                             name_record("undesignated vehicle #4"), bytes(33)},
            "car3file.001": {NEW_RECORD, bytes(corrected)},
            "veh3stat.001": {sheet},
        }

    def test_input_ending_after_every_answer(self):
        base = {files.SETTINGS: files.COLOUR_SET, files.NAMES: NAMES}
        known = self.known_records()
        for cut in range(len(self.VISIT) + 1):
            with self.subTest(cut=cut, last=self.VISIT[cut - 1] if cut else None):
                shutil.rmtree(self.directory)
                os.mkdir(self.directory)
                self.put(base)
                status, screen = self.run_program(self.VISIT[:cut])
                self.assertEqual(status, 0, screen)
                found = self.data_files()
                self.assertEqual(files.whole_records(found), [], screen)
                for name, data in found.items():
                    length = files.RECORD_LENGTHS.get(name.lower())
                    if not data:
                        continue
                    self.assertIsNotNone(length, name)
                    for offset in range(0, len(data), length):
                        self.assertIn(data[offset:offset + length], known[name.lower()],
                                      "%s record %d" % (name, offset // length + 1))
        # The whole visit ends with the farewell and everything in place.
        self.assertIn("Thanks for using  ODOVANT", screen)
        self.assertEqual(set(found), {files.SETTINGS, files.NAMES, log_name(3), "Veh3stat.001"})


class RandomSessions(ProgramCase):
    """Sessions of answers drawn at random (with a fixed seed) from what
    users type: the program must never fail, and the files must always
    hold whole records."""

    ANSWERS = (["1", "2", "3", "4", "5", "6", "D", "x", " 1", "2.0", "0", "9"] * 3
               + ["y", "Y", "yes", "YES", "n", "N", "no", "", "", "", "e", "E", "p", "r"] * 3
               + ["12000", "-5", "0.5", "1e38", "45,500", "3.4e38", "32767", "-32768", "11"]
               + ["Oil", '"a, b"', '"open', "   ", "Citro\u00ebn", "Z" * 300, "\t", "1/5/91"])

    def test_random_sessions(self):
        import random
        generator = random.Random(20240601)
        for session in range(60):
            with self.subTest(session=session):
                shutil.rmtree(self.directory)
                os.mkdir(self.directory)
                self.put(standard_files())
                lines = TITLE + [generator.choice(self.ANSWERS) for _ in range(800)]
                status, screen = self.run_program(lines)
                self.assertEqual(status, 0, screen)
                found = self.data_files()
                self.assertEqual(files.whole_records(found), [], screen)
                self.assertEqual(found.get(files.SETTINGS), files.COLOUR_SET)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
