"""A build tree of the project's own, configured from scratch and built,
for the checks of what a user installs."""

import os
import re
import subprocess


def run(command, cwd=None, check=True, umask=-1):
    """(status, standard output, standard error) of COMMAND, run under UMASK
    when one is given; fails the test with both outputs when CHECK and the
    command fails."""
    result = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=1800, umask=umask)
    out, err = result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")
    if check and result.returncode != 0:
        raise AssertionError("%s exited with %d\n%s\n%s" % (" ".join(command), result.returncode,
                                                           out, err))
    return result.returncode, out, err


def configure(source, tree, *options, fresh=True):
    """Configures TREE from SOURCE; returns what cmake wrote on standard
    error. A fresh configuration forgets the options of an earlier run but
    keeps what was compiled."""
    return run(["cmake"] + (["--fresh"] if fresh else []) + ["-S", source, "-B", tree]
               + list(options))[2]


def build(tree):
    """Builds TREE with the two jobs ctest gives the test."""
    run(["cmake", "--build", tree, "-j", "2"])


def cache(tree):
    """The cache entries of TREE: {name: value}."""
    entries = {}
    with open(os.path.join(tree, "CMakeCache.txt"), encoding="utf-8") as text:
        for line in text:
            match = re.match(r"^([\w-]+):\w+=(.*)$", line)
            if match:
                entries[match.group(1)] = match.group(2)
    return entries


def sections(program):
    """The names of the ELF sections of PROGRAM."""
    return set(re.findall(r"\]\s+(\.\S+)", run(["readelf", "-S", "-W", program])[1]))


def is_dynamic(program):
    return "(NEEDED)" in run(["readelf", "-d", "-W", program])[1]
