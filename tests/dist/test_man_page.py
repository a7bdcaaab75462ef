"""The man page as man shows it: no warnings, the sections a reader looks
for, and everything the program itself offers or reads described in it."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import helptext  # noqa: E402
import odovantfiles  # noqa: E402

PROGRAM = None
MAN_PAGE = None
SOURCES = None

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "FILES", "ENVIRONMENT",
            "EXIT STATUS", "EXAMPLES", "SEE ALSO"]


def render(page, warnings=False):
    """(text, warnings) of `man -l PAGE`, 80 columns wide, unhyphenated."""
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANROFFOPT="-rHY=0")
    env.pop("MANPAGER", None)
    env.pop("PAGER", None)
    command = ["man"] + (["--warnings"] if warnings else []) + ["-E", "UTF-8", "-l", page]
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=env, timeout=60)
    if result.returncode != 0:
        raise AssertionError("man exited with %d: %s" % (result.returncode, result.stderr))
    return result.stdout.decode("utf-8"), result.stderr.decode("utf-8")


def sections(text):
    """{heading: body} of a rendered page."""
    found = {}
    heading = None
    for line in text.splitlines():
        if re.match(r"^[A-Z][A-Z ]+$", line):
            heading = line.strip()
            found[heading] = ""
        elif heading:
            found[heading] += line + "\n"
    return found


class ManPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.text, cls.warnings = render(MAN_PAGE, warnings=True)
        cls.sections = sections(cls.text)

    def test_renders_without_warnings(self):
        self.assertEqual(self.warnings, "")
        self.assertRegex(" ".join(self.sections["NAME"].split()), r"^odovant - \w")

    def test_has_the_sections_in_order(self):
        headings = [h for h in self.sections if h in SECTIONS]
        self.assertEqual(headings, SECTIONS)

    def test_names_the_version_the_program_reports(self):
        version = subprocess.run([PROGRAM, "--version"], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, timeout=30).stdout.decode().split()
        self.assertEqual(version[0], "odovant")
        footer = self.text.rstrip().splitlines()[-1].split()
        self.assertEqual(footer[:2], ["odovant", version[1]])

    def test_describes_every_option_the_help_shows(self):
        described = self.sections["OPTIONS"]
        for command, shown in helptext.options_by_command(PROGRAM).items():
            for option in shown:
                with self.subTest(command=command, option=option):
                    self.assertTrue(re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(option),
                                              described), "not described under OPTIONS")

    def test_describes_every_command(self):
        synopsis = self.sections["SYNOPSIS"]
        for command in helptext.commands(PROGRAM):
            with self.subTest(command=command):
                self.assertRegex(synopsis, r"\] %s\b" % command)
                self.assertRegex(self.sections["COMMANDS"], r"(?m)^       %s\b" % command)

    def test_lists_every_data_file_with_its_record_length(self):
        files = " ".join(self.sections["FILES"].split()).lower()
        for name, length in sorted(odovantfiles.RECORD_LENGTHS.items()):
            if re.search(r"[2-5](file|stat)", name):
                continue  # "Car1File.001 to Car5File.001" stands for them
            with self.subTest(file=name):
                entry = re.search(r"%s\b.*?(\d+) bytes" % re.escape(name), files)
                self.assertIsNotNone(entry, files)
                self.assertEqual(int(entry.group(1)), length)
        for name in ("odovant.prn", "car1file.001-journal"):
            self.assertIn(name, files)

    def test_describes_every_variable_the_program_reads(self):
        read = set()
        for root, _, names in os.walk(SOURCES):
            for name in names:
                with open(os.path.join(root, name), encoding="utf-8") as source:
                    read |= set(re.findall(r'getenv\("(\w+)"\)', source.read()))
        # The locale's variables are read by setlocale.
        described = self.sections["ENVIRONMENT"]
        for variable in sorted(read | {"ODOVANT_DIR", "ODOVANT_PRINTER", "TERM", "LANG", "LC_ALL",
                                       "LC_CTYPE"}):
            with self.subTest(variable=variable):
                self.assertRegex(described, r"(?m)^       (\S+, )*%s\b" % variable)

    def test_examples_show_each_use(self):
        examples = self.sections["EXAMPLES"]
        for shown in ("export 1", "--dry-run", "report 1", "lp -d", "odovant -C"):
            with self.subTest(example=shown):
                self.assertIn(shown, examples)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    MAN_PAGE = os.path.abspath(sys.argv.pop(1))
    SOURCES = os.path.abspath(sys.argv.pop(1))
    unittest.main()
