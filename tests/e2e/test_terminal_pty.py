"""The program on a terminal: what it sends, window size, suspension and
what it leaves behind."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness  # noqa: E402

PROGRAM = None

QUESTION = "Are you using a color monitor? (Y/n)"
RESTORE = b"\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l"


class OnATerminal(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)

    def start(self, argv=None, **options):
        program = ptyharness.PtyProgram(argv or [PROGRAM], self.directory.name, **options)
        self.addCleanup(program.close)
        return program

    def screen_text(self, program):
        return "\n".join(program.screen.display)

    def reach_menu(self, program):
        """Answers the colour question with yes and goes past any screen
        that waits for ENTER, up to the main menu."""
        self.assertTrue(program.wait_for_text(QUESTION, row=5, col=25), self.screen_text(program))
        program.type("y\r")
        for _ in range(4):
            if program.wait_for_text("Choice number:", timeout=3):
                return
            program.type("\r")
        self.fail("no main menu:\n" + self.screen_text(program))

    def test_typing_sends_only_the_typed_characters(self):
        program = self.start()
        self.assertTrue(program.wait_for_text(QUESTION, row=5, col=25))
        program.pump(0.3)
        for text in ["y", "\u00eb", "\u2592"]:
            mark = len(program.output)
            program.type(text)
            self.assertTrue(program.wait_until(lambda: len(program.output) > mark))
            program.pump(0.2)
            self.assertEqual(bytes(program.output[mark:]), text.encode("utf-8"))
        self.assertEqual(program.text_at(5, 61, 3), "y\u00eb\u2592")
        # Backspace redraws the answer: the cell goes back to a blank.
        program.type("\x7f")
        self.assertTrue(program.wait_for_text("y\u00eb ", row=5, col=61))
        self.assertEqual(program.cursor(), (5, 63))

    def test_final_screen_stays_on_the_ordinary_screen(self):
        program = self.start()
        self.reach_menu(program)
        program.type("7\r")
        status = program.wait_exit()
        self.assertIsNotNone(status, "the program did not end")
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status)
        self.assertIsNone(program.screen.ordinary, "still on the alternate screen")
        self.assertEqual(program.output.count(RESTORE), 1)
        # The farewell line at row 17, in its colours: HiliteColor on black,
        # then the name in AlertColor, red blinking.
        self.assertEqual(program.text_at(17, 14, 25), "Thanks for using  ODOVANT")
        self.assertEqual(program.cell(17, 14), ptyharness.Shown("T", 4, 0, False))
        self.assertEqual(program.cell(17, 32), ptyharness.Shown("O", 4, 0, True))
        self.assertEqual(program.text_at(15, 10, 15), "Choice number:7")
        self.assertEqual(program.cell(15, 10).bg, 1, "the menu's blue background stays")
        # The whole screen stays, the cleared rows below the menu blue too,
        # and the cursor stands where the program left it: row 18, column 1.
        self.assertEqual(program.cell(25, 80), ptyharness.Shown(" ", 7, 1, False))
        self.assertEqual(program.cell(1, 1).bg, 1)
        self.assertEqual(program.cursor(), (18, 1))

    def test_small_window_shows_a_notice_until_it_grows(self):
        program = self.start(rows=20, cols=60)
        self.assertTrue(program.wait_for_text("needs a window of at least 80 columns by 25 rows."),
                        self.screen_text(program))
        self.assertTrue(program.wait_for_text("This window has 60 columns and 20 rows."))
        self.assertNotIn("color monitor", self.screen_text(program))
        program.resize(25, 80)
        self.assertTrue(program.wait_for_text(QUESTION, row=5, col=25), self.screen_text(program))
        self.assertNotIn("needs a window", self.screen_text(program))
        program.resize(24, 80)
        self.assertTrue(program.wait_for_text("This window has 80 columns and 24 rows."))
        program.resize(30, 100)
        self.assertTrue(program.wait_for_text(QUESTION, row=5, col=25), self.screen_text(program))

    @unittest.skipUnless(shutil.which("bash"), "needs bash for job control")
    def test_suspend_and_resume_under_job_control(self):
        env = dict(os.environ, PS1="ready$ ", TERM="xterm")
        shell = self.start([shutil.which("bash"), "--norc", "--noprofile", "-i"], env=env)
        self.assertTrue(shell.wait_for_text("ready$"), self.screen_text(shell))
        shell.type(PROGRAM + "\r")
        self.assertTrue(shell.wait_for_text(QUESTION, row=5, col=25), self.screen_text(shell))
        shell.type("q")
        self.assertTrue(shell.wait_for_text("q", row=5, col=61))

        shell.type("\x1a")  # Ctrl-Z
        self.assertTrue(shell.wait_for_text("Stopped"), self.screen_text(shell))
        self.assertIsNone(shell.screen.ordinary, "the shell is back on the ordinary screen")
        self.assertEqual(shell.output.count(RESTORE), 1)
        # The terminal is back in line mode: the shell reads this line.
        shell.type("echo typed-in-the-shell\r")
        self.assertTrue(shell.wait_for_text("typed-in-the-shell", row=None))

        shell.type("fg\r")
        self.assertTrue(shell.wait_for_text(QUESTION + "q", row=5, col=25), self.screen_text(shell))
        self.assertIsNotNone(shell.screen.ordinary, "the program is on the alternate screen again")
        shell.pump(0.2)
        self.assertEqual(shell.cursor(), (5, 62))
        shell.type("\x7f")  # keys reach the program again, one at a time
        self.assertTrue(shell.wait_for_text(QUESTION + " ", row=5, col=25))
        shell.type("\x03")  # Ctrl-C
        self.assertTrue(shell.wait_until(lambda: shell.output.count(RESTORE) == 2))
        self.assertTrue(shell.wait_for_text("ready$"))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
