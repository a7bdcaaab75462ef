"""What the program's own --help says: its commands and the options of each,
so that the man page and the completion are checked against the real thing."""

import re
import subprocess

# An entry of the "Options:" part: "  -f, --format FORMAT  what it does" or
# "      --cut  what it does"; its description may run on below, indented
# further.
OPTION_ENTRY = re.compile(r"^ {2,6}(?:(-[A-Za-z])(?:, |\s|$))?(--[a-z][a-z0-9-]*)?")


def help_text(program, *args):
    """Standard output of `program ARGS --help`, which must succeed."""
    result = subprocess.run([program, *args, "--help"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    if result.returncode != 0 or not result.stdout.strip():
        raise AssertionError("%s --help exited with %d and printed %r, %r" % (
            " ".join([program, *args]), result.returncode, result.stdout, result.stderr))
    return result.stdout.decode("utf-8")


def options(text):
    """Every option the "Options:" part of a help text lists."""
    part = re.search(r"(?ms)^Options:\n(.*?)(?:^\S|\Z)", text)
    if not part:
        raise AssertionError("no Options: in\n" + text)
    found = set()
    for line in part.group(1).splitlines():
        entry = OPTION_ENTRY.match(line)
        if entry:
            found |= {option for option in entry.groups() if option}
    return sorted(found)


def commands(program):
    """The commands the "Commands:" part of `odovant --help` lists, one a
    line: two blanks, the name, blanks, what it does."""
    text = help_text(program)
    part = re.search(r"(?ms)^Commands:\n(.*?)(?:^\S|\Z)", text)
    if not part:
        raise AssertionError("no Commands: in\n" + text)
    return re.findall(r"(?m)^  ([a-z]+)  ", part.group(1))


def options_by_command(program):
    """{None: the options of `odovant --help`, command: those of
    `odovant COMMAND --help`}."""
    found = {None: options(help_text(program))}
    for command in commands(program):
        found[command] = options(help_text(program, command))
    return found
