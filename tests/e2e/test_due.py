"""`odovant due`, `remind` and `odometer` as a user meets them, on the built
program: exit statuses, what is printed (text, JSON, an iCalendar file read
by an independent parser), the readings refused when typed, the reminders
file with lines that do not read, two runs changing it at once, and the
terminal's width. Every run is checked for its status, its output and the
files it left. Dates are set relative to today, as the program reads the
system's clock."""

import datetime
import fcntl
import json
import os
import pty
import struct
import subprocess
import sys
import termios
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import odovantfiles as files  # noqa: E402
from odovantfiles import entry_record, log_name, name_record, sheet_name, sheet_record  # noqa: E402

PROGRAM = None
REMINDERS = "Odovant.due"
TODAY = datetime.date.today()


def stored(date):
    """A date as the entry form stores it: MM/DD/YY."""
    return date.strftime("%m/%d/%y")


def days_ago(days):
    return TODAY - datetime.timedelta(days=days)


class DueCase(files.DataDirectoryCase):
    def put(self, data):
        files.write_files(self.directory, data)

    def run_odovant(self, *arguments, env=None):
        result = files.run_command(PROGRAM, arguments, self.directory, env)
        self.assertNotIn(b"Sanitizer", result.stderr, result.stderr.decode("utf-8", "replace"))
        return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")

    def files(self):
        return files.read_files(self.directory)

    def escort(self, last_mileage=45500, reminders=None):
        """Vehicle 1, serviced every 3,000 miles: 40,000 miles 100 days ago,
        last_mileage 10 days ago."""
        data = {files.NAMES: name_record("Ford Escort") + name_record("Citro\u00ebn 2CV"),
                log_name(1): entry_record(40000, stored(days_ago(100)), "Oil change")
                + entry_record(last_mileage, stored(days_ago(10)), "Oil change"),
                sheet_name(1): sheet_record(interval=3000)}
        if reminders is not None:
            data[REMINDERS] = reminders.encode()
        self.put(data)


