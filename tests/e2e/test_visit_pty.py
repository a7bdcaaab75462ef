"""A typical visit on a terminal, from the first start to the farewell:
naming a vehicle (with a non-ASCII letter), filling in, saving and printing
its sheet, entering two records, the history with its reminder and hard
copy, the cost analysis with its printout and the current cost per mile, a
correction, the deletion. After each action the data files are compared
byte for byte with what they must hold, and at the end the printer file
line by line; the whole byte stream sent to the terminal is checked for raw
control bytes."""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402
import ptyharness  # noqa: E402
from ptyharness import Shown  # noqa: E402

PROGRAM = None

NAME = "Citro\u00ebn 2CV"
RESTORE = b"\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l"

# The sheet: (answer typed, or None for ENTER) per item, in editing order.
SHEET_ANSWERS = [
    ("make", "Citro\u00ebn"), ("year", "89"), ("model", "2CV Special"), ("body", "Sed"),
    ("vin", "VF7AZKA00KA123456"), ("license", "ABC123"), ("state", "NY"), ("weight", "1300"),
    ("warranty", "12m/12k"), ("interval", "3000"), ("purchase_mileage", "10000"),
    ("options", "canvas roof, \"radio\""), ("dealer", "Garage Lef\u00e8vre"),
    ("dealer_address", "12 rue Haute"), ("salesman", "M. Blanc"), ("purchase_date", "03/01/89"),
    ("purchase_cost", "5995"), ("lender", None), ("lender_address", None), ("rate", "9.5"),
    ("sale_date", None), ("sale_price", None), ("buyer", None), ("buyer_address", None),
]
# Where each item is typed: (row, column the typing starts in).
SHEET_INPUT = {
    "make": (3, 6), "year": (3, 27), "model": (3, 40), "body": (3, 66), "vin": (5, 7),
    "license": (5, 47), "state": (5, 64), "weight": (7, 8), "warranty": (7, 32),
    "interval": (7, 73), "purchase_mileage": (9, 24), "options": (11, 9), "dealer": (13, 8),
    "dealer_address": (13, 50), "salesman": (15, 10), "purchase_date": (15, 48),
    "purchase_cost": (15, 72), "lender": (17, 13), "lender_address": (17, 43), "rate": (17, 73),
    "sale_date": (20, 9), "sale_price": (20, 32), "buyer": (21, 9), "buyer_address": (21, 43),
}
NUMBER_ITEMS = {"interval", "purchase_mileage", "purchase_cost", "sale_price"}

FIRST = dict(mileage=12500, date="1/5/91", description="Oil change, filter",
             dealer="Garage Lef\u00e8vre", location="Paris", cost=20.5, doc1="123",
             type1="Invoice", doc2="A77", type2="Receipt")
SECOND = dict(mileage=14000, date="2/20/91", description="Brakes \"front\"",
              dealer="Citro\u00ebn Ville", location="Lyon", cost=245.5, doc1="9001",
              type1="Bill", doc2="", type2="")
FORM_ORDER = ["mileage", "date", "description", "dealer", "location", "cost", "doc1", "type1",
              "doc2", "type2"]


def columns(*pieces):
    """A line built as the printer builds it: each text from its column."""
    line = ""
    for col, text in pieces:
        line = line.ljust(col - 1) + text
    return line


def sheet_text(name):
    """An item's stored text as it prints (at full width)."""
    value = dict(SHEET_ANSWERS)[name]
    width = next(width for item, width, _ in files.SHEET_ITEMS if item == name)
    justified_right = next(r for item, _, r in files.SHEET_ITEMS if item == name)
    text = (value or "")[:width]
    return text.rjust(width) if justified_right else text.ljust(width)


