"""kill -9 during every kind of record write (entries, corrections, the
sheet, a name, the colours, a deletion, an import), at random moments: right after
the kill, a file without a journal beside it must already hold one of the
states the run passes through (its records whole, each its old or its new
bytes); a journal, when there is one, must be rolled back by the next run
that opens the file, which says so. Nothing may be lost or torn.

The trials are bounded by a time budget (ODOVANT_SOAK_SECONDS for a longer
soak; ODOVANT_SOAK_SEED repeats one). A third of the kills come at a random
moment of the run, a third a random few milliseconds (or none) after a
journal appeared, a third as soon after the data file changed (both in the
middle of a write).
"""

import itertools
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crashharness as harness  # noqa: E402
import csvheader  # noqa: E402
import odovantfiles as files  # noqa: E402
from odovantfiles import corrected_record, entry_record, log_name, mbf, name_record  # noqa: E402
from odovantfiles import sheet_name, sheet_record  # noqa: E402

PROGRAM = None
BUDGET = harness.soak_seconds(55.0)

TITLE = [""]
FAREWELL = ["7"]
PEUGEOT = name_record("Peugeot 205")
RENAULT = name_record("Renault 4")
OIL = entry_record(12500, "1/5/91", "Oil change", "Garage Nord", "Lille", 20.5, "123", "Invoice")
TYRES = entry_record(14000, "2/20/91", "Tyres", "Pneus Plus", "Arras", 310, "77", "Bill")
SHEET = sheet_record(make="Peugeot", year="88", interval=3000, purchase_mileage=10000)
# 28 records end 64 bytes before a 4 KiB page: the next record spans it.
LONG_LOG = (OIL + TYRES) * 14


def base_files(log=OIL + TYRES):
    return {files.SETTINGS: files.COLOUR_SET, files.NAMES: PEUGEOT + RENAULT, log_name(1): log,
            sheet_name(1): SHEET}


def entry_answers(k):
    return ["%d" % (15000 + k), "3/%d/91" % (k + 1), "Brakes %d" % k, "Garage Sud", "Douai",
            "99.5", "5", "Card", "", ""]


def entry_bytes(k):
    return entry_record(15000 + k, "3/%d/91" % (k + 1), "Brakes %d" % k, "Garage Sud", "Douai",
                        99.5, "5", "Card")


def with_file(states, name, choices):
    """Every state of states combined with every choice for one more file
    (None: the file is absent)."""
    out = []
    for state, choice in itertools.product(states, choices):
        state = dict(state)
        if choice is None:
            state.pop(name, None)
        else:
            state[name] = choice
        out.append(state)
    return out


class Kind:
    """One kind of write: the files before, the answers of a run that makes
    the writes (or a command and its arguments), the states the files may be
    in at any moment of that run (None: as before, or as an uninterrupted
    run leaves them), which data file holds the journal, and the answers of
    a later run that opens that file and stops."""

    def __init__(self, name, before, lines, states, journaled, reopen, arguments=()):
        self.name, self.before, self.lines = name, before, lines
        self.states, self.journaled, self.reopen = states, journaled, reopen
        self.arguments = arguments


def import_file(directory, rows=3000):
    """A CSV file of rows records (seven runs of the import), outside the
    data directory."""
    path = os.path.join(directory, "import.csv")
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(csvheader.HEADER)
        for n in range(1, rows + 1):
            handle.write("%d,%d,1/1/91,Service %d,,,1,,,,\n" % (n, 20000 + n, n))
    return path


