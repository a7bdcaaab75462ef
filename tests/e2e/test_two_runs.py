"""Two runs of the program in one directory at once: the races of records
added, corrected and deleted by both, and of a new vehicle opened by both.

A vehicle one run has open (from the chooser to the return point) is
refused to the other with "Vehicle 1 is in use by another Odovant run.";
the refused run goes back to the menu and tries again a moment later. Each
action therefore happens whole, one after the other, and the files at the
end must be exactly what those actions give in the order the runs got the
vehicle: no record lost, overwritten or torn.

The random trials are bounded by a time budget (ODOVANT_SOAK_SECONDS for a
longer soak; ODOVANT_SOAK_SEED repeats one).
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crashharness as harness  # noqa: E402
import odovantfiles as files  # noqa: E402
import csvheader  # noqa: E402
import ptyharness  # noqa: E402
from odovantfiles import entry_record, log_name, mbf, name_record, sheet_name  # noqa: E402

PROGRAM = None
BUDGET = harness.soak_seconds(50.0)

IN_USE = "Vehicle 1 is in use by another Odovant run."
MENU = ("Choice number:", 15, 10)
CHOOSER = ("Choice number:", 21, 37)
PEUGEOT = name_record("Peugeot 205")
RENAULT = name_record("Renault 4")
OIL = entry_record(12500, "1/5/91", "Oil change", "Garage Nord", "Lille", 20.5, "123", "Invoice")
TYRES = entry_record(14000, "2/20/91", "Tyres", "Pneus Plus", "Arras", 310, "77", "Bill")


def start_files():
    return {files.SETTINGS: files.COLOUR_SET, files.NAMES: PEUGEOT + RENAULT,
            log_name(1): OIL + TYRES, sheet_name(1): b""}


class Model:
    """What the files hold after each whole action, applied in the order the
    runs got the vehicle."""

    def __init__(self, data):
        self.files = dict(data)

    def find(self, name):
        return next((n for n in self.files if n.lower() == name.lower()), None)

    def open_vehicle(self, sheet_spelling, log=True):
        if log and self.find(log_name(1)) is None:
            self.files[log_name(1)] = b""
        if self.find(sheet_name(1)) is None:
            self.files[sheet_spelling] = b""

    def add(self, record):
        self.open_vehicle(sheet_name(1))
        self.files[log_name(1)] += record

    def correct(self, number, offset, value):
        self.open_vehicle(sheet_name(1))
        log = self.files[log_name(1)].ljust(number * 144, b"\0")
        start = (number - 1) * 144
        record = bytearray(log[start:start + 144])
        record[offset:offset + len(value)] = value
        self.files[log_name(1)] = log[:start] + bytes(record) + log[start + 144:]

    def delete(self):
        self.open_vehicle(sheet_name(1))
        names = self.files[files.NAMES]
        self.files[files.NAMES] = name_record("undesignated vehicle #1") + names[33:]
        del self.files[self.find(log_name(1))]
        del self.files[self.find(sheet_name(1))]

    def view_sheet(self):
        self.open_vehicle("Veh1stat.001", log=False)


class Visitor(threading.Thread):
    """One run working through its actions on vehicle 1, trying again after
    each refusal. Notes the moment it got the vehicle for each action."""

    def __init__(self, tag, directory, actions, rng):
        super().__init__(daemon=True)
        self.tag, self.directory, self.actions, self.rng = tag, directory, actions, rng
        self.got = []  # (moment, action)
        self.refusals = 0
        self.error = None
        self.screen = ""
        self.status = None

    def run(self):
        try:
            with ptyharness.PtyProgram([PROGRAM], self.directory) as program:
                self.program = program
                self.expect("  Press ENTER to continue...", 24, 27)
                program.type("\r")
                for action in self.actions:
                    self.act(action)
                self.expect(*MENU)
                program.type("7\r")
                self.status = program.wait_exit(20)
                self.screen = program.screen_text()
        except Exception as error:  # reported by the test
            self.error = error
            self.screen = self.program.screen_text() if hasattr(self, "program") else ""

    def expect(self, text, row=None, col=None, timeout=20.0):
        if not self.program.wait_for_text(text, row, col, timeout):
            raise AssertionError("%s: no %r at %r:\n%s" % (self.tag, text, (row, col),
                                                           self.program.screen_text()))
        self.program.settle(quiet=0.04)

    def answer(self, text, prompt, row=None, col=None):
        self.expect(prompt, row, col)
        self.program.type(text + "\r")

    def take_vehicle(self, menu_choice, first_prompt):
        """Chooses vehicle 1 until it is not refused; True once taken."""
        program = self.program
        while True:
            self.answer(menu_choice, *MENU)
            self.answer("1", *CHOOSER)
            text, row, col = first_prompt

            def shown():
                return (any(IN_USE in line for line in program.screen.display)
                        or program.text_at(row, col, len(text)) == text)
            if not program.wait_until(shown, 20.0):
                raise AssertionError("%s: neither the action nor the notice:\n%s"
                                     % (self.tag, program.screen_text()))
            if program.text_at(row, col, len(text)) == text:
                return time.monotonic()
            self.refusals += 1
            self.expect("Press ENTER to continue...", 25, 1)
            program.type("\r")
            time.sleep(self.rng.uniform(0.0, 0.3))

    def act(self, action):
        kind = action[0]
        program = self.program
        if kind == "add":
            _, answers, _ = action
            moment = self.take_vehicle("1", ("Enter the mileage at time of service: ", 3, 2))
            for answer in answers:
                program.settle(quiet=0.04)
                program.type(answer + "\r")
            self.answer("n", "Do you wish to make another data entry for this vehicle (Y/N)? ",
                        22, 3)
        elif kind == "correct":
            _, number, item, value = action
            moment = self.take_vehicle(
                "5", ("Do you know the record number you wish to change (y/n)? ", 3, 5))
            program.type("y\r")
            self.answer(str(number), "Enter the record number to be changed...", 5, 5)
            self.answer("y", "Is this the record you wish to change (y/n)? ", 17, 3)
            self.answer(str(item), "Change item number: ", 18, 3)
            self.answer(value, "Enter the correct information in the space above.", 19, 3)
            self.answer("n", "Do you wish to change another item in this record (y/n)? ", 17, 3)
            self.answer("", "ENTER to return to menu...", 21, 3)
        elif kind == "delete":
            moment = self.take_vehicle("4", ("are about to be destroyed.", 3, 1))
            program.type("y\r")
        elif kind == "sheet":
            moment = self.take_vehicle(
                "6", ("[P]rint, [E]nter/correct data or [R]eturn to menu:", 23, 14))
            time.sleep(self.rng.uniform(0.0, 0.5))  # looking at it holds the vehicle
            program.type("r\r")
        self.got.append((moment, action))


def random_actions(rng, tag):
    actions = []
    for i in range(rng.randint(2, 3)):
        roll = rng.random()
        if roll < 0.45:
            description = "%s entry %d" % (tag, i)
            answers = ["%d" % rng.randint(15000, 99000), "3/1/91", description, "Garage Sud",
                       "Douai", "99.5", "5", "Card", "", ""]
            record = entry_record(int(answers[0]), "3/1/91", description, "Garage Sud", "Douai",
                                  99.5, "5", "Card")
            actions.append(("add", answers, record))
        elif roll < 0.8:
            # The two runs correct different items (dealer, location).
            item = 4 if tag == "A" else 5
            actions.append(("correct", rng.randint(1, 4), item, "%s fix %d" % (tag, i)))
        elif roll < 0.9:
            actions.append(("delete",))
        else:
            actions.append(("sheet",))
    return actions


def apply(model, action):
    kind = action[0]
    if kind == "add":
        model.add(action[2])
    elif kind == "correct":
        _, number, item, value = action
        model.correct(number, 62 if item == 4 else 87, files.left(value, 25))
    elif kind == "delete":
        model.delete()
    else:
        model.view_sheet()


def data_state(directory):
    found = files.read_files(directory)
    found.pop(files.PRINTER, None)
    return found


class TwoRuns(unittest.TestCase):
    def setUp(self):
        self.holder = tempfile.TemporaryDirectory()
        self.addCleanup(self.holder.cleanup)

    def test_records_added_corrected_and_deleted_by_two_runs_at_once(self):
        seed = harness.seed()
        rng = random.Random(seed)
        until = time.monotonic() + BUDGET
        trials = refusals = 0
        while trials < 3 or time.monotonic() < until:
            trials += 1
            directory = tempfile.mkdtemp(dir=self.holder.name)
            files.write_files(directory, start_files())
            runs = [Visitor(tag, directory, random_actions(rng, tag), random.Random(rng.random()))
                    for tag in "AB"]
            for run in runs:
                run.start()
            for run in runs:
                run.join(180)
            context = "seed %d, trial %d, actions %r" % (seed, trials,
                                                          [run.actions for run in runs])
            for run in runs:
                self.assertIsNone(run.error, "%s\n%s" % (context, run.screen))
                self.assertFalse(run.is_alive(), context)
                self.assertEqual(run.status, 0, "%s\n%s" % (context, run.screen))
            refusals += sum(run.refusals for run in runs)
            model = Model(start_files())
            for _, action in sorted(runs[0].got + runs[1].got, key=lambda got: got[0]):
                apply(model, action)
            found = data_state(directory)
            # (A difference means two actions overlapped: a record lost,
            # overwritten or torn.)
            self.assertTrue(found == model.files,
                            "%s\n%s" % (context, files.describe_difference(model.files, found)))
            shutil.rmtree(directory)
        sys.stderr.write("\ntwo-runs trials (seed %d): %d trials, %d refusals\n"
                         % (seed, trials, refusals))
        self.assertGreater(refusals, 0, "the runs never met: the trials tested nothing")


class NewVehicle(unittest.TestCase):
    """Two runs open a vehicle without files at the same moment, one for an
    entry (the chooser's "Veh2Stat.001"), one for its sheet (the sheet
    screens' "Veh2stat.001"): there must be one sheet file, and a refused
    opening must leave no file behind."""

    def test_one_sheet_file_whatever_the_timing(self):
        seed = harness.seed()
        rng = random.Random(seed)
        holder = tempfile.TemporaryDirectory()
        self.addCleanup(holder.cleanup)
        outcomes = {}
        until = time.monotonic() + min(BUDGET, 15.0)
        trials = 0
        while trials < 30 or time.monotonic() < until:
            trials += 1
            directory = tempfile.mkdtemp(dir=holder.name)
            files.write_files(directory, {files.SETTINGS: files.COLOUR_SET,
                                          files.NAMES: PEUGEOT + RENAULT})
            # Both runs wait at the chooser; then each is given the vehicle
            # number at the same moment, and stops at its first prompt after
            # the chooser (the entry form, the sheet, or the notice), which it
            # holds a moment.
            runs = [harness.Run(PROGRAM, directory, ["", "1"], keep_input=True),
                    harness.Run(PROGRAM, directory, ["", "6"], keep_input=True)]
            for run in runs:
                if not run.waiting_for_input():
                    time.sleep(0.3)
            order = runs if rng.random() < 0.5 else runs[::-1]
            for run in order:
                run.give(["2"])
            time.sleep(rng.uniform(0, 0.2))
            for run in runs:
                run.close_input()
            screens = []
            for run in runs:
                self.assertEqual(run.wait(), 0, run.stderr())
                self.assertNotIn(b"Sanitizer", run.stderr())
                screens.append(run.screen())
            refused = [IN_USE.replace("1", "2", 1) in screen for screen in screens]
            self.assertFalse(all(refused), screens)
            names = sorted(data_state(directory))
            sheets = [name for name in names if name.lower() == "veh2stat.001"]
            context = "seed %d, trial %d: %r" % (seed, trials, names)
            self.assertEqual(len(sheets), 1, context)
            # The sheet's spelling is that of the run that made it; the log
            # exists only when the entry run got the vehicle.
            self.assertIn(set(names) - {files.SETTINGS, files.NAMES},
                          ({"Veh2stat.001"}, {"Car2File.001", "Veh2Stat.001"},
                           {"Car2File.001", "Veh2stat.001"}), context)
            outcome = (" ".join(sorted(set(names) - {files.SETTINGS, files.NAMES}))
                       + (", one refused" if any(refused) else ""))
            outcomes[outcome] = outcomes.get(outcome, 0) + 1
            shutil.rmtree(directory)
        sys.stderr.write("\nnew-vehicle trials (seed %d): %d, outcomes %r\n"
                         % (seed, trials, outcomes))


class CommandsAndScreens(unittest.TestCase):
    """A command meets a vehicle that a screen run has open (for an entry, its
    sheet or a correction): import is refused at once with the notice's words
    and changes nothing; list, export and report read alongside."""

    def test_a_command_finds_the_vehicle_in_use(self):
        holder = tempfile.TemporaryDirectory()
        self.addCleanup(holder.cleanup)
        directory = os.path.join(holder.name, "data")
        os.mkdir(directory)
        files.write_files(directory, start_files())
        rows = os.path.join(holder.name, "rows.csv")
        with open(rows, "w") as handle:
            handle.write(csvheader.HEADER + "1,20000,1/1/91,New,,,1,,,,\n")
        for visit in (["", "1", "1"], ["", "6", "1"], ["", "5", "1"]):
            with self.subTest(visit=visit):
                screens = harness.Run(PROGRAM, directory, visit, keep_input=True)
                if not screens.waiting_for_input():
                    time.sleep(0.5)
                result = subprocess.run([PROGRAM, "import", "1", rows], cwd=directory,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (1, b"", ("odovant import: %s\n" % IN_USE).encode()))
                beside = subprocess.run([PROGRAM, "export", "1"], cwd=directory,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((beside.returncode, beside.stderr), (0, b""))
                self.assertEqual(len(beside.stdout.splitlines()), 3)
                report = subprocess.run([PROGRAM, "report", "1", "--output", "out.html"],
                                        cwd=directory, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((report.returncode, report.stderr), (0, b""))
                os.remove(os.path.join(directory, "out.html"))
                listing = subprocess.run([PROGRAM, "list"], cwd=directory, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((listing.returncode, listing.stderr), (0, b""))
                self.assertIn(b"Peugeot 205", listing.stdout)
                screens.close_input()
                self.assertEqual(screens.wait(), 0, screens.stderr())
                screens.screen()
                export = subprocess.run([PROGRAM, "export", "1"], cwd=directory,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((export.returncode, export.stderr), (0, b""))
                self.assertEqual(len(export.stdout.splitlines()), 3)
        self.assertEqual(data_state(directory), start_files())


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
