"""On a terminal: data files whose texts hold control bytes, and Ctrl-C at
every kind of prompt.

Stored texts may hold any byte. On the screen and on paper each byte is a
glyph; no control byte or escape sequence from a file may reach the
terminal or the printer file. An interrupt at any prompt ends the program
with the terminal given back and every file holding whole records: the
ones written before, nothing of the answer being typed."""

import os
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402
from odovantfiles import entry_record, log_name, name_record, sheet_record  # noqa: E402
import ptyharness  # noqa: E402

PROGRAM = None

RESTORE = b"\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l"

# Code page 437's pictures for the control codes, drawn where a PC screen
# draws them (code 0 shows blank).
LOW_GLYPHS = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a"
              "\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192"
              "\u2190\u221f\u2194\u25b2\u25bc")


def glyphs(data):
    """What a PC text screen shows for code page 437 bytes."""
    out = ""
    for byte in data:
        if byte < 32:
            out += LOW_GLYPHS[byte]
        elif byte == 127:
            out += "\u2302"
        elif byte == 255:
            out += "\u00a0"
        else:
            out += bytes([byte]).decode("cp437")
    return out


CONTROLS = bytes(range(32)) + b"\x7f"  # 33 bytes: every control code and DEL
ESCAPES = b"\x1b[2J\x1b]0;title\x07\x1bc\x9b31m\xff\x1b[?1049l"


