"""Moving from another tracker, as a user runs it on the built program: each
app's export (the fixtures in tests/fixtures/import, written from the apps'
documented columns) imported into an empty vehicle and compared byte for
byte, the fuel rows skipped with their lines, --format auto, --vehicle,
--new run twice, numbers the record cannot hold exactly (with and without
--round), and the plausibility rules at the door (warnings, or errors with
--strict) and over the stored logs (odovant check)."""

import datetime
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402
from odovantfiles import entry_record, log_name, mbf, name_record, sheet_record  # noqa: E402

PROGRAM = None
FIXTURES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "fixtures",
                        "import")
HEADER = ("Record,Mileage,ServiceDate,Description,DealerName,Location,Cost,Doc1Number,Doc1Type,"
          "Doc2Number,Doc2Type\n")

# Each fixture: its format, the options it needs, the records it gives, the
# lines of its fuel rows, and the summary after the first line.
FORMATS = [
    ("fuelly.csv", "fuelly", ["--vehicle", "Civic"],
     entry_record(45210, "03/14/24", "Oil Change: Oil Filter, Drain Plug Gasket", "", "", 39.99)
     + entry_record(48015, "09/02/24", "Brakes: Front Pads, Rotors", "", "", 1250)
     + entry_record(51002, "01/20/25", "Oil Change: Oil Filter", "", "", 42),
     [6],
     ["1 row of fuel fill-ups skipped: they are not services",
      "2 rows of other vehicles skipped (--vehicle Civic)",
      "tags and notes %s kept: Odovant has no such fields (2 rows have them)"]),
    ("drivvo.csv", "drivvo", [],
     entry_record(45400, "03/10/24", "Troca de \u00f3leo", "Oficina do Z\u00e9, Centro", "", 320)
     + entry_record(46010, "04/02/24", "Freios", "Auto Center Sul", "", 1150.5)
     + entry_record(45800, "03/20/24", "Lavagem", "Lava R\u00e1pido", "", 85),
     [3, 4],
     ["2 rows of fuel fill-ups skipped: they are not services",
      "Observa\u00e7\u00e3o %s kept: Odovant has no such fields (2 rows have them)"]),
    ("fuelio.csv", "fuelio", [],
     entry_record(88400, "02/10/24", "Service: Oil and filter", "", "", 420)
     + entry_record(97010, "11/05/24", 'Tires: Winter tires, "Nokian"', "", "", 1899.99)
     + entry_record(92500, "06/15/24", "Registration: Annual inspection", "", "", 150),
     [6, 7],
     ["2 rows of fuel fill-ups skipped: they are not services",
      "Notes %s kept: Odovant has no such fields (1 row has them)"]),
    ("acar.csv", "acar", ["--vehicle", "golf"],
     entry_record(61850, "03/12/24", "Service: Oil Change; Oil Filter", "ATU", "Berlin-Mitte",
                  189.9)
     + entry_record(68010, "09/05/24", 'Expense: Parking "Zentrum"', "", "", 12),
     [12],
     ["1 row of fuel fill-ups skipped: they are not services",
      "1 row of other vehicles skipped (--vehicle golf)",
      "Payment, Notes and Tags %s kept: Odovant has no such fields (1 row has them)"]),
    ("may.csv", "may", ["--vehicle", "Model 3"],
     entry_record(13600, "02/14/24", "Maintenance: Tire rotation", "Tesla Service", "", 0)
     + entry_record(16020, "05/30/24", "Insurance: Six months", "", "", 612.3),
     [2],
     ["1 row of fuel fill-ups skipped: they are not services",
      "2 rows of other vehicles skipped (--vehicle Model 3)",
      "notes %s kept: Odovant has no such fields (1 row has them)"]),
    ("lubelogger-repairs.csv", "lubelogger", [],
     entry_record(60210, "03/02/24", "Replace alternator", "", "", 612.4)
     + entry_record(66000, "10/18/24", "Fix rear wiper", "", "", 45),
     [],
     ["Notes and Tags %s kept: Odovant has no such fields (1 row has them)"]),
    ("lubelogger-gas.csv", "lubelogger", [], b"", [2, 3],
     ["2 rows of fuel fill-ups skipped: they are not services"]),
]

