"""The cost analysis and the current cost per mile on a real (pseudo) terminal."""

import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness  # noqa: E402

PROGRAM = None

COLOUR_SET = bytes([0x01, 0x00, 0x04, 0x00, 0x17, 0x00, 0x14, 0x00, 0x10, 0x00])
NAME = "Red pickup".ljust(33)


def mbf(value):
    """A number as the 4-byte MBF single of the data files."""
    if value == 0:
        return bytes(4)
    bits = struct.unpack("<I", struct.pack("<f", value))[0]
    fraction = bits & 0x7FFFFF
    exponent = (bits >> 23) & 0xFF
    sign = 0x80 if bits >> 31 else 0
    return bytes([fraction & 0xFF, (fraction >> 8) & 0xFF,
                  ((fraction >> 16) & 0x7F) | sign, exponent + 2])


def log_record(mileage, date, cost):
    record = bytearray(b" " * 144)
    record[0:4] = mbf(mileage)
    record[4:12] = date.encode("ascii")
    record[12:22] = b"Oil change"
    record[112:116] = mbf(cost)
    return bytes(record)


class CostAnalysisOnTheTerminal(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        folder = self.directory.name

        def write(name, data):
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)

        write("Odovant.INI", COLOUR_SET)
        write("CARNAMES.001", NAME.encode("ascii") + b" " * 33 * 4)
        write("Car1File.001", log_record(12000, "01/05/90", 100)
              + log_record(15000, "03/10/90", 250.5)
              + log_record(20000, "06/20/90", 249.5))
        sheet = bytearray(b" " * 304)
        sheet[77:81] = mbf(3000)    # service interval
        sheet[81:85] = mbf(10000)   # purchase mileage
        write("Veh1Stat.001", bytes(sheet))

    def answer(self, program, prompt, text):
        self.assertTrue(program.wait_for_text(prompt), "\n".join(program.screen.display))
        program.type(text + "\r")

    def test_table_then_current_cost_then_menu(self):
        program = ptyharness.PtyProgram([PROGRAM], self.directory.name)
        self.addCleanup(program.close)
        self.answer(program, "Press ENTER to continue...", "")
        self.answer(program, "FUNCTION CHOICE", "2")
        self.answer(program, "WHICH VEHICLE?", "1")
        self.answer(program, "Print hard copy (y/N)? ", "n")
        self.answer(program, "  Cost analysis (y/N)? ", "y")
        self.assertTrue(program.wait_for_text("Print hardcopy (y/N)? ", row=9, col=1),
                        "\n".join(program.screen.display))

        self.assertEqual(program.text_at(1, 1, 80),
                         "   Maintenance Cost Analysis for " + NAME + "  " +
                         program.text_at(1, 69, 10) + "  ")
        self.assertEqual(program.text_at(2, 1, 80),
                         "═" * 10 + "╦" + "═" * 11 + "╦" + "═" * 13 + "╦" + "═" * 11 + "╦" +
                         "═" * 14 + "╦" + "═" * 16)
        self.assertEqual(program.text_at(3, 1, 77),
                         "   DATE   ║  MILEAGE  ║  NEW MILES  ║   COST    ║   CUM.COST   ║"
                         "  CUM/COST/MI")
        self.assertEqual(program.text_at(4, 11, 1) + program.text_at(4, 64, 1), "╩╩")
        self.assertEqual(program.text_at(7, 1, 76),
                         "06/20/90      20,000       5,000      $  249.50    $  600.00"
                         "       $0.060000")
        self.assertEqual(program.text_at(8, 1, 80), "─" * 80)
        title = program.cell(1, 5)
        self.assertEqual((title.fg, title.bg), (4, 7), "title red on light grey")
        head = program.cell(3, 4)
        self.assertEqual((head.glyph, head.fg, head.bg), ("D", 0, 1), "head black on blue")

        program.type("\r")  # no printout
        self.answer(program, "Figure current cost/mile (y/N)?", "y")
        self.answer(program, "ENTER current mileage for this vehicle: ", "40000")
        self.assertTrue(program.wait_for_text("ENTER for menu...", row=20, col=10))
        self.assertEqual(program.text_at(9, 5, 43), "Current mileage:                     40,000")
        self.assertEqual(program.text_at(10, 5, 43), "Miles since last maintenance:        20,000")
        self.assertEqual(program.text_at(11, 5, 45),
                         "Current cumulative cost/mile:       $0.020000")
        self.assertEqual(program.text_at(6, 1, 8), "06/20/90")
        program.type("\r")
        self.assertTrue(program.wait_for_text("FUNCTION CHOICE", row=5, col=19),
                        "\n".join(program.screen.display))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