class ExitStatus(DueCase):
    def test_statuses_and_what_is_printed(self):
        # (what the odometer reads now, arguments) -> status, the status
        # cell of vehicle 1.
        cases = [
            ("nothing due", 45500, [], 0, "not due"),
            ("the next mileage reached", 48000, [], 3, "due"),
            ("a mile past it", 48001, [], 3, "overdue"),
            ("within 500 miles", 47500, ["--within", "500"], 3, "due"),
            ("501 miles off", 47499, ["--within", "500"], 0, "not due"),
        ]
        for name, miles, arguments, status, cell in cases:
            with self.subTest(name):
                self.escort()
                before = self.files()
                result = self.run_odovant("due", "1", "--mileage", "1=%d" % miles, *arguments)
                self.assertEqual(result[0], status, result)
                self.assertEqual(result[2], "")
                lines = result[1].splitlines()
                self.assertEqual(lines[0].split(), ["#", "Name", "Status", "Mileage", "Next", "at",
                                                    "By", "date", "First", "Estimate"])
                self.assertEqual(len(lines), 2, result[1])
                self.assertRegex(lines[1], r"^1  Ford Escort  %s +%s  48,000 +- +mileage  " % (
                    cell, "{:,}".format(miles)))
                # Nothing is written by due: no reminders file, the data as
                # it was.
                self.assertEqual(self.files(), before)

    def test_quiet_prints_nothing_and_the_status_tells(self):
        self.escort(reminders="odometer 1 %s 48000\n" % days_ago(1).isoformat())
        self.assertEqual(self.run_odovant("due", "-q"), (3, "", ""))
        self.assertEqual(self.run_odovant("due", "--quiet", "--mileage", "1=48000"), (3, "", ""))
        os.remove(os.path.join(self.directory, REMINDERS))
        self.assertEqual(self.run_odovant("due", "-q"), (0, "", ""))

    def test_every_vehicle_with_records_a_sheet_or_reminders(self):
        self.escort()
        self.put({sheet_name(3): sheet_record(interval=5000),
                  REMINDERS: b"months 4 12\n"})
        status, out, err = self.run_odovant("due")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual([line.split()[0] for line in out.splitlines()[1:]], ["1", "3", "4"])
        self.assertRegex(out, r"(?m)^3 +not due +- +no records +- +- +-$")
        self.assertRegex(out, r"(?m)^4 +not due +- +no records +no records +- +-$")
        status, out, err = self.run_odovant("due", "2")
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out.splitlines()[1], r"^2 +Citro\u00ebn 2CV +not due +- +no records +-")

    def test_a_file_that_cannot_be_read_is_status_1_and_the_others_still_shown(self):
        self.escort(reminders="odometer 1 %s 48000\n" % days_ago(1).isoformat())
        os.mkdir(os.path.join(self.directory, log_name(2)))
        status, out, err = self.run_odovant("due", "1", "2")
        self.assertEqual(status, 1, err)
        self.assertRegex(out, r"(?m)^1 +Ford Escort +due +48,000 +48,000 ")
        self.assertRegex(out, r"(?m)^2 +cannot be read$")
        self.assertEqual(err.count("\n"), 1, err)
        self.assertRegex(err, r"^odovant due: .*Car2File\.001.*: Is a directory\n$")

    def test_usage_errors_touch_nothing(self):
        self.escort()
        before = self.files()
        for arguments, message in [
            (["6"], "VEHICLE must be one of 1 to 5, not '6'"),
            (["--mileage", "1:45000"], "--mileage is VEHICLE=MILES (e.g. 1=45600), not '1:45000'"),
            (["--mileage", "1=lots"], "--mileage needs a number of miles of 0 or more, not 'lots'"),
            (["--mileage", "1=-5"], "--mileage needs a number of miles of 0 or more, not '-5'"),
            (["1", "--mileage", "2=100"], "--mileage 2=100: vehicle 2 is not among those named"),
            (["--within", "x"], "--within needs a number of miles of 0 or more, not 'x'"),
            (["--days", "-1"], "--days needs a whole number of days, not '-1'"),
            (["--format", "xml"], "--format must be one of text, json, not 'xml'"),
            (["--ics", "Car1File.001"], None),
        ]:
            with self.subTest(arguments=arguments):
                status, out, err = self.run_odovant("due", *arguments)
                self.assertEqual((status, out), (2, "") if message else (1, ""), err)
                if message:
                    self.assertEqual(err.splitlines()[0], "odovant due: " + message)
                    self.assertEqual(err.splitlines()[1], "Usage: odovant [-C DIR] due "
                                     "[VEHICLE...] [--mileage VEHICLE=MILES]... [--within MILES] "
                                     "[--days DAYS] [--ics FILE] [--quiet] [--format text|json]")
                self.assertEqual(self.files(), before)

    def test_a_mileage_below_the_last_service_or_reading_is_refused(self):
        self.escort(reminders="odometer 1 %s 46000\n" % days_ago(1).isoformat())
        before = self.files()
        for miles, message in [(45000, "below the last service mileage, 45500,"),
                               (45900, "below the last odometer reading, 46000,")]:
            with self.subTest(miles=miles):
                status, out, err = self.run_odovant("due", "--mileage", "1=%d" % miles)
                self.assertEqual((status, out), (1, ""))
                self.assertIn(message, err)
                self.assertEqual(self.files(), before)


