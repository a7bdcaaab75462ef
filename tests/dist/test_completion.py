"""The bash completion, run in a bash without the bash-completion package:
what it offers where, checked against the program's own --help."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import helptext  # noqa: E402

PROGRAM = None
COMPLETION = None


def words_of(line):
    """COMP_WORDS as bash makes them: split at blanks, and "=" a word of
    its own; a line ending in a blank starts a new, empty word."""
    words = []
    for word in line.split():
        words += [part for part in re.split(r"(=)", word) if part]
    if line.endswith(" "):
        words.append("")
    return words


def complete(line, directory=None):
    """What the completion offers for LINE, the cursor at its end."""
    script = r'''
source "$1"
COMP_CWORD=$2
shift 2
COMP_WORDS=("$@")
_odovant odovant "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
'''
    words = words_of(line)
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, "bash", COMPLETION,
                             str(len(words) - 1)] + words, cwd=directory,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=30)
    if result.returncode != 0 or result.stderr:
        raise AssertionError("completing %r: status %d, %s" % (line, result.returncode,
                                                                result.stderr.decode()))
    return sorted(word for word in result.stdout.decode().split("\n") if word)


class Completion(unittest.TestCase):
    def test_offers_the_words_each_place_takes(self):
        # The commands as the program's help lists them.
        commands = sorted(helptext.commands(PROGRAM))
        cases = [
            ("odovant ", commands),
            ("odovant ex", ["export"]),
            ("odovant -C /tmp ", commands),
            ("odovant --directory=/tmp ", commands),
            ("odovant --printer lpr ", commands),
            ("odovant export ", ["1", "2", "3", "4", "5"]),
            ("odovant -C /tmp report ", ["1", "2", "3", "4", "5"]),
            ("odovant import --dry-run ", ["1", "2", "3", "4", "5"]),
            ("odovant import --format lubelogger ", ["1", "2", "3", "4", "5"]),
            ("odovant import --format=lubelogger ", ["1", "2", "3", "4", "5"]),
            ("odovant export 1 --format ", ["csv", "json", "lubelogger"]),
            ("odovant export 1 --format=", ["csv", "json", "lubelogger"]),
            ("odovant export 1 --format=j", ["json"]),
            ("odovant import 1 --format ", ["csv", "lubelogger"]),
            ("odovant import 1 --date-order ", ["dmy", "mdy", "ymd"]),
            ("odovant import 1 -d ", [",", ";", "tab"]),
            ("odovant import -n -f lubelogger ", ["1", "2", "3", "4", "5"]),
            ("odovant export -f ", ["csv", "json", "lubelogger"]),
            # Values only where the command has the option.
            ("odovant report 1 -f ", []),
            ("odovant export 1 -d ", []),
            ("odovant export 1 --date-order ", []),
            ("odovant export 1 ", []),
            ("odovant report 2 ", []),
            ("odovant list ", []),
            ("odovant frobnicate ", []),
            ("odovant due ", ["1", "2", "3", "4", "5"]),
            ("odovant due 1 3 ", ["1", "2", "3", "4", "5"]),
            ("odovant due --format ", ["json", "text"]),
            ("odovant due --mileage ", ["1=", "2=", "3=", "4=", "5="]),
            ("odovant remind ", ["1", "2", "3", "4", "5"]),
            ("odovant remind 1 ", []),
            ("odovant odometer --date 2026-01-01 ", ["1", "2", "3", "4", "5"]),
            ("odovant odometer 1 ", []),
            ("odovant odometer 1 -d ", []),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(complete(line), expected)

    def test_offers_files_and_directories_where_they_go(self):
        with tempfile.TemporaryDirectory() as directory:
            os.mkdir(os.path.join(directory, "cars"))
            with open(os.path.join(directory, "service.csv"), "w"):
                pass
            cases = [
                ("odovant import 1 ", ["cars", "service.csv"]),
                ("odovant import 1 --format lubelogger s", ["service.csv"]),
                ("odovant export 1 --output ", ["cars", "service.csv"]),
                ("odovant -C ", ["cars"]),
                ("odovant -Cc", ["-Ccars"]),
                ("odovant --directory ", ["cars"]),
                ("odovant import 1 service.csv ", []),
                ("odovant due --ics ", ["cars", "service.csv"]),
            ]
            for line, expected in cases:
                with self.subTest(line=line):
                    self.assertEqual(complete(line, directory), expected)

    def test_offers_every_option_the_help_shows_and_no_other(self):
        shown = helptext.options_by_command(PROGRAM)
        offered = {None: complete("odovant -")}
        for command in helptext.commands(PROGRAM):
            offered[command] = complete("odovant %s -" % command)
        for command, options in shown.items():
            # Options before the command are offered there, the command's
            # own after it.
            elsewhere = offered[None] if command else sum(offered.values(), [])
            for option in options:
                with self.subTest(command=command, option=option):
                    self.assertIn(option, offered[command] + elsewhere)
            for option in offered[command]:
                with self.subTest(command=command, offered=option):
                    self.assertIn(option, options + shown[None])


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    COMPLETION = os.path.abspath(sys.argv.pop(1))
    unittest.main()