TITLES = {"fuelly": "a Fuelly maintenance export", "drivvo": "a Drivvo export",
          "fuelio": "a Fuelio export", "acar": "an aCar export", "may": "a May expenses.csv",
          "lubelogger": "a LubeLogger export", "csv": "Odovant's own CSV"}


def added(records, first=1):
    count = len(records) // 144
    if count == 0:
        return "0 records added to vehicle 1"
    where = ("as record %d" % first if count == 1
             else "as records %d to %d" % (first, first + count - 1))
    return "%d record%s added to vehicle 1 %s" % (count, "" if count == 1 else "s", where)


class Case(files.DataDirectoryCase):
    def run_odovant(self, *arguments, stdin=None):
        result = files.run_command(PROGRAM, arguments, self.directory, stdin=stdin)
        self.assertNotIn(b"Sanitizer", result.stderr, result.stderr.decode("utf-8", "replace"))
        return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")

    def write(self, name, text):
        path = os.path.join(self.root, name)
        with open(path, "wb") as handle:
            handle.write(text.encode("utf-8") if isinstance(text, str) else text)
        return path

    def log(self, slot=1):
        return files.read_files(self.directory).get(log_name(slot), b"")

    def clear(self):
        for entry in os.listdir(self.directory):
            os.remove(os.path.join(self.directory, entry))


class Formats(Case):
    def test_each_fixture_into_an_empty_vehicle(self):
        for name, form, options, records, fuel, details in FORMATS:
            path = os.path.join(FIXTURES, name)
            for chosen in (form, "auto"):
                with self.subTest(fixture=name, format=chosen):
                    self.clear()
                    fuel_lines = ["%s:%d: a fuel fill-up, not a service: skipped" % (path, n)
                                  for n in fuel]
                    told = (["%s: read as %s (--format %s)" % (path, TITLES[form], form)]
                            if chosen == "auto" else [])
                    arguments = ["import", "1", "--format", chosen] + options + [path]
                    dry = self.run_odovant(*arguments[:1], "--dry-run", *arguments[1:])
                    real = self.run_odovant(*arguments)
                    self.assertEqual(real[0], 0, real[2])
                    self.assertEqual(real[2].splitlines(), told + fuel_lines)
                    self.assertEqual(real[1].splitlines(),
                                     [added(records)] + [d.replace("%s", "were not") for d in details])
                    # The dry run says the same, in its own tense.
                    self.assertEqual(dry[2], real[2])
                    self.assertEqual(dry[1].splitlines(),
                                     [added(records).replace(" added", " would be added")
                                      .replace("0 records would be added", "0 records would be "
                                               "added")]
                                     + [d.replace("%s", "would not be") for d in details])
                    self.assertEqual(self.log(), records)

    def test_several_vehicles_need_vehicle(self):
        for name, form, column, line, names in (
                ("fuelly.csv", "fuelly", "car_name", 1, '"Civic" and "F-150"'),
                ("acar.csv", "acar", "Vehicle", 15, '"Golf" and "Polo"'),
                ("may.csv", "may", "vehicle_name", 1, '"Model 3" and "Outback"')):
            path = os.path.join(FIXTURES, name)
            with self.subTest(name):
                status, out, err = self.run_odovant("import", "1", "-f", form, path)
                self.assertEqual((status, out), (1, ""))
                lines = err.splitlines()
                self.assertEqual(lines[-2:], [
                    "%s:%d: %s: the file holds 2 vehicles, %s: --vehicle NAME imports the rows "
                    "of one" % (path, line, column, names),
                    "odovant import: nothing imported: 1 problem in %s" % path])
                status, out, err = self.run_odovant("import", "1", "-f", form, "--vehicle",
                                                    "Tractor", path)
                self.assertEqual((status, out), (1, ""))
                self.assertIn("%s:%d: %s: no vehicle \"Tractor\" in the file (it holds %s)"
                              % (path, line, column, names), err.splitlines())
                self.assertEqual(os.listdir(self.directory), [])

    def test_localized_drivvo_headers_and_the_quote_quirk(self):
        # English, Spanish and Italian names through the same table; a header
        # field with text after its closing quote reads as that text.
        cases = [
            ("##Service\nOdometer (km),Date,Total cost,Type of service,Place,Notes\n"
             "1200,2024-05-02 10:00:00,55.5,Oil change,Jiffy,\n"),
            ("##Servicio\nOdómetro (km),Fecha,Costo total,Tipo de servicio,Lugar,Notas\n"
             "1200,2024-05-02 10:00:00,55.5,Oil change,Jiffy,\n"),
            ('##Rifornimento\n"Contachilometri (km)","Data","Pieno" 2,"Costo totale"\n'
             "1000,2024-04-01 08:00:00,S\u00ec,60\n"
             '##Servizio\n"Contachilometri (km)","Data","Costo totale","Tipo di servizio",'
             '"Luogo","Note" 2\n1200,2024-05-02 10:00:00,55.5,Oil change,Jiffy,\n'),
        ]
        for text in cases:
            with self.subTest(text.splitlines()[0]):
                self.clear()
                path = self.write("drivvo.csv", text)
                status, out, err = self.run_odovant("import", "1", "-f", "drivvo", path)
                self.assertEqual(status, 0, err)
                self.assertEqual(self.log(),
                                 entry_record(1200, "05/02/24", "Oil change", "Jiffy", "", 55.5))

    def test_vehicle_where_the_file_names_none(self):
        path = os.path.join(FIXTURES, "fuelio.csv")
        status, out, err = self.run_odovant("import", "1", "-f", "fuelio", "--vehicle", "Octavia",
                                            "--dry-run", path)
        self.assertEqual((status, out.splitlines()[0]),
                         (0, "3 records would be added to vehicle 1 as records 1 to 3"))
        self.assertEqual(err.splitlines()[-1], "%s: the file names no vehicle: every row is read "
                         "(--vehicle is not needed)" % path)

    def test_an_unknown_file_with_auto(self):
        path = self.write("other.csv", "when,what\n2024-01-01,x\n")
        status, out, err = self.run_odovant("import", "1", "-f", "auto", path)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err.splitlines()[0],
                         '%s:1: the format is not recognised from the first line ("when,what"): '
                         "name it with --format csv, lubelogger, fuelly, drivvo, fuelio, acar or "
                         "may" % path)
        self.assertEqual(os.listdir(self.directory), [])


