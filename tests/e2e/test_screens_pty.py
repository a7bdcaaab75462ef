"""The start-up screens as a terminal emulator shows them: the colour
question and its three kinds of answer, the title screen's picture, the
menu's frame, shadow and colours in both colour sets, the farewell, what the
terminal is left in on every way out, and the window-size notice."""

import os
import signal
import sys
import tempfile
import termios
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402
import ptyharness  # noqa: E402
from ptyharness import Shown  # noqa: E402

PROGRAM = None

QUESTION = "Are you using a color monitor? (Y/n)"
TITLE_PROMPT = "  Press ENTER to continue..."
RESTORE = b"\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l"

FULL, SHADES = "\u2588", "\u2591\u2592\u2592\u2593\u2593\u2588\u2588\u2588\u2588\u2588\u2593\u2593\u2592\u2592\u2591"

# (back, hilite, marker, alert) as the screens use them, and whether the
# marker blinks, for each stored colour set.
COLOUR = dict(back=1, hilite=4, marker=7, marker_blinks=True, alert_blinks=True, stored=files.COLOUR_SET)
MONOCHROME = dict(back=0, hilite=7, marker=7, marker_blinks=False, alert_blinks=False,
                  stored=files.MONOCHROME_SET)
ALL_ZERO = dict(back=0, hilite=0, marker=0, marker_blinks=False, alert_blinks=False, stored=bytes(10))


