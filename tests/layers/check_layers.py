#!/usr/bin/env python3
"""Checks that every include in src/ points down the layers, or into its
own directory, and never up or sideways between screens.

The build links each layer on its own (tests/layers/link_checks.cmake), which
finds a call into a layer it may not use; this check finds what a link cannot
see: an include, whose inline code or types need no symbol, such as one
screen including another's header.

    check_layers.py SRC_DIR [LINK_TABLE]
                                checks the sources; lists every fault. With
                                LINK_TABLE (the build's layer table, one
                                "layer: uses..." line a layer), also that the
                                build links the layers as this table allows
    check_layers.py --self-test checks that faults are found, on a small tree
"""

import os
import re
import sys
import tempfile

SCREENS = ["app", "log", "analysis", "sheet", "names"]

# What each directory may include besides itself, from the bottom up.
MAY_INCLUDE = {
    "base": [],
    "data": ["base"],
    "console": ["base"],
    "commands": ["base", "data"],
    "ui": ["base", "data", "console"],
    **{screen: ["base", "data", "console", "ui"] for screen in SCREENS},
    "program": ["base", "data", "console", "ui", "commands"] + SCREENS,
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def faults(src):
    found = []
    for directory in sorted(os.listdir(src)):
        path = os.path.join(src, directory)
        if not os.path.isdir(path):
            continue
        if directory not in MAY_INCLUDE:
            found.append("%s/: a directory the layer table does not know; add it to %s"
                         % (directory, os.path.basename(__file__)))
            continue
        allowed = set(MAY_INCLUDE[directory]) | {directory}
        for root, _, names in os.walk(path):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp", ".h.in")):
                    continue
                file_path = os.path.join(root, name)
                with open(file_path, encoding="utf-8") as handle:
                    text = handle.read()
                for match in INCLUDE.finditer(text):
                    target = match.group(1)
                    line = text.count("\n", 0, match.start()) + 1
                    where = "%s:%d" % (os.path.relpath(file_path, src), line)
                    if "/" not in target:
                        found.append('%s: "%s" names no directory' % (where, target))
                        continue
                    layer = target.split("/", 1)[0]
                    if layer not in MAY_INCLUDE:
                        found.append('%s: "%s" is in no known layer' % (where, target))
                    elif layer not in allowed:
                        found.append('%s: %s/ may not include "%s"' % (where, directory, target))
    return found


def table_faults(link_table):
    """Where the build's table (what each layer's library is linked to)
    differs from MAY_INCLUDE."""
    linked = {}
    with open(link_table, encoding="utf-8") as handle:
        for line in handle:
            if line.strip():
                layer, _, uses = line.partition(":")
                linked[layer.strip()] = set(uses.split())
    found = []
    for layer in sorted(set(linked) | set(MAY_INCLUDE)):
        if layer not in linked:
            found.append("%s: in %s but no library of the build" % (layer, os.path.basename(__file__)))
        elif layer not in MAY_INCLUDE:
            found.append("%s: a library of the build that %s does not know"
                         % (layer, os.path.basename(__file__)))
        elif linked[layer] != set(MAY_INCLUDE[layer]):
            found.append("%s: the build links %s, the include table allows %s"
                         % (layer, sorted(linked[layer]), sorted(MAY_INCLUDE[layer])))
    return found


def self_test():
    tree = {
        "base/format.h": "",
        "data/records.h": '#include "base/format.h"\n',
        "data/bad.cpp": '#include "console/screen.h"\n',  # up
        "commands/export.cpp": '#include "data/records.h"\n#include "ui/session.h"\n',  # up
        "commands/list.cpp": '#include "console/console.h"\n',  # the console
        "log/history.cpp": '#include "ui/session.h"\n#include "analysis/cost.h"\n',  # sideways
        "program/main.cpp": '#include "log/history.h"\n#include "commands/export.h"\n',
        "console/screen.h": '  #  include "base/format.h"\n',
        "ui/session.h": '#include "console/console.h"\n#include "program/flow.h"\n',  # up
        "extra/thing.h": "",  # unknown directory
    }
    with tempfile.TemporaryDirectory() as src:
        for name, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
            with open(os.path.join(src, name), "w", encoding="utf-8") as handle:
                handle.write(text)
        found = faults(src)
        # The build's table: ui linked to commands, no library for names, an
        # extra one.
        table = os.path.join(src, "layer_table.txt")
        with open(table, "w", encoding="utf-8") as handle:
            for layer, uses in MAY_INCLUDE.items():
                if layer == "ui":
                    uses = uses + ["commands"]
                if layer != "names":
                    handle.write("%s: %s\n" % (layer, " ".join(uses)))
            handle.write("extra: base\n")
        found += table_faults(table)
    expected = [
        "extra: a library of the build that check_layers.py does not know",
        "names: in check_layers.py but no library of the build",
        "ui: the build links ['base', 'commands', 'console', 'data']",
        'commands/export.cpp:2: commands/ may not include "ui/session.h"',
        'commands/list.cpp:1: commands/ may not include "console/console.h"',
        'data/bad.cpp:1: data/ may not include "console/screen.h"',
        "extra/: a directory the layer table does not know",
        'log/history.cpp:2: log/ may not include "analysis/cost.h"',
        'ui/session.h:2: ui/ may not include "program/flow.h"',
    ]
    missing = [e for e in expected if not any(f.startswith(e) for f in found)]
    extra = [f for f in found if not any(f.startswith(e) for e in expected)]
    for fault in missing:
        print("not found: " + fault)
    for fault in extra:
        print("found wrongly: " + fault)
    return 1 if missing or extra else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    found = faults(sys.argv[1])
    if len(sys.argv) == 3:
        found += table_faults(sys.argv[2])
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