class AgainAndAgain(Case):
    def test_new_twice_adds_each_record_once(self):
        files.write_files(self.directory, {files.NAMES: name_record("Civic")})
        path = os.path.join(FIXTURES, "fuelly.csv")
        arguments = ("import", "1", "-f", "fuelly", "--vehicle", "Civic", "--new")
        first = self.run_odovant(*arguments, path)
        self.assertEqual(first[0], 0, first[2])
        once = self.log()
        self.assertEqual(len(once), 3 * 144)
        dry = self.run_odovant(*arguments, "--dry-run", path)
        second = self.run_odovant(*arguments, path)
        self.assertEqual(second[0], 0)
        self.assertEqual(second[1].splitlines()[:2], ["0 records added to vehicle 1 (Civic)",
                                                      "3 rows already in the log: left out (--new)"])
        self.assertEqual(dry[1].replace("would not be", "were not").replace("would be added",
                                                                            "added"), second[1])
        self.assertEqual(self.log(), once)
        # A growing export: only the row added since arrives.
        with open(path, encoding="utf-8") as handle:
            grown = handle.read() + "Civic,Honda Civic EX,53010,61.00,06/01/2025,,,Wipers,,,,\n"
        grown_path = self.write("grown.csv", grown)
        third = self.run_odovant(*arguments, grown_path)
        self.assertEqual(third[1].splitlines()[:2], [
            "1 record added to vehicle 1 (Civic) as record 4",
            "3 rows already in the log: left out (--new)"])
        self.assertEqual(self.log(), once + entry_record(53010, "06/01/25", "Wipers", "", "", 61))
        # Without --new the same rows stop the import, and say what to do.
        status, out, err = self.run_odovant("import", "1", "-f", "fuelly", "--vehicle", "Civic",
                                            path)
        self.assertEqual((status, out), (1, ""))
        self.assertIn("(--new adds the others, --allow-duplicates adds them all the same)",
                      err.splitlines()[-1])

    def test_rows_repeated_inside_the_file_are_listed(self):
        path = self.write("twice.csv", HEADER + "1,45000,1/5/24,Oil,,,30,,,,\n"
                          "2,45000,1/5/24,Oil,,,30,,,,\n")
        status, out, err = self.run_odovant("import", "1", path)
        self.assertEqual((status, out), (0, "2 records added to vehicle 1 as records 1 to 2\n"))
        self.assertEqual(err.splitlines(), [
            "%s:3: the same as the row on line 2" % path,
            "odovant import: 1 row looks wrong (above): they are imported all the same "
            "(--strict refuses them)"])