def text(data, width):
    return (data * (width // len(data) + 1))[:width]


HOSTILE_RECORD = (files.mbf(12500) + text(b"\x1b[H\x07\x08\x0a\x0d\x00", 8) + text(CONTROLS + b"\xff", 50)
                  + text(ESCAPES, 25) + text(CONTROLS[::-1], 25) + files.mbf(20.5)
                  + text(b"\x1b[5m\x00", 6) + text(b"\x9b\x9c\x9d\x9e\x9f\x85", 8)
                  + text(b"\r\n", 6) + text(b"\x0c\x0b", 8))
assert len(HOSTILE_RECORD) == 144
HOSTILE_SHEET = bytearray(sheet_record(interval=3000, purchase_mileage=10000))
HOSTILE_SHEET[0:12] = text(ESCAPES, 12)
HOSTILE_SHEET[85:135] = text(CONTROLS, 50)
HOSTILE_SHEET = bytes(HOSTILE_SHEET)
HOSTILE_NAMES = CONTROLS + text(ESCAPES, 33)


class Hostile(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)

    def start(self):
        program = ptyharness.PtyProgram([PROGRAM], self.directory.name)
        self.addCleanup(program.close)
        return program

    def step(self, program, row, col, text, answer):
        """Waits for text at row, col (or for the cursor there when text is
        None), then types the answer and ENTER."""
        if text is None:
            found = program.wait_until(lambda: program.cursor() == (row, col))
        else:
            found = program.wait_for_text(text, row, col)
        self.assertTrue(found, "no %r at %r:\n%s" % (text, (row, col), program.screen_text()))
        program.settle()
        if answer is not None:
            program.type(answer + "\r")

    def test_control_bytes_in_the_files_show_as_glyphs(self):
        data = {files.SETTINGS: files.COLOUR_SET, files.NAMES: HOSTILE_NAMES,
                log_name(1): HOSTILE_RECORD, files.sheet_name(1): HOSTILE_SHEET}
        files.write_files(self.directory.name, data)
        program = self.start()
        self.step(program, 24, 27, "  Press ENTER to continue...", "")
        self.step(program, 15, 10, "Choice number:", "2")
        self.step(program, 13, 36, "             WHICH VEHICLE?", None)
        self.assertEqual(program.text_at(15, 40, 33), glyphs(CONTROLS))
        self.assertEqual(program.text_at(16, 40, 33), glyphs(text(ESCAPES, 33)))
        program.type("1\r")
        self.step(program, 25, 1, "Print hard copy (y/N)? ", None)
        self.assertEqual(program.text_at(1, 34, 33), glyphs(CONTROLS))
        self.assertEqual(program.text_at(3, 26, 50), glyphs(HOSTILE_RECORD[12:62]))
        self.assertEqual(program.text_at(4, 7, 8), glyphs(HOSTILE_RECORD[4:12]))
        self.assertEqual(program.text_at(4, 26, 25), glyphs(HOSTILE_RECORD[62:87]))
        self.assertEqual(program.text_at(4, 55, 25), glyphs(HOSTILE_RECORD[87:112]))
        self.assertEqual(program.text_at(5, 47, 8), glyphs(HOSTILE_RECORD[122:130]))
        program.type("y\r")
        self.step(program, None, None, "ENTER when printer is ready...", "")
        self.step(program, 25, 1, "  Cost analysis (y/N)? ", "n")
        self.step(program, 15, 10, "Choice number:", "6")
        self.step(program, 13, 36, "             WHICH VEHICLE?", "1")
        self.step(program, 23, 14, "[P]rint, [E]nter/correct data or [R]eturn to menu:", None)
        self.assertEqual(program.text_at(3, 6, 12), glyphs(HOSTILE_SHEET[0:12]))
        self.assertEqual(program.text_at(11, 9, 50), glyphs(HOSTILE_SHEET[85:135]))
        program.type("p\r")
        self.step(program, 23, 14, "         ENTER when printer is ready...", "")
        self.step(program, 23, 14, "[P]rint, [E]nter/correct data or [R]eturn to menu:", "r")
        self.step(program, 15, 10, "Choice number:", "7")
        status = program.wait_exit()
        self.assertTrue(status is not None and os.WIFEXITED(status), status)
        self.assertEqual(files.control_problems(program.output), [])
        self.assertEqual(program.output.count(RESTORE), 1)

        found = files.read_files(self.directory.name)
        printed = found.pop(files.PRINTER)
        self.assertEqual(found, data, "the files are only read")
        self.assertEqual(files.control_problems(printed), [])
        self.assertNotIn(b"\r", printed)
        lines = printed.decode("utf-8").split("\n")
        self.assertIn(glyphs(HOSTILE_RECORD[12:62]), lines[3])
        self.assertTrue(any(glyphs(HOSTILE_SHEET[85:135]) in line for line in lines), lines)

        # Piped, the final screen comes out as plain text: glyphs again.
        status, screen, _ = files.run_lines(PROGRAM, self.directory.name, ["", "2", "1"])
        self.assertEqual(files.control_problems(screen.encode("utf-8")), [])
        self.assertIn(glyphs(HOSTILE_RECORD[12:62]), screen)

    def test_ctrl_c_at_every_kind_of_prompt(self):
        log = b"".join(entry_record(1000 * n, "1/%d/91" % n, "Service %d" % n) for n in range(1, 15))
        before = {files.SETTINGS: files.COLOUR_SET, files.NAMES: name_record("Volvo 240"),
                  log_name(1): log, files.sheet_name(1): sheet_record(interval=3000)}
        menu = [(24, 27, "  Press ENTER to continue...", "")]
        entry = menu + [(15, 10, "Choice number:", "1"), (13, 36, "             WHICH VEHICLE?", "1")]
        form = [(3, 2, "Enter the mileage at time of service: ", "20000"),
                (5, 23, "Date of service: ", "4/1/91"), (7, 6, "Description of service: ", "Belt"),
                (9, 25, "Dealer's name: ", "Volvo"), (11, 19, "Location of service: ", "Oslo"),
                (13, 8, "Cost: $", "80"), (15, 1, "1st Document #: ", "1"),
                (15, 42, "1st Document type: ", "A"), (17, 1, "2nd Document #: ", "2"),
                (17, 42, "2nd Document type: ", "B")]
        new = entry_record(20000, "4/1/91", "Belt", "Volvo", "Oslo", 80, "1", "A", "2", "B")
        history = menu + [(15, 10, "Choice number:", "2"), (13, 36, "             WHICH VEHICLE?", "1")]
        correction = menu + [(15, 10, "Choice number:", "5"),
                             (13, 36, "             WHICH VEHICLE?", "1"),
                             (3, 5, "Do you know the record number you wish to change (y/n)? ", "y")]
        sheet = menu + [(15, 10, "Choice number:", "6"), (13, 36, "             WHICH VEHICLE?", "1"),
                        (23, 14, "[P]rint, [E]nter/correct data or [R]eturn to menu:", "e")]
        after_one = dict(before, **{log_name(1): log + new})
        cases = [
            # (prompt kind, files before, steps, the prompt interrupted, keys typed, files after)
            # Nothing answered, nothing made (not even an empty settings file).
            ("colour question", {}, [], (5, 25, "Are you using a color monitor? (Y/n)"), "y", {}),
            ("title pause", before, [], (24, 27, "  Press ENTER to continue..."), "x", before),
            ("menu", before, menu, (15, 10, "Choice number:"), "2", before),
            ("chooser", before, menu + [(15, 10, "Choice number:", "1")],
             (13, 36, "             WHICH VEHICLE?"), "1", before),
            ("label edit", before, menu + [(15, 10, "Choice number:", "3"),
                                           (3, 5, "Which label do you wish to modify? ", "1")],
             (15, 40, None), "Saab", before),
            ("number", before, entry, (3, 2, "Enter the mileage at time of service: "), "123", before),
            ("text item", before, entry + form[:1], (5, 23, "Date of service: "), '"4/1', before),
            ("last answer of a form", before, entry + form[:9], (17, 42, "2nd Document type: "),
             "B", before),
            ("yes/no after a stored record", before, entry + form,
             (22, 3, "Do you wish to make another data entry for this vehicle (Y/N)? "), "y",
             after_one),
            ("page pause", before, history, (None, None, "ENTER for more..."), "", before),
            ("printer page pause", before, history + [(None, None, "ENTER for more...", "")] * 2
             + [(25, 1, "Print hard copy (y/N)? ", "y"),
                (None, None, "ENTER when printer is ready...", "")],
             (None, None, "Ready printer for next page..."), "", before),
            ("integer", before, correction, (5, 5, "Enter the record number to be changed...? "),
             "3", before),
            ("item edit with a change made", before, correction
             + [(5, 5, "Enter the record number to be changed...? ", "3"),
                (17, 3, "Is this the record you wish to change (y/n)? ", "y"),
                (18, 3, "Change item number: ", "3"), (6, 6, None, "Timing belt"),
                (17, 3, "Do you wish to change another item in this record (y/n)? ", "y"),
                (18, 3, "Change item number: ", "1")],
             (4, 13, None), "999", before),
            ("sheet number item", before, sheet + [(3, 6, None, "Saab")]
             + [(row, col, None, "") for row, col in ((3, 27), (3, 40), (3, 66), (5, 7), (5, 47),
                                                      (5, 64), (7, 8), (7, 32))],
             (7, 73, None), "90", before),
            ("deletion question", before, menu + [(15, 10, "Choice number:", "4"),
                                                  (13, 36, "             WHICH VEHICLE?", "1")],
             (3, 1, "are about to be destroyed.  Do you wish to continue (y/n)"), "y", before),
        ]
        for kind, files_before, steps, interrupted, keys, files_after in cases:
            with self.subTest(prompt=kind):
                self.setUp()
                files.write_files(self.directory.name, files_before)
                program = self.start()
                for row, col, prompt, answer in steps:
                    self.step(program, row, col, prompt, answer)
                self.step(program, *interrupted, None)
                program.type(keys)
                program.settle()
                program.type("\x03")
                status = program.wait_exit()
                self.assertTrue(status is not None and os.WIFSIGNALED(status)
                                and os.WTERMSIG(status) == signal.SIGINT, status)
                self.assertEqual(program.output.count(RESTORE), 1)
                found = files.read_files(self.directory.name)
                printed = found.pop(files.PRINTER, b"")
                self.assertEqual(found, files_after, files.describe_difference(files_after, found))
                self.assertTrue(printed == b"" or printed.endswith(b"\n"), printed[-100:])
                program.close()

    def test_random_keys_and_resizes(self):
        # Keys of every kind, typed fast, with the window changing size: the
        # program keeps going, sends nothing but text and known sequences,
        # and leaves whole records.
        import random
        generator = random.Random(19910315)
        keys = ([chr(c) for c in range(32, 127)] + ["\r"] * 20 + ["\r\n", "\n", "\x7f", "\x08",
                "\x15", "\x1b", "\x1b[A", "\x1b[15~", "\x1bOP", "\x1b[[A", "\x1b[200~",
                "\u00eb", "\u20ac", "\u2592", "\t", "\x01", "\x04"]
                + [b"\xff", b"\xc3", b"\xe2\x94", b"\xc0\xaf"])
        files.write_files(self.directory.name, {files.SETTINGS: files.COLOUR_SET,
                                                files.NAMES: name_record("Volvo 240"),
                                                log_name(1): entry_record(1000, "1/1/91", "One")})
        program = self.start()
        self.step(program, 24, 27, "  Press ENTER to continue...", "")
        sizes = [(25, 80), (24, 80), (30, 100), (25, 80)]
        for burst in range(60):
            if program.status is not None or not program.pump(0.02):
                break
            chunk = [generator.choice(keys) for _ in range(generator.randint(1, 12))]
            for key in chunk:
                if key in ("7",):  # "7" at the menu would end the visit early
                    continue
                program.type(key)
            if burst % 15 == 14:
                program.resize(*sizes[(burst // 15) % len(sizes)])
        program.resize(25, 80)
        program.settle()
        self.assertIsNone(program.wait_exit(0.2), "the program ended by itself")
        self.assertNotIn(b"Sanitizer", program.output)
        self.assertEqual(files.control_problems(program.output), [])
        program.type("\x03")
        status = program.wait_exit()
        self.assertTrue(status is not None and os.WIFSIGNALED(status), status)
        self.assertEqual(program.output.count(RESTORE), 1)
        found = files.read_files(self.directory.name)
        found.pop(files.PRINTER, None)
        self.assertEqual(files.whole_records(found), [])


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
