"""First start in an empty directory, on a real (pseudo) terminal."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness  # noqa: E402

PROGRAM = None

QUESTION = "Are you using a color monitor? (Y/n)"
COLOUR_SET = bytes([0x01, 0x00, 0x04, 0x00, 0x17, 0x00, 0x14, 0x00, 0x10, 0x00])


class FirstStart(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        self.settings = os.path.join(self.directory.name, "Odovant.INI")

    def start(self, **size):
        program = ptyharness.PtyProgram([PROGRAM], self.directory.name, **size)
        self.addCleanup(program.close)
        return program

    def settings_bytes(self):
        try:
            with open(self.settings, "rb") as settings:
                return settings.read()
        except FileNotFoundError:
            return None

    def test_colour_question_then_yes_stores_the_colour_set(self):
        program = self.start()
        self.assertTrue(program.wait_for_text(QUESTION, row=5, col=25),
                        "\n".join(program.screen.display))
        # Light grey on black, the console's colours at start.
        self.assertEqual(program.cell(5, 25), ptyharness.Shown("A", 7, 0, False))
        self.assertEqual(program.text_at(5, 1, 24), " " * 24)
        self.assertEqual(program.cursor(), (5, 61), "the answer is typed from column 61")

        program.type("y")
        self.assertTrue(program.wait_for_text("y", row=5, col=61))
        self.assertEqual(program.cursor(), (5, 62))
        self.assertNotEqual(self.settings_bytes(), COLOUR_SET, "nothing is stored before ENTER")

        program.type("\r")
        self.assertTrue(program.wait_until(lambda: self.settings_bytes() == COLOUR_SET),
                        repr(self.settings_bytes()))

    def test_menu_shows_its_frame_on_the_blue_screen(self):
        program = self.start()
        self.assertTrue(program.wait_for_text(QUESTION, row=5, col=25))
        program.type("y\r")
        self.assertTrue(program.wait_for_text("Press ENTER to continue...", row=24, col=29))
        program.type("\r")
        self.assertTrue(program.wait_for_text("FUNCTION CHOICE", row=5, col=19),
                        "\n".join(program.screen.display))
        self.assertEqual(program.cell(4, 8).glyph, "\u2554")   # double top-left corner
        self.assertEqual(program.cell(4, 20).glyph, "\u2550")  # double horizontal
        self.assertEqual(program.cell(10, 8).glyph, "\u2551")  # double vertical
        self.assertEqual(program.cell(16, 45).glyph, "\u255d")  # double bottom-right
        self.assertEqual(program.cell(10, 46), ptyharness.Shown("\u2588", 0, 1, False))
        self.assertEqual(program.cell(8, 10), ptyharness.Shown("2", 7, 1, False))
        self.assertEqual(program.cell(1, 1).bg, 1, "the screen is blue")
        self.assertEqual(program.cell(5, 20).bg, 4, "the title bar is red")
        marker = program.cell(15, 24)
        self.assertEqual((marker.glyph, marker.fg, marker.blink), ("\u2588", 7, True))

    def test_signal_gives_the_terminal_back(self):
        program = self.start()
        self.assertTrue(program.wait_for_text(QUESTION, row=5, col=25))
        program.type("x")
        program.pump(0.2)
        os.kill(program.pid, 15)
        status = program.wait_exit()
        self.assertIsNotNone(status)
        self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == 15, status)
        self.assertTrue(program.output.endswith(b"\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l"),
                        bytes(program.output[-60:]))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