class Formats(DueCase):
    def test_json_gives_the_same_figures(self):
        serviced = days_ago(10)
        self.escort(reminders="months 1 6\nodometer 1 %s 46000\n" % days_ago(2).isoformat())
        status, out, err = self.run_odovant("due", "--format", "json", "--days", "30")
        self.assertEqual(err, "")
        report = json.loads(out)
        self.assertEqual(report["format"], "odovant-due")
        self.assertEqual(report["today"], TODAY.isoformat())
        vehicle = report["vehicles"][0]
        self.assertEqual(vehicle["number"], 1)
        self.assertEqual(vehicle["name"], "Ford Escort")
        self.assertEqual(vehicle["lastMileage"], 45500)
        self.assertEqual(vehicle["mileage"], 46000)
        self.assertEqual(vehicle["nextMileage"], 48000)
        self.assertEqual(vehicle["nextMileageText"], "48,000")
        self.assertEqual(vehicle["mileageStatus"], "ok")
        self.assertEqual(vehicle["lastServiceDate"], serviced.isoformat())
        month = serviced.month + 6
        year = serviced.year + (month - 1) // 12
        month = (month - 1) % 12 + 1
        day = serviced.day
        while True:
            try:
                next_date = datetime.date(year, month, day)
                break
            except ValueError:
                day -= 1
        self.assertEqual(vehicle["nextDate"], next_date.isoformat())
        self.assertIsNotNone(vehicle["estimate"])
        self.assertGreater(vehicle["milesPerDay"], 0)
        # The text says the same.
        text = self.run_odovant("due", "--days", "30")[1].splitlines()[1]
        self.assertRegex(text, r"^1  Ford Escort  \S+( \S+)?  +46,000  48,000 +%s  \w+ +about %s$"
                         % (vehicle["nextDate"], vehicle["estimate"]))
        self.assertEqual(status, 3 if (next_date - TODAY).days <= 30 else 0)

    def test_the_calendar_reads_in_an_independent_parser(self):
        try:
            import icalendar
        except ImportError:
            self.skipTest("python3-icalendar is not installed (tests/setup installs it)")
        self.escort(reminders="months 1 6\nodometer 1 %s 46000\n" % days_ago(2).isoformat())
        status, out, err = self.run_odovant("due", "--ics", "services.ics", "--format", "json")
        self.assertEqual(err, "")
        vehicle = json.loads(out)["vehicles"][0]
        with open(os.path.join(self.directory, "services.ics"), "rb") as calendar_file:
            data = calendar_file.read()
        for line in data.split(b"\r\n")[:-1]:
            self.assertLessEqual(len(line), 75)
        self.assertTrue(data.endswith(b"END:VCALENDAR\r\n"))
        calendar = icalendar.Calendar.from_ical(data)
        self.assertEqual(str(calendar["VERSION"]), "2.0")
        events = {str(e["UID"]): e for e in calendar.walk("VEVENT")}
        self.assertEqual(sorted(events), ["odovant-due-vehicle1-mileage@odovant",
                                          "odovant-due-vehicle1-months@odovant"])
        months = events["odovant-due-vehicle1-months@odovant"]
        self.assertEqual(months.decoded("DTSTART"),
                         datetime.date.fromisoformat(vehicle["nextDate"]))
        self.assertEqual(months.decoded("DTEND") - months.decoded("DTSTART"),
                         datetime.timedelta(days=1))
        self.assertIn("Ford Escort", str(months["SUMMARY"]))
        mileage = events["odovant-due-vehicle1-mileage@odovant"]
        self.assertEqual(mileage.decoded("DTSTART"),
                         datetime.date.fromisoformat(vehicle["estimate"]))
        self.assertIn("48,000", str(mileage["SUMMARY"]))
        # Another run: the same UIDs, a subscribed calendar updates.
        self.run_odovant("due", "--ics", "services.ics")
        with open(os.path.join(self.directory, "services.ics"), "rb") as calendar_file:
            again = icalendar.Calendar.from_ical(calendar_file.read())
        self.assertEqual(sorted(str(e["UID"]) for e in again.walk("VEVENT")), sorted(events))

    def test_the_calendar_is_written_whole_or_not_at_all(self):
        self.escort(reminders="months 1 6\n")
        target = os.path.join(self.directory, "services.ics")
        with open(target, "wb") as old:
            old.write(b"old calendar")
        # A vehicle that cannot be read: no calendar without its events.
        os.mkdir(os.path.join(self.directory, log_name(2)))
        status, out, err = self.run_odovant("due", "--ics", "services.ics")
        self.assertEqual(status, 1)
        self.assertIn("the calendar services.ics was not written", err)
        with open(target, "rb") as kept:
            self.assertEqual(kept.read(), b"old calendar")
        os.rmdir(os.path.join(self.directory, log_name(2)))
        # A directory that does not exist: status 1, nothing left behind.
        status, out, err = self.run_odovant("due", "--ics", "nowhere/services.ics")
        self.assertEqual((status, out), (1, ""))
        self.assertIn("nowhere/services.ics", err)
        self.assertEqual(sorted(os.listdir(self.directory)),
                         sorted([files.NAMES, log_name(1), sheet_name(1), REMINDERS,
                                 "services.ics"]))

    def test_lines_fit_a_narrow_terminal(self):
        self.escort()
        self.put({files.NAMES: name_record("A name of thirty-three characters")})
        for columns in (60, 200):
            with self.subTest(columns=columns):
                main, terminal = pty.openpty()
                fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
                process = subprocess.run([PROGRAM, "due"], cwd=self.directory, stdout=terminal,
                                         stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                         timeout=60)
                os.close(terminal)
                output = b""
                while True:
                    try:
                        chunk = os.read(main, 4096)
                    except OSError:
                        break
                    if not chunk:
                        break
                    output += chunk
                os.close(main)
                self.assertEqual(process.returncode, 0, process.stderr)
                lines = output.decode("utf-8").replace("\r\n", "\n").splitlines()
                self.assertEqual(len(lines), 2, lines)
                widest = max(len(line) for line in lines)
                if columns == 60:
                    self.assertLessEqual(widest, 60, lines)
                    self.assertRegex(lines[1], "^1  A name of t\u2026  not due  ")
                    self.assertEqual(lines[0].split()[-1], "First", "the estimate left out")
                else:
                    self.assertIn("A name of thirty-three characters", lines[1])