def kinds(work):
    entries = 3
    entry_lines = TITLE + ["1", "1"]
    for k in range(entries):
        entry_lines += entry_answers(k) + (["y"] if k + 1 < entries else ["n"])
    log_states = [dict(base_files(LONG_LOG + b"".join(entry_bytes(k) for k in range(n))))
                  for n in range(entries + 1)]

    dealer = bytearray(TYRES)
    dealer[62:87] = files.left("Pneus Moins", 25)
    far = LONG_LOG.ljust(39 * 144, b"\0") + mbf(5) + bytes(140)
    # New bytes at both ends of the record, so that a write cut anywhere
    # shows.
    volvo = sheet_record(make="Volvo", year="88", interval=3000, purchase_mileage=10000,
                         buyer_address="Rue Neuve")
    long_name = "Saab 900 Turbo Cabriolet 1991 16V"
    deleted_name = name_record("undesignated vehicle #1") + RENAULT
    deletion = dict(base_files(), **{files.NAMES: deleted_name})
    without_log = dict(deletion)
    del without_log[log_name(1)]
    without_both = dict(without_log)
    del without_both[sheet_name(1)]

    return [
        Kind("entry", base_files(LONG_LOG), entry_lines + FAREWELL, log_states, log_name(1),
             TITLE + ["2", "1"]),
        Kind("correction in place", base_files(),
             TITLE + ["5", "1", "y", "2", "y", "4", "Pneus Moins", "n", ""] + FAREWELL,
             [base_files(), base_files(OIL + bytes(dealer))], log_name(1), TITLE + ["2", "1"]),
        Kind("correction past the end", base_files(LONG_LOG),
             TITLE + ["5", "1", "y", "40", "y", "1", "5", "n", ""] + FAREWELL,
             [base_files(LONG_LOG), base_files(far)], log_name(1), TITLE + ["2", "1"]),
        Kind("sheet", base_files(),
             TITLE + ["6", "1", "e", "Volvo"] + [""] * 22 + ["Rue Neuve", "r"] + FAREWELL,
             [base_files(), dict(base_files(), **{sheet_name(1): volvo})], sheet_name(1),
             TITLE + ["2", "1"]),
        Kind("name", base_files(), TITLE + ["3", "2", long_name, "n", ""] + FAREWELL,
             [base_files(),
              dict(base_files(), **{files.NAMES: PEUGEOT + name_record(long_name)})],
             files.NAMES, TITLE),
        Kind("colours", {}, ["y"] + TITLE + FAREWELL,
             with_file(with_file([{}], files.SETTINGS, [None, b"", files.COLOUR_SET]),
                       files.NAMES, [None, b""]),
             files.SETTINGS, []),
        Kind("deletion", base_files(), TITLE + ["4", "1", "y"] + FAREWELL,
             [base_files(), deletion, without_log, without_both], files.NAMES, TITLE),
        # All of its 3,000 records or none of them.
        Kind("import", base_files(LONG_LOG), [], None, log_name(1), TITLE + ["2", "1"],
             arguments=["import", "1", import_file(work)]),
    ]


def data_state(directory):
    found = files.read_files(directory)
    found.pop(files.PRINTER, None)
    for name in list(found):
        if name.endswith(harness.JOURNAL_SUFFIX):
            del found[name]
    return found


class CrashCase(unittest.TestCase):
    def setUp(self):
        self.holder = tempfile.TemporaryDirectory()
        self.addCleanup(self.holder.cleanup)

    def fresh(self, data):
        directory = tempfile.mkdtemp(dir=self.holder.name)
        files.write_files(directory, data)
        return directory

    def assertInStates(self, found, states, message):
        if found not in states:
            closest = min(states, key=lambda s: len(files.describe_difference(s, found)))
            self.fail("%s\n%s" % (message, files.describe_difference(closest, found)))


