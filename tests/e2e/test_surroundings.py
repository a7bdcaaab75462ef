"""Hostile surroundings on the real program: data files that are FIFOs or
devices, a sparse log of nearly 2^63 bytes, a printer FIFO nobody reads, a
printer file cut off in the middle of a line, and one enormous line of
piped input."""

import os
import resource
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402
from odovantfiles import entry_record, log_name, name_record, sheet_name, sheet_record  # noqa: E402

PROGRAM = None
TITLE = [""]
FAREWELL = ["7"]
NOTICE_ENTER = [""]
NAMES = name_record("Peugeot 205") + name_record("Renault 4")
OIL = entry_record(12500, "1/5/91", "Oil change", "Garage Nord", "Lille", 20.5, "123", "Invoice")
SHEET = sheet_record(make="Peugeot", year="88", interval=3000, purchase_mileage=10000)


def standard_files():
    return {files.SETTINGS: files.COLOUR_SET, files.NAMES: NAMES, log_name(1): OIL,
            sheet_name(1): SHEET}


class Surroundings(unittest.TestCase):
    def setUp(self):
        holder = tempfile.TemporaryDirectory()
        self.addCleanup(holder.cleanup)
        self.directory = holder.name

    def run_program(self, lines, directory=None, timeout=30):
        status, screen, errors = files.run_lines(PROGRAM, directory or self.directory, lines,
                                                 timeout=timeout)
        self.assertNotIn(b"Sanitizer", errors, errors.decode("utf-8", "replace"))
        return status, screen

    def test_data_files_that_are_not_regular_files(self):
        # Each refused with what it is, at once, and nothing else touched.
        cases = [
            (log_name(1), "fifo", "it is a FIFO, not a regular file"),
            (log_name(1), "/dev/zero", "it is a character device, not a regular file"),
            (sheet_name(1), "fifo", "it is a FIFO, not a regular file"),
        ]
        for name, kind, reason in cases:
            with self.subTest(name=name, kind=kind):
                directory = tempfile.mkdtemp(dir=self.directory)
                data = standard_files()
                del data[name]
                files.write_files(directory, data)
                path = os.path.join(directory, name)
                if kind == "fifo":
                    os.mkfifo(path)
                else:
                    os.symlink(kind, path)
                for choice in ("1", "6"):
                    status, screen = self.run_program(TITLE + [choice, "1"], directory)
                    # The sheet screens spell the sheet "Veh1stat.001".
                    shown = "Veh1stat.001" if choice == "6" and name == sheet_name(1) else name
                    self.assertIn('Cannot open "%s": %s' % (shown, reason), screen)
                status, screen = self.run_program(TITLE + ["1", "1"] + NOTICE_ENTER + FAREWELL,
                                                  directory)
                self.assertEqual(status, 0, screen)
                self.assertIn("Thanks for using  ODOVANT", screen)
                found = files.read_files(directory)
                self.assertEqual(found, data)

        # Without its names file the program cannot go on: it says why.
        directory = tempfile.mkdtemp(dir=self.directory)
        files.write_files(directory, {files.SETTINGS: files.COLOUR_SET})
        os.mkfifo(os.path.join(directory, files.NAMES))
        status, screen = self.run_program(TITLE + NOTICE_ENTER, directory)
        self.assertEqual(status, 1, screen)
        self.assertIn('Cannot open "CARNAMES.001": it is a FIFO, not a regular file', screen)

    def test_sparse_log_of_nearly_2_to_the_63_bytes(self):
        if not os.path.isdir("/dev/shm"):
            self.skipTest("no tmpfs at /dev/shm")
        directory = tempfile.mkdtemp(dir="/dev/shm")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", directory]))
        files.write_files(directory, standard_files())
        path = os.path.join(directory, log_name(1))
        try:
            os.truncate(path, 2 ** 63 - 1)
        except OSError as error:
            self.skipTest("no sparse file of 2^63 bytes here: %s" % error)
        blocks = os.stat(path).st_blocks  # record 1's page
        for visit in (["1", "1"], ["2", "1"], ["5", "1"]):
            status, screen = self.run_program(TITLE + visit, directory)
            self.assertIn('Cannot open "Car1File.001": it holds more records than can be counted',
                          screen)
        status, screen = self.run_program(TITLE + ["1", "1"] + NOTICE_ENTER + FAREWELL, directory)
        self.assertIn("Thanks for using  ODOVANT", screen)
        self.assertEqual(os.path.getsize(path), 2 ** 63 - 1)
        self.assertEqual(os.stat(path).st_blocks, blocks, "nothing was written into it")

    def test_printer_fifo(self):
        files.write_files(self.directory, standard_files())
        printer = os.path.join(self.directory, files.PRINTER)
        os.mkfifo(printer)
        sheet_print = ["6", "1", "p", ""]
        # Nobody reads it (a spooler that is not running): a printer failure
        # at once, not a wait for ever.
        started = time.monotonic()
        status, screen = self.run_program(TITLE + sheet_print)
        self.assertLess(time.monotonic() - started, 20)
        self.assertIn('Cannot print to "Odovant.PRN": no program is reading from it', screen)
        self.assertIn("The vehicle sheet was not printed in full.", screen)
        status, screen = self.run_program(TITLE + sheet_print + NOTICE_ENTER + ["r"] + FAREWELL)
        self.assertIn("Thanks for using  ODOVANT", screen)

        # A reader that takes everything: the printout goes through.
        received = bytearray()

        def read_all():
            with open(printer, "rb") as handle:
                received.extend(handle.read())
        reader = threading.Thread(target=read_all, daemon=True)
        reader.start()
        time.sleep(0.2)
        status, screen = self.run_program(TITLE + sheet_print + ["r"] + FAREWELL)
        reader.join(20)
        self.assertIn("Thanks for using  ODOVANT", screen)
        self.assertTrue(received.startswith(b"  Identification/Statistics for  Peugeot 205"),
                        received[:100])
        self.assertTrue(received.endswith(b"ODOVANT 2.1 hardcopy\n"), received[-100:])
        self.assertEqual(files.read_files(self.directory), standard_files())

    def test_printout_cut_off_in_the_middle_of_a_line(self):
        files.write_files(self.directory, dict(standard_files(), **{
            files.PRINTER: b"  Maintenance/repair history for  Peugeot 205     "}))
        status, screen = self.run_program(TITLE + ["6", "1", "p", "", "r"] + FAREWELL)
        self.assertIn("Thanks for using  ODOVANT", screen)
        with open(os.path.join(self.directory, files.PRINTER), "rb") as handle:
            lines = handle.read().split(b"\n")
        self.assertEqual(lines[0], b"  Maintenance/repair history for  Peugeot 205     ")
        self.assertTrue(lines[1].startswith(b"  Identification/Statistics for  Peugeot 205"),
                        lines[1])

    def test_one_enormous_line_of_piped_input(self):
        # Memory stays what a short line costs, whatever the line's length;
        # the answer keeps its first 255 characters.
        files.write_files(self.directory, standard_files())

        def peak_memory(long_line_bytes):
            process = subprocess.Popen([PROGRAM], cwd=self.directory, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)

            def feed():
                try:
                    process.stdin.write(b"\n3\n2\n")  # title, set-up, slot 2
                    chunk = b"x" * (1 << 20)
                    for _ in range(long_line_bytes >> 20):
                        process.stdin.write(chunk)
                    process.stdin.write(b"\nn\n\n7\n")
                    process.stdin.close()
                except BrokenPipeError:
                    pass
            feeder = threading.Thread(target=feed, daemon=True)
            feeder.start()
            out = process.stdout.read()
            process.stderr.read()
            _, status, usage = os.wait4(process.pid, 0)
            feeder.join(60)
            self.assertEqual(os.waitstatus_to_exitcode(status), 0, out)
            return usage.ru_maxrss * 1024, out.decode("utf-8", "replace")

        short, _ = peak_memory(1 << 20)
        long, screen = peak_memory(200 << 20)
        self.assertIn("Thanks for using  ODOVANT", screen)
        self.assertLess(long - short, 16 << 20, "peak memory %d bytes for a 200 MB line, "
                        "%d for a 1 MB one" % (long, short))
        with open(os.path.join(self.directory, files.NAMES), "rb") as handle:
            self.assertEqual(handle.read(), name_record("Peugeot 205") + name_record("x" * 33))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