class Readings(DueCase):
    def test_readings_refused_when_typed_and_nothing_written(self):
        self.escort(reminders="odometer 1 %s 46000\n" % days_ago(5).isoformat())
        before = self.files()
        tomorrow = (TODAY + datetime.timedelta(days=1)).isoformat()
        for arguments, message in [
            (["45000"], "odovant odometer: 45000 is below the last service mileage, 45500 in "
                        "record 2, of vehicle 1 (Ford Escort); nothing was noted."),
            (["45999"], "odovant odometer: 45999 is below the last odometer reading, 46000 on "
                        "%s, of vehicle 1 (Ford Escort); nothing was noted." %
             days_ago(5).isoformat()),
            (["46100", "--date", days_ago(6).isoformat()],
             "odovant odometer: the reading is dated %s, before the last odometer reading of "
             "vehicle 1 (Ford Escort), on %s; nothing was noted." % (days_ago(6).isoformat(),
                                                                     days_ago(5).isoformat())),
            (["46100", "--date", tomorrow], "odovant odometer: the reading is dated %s, after "
                                           "today" % tomorrow),
        ]:
            with self.subTest(arguments=arguments):
                status, out, err = self.run_odovant("odometer", "1", *arguments)
                self.assertEqual((status, out), (1, ""))
                self.assertTrue(err.startswith(message), err)
                self.assertEqual(self.files(), before)
        for arguments in (["46100", "--date", "2026-02-30"], ["46100", "--date", "3/1/26"],
                          ["lots"], ["-5"], ["7", "100"]):
            with self.subTest(arguments=arguments):
                status, out, err = self.run_odovant("odometer", *(
                    arguments if arguments[0] == "7" else ["1"] + arguments))
                self.assertEqual((status, out), (2, ""), err)
                self.assertEqual(self.files(), before)

    def test_a_reading_is_noted_and_counts(self):
        self.escort()
        before = self.files()
        status, out, err = self.run_odovant("odometer", "1", "48000.5")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "Noted: vehicle 1 (Ford Escort) at 48,001 miles on %s.\n"
                         % TODAY.isoformat())
        after = self.files()
        text = after.pop(REMINDERS).decode()
        self.assertEqual(after, before, "the legacy files are untouched")
        self.assertTrue(text.endswith("\nodometer 1 %s 48000.5\n" % TODAY.isoformat()), text)
        self.assertEqual(self.run_odovant("due", "-q")[0], 3)
        # The same reading again is not below the last one.
        self.assertEqual(self.run_odovant("odometer", "1", "48000.5")[0], 0)