class KillDuringWrites(CrashCase):
    """Every kind of write, killed again and again."""

    def test_every_kind_of_write(self):
        seed = harness.seed()
        rng = random.Random(seed)
        all_kinds = kinds(self.holder.name)
        lengths = {}
        for kind in all_kinds:
            directory = self.fresh(kind.before)
            run = harness.Run(PROGRAM, directory, kind.lines, arguments=kind.arguments)
            status = run.wait()
            self.assertEqual(status, 0, run.stderr())
            lengths[kind.name] = run.elapsed()
            if kind.states is None:
                kind.states = [kind.before, data_state(directory)]
                self.assertNotEqual(kind.states[0], kind.states[1], kind.name)
            self.assertInStates(data_state(directory), kind.states[-1:],
                                "%s: an uninterrupted run" % kind.name)
            shutil.rmtree(directory)

        tally = {kind.name: {"trials": 0, "killed": 0, "rolled back": 0, "discarded": 0}
                 for kind in all_kinds}
        until = time.monotonic() + BUDGET
        trial = 0
        while trial < 5 * len(all_kinds) or time.monotonic() < until:
            kind = all_kinds[trial % len(all_kinds)]
            trial += 1
            context = "seed %d, trial %d, %s" % (seed, trial, kind.name)
            with self.subTest(trial=trial, kind=kind.name):
                self.one_trial(kind, rng, lengths[kind.name], tally[kind.name], context)
        report = ", ".join("%s %d/%d/%d/%d" % (name, t["trials"], t["killed"], t["rolled back"],
                                                t["discarded"]) for name, t in tally.items())
        sys.stderr.write("\ncrash trials (seed %d; trials/killed/rolled back/journal cut short): %s\n"
                         % (seed, report))

    def one_trial(self, kind, rng, length, tally, context):
        directory = self.fresh(kind.before)
        run = harness.Run(PROGRAM, directory, kind.lines, arguments=kind.arguments)
        way = rng.randrange(3)
        delay = rng.choice([0, rng.uniform(0, 0.004)])
        if way == 0:
            run.kill_after(rng.uniform(0, length * 1.2))
        elif way == 1:
            run.kill_when_journal(directory, delay)
        else:
            run.kill_when_changed(directory, [kind.journaled], delay)
        self.assertNotIn(b"Sanitizer", run.stderr(), context)
        tally["trials"] += 1
        tally["killed"] += run.killed

        left = harness.journals(directory)
        self.assertLessEqual(set(left), {kind.journaled}, context)
        found = data_state(directory)
        if not left:
            # Without a journal the file must already be whole and known.
            self.assertInStates(found, kind.states, "%s: no journal, yet" % context)
        saved = None
        if left and harness.rolls_back(left[kind.journaled], found.get(kind.journaled)):
            saved = harness.decode_journal(left[kind.journaled])
        elif left and harness.decode_journal(left[kind.journaled]):
            # The write finished before the kill: it stands.
            self.assertInStates(found, kind.states, "%s: a finished write" % context)
        tally["rolled back" if saved else "discarded"] += bool(left)

        status, screen, errors = files.run_lines(PROGRAM, directory, kind.reopen)
        self.assertEqual(status, 0, "%s\n%s\n%s" % (context, screen, errors))
        self.assertNotIn(b"Sanitizer", errors, context)
        notice = 'An unfinished write to "%s" was rolled back.' % kind.journaled
        if saved:
            self.assertIn(notice, screen, context)
        else:
            self.assertNotIn(notice, screen, context)
        self.assertEqual(harness.journals(directory), {}, "%s: journal left\n%s" % (context, screen))
        after = data_state(directory)
        self.assertEqual(files.whole_records(after), [], context)
        self.assertInStates(after, kind.states, "%s: after the next opening" % context)
        if saved and kind.journaled in found:
            old_length, offset, old_bytes = saved
            rolled = bytearray(found[kind.journaled])
            rolled[offset:offset + len(old_bytes)] = old_bytes
            self.assertEqual(after[kind.journaled], bytes(rolled[:old_length]).ljust(old_length, b"\0"),
                             "%s: the rollback is the journal's old bytes and length" % context)
        shutil.rmtree(directory)


class TornRecord(CrashCase):
    def test_record_cut_at_the_page_by_a_killed_run_is_rolled_back(self):
        """The state a kill -9 leaves when a 144-byte append that spans a
        4 KiB page is cut at the page: 64 bytes of record 29 on the disk and
        the journal (old length 4032, nothing overwritten) beside it."""
        torn = LONG_LOG + entry_bytes(0)[:4096 - len(LONG_LOG)]
        directory = self.fresh(dict(base_files(torn), **{
            log_name(1) + harness.JOURNAL_SUFFIX: harness.encode_journal(144, len(LONG_LOG),
                                                                         len(LONG_LOG), b"")}))
        # The next entry is numbered 29 and lands right after record 28.
        status, screen, errors = files.run_lines(PROGRAM, directory, TITLE + ["1", "1"])
        self.assertIn('An unfinished write to "Car1File.001" was rolled back.', screen)
        status, screen, errors = files.run_lines(
            PROGRAM, directory, TITLE + ["1", "1"] + entry_answers(1) + ["n"] + FAREWELL)
        self.assertIn("Thanks for using  ODOVANT", screen)
        self.assertEqual(data_state(directory), base_files(LONG_LOG + entry_bytes(1)))
        self.assertEqual(harness.journals(directory), {})

    def test_a_command_rolls_back_and_says_so_on_standard_error(self):
        torn = LONG_LOG + entry_bytes(0)[:4096 - len(LONG_LOG)]
        journal = harness.encode_journal(144, len(LONG_LOG), len(LONG_LOG), b"")
        for command, output in ((["export", "1"], 29), (["list"], 6)):
            with self.subTest(command=command[0]):
                directory = self.fresh(dict(base_files(torn), **{
                    log_name(1) + harness.JOURNAL_SUFFIX: journal}))
                result = subprocess.run([PROGRAM] + command, cwd=directory,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr.decode(),
                                 'odovant %s: An unfinished write to "Car1File.001" was rolled '
                                 'back.\n' % command[0])
                self.assertEqual(len(result.stdout.splitlines()), output)
                self.assertEqual(data_state(directory), base_files(LONG_LOG))
                self.assertEqual(harness.journals(directory), {})


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