class Visit(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        self.today = time.strftime("%m-%d-%Y")

    def expect(self, program, text, row=None, col=None, timeout=10.0):
        self.assertTrue(program.wait_for_text(text, row, col, timeout),
                        "no %r at %r:\n%s" % (text, (row, col), program.screen_text()))
        program.settle()

    def at_cursor(self, program, row, col):
        self.assertTrue(program.wait_until(lambda: program.cursor() == (row, col)),
                        "cursor at %r, not %r:\n%s" % (program.cursor(), (row, col),
                                                       program.screen_text()))
        program.settle()

    def files_now(self):
        return files.read_files(self.directory.name)

    def assertFiles(self, expected):
        actual = self.files_now()
        actual.pop(files.PRINTER, None)
        self.assertEqual(actual, expected, files.describe_difference(expected, actual))

    def test_typical_visit(self):
        program = ptyharness.PtyProgram([PROGRAM], self.directory.name)
        self.addCleanup(program.close)
        expected = {files.SETTINGS: files.COLOUR_SET}

        self.expect(program, "Are you using a color monitor? (Y/n)", 5, 25)
        program.type("y\r")
        self.expect(program, "  Press ENTER to continue...", 24, 27)
        program.type("\r")
        self.expect(program, "Choice number:", 15, 10)
        expected[files.NAMES] = b""
        self.assertFiles(expected)

        # Name set-up: slot 1, typed in UTF-8.
        program.type("3\r")
        self.expect(program, "Which label do you wish to modify? ", 3, 5)
        program.type("1\r")
        self.at_cursor(program, 15, 40)
        program.type(NAME + "\r")
        self.expect(program, "Change another label? (y/n) ", 17, 4)
        expected[files.NAMES] = files.name_record(NAME)
        self.assertFiles(expected)
        program.type("n\r")
        self.expect(program, "Press ENTER to return to menu.", 23, 4)
        program.type("\r")
        self.expect(program, "Choice number:", 15, 10)

        # The sheet: fill in, save, print, back to the menu.
        program.type("6\r")
        self.expect(program, NAME, 15, 40)
        program.type("1\r")
        self.expect(program, "[P]rint, [E]nter/correct data or [R]eturn to menu:", 23, 14)
        self.assertEqual(program.text_at(1, 1, 80), "  Identification/Statistics for  "
                         + NAME.ljust(33) + "  " + self.today + "  ")
        sheet_file = "Veh1stat.001"  # the sheet screens' spelling
        expected[sheet_file] = b""
        self.assertFiles(expected)
        program.type("e\r")
        for item, answer in SHEET_ANSWERS:
            self.at_cursor(program, *SHEET_INPUT[item])
            program.type((answer or "") + "\r")
        self.expect(program, "   Corrected Statistics File for ", 1, 1)
        self.expect(program, "[P]rint, [E]nter/correct data or [R]eturn to menu:", 23, 14)
        items = {item: answer for item, answer in SHEET_ANSWERS if answer is not None}
        for item in NUMBER_ITEMS & set(items):
            items[item] = float(items[item])
        # ENTER keeps an item: those of the never-saved sheet stay zero bytes.
        expected[sheet_file] = files.sheet_record(unset=b"\0", **items)
        self.assertFiles(expected)
        self.assertEqual(program.text_at(3, 1, 17), "Make:Citro\u00ebn     ")
        self.assertEqual(program.text_at(7, 50, 31), "Maintenance interval  3,000 mi.")
        program.type("p\r")
        self.expect(program, "         ENTER when printer is ready...            ", 23, 14)
        program.type("\r")
        self.expect(program, "  Identification/Statistics for  ", 1, 1)
        self.expect(program, "[P]rint, [E]nter/correct data or [R]eturn to menu:", 23, 14)
        program.type("r\r")
        self.expect(program, "Choice number:", 15, 10)
        self.assertFiles(expected)

        # Two records; the log starts new.
        program.type("1\r")
        self.expect(program, "WHICH VEHICLE?", 13, 49)
        program.type("1\r")
        self.expect(program, "         New File      " + NAME, 1, 1)  # the name covers its last blank
        self.assertEqual(program.text_at(1, 24, 33), NAME.ljust(33))
        self.assertEqual(program.text_at(1, 65, 9), "Entry  1 ")
        log = files.log_name(1)
        expected[log] = b""
        self.assertFiles(expected)  # the sheet file is found whatever its spelling
        for record in (FIRST, SECOND):
            for field in FORM_ORDER:
                program.settle()
                program.type(str(record[field]) + "\r")
            self.expect(program, "Do you wish to make another data entry for this vehicle (Y/N)? ",
                        22, 3)
            expected[log] += files.entry_record(**record)
            self.assertFiles(expected)
            program.type("y\r" if record is FIRST else "n\r")
            if record is FIRST:
                self.expect(program, "Maintenance Entry for: ", 1, 1)
                self.assertEqual(program.text_at(1, 65, 9), "Entry  2 ")
        self.expect(program, "Choice number:", 15, 10)

        # History, newest first, with the reminder; then its hard copy.
        program.type("2\r")
        self.expect(program, "WHICH VEHICLE?", 13, 49)
        program.type("1\r")
        self.expect(program, "Print hard copy (y/N)? ", 25, 1)
        self.assertEqual(program.text_at(1, 1, 80), "  Maintenance/repair history for "
                         + NAME.ljust(33) + "  " + self.today + "  ")
        self.assertEqual(program.text_at(3, 1, 14), "miles:  14,000")
        self.assertEqual(program.text_at(3, 26, 16), "Brakes \"front\"  ")
        self.assertEqual(program.text_at(5, 1, 11), "record # 2 ")
        self.assertEqual(program.cell(5, 1), Shown("r", 0, 4, False))
        self.assertEqual(program.text_at(5, 26, 9), "$  245.50")
        self.assertEqual(program.text_at(7, 1, 14), "miles:  12,500")
        self.assertEqual(program.text_at(8, 1, 14), "date:   1/5/91")
        self.assertEqual(program.text_at(8, 26, 25), "Garage Lef\u00e8vre".ljust(25))
        self.assertEqual(program.text_at(9, 38, 8), "#   123 ")
        reminder = "Next scheduled maintenance due at:  15,000 miles."
        self.assertEqual(program.text_at(12, 1, len(reminder)), reminder)
        self.assertEqual(program.cell(12, 37), Shown("1", 4, 0, True))  # AlertColor on black
        program.type("y\r")
        self.expect(program, "ENTER when printer is ready...")
        program.type("\r")

        # The cost analysis, its printout and the current cost per mile.
        self.expect(program, "  Cost analysis (y/N)? ", 25, 1)
        program.type("y\r")
        self.expect(program, "Print hardcopy (y/N)? ")
        self.assertEqual(program.text_at(1, 1, 80), "   Maintenance Cost Analysis for "
                         + NAME.ljust(33) + "  " + self.today + "  ")
        self.assertEqual(program.text_at(3, 1, 77), "   DATE   \u2551  MILEAGE  \u2551  NEW MILES  "
                         "\u2551   COST    \u2551   CUM.COST   \u2551  CUM/COST/MI")
        row1 = columns((1, "  1/5/91"), (9, "      12,500"), (26, "  2,500"), (39, "$   20.50"),
                       (52, "$   20.50"), (68, "$0.008200"))
        row2 = columns((1, " 2/20/91"), (9, "      14,000"), (26, "  1,500"), (39, "$  245.50"),
                       (52, "$  266.00"), (68, "$0.066500"))
        self.assertEqual(program.text_at(5, 1, 76), row1)
        self.assertEqual(program.text_at(6, 1, 76), row2)
        program.type("y\r")
        self.expect(program, "Press ENTER when printer is ready...")
        program.type("\r")
        self.expect(program, "Figure current cost/mile (y/N)?")
        program.type("y\r")
        self.expect(program, "ENTER current mileage for this vehicle: ", 9, 5)
        program.type("16000\r")
        self.expect(program, "ENTER for menu...", 20, 10)
        self.assertEqual(program.text_at(6, 1, 76), row2)
        self.assertEqual(program.text_at(9, 5, 43), "Current mileage:".ljust(36) + " 16,000")
        self.assertEqual(program.text_at(10, 5, 43),
                         "Miles since last maintenance:".ljust(36) + "  2,000")
        self.assertEqual(program.text_at(11, 5, 45),
                         "Current cumulative cost/mile:".ljust(36) + "$0.044333")
        program.type("\r")
        self.expect(program, "Choice number:", 15, 10)
        self.assertFiles(expected)

        # A correction of record 2's dealer.
        program.type("5\r")
        self.expect(program, "WHICH VEHICLE?", 13, 49)
        program.type("1\r")
        self.expect(program, "Do you know the record number you wish to change (y/n)? ", 3, 5)
        program.type("y\r")
        self.expect(program, "Enter the record number to be changed...? ", 5, 5)
        program.type("2\r")
        self.expect(program, "Is this the record you wish to change (y/n)? ", 17, 3)
        self.assertEqual(program.text_at(7, 6, 25), SECOND["dealer"].ljust(25))
        program.type("y\r")
        self.expect(program, "Change item number: ", 18, 3)
        program.type("4\r")
        self.at_cursor(program, 8, 6)
        program.type("Citro\u00ebn Ville Sud\r")
        self.expect(program, "Do you wish to change another item in this record (y/n)? ", 17, 3)
        program.type("n\r")
        self.expect(program, "Your changes have been made to record  2 ", 20, 3)
        corrected = dict(SECOND, dealer="Citro\u00ebn Ville Sud")
        # Only the dealer changed; the other fields keep their stored bytes.
        second = files.entry_record(**SECOND)
        dealer = files.left(corrected["dealer"], 25)
        expected[log] = expected[log][:144] + second[:62] + dealer + second[87:]
        self.assertFiles(expected)
        program.type("\r")
        self.expect(program, "Choice number:", 15, 10)

        # Deletion.
        program.type("4\r")
        self.expect(program, "WHICH VEHICLE?", 13, 49)
        program.type("1\r")
        self.expect(program, "are about to be destroyed.  Do you wish to continue (y/n)", 3, 1)
        program.type("y\r")
        self.expect(program, "Choice number:", 15, 10)
        del expected[log], expected[sheet_file]
        expected[files.NAMES] = files.name_record("undesignated vehicle #1")
        self.assertFiles(expected)

        program.type("7\r")
        status = program.wait_exit()
        self.assertTrue(status is not None and os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0,
                        status)
        self.assertEqual(program.output.count(RESTORE), 1)
        self.assertEqual(program.text_at(17, 14, 25), "Thanks for using  ODOVANT")
        self.assertEqual(files.control_problems(program.output), [])
        self.assertFiles(expected)

        self.assertEqual(self.printed_lines(), self.expected_printout())

    def printed_lines(self):
        with open(os.path.join(self.directory.name, files.PRINTER), "rb") as printed:
            data = printed.read()
        self.assertTrue(data.endswith(b"\n"))
        self.assertEqual(files.control_problems(data), [])
        return data.decode("utf-8").split("\n")[:-1]

    def expected_printout(self):
        name = NAME.ljust(33)
        t = sheet_text
        sheet = [
            "  Identification/Statistics for  " + name + "  " + self.today,
            "=" * 80,
            columns((1, "Make:" + t("make")), (22, "Year:" + t("year")), (34, "Model:" + t("model")),
                    (61, "Type:" + t("body"))),
            "",
            columns((1, "V.I.N:" + t("vin")), (37, "License #:" + t("license")),
                    (58, "State:" + t("state"))),
            "",
            columns((1, "Weight:" + t("weight")), (17, "Warranty terms:" + t("warranty")),
                    (48, "Maintenance Interval:  3,000 mi.")),
            "",
            "Mileage at Purchase:  10,000 mi.",
            "",
            "Options:" + t("options"),
            "",
            columns((1, "Dealer:" + t("dealer")), (42, "Address:" + t("dealer_address"))),
            "",
            columns((1, "Salesman:" + t("salesman")), (33, "Date purchased:" + t("purchase_date")),
                    (63, "Cost: $  5,995.00")),
            "",
            columns((1, "Financed by:" + t("lender")), (35, "Address:" + t("lender_address")),
                    (68, "Rate:" + t("rate") + "%")),
            "",
            "_" * 80,
            columns((1, "Sold on:" + t("sale_date")), (20, "Sold for:  $      0.00")),
            columns((1, "Sold to:" + t("buyer")), (35, "Address:" + t("buyer_address"))),
            "",
            " " * 59 + "ODOVANT 2.1 hardcopy",
        ]

        def history_record(number, r):
            return [
                columns((1, "miles:%8s" % format(r["mileage"], ",")),
                        (26, r["description"].ljust(50))),
                columns((1, "date: " + r["date"].rjust(8)), (26, r["dealer"].ljust(25)),
                        (55, r["location"].ljust(25))),
                columns((1, "record # %d " % number), (26, "$%7.2f" % r["cost"]),
                        (38, "#" + r["doc1"].rjust(6)), (46, r["type1"].ljust(8)),
                        (59, "#" + r["doc2"].rjust(6)), (67, r["type2"].ljust(8))),
                " " * 14 + "_" * 50,
            ]

        history = (["=" * 80, columns((1, "Maintenance/repair history for " + name), (70, self.today)),
                    "=" * 80] + history_record(1, FIRST) + history_record(2, SECOND)
                   + ["", " " * 59 + "ODOVANT 2.1 hardcopy"])
        cost = [
            "   Maintenance Cost Analysis for " + name + "  " + self.today + "  ",
            "=" * 80,
            "   DATE  |   MILEAGE  |  NEW MILES  |   COST    |   CUM.COST   |  CUM/COST/MI",
            "=" * 80,
            columns((1, "  1/5/91"), (9, "      12,500"), (26, "  2,500"), (39, "$   20.50"),
                    (52, "$   20.50"), (68, "$0.008200")),
            columns((1, " 2/20/91"), (9, "      14,000"), (26, "  1,500"), (39, "$  245.50"),
                    (52, "$  266.00"), (68, "$0.066500")),
            "",
            " " * 59 + "ODOVANT 2.1 hardcopy",
        ]
        return sheet + history + cost


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
