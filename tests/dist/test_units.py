"""The daily reminder's systemd user units: systemd-analyze verify accepts
them (and refuses a broken copy), and the service's command, run as systemd
would run it, sends the desktop notification exactly when `odovant due`
exits 3."""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import odovantfiles as files  # noqa: E402

PROGRAM = None
SERVICE = None  # as configured in the build tree
TIMER = None
MAN_PAGE = None


def unit_setting(text, key):
    values = re.findall(r"(?m)^%s=(.*)$" % key, text)
    assert len(values) == 1, (key, values)
    return values[0]


def service_command(service_text, program):
    """ExecStart as the argument list systemd makes of it, the installed
    program replaced by the one under test. Only what this unit uses of
    systemd's quoting: shell-like quotes, and "$$" for "$"."""
    words = shlex.split(unit_setting(service_text, "ExecStart").replace("$$", "$"))
    assert words[-1].endswith("/odovant"), words
    return words[:-1] + [program]


class Units(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="odovant-units-")
        self.addCleanup(shutil.rmtree, self.work)
        with open(SERVICE, encoding="utf-8") as unit:
            self.service = unit.read()
        with open(TIMER, encoding="utf-8") as unit:
            self.timer = unit.read()

    def verify(self, units):
        """(status, output) of systemd-analyze verify --user on the units
        {file name: text}, the program under test in the service."""
        if not shutil.which("systemd-analyze"):
            self.skipTest("systemd-analyze is not installed (Debian package systemd)")
        directory = os.path.join(self.work, "units")
        os.makedirs(directory, exist_ok=True)
        for name, text in units.items():
            with open(os.path.join(directory, name), "w", encoding="utf-8") as unit:
                unit.write(text.replace(re.search(r" (\S+/odovant)$", self.service,
                                                  re.M).group(1), PROGRAM))
        # Documentation=man:odovant(1) is looked up with man.
        manual = os.path.join(self.work, "man", "man1")
        os.makedirs(manual, exist_ok=True)
        shutil.copy(MAN_PAGE, manual)
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = dict(os.environ, MANPATH=os.path.join(self.work, "man"), XDG_RUNTIME_DIR=runtime)
        result = subprocess.run(
            ["systemd-analyze", "verify", "--user"] + [os.path.join(directory, n) for n in units],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
            cwd=directory, timeout=60)
        output = result.stdout.decode("utf-8", "replace")
        if "Failed to initialize manager" in output:
            self.skipTest("systemd-analyze cannot run here: " + output.strip())
        return result.returncode, output

    def test_systemd_analyze_verifies_the_units(self):
        units = {"odovant-due.service": self.service, "odovant-due.timer": self.timer}
        status, output = self.verify(units)
        self.assertEqual((status, output), (0, ""))
        self.assertEqual(unit_setting(self.timer, "OnCalendar"), "daily")
        self.assertEqual(unit_setting(self.timer, "WantedBy"), "timers.target")
        self.assertEqual(unit_setting(self.service, "Type"), "oneshot")

    def test_systemd_analyze_refuses_a_broken_timer(self):
        # The check above can fail: a timer without a valid time is refused.
        broken = {"odovant-due.service": self.service,
                  "odovant-due.timer": self.timer.replace("OnCalendar=daily", "OnCalendar=dayly")}
        status, output = self.verify(broken)
        self.assertNotEqual(status, 0)
        self.assertIn("dayly", output)

    def run_service(self, data, directories=()):
        """Runs the service's command in a home directory holding data, with
        a notify-send that notes its arguments; returns (status, the
        arguments of each notify-send run)."""
        home = os.path.join(self.work, "home")
        shutil.rmtree(home, ignore_errors=True)
        os.makedirs(home)
        files.write_files(home, data)
        for directory in directories:
            os.mkdir(os.path.join(home, directory))
        tools = os.path.join(self.work, "bin")
        os.makedirs(tools, exist_ok=True)
        calls = os.path.join(self.work, "calls")
        if os.path.exists(calls):
            os.remove(calls)
        with open(os.path.join(tools, "notify-send"), "w", encoding="utf-8") as tool:
            tool.write('#!/bin/sh\nfor a; do printf "%%s\\0" "$a"; done >> %s\nprintf "\\001" >> %s\n'
                       % (shlex.quote(calls), shlex.quote(calls)))
        os.chmod(os.path.join(tools, "notify-send"), 0o755)
        env = {"PATH": tools + ":/usr/bin:/bin", "HOME": home, "LC_ALL": "C.UTF-8"}
        result = subprocess.run(service_command(self.service, PROGRAM), cwd=home, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        self.assertNotIn(b"Sanitizer", result.stderr)
        made = []
        if os.path.exists(calls):
            with open(calls, "rb") as noted:
                made = [line.rstrip(b"\0").decode().split("\0") for line in noted.read().split(b"\x01")
                        if line]
        return result.returncode, made

    def test_the_service_notifies_when_a_service_is_due_and_only_then(self):
        due = {files.NAMES: files.name_record("Ford Escort"),
               files.log_name(1): files.entry_record(45500, "1/5/26", "Oil change"),
               files.sheet_name(1): files.sheet_record(interval=3000),
               "Odovant.due": b"odometer 1 2026-01-10 48000\n"}
        status, calls = self.run_service(due)
        self.assertEqual(status, 0)
        self.assertEqual(len(calls), 1, calls)
        self.assertEqual(calls[0][-2], "Service due")
        self.assertRegex(calls[0][-1], r"(?m)^1 +Ford Escort +due +48,000 +48,000 ")

        not_due = dict(due)
        del not_due["Odovant.due"]
        self.assertEqual(self.run_service(not_due), (0, []))

        # A log that cannot be read (a directory in its place): the service
        # fails with the status of `odovant due`, and nothing is sent.
        unreadable = dict(due)
        del unreadable[files.log_name(1)]
        self.assertEqual(self.run_service(unreadable, [files.log_name(1)]), (1, []))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    SERVICE = os.path.abspath(sys.argv.pop(1))
    TIMER = os.path.abspath(sys.argv.pop(1))
    MAN_PAGE = os.path.abspath(sys.argv.pop(1))
    unittest.main()