class Numbers(Case):
    # What each number becomes: the message without --round, and the value
    # stored with it.
    TABLE = [
        ("16777217", "16777216", 16777216.0),
        ("1000000.01", "1000000", 1000000.0),
        ("123456789", "123456792", 123456792.0),
        ("99999999999999999999", "100000002004087734272", 100000002004087734272.0),
        ("1e-39", "0", 0.0),
    ]

    def test_the_number_table_with_and_without_round(self):
        for text, nearest, value in self.TABLE:
            with self.subTest(text):
                self.clear()
                path = self.write("n.csv", HEADER + "1,%s,1/5/24,x,,,0,,,,\n" % text)
                status, out, err = self.run_odovant("import", "1", path)
                self.assertEqual((status, out), (1, ""))
                self.assertEqual(err.splitlines(), [
                    "%s:2: Mileage: %s cannot be stored exactly (nearest: %s)"
                    % (path, text, nearest),
                    "odovant import: nothing imported: 1 problem in %s" % path,
                    "odovant import: --round stores each number that cannot be stored exactly "
                    "as its nearest value, and lists it"])
                self.assertEqual(os.listdir(self.directory), [])
                status, out, err = self.run_odovant("import", "1", "--round", path)
                self.assertEqual((status, out), (0, "1 record added to vehicle 1 as record 1\n"))
                self.assertEqual(err.splitlines(),
                                 ["%s:2: Mileage: rounded to %s: %s" % (path, nearest, text)])
                self.assertEqual(self.log()[0:4], mbf(value))

    def test_equal_values_in_other_spellings_are_exact(self):
        path = self.write("n.csv", HEADER + "1,1e3,1/5/24,x,,,19.950,,,,\n"
                          "2,1000.0,1/6/24,y,,,0.10,,,,\n")
        self.assertEqual(self.run_odovant("import", "1", path),
                         (0, "2 records added to vehicle 1 as records 1 to 2\n", ""))
        self.assertEqual(self.log(), entry_record(1000, "1/5/24", "x", "", "", 19.95)
                         + entry_record(1000, "1/6/24", "y", "", "", 0.1))

    def test_too_large_for_the_record_even_with_round(self):
        # A single holds 1e38; the record's form stops below 2^127.
        for text in ("1e39", "2e38"):
            with self.subTest(text):
                path = self.write("n.csv", HEADER + "1,%s,1/5/24,x,,,0,,,,\n" % text)
                status, out, err = self.run_odovant("import", "1", "--round", path)
                self.assertEqual(status, 1)
                self.assertEqual(err.splitlines()[0],
                                 '%s:2: Mileage: "%s" is too large to store' % (path, text))


# A log of four services 3,000 miles apart, and what each rule finds in it
# when one record is changed: the record number and the finding.
def services(*changed):
    records = [entry_record(30000 + 3000 * n, "%d/1/23" % (n + 1), "Service %d" % n, "", "", 50)
               for n in range(6)]
    for number, record in changed:
        records[number - 1] = record
    return b"".join(records)


