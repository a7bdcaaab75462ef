"""Hard copies through a printer command (ODOVANT_PRINTER), on the real
program in a terminal: one job per hard copy holding exactly what the
printer file would, the command's own output never on the screen, its
failures reported on the screen's free rows with the program going on, a
command that never ends ended after 10 seconds, and an empty variable
leaving the printer file as the printer."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402
import ptyharness  # noqa: E402

PROGRAM = None

NAME = "Ford Escort"
RECORDS = [files.entry_record(12000 + 1500 * n, "%d/5/91" % (n + 1), "Service %d" % (n + 1),
                              "Smith Motors", "Springfield", 19.95 + n, "A%d" % n, "Receipt")
           for n in range(14)]
JOB_END = "--end of job--"


def vehicle_files():
    return {files.SETTINGS: files.COLOUR_SET, files.NAMES: files.name_record(NAME),
            files.log_name(1): b"".join(RECORDS),
            files.sheet_name(1): files.sheet_record(make="Ford", interval=3000,
                                                    purchase_mileage=10000)}


class PrinterCommand(unittest.TestCase):

    def setUp(self):
        holder = tempfile.TemporaryDirectory()
        self.addCleanup(holder.cleanup)
        self.directory = holder.name
        files.write_files(self.directory, vehicle_files())

    def program(self, command):
        env = dict(os.environ)
        env.pop("ODOVANT_PRINTER", None)
        if command is not None:
            env["ODOVANT_PRINTER"] = command
        return ptyharness.PtyProgram([PROGRAM], self.directory, env=env)

    @staticmethod
    def print_history(program):
        """From the title to the end of the history hard copy."""
        program.answer("")  # the title
        program.answer("2", "Choice number:", 15, 10)
        program.answer("1", "WHICH VEHICLE?")
        program.answer("", "ENTER for more...")
        program.answer("", "ENTER for more...")
        program.answer("y", "Print hard copy (y/N)? ", 25, 1)
        program.answer("", "ENTER when printer is ready...")
        program.answer("", "Ready printer for next page...")

    def print_history_and_analysis(self, program):
        """Both hard copies of the report path, then the menu's "7"."""
        self.print_history(program)
        program.answer("y", "  Cost analysis (y/N)? ", 25, 1)
        program.answer("y", "Print hardcopy (y/N)? ")
        program.answer("", "Press ENTER when printer is ready...")
        program.answer("n", "Figure current cost/mile (y/N)?")
        program.answer("7", "Choice number:", 15, 10)
        self.assertIsNotNone(program.wait_exit(), program.screen_text())

    def printer_file(self):
        path = os.path.join(self.directory, files.PRINTER)
        with open(path, "rb") as handle:
            data = handle.read()
        os.remove(path)
        return data

    def test_each_hard_copy_is_one_job_of_the_printer_files_bytes(self):
        with self.program(None) as program:
            self.print_history_and_analysis(program)
        printed = self.printer_file()
        mark = b"ODOVANT 2.1 hardcopy\n"
        history_end = printed.index(mark) + len(mark)

        # The command says what it did, on both its outputs, as lp does.
        command = ("echo 'request id is office-1 (1 file(s))'; echo 'lp: note' >&2; "
                   "{ cat; echo '%s'; } >> jobs.txt" % JOB_END)
        with self.program(command) as program:
            self.print_history_and_analysis(program)
            shown = bytes(program.output).decode("utf-8", "replace")
        self.assertNotIn("request id", shown)
        self.assertNotIn("lp: note", shown)
        self.assertFalse(os.path.exists(os.path.join(self.directory, files.PRINTER)))
        with open(os.path.join(self.directory, "jobs.txt"), "rb") as handle:
            jobs = handle.read()
        end = (JOB_END + "\n").encode()
        self.assertEqual(jobs, printed[:history_end] + end + printed[history_end:] + end)

    def test_failing_command_shows_its_reason_and_the_program_goes_on(self):
        command = "cat >/dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 3"
        with self.program(command) as program:
            self.print_history(program)
            self.assertTrue(program.wait_for_text("No data entered for " + NAME), program.screen_text())
            # The reason on rows 11 and 12, broken between words.
            rows = [row.rstrip() for row in program.screen.display[10:12]]
            self.assertEqual(rows, ["the printer command exited with status 3: lp: The printer or "
                                    "class does not", "exist."])
            program.answer("", "  Press ENTER to continue...  ", 9, 25)
            program.answer("7", "Choice number:", 15, 10)
            self.assertEqual(program.wait_exit(), 0)

    def test_command_that_never_finishes_is_ended_after_ten_seconds(self):
        with self.program("cat >/dev/null; sleep 60") as program:
            self.print_history(program)
            started = time.monotonic()
            self.assertTrue(program.wait_for_text("No data entered for", timeout=30),
                            program.screen_text())
            waited = time.monotonic() - started
            self.assertGreaterEqual(waited, 9.5)
            self.assertLess(waited, 20)
            rows = [row.rstrip() for row in program.screen.display[10:12]]
            self.assertEqual(rows, ["the printer command was still running 10 seconds after the "
                                    "last printed line and", "was ended"])
            program.answer("", "  Press ENTER to continue...  ", 9, 25)
            program.answer("7", "Choice number:", 15, 10)
            self.assertEqual(program.wait_exit(), 0)

    def test_option_wins_over_the_variable(self):
        env = dict(os.environ, ODOVANT_PRINTER="cat > from-variable.txt")
        answers = ["", "2", "1", "", "", "y", "", "", "n", "7"]
        result = subprocess.run([PROGRAM, "--printer", "cat > from-option.txt"],
                                cwd=self.directory, env=env, capture_output=True, timeout=60,
                                input="".join(a + "\n" for a in answers).encode())
        self.assertEqual(result.returncode, 0, result.stderr)
        made = sorted(os.listdir(self.directory))
        self.assertIn("from-option.txt", made)
        self.assertNotIn("from-variable.txt", made)
        self.assertNotIn(files.PRINTER, made)
        with open(os.path.join(self.directory, "from-option.txt"), "rb") as handle:
            self.assertTrue(handle.read().endswith(b" " * 59 + b"ODOVANT 2.1 hardcopy\n"))

        missing = subprocess.run([PROGRAM, "--printer"], cwd=self.directory,
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(missing.returncode, 2)
        self.assertIn(b"--printer", missing.stderr)

    def test_empty_variable_leaves_the_printer_file_as_the_printer(self):
        with self.program("") as program:
            self.print_history_and_analysis(program)
        self.assertIn(b"ODOVANT 2.1 hardcopy", self.printer_file())


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