class Screens(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)

    def start(self, **options):
        program = ptyharness.PtyProgram([PROGRAM], self.directory.name, **options)
        self.addCleanup(program.close)
        return program

    def assertRun(self, program, row, col, text, fg, bg, blink=False):
        """Asserts that text shows from row, col in the given colours."""
        for i, glyph in enumerate(text):
            shown = program.cell(row, col + i)
            wanted = Shown(glyph, fg, bg, blink)
            if glyph == " ":  # a blank shows no foreground
                shown, wanted = shown._replace(fg=None), wanted._replace(fg=None)
            self.assertEqual(shown, wanted, "row %d, column %d:\n%s"
                             % (row, col + i, program.screen_text()))

    def answer_question(self, program, answer):
        self.assertTrue(program.wait_for_text(QUESTION, row=5, col=25), program.screen_text())
        program.answer(answer)
        self.assertTrue(program.wait_for_text(TITLE_PROMPT, row=24, col=27), program.screen_text())
        program.settle()

    def leave_title(self, program):
        program.answer("")
        self.assertTrue(program.wait_for_text("Choice number:", row=15, col=10),
                        program.screen_text())
        program.settle()

    def check_title(self, program, scheme):
        back, hilite = scheme["back"], scheme["hilite"]
        mono = hilite > 4
        # The frame, light grey on the screen background.
        self.assertRun(program, 3, 8, "\u2554" + "\u2550" * 63 + "\u2557", 7, back)
        self.assertRun(program, 7, 8, "\u255a" + "\u2550" * 63 + "\u255d", 7, back)
        for row in (4, 5, 6):
            self.assertRun(program, row, 8, "\u2551 ", 7, back)
            self.assertRun(program, row, 72, "\u2551", 7, back)
            self.assertRun(program, row, 73, FULL, 0, back)  # shadow
            self.assertEqual(program.cell(row, 9).bg, back)
            self.assertEqual(program.cell(row, 71).bg, back)
        self.assertRun(program, 8, 10, FULL * 64, 0, back)
        # The black band, the title on it.
        self.assertRun(program, 4, 10, FULL * 61, 0, back)
        self.assertRun(program, 6, 10, FULL * 61, 0, back)
        self.assertRun(program, 5, 10, "            ODOVANT Automotive Maintenance File              ",
                       7 if mono else hilite, 0)
        # The picture: light grey on the background, then black on light grey.
        for row in (11, 13, 15):
            self.assertRun(program, row, 10, SHADES, 7, back)
        self.assertRun(program, 14, 10, SHADES[:6], 7, back)
        self.assertRun(program, 14, 16, "\u25a0\u2588\u25a0", 0, 7)
        self.assertRun(program, 14, 19, SHADES[9:], 7, back)
        self.assertRun(program, 12, 10, "\u2550" * 15, 0, 7)
        for row in (16, 17, 18):
            self.assertRun(program, row, 16, "\u2551\u2588\u2551", 7, back)
        self.assertRun(program, 19, 14, "\u2584\u2588\u2580\u2580\u2580\u2588\u2584", 7, back)
        self.assertRun(program, 20, 13, "\u2584\u2588     \u2588\u2584", 7, back)
        # The text column and the prompt.
        self.assertRun(program, 10, 45, "Includes:", 7, back)
        self.assertRun(program, 16, 50, "* Easy corrections", 7, back)
        self.assertRun(program, 17, 45, "  " + "_" * 30, 7, back)
        self.assertRun(program, 18, 45, "  Odovant, version 2.1", 7, back)
        self.assertRun(program, 24, 27, TITLE_PROMPT, 7, back)
        self.assertEqual(program.cursor(), (24, 55))

    def check_menu(self, program, scheme):
        back, hilite = scheme["back"], scheme["hilite"]
        mono = hilite > 4
        self.assertRun(program, 4, 8, "\u2554" + "\u2550" * 36 + "\u2557", 7, back)
        self.assertRun(program, 16, 8, "\u255a" + "\u2550" * 36 + "\u255d", 7, back)
        for row in range(5, 16):
            self.assertRun(program, row, 8, "\u2551", 7, back)
            self.assertRun(program, row, 45, "\u2551", 7, back)
        for row in range(5, 18):  # the shadow's column
            self.assertRun(program, row, 46, FULL, 0, back)
        # The shadow's row, with the DOCS note standing on it.
        self.assertRun(program, 17, 10, FULL * 4, 0, back)
        self.assertRun(program, 17, 14, "  (D) for DOCS", 7 if mono else hilite, 0)
        self.assertRun(program, 17, 28, FULL * 18, 0, back)
        self.assertEqual(program.cell(17, 9).glyph, " ")
        self.assertRun(program, 5, 10, "         FUNCTION CHOICE          ", 7, 0 if mono else hilite)
        self.assertRun(program, 7, 10, "1. Enter maintenance data.", 7, back)
        self.assertRun(program, 13, 10, "7. Return to DOS.", 7, back)
        self.assertRun(program, 15, 10, "Choice number:", 7, back)
        self.assertRun(program, 15, 24, FULL, scheme["marker"], back, scheme["marker_blinks"])
        self.assertEqual(program.cursor(), (15, 24))
        self.assertEqual(program.cell(1, 1).bg, back)
        self.assertEqual(program.cell(25, 80).bg, back)

    def test_colour_question_answers_and_the_screens_they_give(self):
        cases = [("", COLOUR), ("n", MONOCHROME), ("No", ALL_ZERO)]
        for answer, scheme in cases:
            with self.subTest(answer=answer):
                self.setUp()
                program = self.start()
                self.answer_question(program, answer)
                self.assertEqual(files.read_files(self.directory.name),
                                 {files.SETTINGS: scheme["stored"]})
                self.check_title(program, scheme)
                self.leave_title(program)
                self.check_menu(program, scheme)
                self.assertEqual(files.read_files(self.directory.name),
                                 {files.SETTINGS: scheme["stored"], files.NAMES: b""})

                program.answer("7")
                self.assertTrue(os.WIFEXITED(program.wait_exit()))
                self.assertRun(program, 17, 14, "Thanks for using ", 7 if scheme["hilite"] > 4
                               else scheme["hilite"], 0)
                self.assertRun(program, 17, 31, " ODOVANT",
                               7 if scheme["hilite"] > 4 else 4 if scheme["alert_blinks"] else 0,
                               0, scheme["alert_blinks"])
                program.close()

                # The next start asks again only when nothing was stored.
                again = self.start()
                if scheme is ALL_ZERO:
                    self.assertTrue(again.wait_for_text(QUESTION, row=5, col=25))
                else:
                    self.assertTrue(again.wait_for_text(TITLE_PROMPT, row=24, col=27),
                                    again.screen_text())
                    self.assertNotIn("color monitor", again.screen_text())
                again.close()

    def test_terminal_is_given_back_on_every_way_out(self):
        fresh = ptyharness.fresh_terminal_modes()

        def reach_menu(program):
            self.answer_question(program, "y")
            self.leave_title(program)

        def by_choice_7(program):
            program.answer("7")

        def by_signal(number):
            return lambda program: os.kill(program.pid, number)

        def by_ctrl_c(program):
            program.type("\x03")

        ways = [("choice 7", by_choice_7, 0), ("SIGTERM", by_signal(signal.SIGTERM), -signal.SIGTERM),
                ("SIGHUP", by_signal(signal.SIGHUP), -signal.SIGHUP),
                ("Ctrl-C", by_ctrl_c, -signal.SIGINT)]
        for name, end, outcome in ways:
            with self.subTest(way=name):
                self.setUp()
                program = self.start()
                reach_menu(program)
                self.assertNotEqual(program.terminal_modes(), fresh, "raw mode while running")
                end(program)
                status = program.wait_exit()
                self.assertIsNotNone(status, "did not end")
                if outcome == 0:
                    self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
                else:
                    self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == -outcome,
                                    status)
                self.assertEqual(program.output.count(RESTORE), 1, name)
                self.assertIsNone(program.screen.ordinary, "left on the alternate screen")
                modes = program.terminal_modes()
                # Input and local modes as a fresh terminal has them.
                self.assertEqual(modes[0], fresh[0], "input modes")
                self.assertEqual(modes[3], fresh[3], "local modes")
                self.assertEqual(modes[3] & (termios.ICANON | termios.ECHO | termios.ISIG),
                                 termios.ICANON | termios.ECHO | termios.ISIG)
                self.assertEqual(files.read_files(self.directory.name),
                                 {files.SETTINGS: files.COLOUR_SET, files.NAMES: b""})
                program.close()

    def test_end_of_input_ends_cleanly_and_keeps_the_files(self):
        # With hang-ups ignored (nohup), a terminal that goes away is the end
        # of the input: the program must end by itself, not spin or hang.
        # Here it draws on a second terminal, which stays, so that what it
        # leaves there can be seen.
        display = ptyharness.Display()
        self.addCleanup(display.close)

        def set_up():
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
            os.dup2(display.slave, 1)

        program = self.start(preexec=set_up)
        steps = [(QUESTION, 5, 25, "y"), (TITLE_PROMPT, 24, 27, ""),
                 ("Choice number:", 15, 10, "3"),
                 ("Which label do you wish to modify? ", 3, 5, "2")]
        for text, row, col, answer in steps:
            self.assertTrue(display.wait_for_text(text, row, col), display.screen_text())
            display.settle()
            program.type(answer + "\r")
        self.assertTrue(display.wait_until(lambda: display.cursor() == (16, 40)))
        program.type("Half typed")
        self.assertTrue(display.wait_for_text("Half typed", 16, 40))
        os.close(program.fd)  # the keyboard's terminal hangs up
        program.fd = -1
        status = None
        for _ in range(100):
            pid, status = os.waitpid(program.pid, os.WNOHANG)
            if pid:
                program.status = status
                break
            display.pump(0.05)
        self.assertIsNotNone(program.status, "the program did not end at the end of its input")
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
        display.pump(0.2)
        self.assertEqual(display.output.count(RESTORE), 1)
        self.assertIsNone(display.screen.ordinary, "left on the alternate screen")
        self.assertEqual(display.text_at(16, 37, 13), "2. Half typed")  # the last screen stays
        self.assertEqual(files.control_problems(display.output), [])
        # The label was never finished with ENTER: nothing is written.
        self.assertEqual(files.read_files(self.directory.name),
                         {files.SETTINGS: files.COLOUR_SET, files.NAMES: b""})

    def test_80x24_window_shows_the_notice_and_the_screen_comes_back(self):
        program = self.start(rows=24, cols=80)
        self.assertTrue(program.wait_for_text("This window has 80 columns and 24 rows."),
                        program.screen_text())
        self.assertNotIn("color monitor", program.screen_text())
        # Start-up has looked for the settings file and made nothing.
        self.assertEqual(files.read_files(self.directory.name), {})
        program.resize(25, 80)
        self.assertTrue(program.wait_for_text(QUESTION, row=5, col=25), program.screen_text())
        self.answer_question(program, "y")
        self.leave_title(program)
        before = program.cells()
        cursor = program.cursor()

        program.resize(24, 80)
        self.assertTrue(program.wait_for_text("This window has 80 columns and 24 rows."))
        # Keys typed meanwhile still reach the answer.
        program.type("x")
        program.settle()
        program.resize(25, 80)
        self.assertTrue(program.wait_for_text("Choice number:x", row=15, col=10),
                        program.screen_text())
        program.settle()
        after = program.cells()
        differences = [(r + 1, c + 1, before[r][c], after[r][c])
                       for r in range(25) for c in range(80) if before[r][c] != after[r][c]]
        self.assertEqual(differences, [(15, 24, before[14][23], Shown("x", 7, 1, False))])
        self.assertEqual(program.cursor(), (cursor[0], cursor[1] + 1))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
