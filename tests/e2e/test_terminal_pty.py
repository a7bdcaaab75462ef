"""The program on a terminal: what it sends, window size, suspension and
what it leaves behind."""

import fcntl
import os
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402
import ptyharness  # noqa: E402

PROGRAM = None

QUESTION = "Are you using a color monitor? (Y/n)"
RESTORE = b"\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l"
# Under TERM=xterm the underline cursor goes back to the terminal's own.
CURSOR_RESTORE = b"\x1b[0 q"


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

    def test_every_screen_is_the_same_where_pyte_erases_only_the_cells_it_stored(self):
        # A terminal erases the display in the background in force, every
        # cell of it; pyte only the cells it has stored, leaving those never
        # written in its default colours. The program's screens, each a
        # first draw or a change, must come out the same in both.
        log = b"".join(files.entry_record(mileage=1000 + 250 * n, date="03/%02d/91" % (n + 1),
                                          description="Oil, filter and lube %d" % n,
                                          dealer="Northside Motors", location="Springfield",
                                          cost=19.95 + n) for n in range(12))
        files.write_files(self.directory.name, {
            files.SETTINGS: files.COLOUR_SET,
            files.NAMES: b"".join(files.name_record(n) for n in ("1990 Sedan", "Pickup", "", "", "")),
            files.log_name(1): log,
            files.log_name(2): b""})
        visit = [("menu", "\r"), ("chooser", "2\r"), ("history page 1", "1\r"),
                 ("history page 2", "\r"), ("the last page and its question", "\r"),
                 ("the cost analysis question", "n\r"), ("menu again", "n\r"),
                 ("chooser again", "2\r"), ("the notice of an empty log", "2\r"),
                 ("menu after the notice", "\r")]
        for rows, cols in ((25, 80), (30, 90)):
            program = self.start(rows=rows, cols=cols)

            def same_in_both(step):
                program.settle(0.3)
                own = ptyharness.StoredEraseScreen(cols, rows)
                ptyharness.pyte.ByteStream(own).feed(bytes(program.output))
                differing = [(row + 1, col + 1) for row in range(rows) for col in range(cols)
                             if own.buffer[row][col] != program.screen.buffer[row][col]]
                self.assertFalse(differing, "%s in a %dx%d window: %d cells differ, from %s"
                                 % (step, cols, rows, len(differing), differing[:3]))

            with self.subTest(window=(rows, cols)):
                self.assertTrue(program.wait_for_text("Press ENTER to continue..."),
                                self.screen_text(program))
                same_in_both("the title")
                for step, keys in visit:
                    program.type(keys)
                    same_in_both(step)
                # Drawn again from a cleared display after a resize.
                program.resize(rows + 1, cols)
                same_in_both("the menu after a resize")
            program.close()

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
        # A larger window shows the screen in its middle.
        program.resize(30, 100)
        self.assertTrue(program.wait_for_text(QUESTION, row=7, col=35), self.screen_text(program))

    def test_terminal_without_cursor_addressing_is_refused_with_a_reason(self):
        for term in (None, "", "dumb", "unknown"):
            with self.subTest(term=term):
                program = self.start(term=term)
                status = program.wait_exit()
                self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 2, status)
                said = program.output.decode("utf-8", "replace")
                self.assertIn("cursor addressing", said)
                self.assertIn("pipe the answers in", said)
                self.assertNotIn("\x1b[", said, "nothing drawn")
                self.assertEqual(os.listdir(self.directory.name), [], "no file touched")
                program.close()
        # Answers piped in need no terminal at all.
        env = {k: v for k, v in os.environ.items() if k != "TERM"}
        status, out, _ = files.run_lines(PROGRAM, self.directory.name, ["y", "", "7"], env=env)
        self.assertEqual(status, 0)
        self.assertIn("Thanks for using", out)

    def test_larger_window_centres_the_screen_in_the_border_colour(self):
        program = self.start(rows=30, cols=100)
        # Two rows above and ten columns left of the screen.
        self.assertTrue(program.wait_for_text(QUESTION, row=7, col=35), self.screen_text(program))
        program.type("y\r")
        self.assertTrue(program.wait_for_text("Press ENTER to continue...", row=26, col=39))
        program.settle()

        def check_surround(back):
            for row in range(1, 31):
                for col in range(1, 101):
                    if 3 <= row <= 27 and 11 <= col <= 90:
                        continue
                    shown = program.cell(row, col)
                    self.assertEqual((shown.glyph, shown.bg), (" ", back),
                                     "surround at %d, %d:\n%s" % (row, col, self.screen_text(program)))

        # The title sets the border to the screens' blue.
        check_surround(1)
        self.assertEqual(program.cell(5, 18).glyph, "\u2554", "the title's frame, moved with it")
        self.assertEqual(program.cell(6, 20), ptyharness.Shown("\u2588", 0, 1, False), "its band")
        program.type("\r")
        self.assertTrue(program.wait_for_text("Choice number:", row=17, col=20))
        program.settle()
        check_surround(1)
        # It follows a resize.
        program.resize(27, 84)
        self.assertTrue(program.wait_for_text("Choice number:", row=16, col=12))
        program.settle()
        self.assertEqual(program.cell(27, 84).bg, 1)
        self.assertEqual(program.cell(1, 1).bg, 1)
        program.resize(25, 80)
        self.assertTrue(program.wait_for_text("Choice number:", row=15, col=10))
        program.type("7\r")
        self.assertTrue(os.WIFEXITED(program.wait_exit()))
        self.assertEqual(program.output.count(RESTORE), 1)
        # The scroll margins set for the taller windows went back as well.
        self.assertIn(b"\x1b[r" + CURSOR_RESTORE + RESTORE, program.output)

    def test_small_window_is_asked_to_grow_then_shown_the_notice(self):
        program = self.start(rows=24, cols=80)
        self.assertTrue(program.wait_until(lambda: b"\x1b[8;25;80t" in program.output))
        self.assertTrue(program.wait_for_text("This window has 80 columns and 24 rows."),
                        self.screen_text(program))
        program.type("\x03")
        program.wait_exit()
        self.assertEqual(program.output.count(RESTORE), 1)
        self.assertNotIn(b"\x1b[8;24;80t", program.output, "it did not grow: nothing to give back")

    def test_small_window_that_grows_gets_its_size_back_at_the_end(self):
        program = self.start(rows=24, cols=80)
        # A terminal that does what it is asked.
        self.assertTrue(program.wait_until(lambda: b"\x1b[8;25;80t" in program.output))
        program.resize(25, 80)
        self.assertTrue(program.wait_for_text(QUESTION, row=5, col=25), self.screen_text(program))
        self.assertNotIn("needs a window", self.screen_text(program))
        program.type("\x03")
        program.wait_exit()
        self.assertIn(b"\x1b[8;24;80t" + CURSOR_RESTORE + RESTORE, program.output)

    def test_window_the_user_resized_after_it_grew_keeps_its_size(self):
        files.write_files(self.directory.name, {files.SETTINGS: files.COLOUR_SET})
        for end in ("7\r", "\x03"):
            with self.subTest(end=end):
                program = self.start(rows=24, cols=80)
                self.assertTrue(program.wait_until(lambda: b"\x1b[8;25;80t" in program.output))
                program.resize(25, 80)
                self.assertTrue(program.wait_for_text("Press ENTER to continue...", row=24, col=29))
                # Then the user makes it larger: that size is theirs to keep.
                program.resize(30, 100)
                self.assertTrue(program.wait_for_text("Press ENTER to continue...", row=26, col=39))
                program.type("\r")
                self.assertTrue(program.wait_for_text("Choice number:", row=17, col=20))
                program.type(end)
                self.assertIsNotNone(program.wait_exit())
                self.assertEqual(program.output.count(RESTORE), 1)
                self.assertNotIn(b"\x1b[8;24;80t", program.output)
                program.close()

    @unittest.skipUnless(shutil.which("bash"), "needs bash for job control")
    def test_suspension_leaves_the_size_the_user_chose_alone(self):
        env = dict(os.environ, PS1="ready$ ", TERM="xterm")
        shell = self.start([shutil.which("bash"), "--norc", "--noprofile", "-i"], rows=24,
                           env=env)
        self.assertTrue(shell.wait_for_text("ready$"), self.screen_text(shell))
        shell.type(PROGRAM + "\r")
        self.assertTrue(shell.wait_until(lambda: b"\x1b[8;25;80t" in shell.output))
        shell.resize(25, 80)  # the terminal grows as asked
        self.assertTrue(shell.wait_for_text(QUESTION, row=5, col=25), self.screen_text(shell))
        shell.resize(30, 100)  # then the user makes it larger
        self.assertTrue(shell.wait_for_text(QUESTION, row=7, col=35), self.screen_text(shell))
        shell.type("\x1a")  # Ctrl-Z
        self.assertTrue(shell.wait_for_text("Stopped"), self.screen_text(shell))
        shell.type("fg\r")
        self.assertTrue(shell.wait_for_text(QUESTION, row=7, col=35), self.screen_text(shell))
        shell.type("\x03")
        self.assertTrue(shell.wait_until(lambda: shell.output.count(RESTORE) == 2))
        # Neither shrunk back nor made to grow again: the window is the user's.
        self.assertNotIn(b"\x1b[8;24;80t", shell.output)
        self.assertEqual(shell.output.count(b"\x1b[8;25;80t"), 1)

    def test_ending_signals_end_the_program_when_the_terminal_takes_no_output(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig):
                program = self.start()
                self.assertTrue(program.wait_for_text(QUESTION, row=5, col=25))
                # The window freezes: nobody reads what the program writes,
                # and every resize makes it draw the whole screen again
                # until its writes wait for ever.
                for i in range(80):
                    size = struct.pack("HHHH", 25 + i % 2, 80 + i % 2, 0, 0)
                    fcntl.ioctl(program.fd, termios.TIOCSWINSZ, size)
                    time.sleep(0.005)
                time.sleep(0.3)
                os.kill(program.pid, sig)
                start = time.monotonic()
                status = None
                while time.monotonic() - start < 5:
                    pid, status = os.waitpid(program.pid, os.WNOHANG)
                    if pid == program.pid:
                        break
                    time.sleep(0.01)
                else:
                    self.fail("the program did not end on signal %d" % sig)
                program.status = status
                self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == sig, status)
                # Its modes are back, without waiting for the output to go.
                modes = program.terminal_modes()
                self.assertEqual(modes[3] & (termios.ICANON | termios.ECHO),
                                 termios.ICANON | termios.ECHO)
                program.close()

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