class RemindersFile(DueCase):
    def test_lines_that_do_not_read_are_said_and_the_rest_used(self):
        text = ("# kept\n"
                "months 1 6\n"
                "odometer 1 2026-02-30 46000\n"
                "mnths 2 3\n"
                "months 9 3\n"
                "months 1 zero\n"
                "odometer 1 %s 48000\n" % days_ago(1).isoformat())
        self.escort(reminders=text)
        status, out, err = self.run_odovant("due", "1")
        self.assertEqual(status, 3)
        self.assertRegex(out, r"(?m)^1 +Ford Escort +due +48,000 +48,000 ")
        self.assertEqual([line.split(":")[:2] for line in err.splitlines()],
                         [["Odovant.due", "3"], ["Odovant.due", "4"], ["Odovant.due", "5"],
                          ["Odovant.due", "6"]], err)
        self.assertIn("Odovant.due:3: the date '2026-02-30' is not a date written YYYY-MM-DD", err)
        self.assertIn("Odovant.due:5: the vehicle '9' is not one of 1 to 5", err)
        # Changing the file keeps the lines that do not read, for the user to mend.
        status, out, err = self.run_odovant("remind", "1", "--every-months", "12")
        self.assertEqual(status, 0)
        self.assertEqual(out, "A service of vehicle 1 (Ford Escort) falls due every 12 months "
                              "after the last.\n")
        with open(os.path.join(self.directory, REMINDERS), encoding="utf-8") as changed:
            self.assertEqual(changed.read(), text.replace("months 1 6", "months 1 12"))
        status, out, err = self.run_odovant("remind", "1", "--show")
        self.assertEqual(status, 0)
        self.assertEqual(out, "Vehicle 1 (Ford Escort):\n"
                              "  Maintenance interval: 3,000 miles (from the sheet)\n"
                              "  Months between services: 12\n"
                              "  Odometer readings:\n"
                              "    %s  48,000\n" % days_ago(1).isoformat())
        status, out, err = self.run_odovant("remind", "1", "--no-months")
        self.assertEqual(status, 0)
        with open(os.path.join(self.directory, REMINDERS), encoding="utf-8") as changed:
            self.assertNotIn("months 1 12", changed.read())
        self.assertEqual(self.run_odovant("remind", "1", "--every-months", "2", "--no-months")[0], 2)
        self.assertEqual(self.run_odovant("remind", "1", "--every-months", "0")[0], 2)

    def test_two_runs_at_once_lose_neither_line(self):
        self.escort()
        processes = []
        for slot in range(1, 6):
            processes.append(subprocess.Popen(
                [PROGRAM, "remind", str(slot), "--every-months", str(slot)], cwd=self.directory,
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE))
            for _ in range(4):
                processes.append(subprocess.Popen(
                    [PROGRAM, "odometer", str(slot), "50000"], cwd=self.directory,
                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE))
        for process in processes:
            err = process.stderr.read()
            process.stderr.close()
            self.assertEqual(process.wait(timeout=120), 0, err)
        with open(os.path.join(self.directory, REMINDERS), encoding="utf-8") as result:
            lines = [line for line in result.read().splitlines() if not line.startswith("#")]
        self.assertEqual(sorted(lines), sorted(
            ["months %d %d" % (slot, slot) for slot in range(1, 6)]
            + ["odometer %d %s 50000" % (slot, TODAY.isoformat())
               for slot in range(1, 6) for _ in range(4)]))
        self.assertEqual(sorted(os.listdir(self.directory)),
                         sorted([files.NAMES, log_name(1), sheet_name(1), REMINDERS]))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
