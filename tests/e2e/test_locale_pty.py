"""The program on terminals that are not UTF-8: the C locale (ASCII) and an
ISO-8859-1 locale built for the test with localedef (used through LOCPATH,
which needs no root).

Every byte sent must be valid in the terminal's set, box lines must come
through the DEC line-drawing set, and a letter typed in the set must be
stored as its code page 437 code."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402
import ptyharness  # noqa: E402

PROGRAM = None

QUESTION = "Are you using a color monitor? (Y/n)"
LATIN1_LOCALE = "en_US.ISO-8859-1"
TURKISH_LOCALE = "tr_TR.ISO-8859-9"
POLISH_LOCALE = "pl_PL.ISO-8859-2"


def byte_problems(output, latin):
    """What in output is not valid for an 8-bit terminal: the bytes of text
    must be printable ASCII, or (latin) ISO-8859-1 letters and signs; while
    the line-drawing set is chosen only its pictures and blanks; sequences
    are CSI sequences and the two set choices; the only controls are BEL,
    BS, LF, CR."""
    problems = []
    data = bytes(output)
    line_drawing = False
    i = 0
    while i < len(data):
        byte = data[i]
        if byte == 0x1B:
            if data[i + 1:i + 3] in (b"(0", b"(B"):
                line_drawing = data[i + 2] == ord("0")
                i += 3
                continue
            if data[i + 1:i + 2] == b"[":
                j = i + 2
                while j < len(data) and 0x30 <= data[j] <= 0x3F:
                    j += 1
                if data[j:j + 2] == b" q":  # the cursor style (DECSCUSR)
                    j += 1
                if j < len(data) and 0x40 <= data[j] <= 0x7E:
                    i = j + 1
                    continue
            problems.append("escape sequence %r at %d" % (data[i:i + 8], i))
        elif byte < 0x20:
            if byte not in (0x07, 0x08, 0x0A, 0x0D):
                problems.append("control byte %#04x at %d" % (byte, i))
        elif line_drawing and byte != 0x20 and not 0x5F <= byte <= 0x7E:
            problems.append("byte %#04x in the line-drawing set at %d" % (byte, i))
        elif byte == 0x7F or (0x80 <= byte < 0xA0) or (byte >= 0xA0 and not latin):
            problems.append("byte %#04x at %d" % (byte, i))
        i += 1
    return problems


class EightBitTerminals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.locales = tempfile.TemporaryDirectory()
        cls.latin1 = None
        cls.turkish = False
        cls.polish = False
        localedef = shutil.which("localedef")
        if localedef:
            made = subprocess.run([localedef, "-i", "en_US", "-f", "ISO-8859-1",
                                   os.path.join(cls.locales.name, LATIN1_LOCALE)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if made.returncode in (0, 1):  # 1: made, with warnings
                cls.latin1 = dict(os.environ, LOCPATH=cls.locales.name)
            made = subprocess.run([localedef, "-i", "tr_TR", "-f", "ISO-8859-9",
                                   os.path.join(cls.locales.name, TURKISH_LOCALE)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            cls.turkish = made.returncode in (0, 1)
            made = subprocess.run([localedef, "-i", "pl_PL", "-f", "ISO-8859-2",
                                   os.path.join(cls.locales.name, POLISH_LOCALE)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            cls.polish = made.returncode in (0, 1)

    @classmethod
    def tearDownClass(cls):
        cls.locales.cleanup()

    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)

    def start(self, locale, env=None):
        program = ptyharness.PtyProgram([PROGRAM], self.directory.name, locale=locale, env=env)
        self.addCleanup(program.close)
        return program

    def cases(self):
        yield "C", None, False
        if self.latin1 is None:
            self.skipTest("localedef cannot make an ISO-8859-1 locale here")
        yield LATIN1_LOCALE, self.latin1, True

    def reach_menu(self, program):
        self.assertTrue(program.wait_for_text(QUESTION, row=5, col=25), program.screen_text())
        program.type("y\r")
        self.assertTrue(program.wait_for_text("Press ENTER to continue...", row=24, col=29))
        program.type("\r")
        self.assertTrue(program.wait_for_text("Choice number:", row=15, col=10),
                        program.screen_text())
        program.settle()

    def test_screens_send_only_bytes_of_the_set_and_boxes_in_line_drawing(self):
        for locale, env, latin in self.cases():
            with self.subTest(locale=locale):
                files.write_files(self.directory.name, {
                    files.SETTINGS: files.COLOUR_SET,
                    files.NAMES: files.name_record("Citro\u00ebn 2CV")
                    + b"".join(files.name_record("") for _ in range(4)),
                })
                program = self.start(locale, env)
                self.assertTrue(program.wait_for_text("Press ENTER to continue..."),
                                program.screen_text())
                program.type("\r")
                self.assertTrue(program.wait_for_text("Choice number:", row=15, col=10))
                program.settle()
                # The menu's double box comes through the line-drawing set,
                # its single-line pictures standing for the double lines.
                self.assertIn(b"\x1b(0lqqq", program.output)
                self.assertEqual(program.cell(4, 8).glyph, "\u250c")
                self.assertEqual(program.cell(4, 20).glyph, "\u2500")
                self.assertEqual(program.cell(10, 8).glyph, "\u2502")
                self.assertEqual(program.cell(16, 45).glyph, "\u2518")
                # The shadows are solid: blanks in black.
                self.assertEqual(program.cell(10, 46), ptyharness.Shown("\u2588", 0, 1, False))
                program.type("2\r")
                self.assertTrue(program.wait_for_text("WHICH VEHICLE?"), program.screen_text())
                program.settle()
                self.assertEqual(byte_problems(program.output, latin), [])
                # The name with its letter as the set has it.
                name = "Citro\u00ebn 2CV" if latin else "Citroen 2CV"
                self.assertTrue(program.wait_for_text(name), program.screen_text())
                program.close()

    def test_a_typed_letter_of_the_set_is_stored_in_code_page_437(self):
        for locale, env, latin in self.cases():
            with self.subTest(locale=locale):
                files.write_files(self.directory.name, {files.SETTINGS: files.COLOUR_SET})
                for name in os.listdir(self.directory.name):
                    if name != files.SETTINGS:
                        os.remove(os.path.join(self.directory.name, name))
                program = self.start(locale, env)
                self.assertTrue(program.wait_for_text("Press ENTER to continue..."))
                program.type("\r")
                self.assertTrue(program.wait_for_text("Choice number:", row=15, col=10))
                program.type("3\r")
                self.assertTrue(program.wait_for_text("Which label do you wish to modify? "))
                program.type("1\r")
                program.settle()
                # e with diaeresis is 0xEB in ISO-8859-1, and what an 8-bit
                # terminal sends in the C locale too.
                program.type(b"Citro\xebn\r")
                self.assertTrue(program.wait_for_text("Change another label? (y/n) "),
                                program.screen_text())
                with open(os.path.join(self.directory.name, files.NAMES), "rb") as f:
                    self.assertEqual(f.read(33), files.name_record("Citro\u00ebn"))
                self.assertEqual(byte_problems(program.output, latin), [])
                program.close()

    def test_a_letter_of_a_set_without_a_table_is_refused_not_misread(self):
        # ISO-8859-2 sends a with ogonek as 0xB1, the byte of the plus-minus
        # sign in ISO-8859-1: reading it as Latin-1 would store another
        # character without a word.
        if not self.polish:
            self.skipTest("localedef cannot make an ISO-8859-2 locale here")
        files.write_files(self.directory.name, {files.SETTINGS: files.COLOUR_SET})
        program = self.start(POLISH_LOCALE, dict(os.environ, LOCPATH=self.locales.name))
        self.assertTrue(program.wait_for_text("Press ENTER to continue..."))
        program.type("\r")
        self.assertTrue(program.wait_for_text("Choice number:", row=15, col=10))
        program.type("3\r")
        self.assertTrue(program.wait_for_text("Which label do you wish to modify? "))
        program.type("1\r")
        program.settle()
        mark = len(program.output)
        program.type(b"Pi\xb1tek")
        program.settle()
        self.assertEqual(bytes(program.output[mark:]), b"Pi\atek", "the letter refused with the bell")
        program.type("\r")
        self.assertTrue(program.wait_for_text("Change another label? (y/n) "), program.screen_text())
        with open(os.path.join(self.directory.name, files.NAMES), "rb") as f:
            self.assertEqual(f.read(33), files.name_record("Pitek"))
        self.assertEqual(byte_problems(program.output, False), [])

    def test_file_names_match_without_regard_to_case_in_any_locale(self):
        # In a Turkish locale the capital I is not the capital of i; the
        # names of the data files are matched letter by letter in ASCII.
        if not self.turkish:
            self.skipTest("localedef cannot make a Turkish locale here")
        files.write_files(self.directory.name, {
            files.SETTINGS: files.COLOUR_SET,
            files.NAMES: files.name_record("Pickup") + b"".join(
                files.name_record("") for _ in range(4)),
            "CAR1FILE.001": files.entry_record(mileage=1200, date="03/15/91",
                                               description="Oil and filter", cost=19.95),
        })
        program = self.start(TURKISH_LOCALE, dict(os.environ, LOCPATH=self.locales.name))
        self.assertTrue(program.wait_for_text("Press ENTER to continue..."))
        program.type("\r")
        self.assertTrue(program.wait_for_text("Choice number:", row=15, col=10))
        program.type("2\r")
        self.assertTrue(program.wait_for_text("WHICH VEHICLE?"))
        program.settle()
        program.type("1\r")
        self.assertTrue(program.wait_for_text("Oil and filter"), program.screen_text())


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