class Plausibility(Case):
    CASES = [
        ("a mileage lower than the one before", services((4, entry_record(3900, "4/1/23", "Oil"))),
         ["Car1File.001:RECORD 4: Mileage: 3900 is lower than 36000, the mileage of record 3, "
          "dated before it"]),
        ("a jump above ten times the median gap",
         services((4, entry_record(390000, "4/1/23", "Oil"))),
         ["Car1File.001:RECORD 4: Mileage: 390000 is 354000 above 36000, the mileage of record "
          "3 (more than 30000, ten times the median gap of 3000; --max-gap sets the limit)"]),
        ("a date that does not read", services((2, entry_record(33000, "2/30/23", "Oil"))),
         ['Car1File.001:RECORD 2: ServiceDate: "2/30/23" does not read as a date']),
        ("a date in the future", services((6, entry_record(45000, "1/1/%d" % (
            datetime.date.today().year + 1), "Oil"))),
         ["Car1File.001:RECORD 6: ServiceDate: 1/1/%d lies in the future"
          % (datetime.date.today().year + 1)]),
        ("two identical records", services((3, entry_record(33000, "2/1/23", "Service 1", "", "",
                                                           50))),
         ["Car1File.001:RECORD 3: the same as record 2"]),
        ("a never-written record", services((5, bytes(144))),
         ["Car1File.001:RECORD 5: the record was never written (all zero bytes)"]),
    ]

    def test_check_finds_each_rule_and_nothing_in_a_clean_log(self):
        files.write_files(self.directory, {log_name(1): services()})
        self.assertEqual(self.run_odovant("check"), (0, "", ""))
        self.assertEqual(self.run_odovant("check", "1", "2"), (0, "", ""))
        # Records typed in out of date order are judged in date order.
        shuffled = services()
        shuffled = b"".join(shuffled[n * 144:(n + 1) * 144] for n in (3, 0, 5, 1, 4, 2))
        files.write_files(self.directory, {log_name(1): shuffled})
        self.assertEqual(self.run_odovant("check"), (0, "", ""))
        typo = services((4, entry_record(390000, "4/1/23", "Oil")))
        typo = b"".join(typo[n * 144:(n + 1) * 144] for n in (3, 0, 5, 1, 4, 2))
        files.write_files(self.directory, {log_name(1): typo})
        self.assertEqual(self.run_odovant("check"), (1, (
            "Car1File.001:RECORD 1: Mileage: 390000 is 354000 above 36000, the mileage of record "
            "6 (more than 30000, ten times the median gap of 3000; --max-gap sets the limit)\n"),
            ""))
        for name, log, findings in self.CASES:
            with self.subTest(name):
                files.write_files(self.directory, {log_name(1): log})
                before = files.tree(self.root)
                self.assertEqual(self.run_odovant("check"), (1, "\n".join(findings) + "\n", ""))
                self.assertEqual(files.tree(self.root), before)

    def test_the_sheet_rules_and_max_gap(self):
        sheet = sheet_record(purchase_date="03/01/23", purchase_mileage=35000)
        files.write_files(self.directory, {log_name(1): services(), files.sheet_name(1): sheet})
        expected = []
        for n in (1, 2):
            expected += [
                "Car1File.001:RECORD %d: Mileage: %d is below the purchase mileage 35000 on the "
                "sheet" % (n, 27000 + 3000 * n),
                "Car1File.001:RECORD %d: ServiceDate: %d/1/23 is before the purchase date "
                "2023-03-01 on the sheet" % (n, n)]
        expected += ["Car1File.001:RECORD %d: Mileage: %d is 3000 above %d, the mileage of "
                     "record %d (more than --max-gap 2000)"
                     % (n, 27000 + 3000 * n, 24000 + 3000 * n, n - 1) for n in range(2, 7)]
        self.assertEqual(self.run_odovant("check", "--max-gap", "2000", "1"),
                         (1, "\n".join(expected) + "\n", ""))

    def test_the_same_rules_at_the_door(self):
        files.write_files(self.directory, {log_name(1): services()})
        path = self.write("typo.csv", HEADER + "1,451000,7/1/23,Oil,,,40,,,,\n")
        before = files.tree(self.root)
        warning = ("%s:2: Mileage: 451000 is 406000 above 45000, the mileage of record 6 (more "
                   "than 30000, ten times the median gap of 3000; --max-gap sets the limit)"
                   % path)
        status, out, err = self.run_odovant("import", "1", "--strict", path)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(err.splitlines(), [
            warning, "odovant import: nothing imported: 1 problem in %s" % path])
        self.assertEqual(files.tree(self.root), before)
        status, out, err = self.run_odovant("import", "1", path)
        self.assertEqual((status, out), (0, "1 record added to vehicle 1 as record 7\n"))
        self.assertEqual(err.splitlines(), [
            warning, "odovant import: 1 row looks wrong (above): they are imported all the "
            "same (--strict refuses them)"])
        # What got in is found afterwards too.
        self.assertEqual(self.run_odovant("check", "1"), (1, warning.replace(
            path + ":2", "Car1File.001:RECORD 7") + "\n", ""))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
