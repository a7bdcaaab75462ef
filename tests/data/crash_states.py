"""Power loss, tested: every state of the files a crash can leave, and the
next start's recovery on each.

Each kind of write (an entry, a correction, the sheet, a name, the colours,
an import, a deletion, a printout) is run once with a preload library
(fs_trace.cpp) that records the file-system operations the program makes in
its directory: openings, writes with their offsets and bytes, truncations,
syncs of files and of the directory, removals and renames. Replaying the
trace, every moment between two operations is a crash point, and at each one
the states a conservative model of a POSIX file system allows are built:

- what was synced stays (a file's bytes and length after its fsync or
  fdatasync; a directory's entries after its fsync);
- each write since the last sync of its file may be lost, land whole, land
  cut at any sector (its first sectors only), or leave only the file's new
  length with zeros in the new part; each lands or not independently of
  the others (any order); a truncation since the last sync lands or not;
- each creation, rename or removal since the directory's last sync lands or
  not.

Where the combinations are too many (an import's seven runs between two
syncs), a fixed number of them is drawn (a fixed seed) beside the all-lost
and all-landed ones. On each distinct state the next start runs (the
screens' start-up for the colours, `list` for everything else, which opens
every vehicle's files and the names), twice. Then every data file must hold
one of the contents it held between writes in the uninterrupted run (its
old or its new bytes, or absent where the run made or removed it), every
count whole, no journal that guards a write left beside an existing file,
and the second recovery must change nothing. For the printout, every byte of
the printer file must be the byte the run wrote there or a zero, and the
data files untouched.

Usage: crash_states.py PROGRAM FS_TRACE_LIBRARY [-v]
"""

import hashlib
import itertools
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import crashharness as harness  # noqa: E402
import odovantfiles as files  # noqa: E402
import test_crash  # noqa: E402

SECTOR = 512
# States drawn per crash point where the combinations are more.
DRAWN = 24
VERBOSE = "-v" in sys.argv


class Trace:
    """The operations of one run, in order, from the preload library's
    lines."""

    def __init__(self, text):
        self.ops = []
        for line in text.splitlines():
            word, _, rest = line.partition(" ")
            if word == "open":
                fd, ino, is_dir, path = rest.split(" ", 3)
                self.ops.append(("open", int(fd), int(ino), is_dir == "1", path))
            elif word == "write":
                fd, offset, data = rest.split(" ", 2)
                self.ops.append(("write", int(fd), int(offset), bytes.fromhex(data)))
            elif word == "truncate":
                fd, length = rest.split(" ")
                self.ops.append(("truncate", int(fd), int(length)))
            elif word in ("sync", "close"):
                self.ops.append((word, int(rest)))
            elif word == "unlink":
                self.ops.append(("unlink", rest))
            elif word == "rename":
                old, new = rest.split(" ")
                self.ops.append(("rename", old, new))


def apply_write(content, offset, data):
    content = bytearray(content)
    if len(content) < offset:
        content.extend(bytes(offset - len(content)))
    content[offset:offset + len(data)] = data
    return bytes(content)


def apply_truncate(content, length):
    return content[:length] if length <= len(content) else content + bytes(length - len(content))


def write_choices(offset, data):
    """What a write not yet synced may leave: nothing, all of it, its first
    sectors, or only the length it gave the file."""
    choices = [None, ("write", offset, data)]
    end = offset + len(data)
    first_boundary = (offset // SECTOR + 1) * SECTOR
    if first_boundary < end:
        choices.append(("write", offset, data[:first_boundary - offset]))
    choices.append(("extend", end))
    return choices


class Model:
    """The file system as the trace leaves it: the durable state and what is
    not yet synced, per file and for the directory."""

    def __init__(self, before):
        # Files by identity (their inode); names to identities.
        self.durable = {}
        self.current = {}
        self.pending = {}
        self.durable_names = {}
        self.names = {}
        self.pending_dir = []
        self.fds = {}
        for name, (ino, data) in before.items():
            self.durable[ino] = self.current[ino] = data
            self.pending[ino] = []
            self.durable_names[name] = self.names[name] = ino

    def step(self, op):
        kind = op[0]
        if kind == "open":
            _, fd, ino, is_dir, path = op
            self.fds[fd] = "dir" if is_dir else ino
            if not is_dir and self.names.get(path) != ino:
                # Made by this opening (O_EXCL: nothing of that name before).
                self.durable.setdefault(ino, b"")
                self.current[ino] = b""
                self.durable[ino] = b""
                self.pending[ino] = []
                self.names[path] = ino
                self.pending_dir.append(("create", path, ino))
        elif kind == "write":
            _, fd, offset, data = op
            ino = self.fds[fd]
            self.current[ino] = apply_write(self.current[ino], offset, data)
            self.pending[ino].append(write_choices(offset, data))
        elif kind == "truncate":
            _, fd, length = op
            ino = self.fds[fd]
            self.current[ino] = apply_truncate(self.current[ino], length)
            self.pending[ino].append([None, ("truncate", length)])
        elif kind == "sync":
            target = self.fds[op[1]]
            if target == "dir":
                self.durable_names = dict(self.names)
                self.pending_dir = []
            else:
                self.durable[target] = self.current[target]
                self.pending[target] = []
        elif kind == "close":
            self.fds.pop(op[1], None)
        elif kind == "unlink":
            self.names.pop(op[1], None)
            self.pending_dir.append(("unlink", op[1]))
        elif kind == "rename":
            self.names[op[2]] = self.names.pop(op[1])
            self.pending_dir.append(("rename", op[1], op[2]))

    def state_now(self):
        """The files as the run sees them (everything landed)."""
        return {name: self.current[ino] for name, ino in self.names.items()}

    def crash_states(self, rng):
        """The states a crash at this moment may leave: name -> bytes."""
        name_sets = []
        count = len(self.pending_dir)
        subsets = (itertools.product([False, True], repeat=count) if count <= 4 else
                   [[i < k for i in range(count)] for k in range(count + 1)])
        for chosen in subsets:
            names = dict(self.durable_names)
            for landed, op in zip(chosen, self.pending_dir):
                if not landed:
                    continue
                if op[0] == "create":
                    names[op[1]] = op[2]
                elif op[0] == "unlink":
                    names.pop(op[1], None)
                elif op[1] in names:
                    names[op[2]] = names.pop(op[1])
            name_sets.append(names)
        states = []
        for names in name_sets:
            inos = sorted(set(names.values()))
            per_file = [list(itertools.product(*self.pending[ino])) if self.pending[ino] else [()]
                        for ino in inos]
            total = 1
            for options in per_file:
                total *= len(options)
            if total <= DRAWN * 4:
                combinations = itertools.product(*per_file)
            else:
                drawn = [tuple(options[0] for options in per_file),
                         tuple(options[-1] for options in per_file)]
                drawn += [tuple(rng.choice(options) for options in per_file) for _ in range(DRAWN)]
                combinations = drawn
            for combination in combinations:
                contents = {}
                for ino, choices in zip(inos, combination):
                    content = self.durable[ino]
                    for choice in choices:
                        if choice is None:
                            continue
                        if choice[0] == "write":
                            content = apply_write(content, choice[1], choice[2])
                        elif choice[0] == "extend":
                            content = content.ljust(choice[1], b"\0")
                        else:
                            content = apply_truncate(content, choice[1])
                    contents[ino] = content
                states.append({name: contents[ino] for name, ino in names.items()})
        return states


def in_progress(state, name):
    """Whether a journal beside `name` guards a write still in progress (one
    the next opening rolls back)."""
    journal = state.get(name + harness.JOURNAL_SUFFIX)
    return journal is not None and harness.rolls_back(journal, state.get(name))


def stored(data):
    """An empty file and no file read alike: nothing stored."""
    return data or None


def clean_moments(model, trace, before_files):
    """Per data file, its content at every moment of the uninterrupted run
    when no journal guards a write to it: a list of (moment, content), the
    moment being the number of operations done. And the files at the end."""
    states = [dict(before_files)]
    for op in trace.ops:
        model.step(op)
        states.append(model.state_now())
    data_names = {n for state in states for n in state if not n.endswith(harness.JOURNAL_SUFFIX)}
    moments = {name: [] for name in data_names}
    for moment, state in enumerate(states):
        for name in data_names:
            if not in_progress(state, name):
                moments[name].append((moment, stored(state.get(name))))
    return moments, states[-1]


def quiet(op):
    """An operation that changes nothing on the disk and says nothing of the
    run's progress: opening the directory to sync it, closing a file."""
    return op[0] == "close" or (op[0] == "open" and op[3])


def allowed(moments, trace, point):
    """What a file may hold after a crash once `point` operations are done.
    A write may have been reported done once the run went on to another
    operation after the moment its journal stopped guarding it: from then on
    it must stay, so the file holds the content of the last moment between
    writes before that operation, or a later one."""
    before = [i for i in range(1, point) if not quiet(trace.ops[i - 1])]
    reported = before[-1] if before else 0
    allowed_now = {}
    for name, clean in moments.items():
        last = max([m for m, _ in clean if m <= reported], default=0)
        allowed_now[name] = {content for m, content in clean if m >= last}
    return allowed_now


def materialize(directory, state):
    for name, data in state.items():
        with open(os.path.join(directory, name), "wb") as handle:
            handle.write(data)


def recover(program, directory, colours):
    if colours:
        result = subprocess.run([program], cwd=directory, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    else:
        result = subprocess.run([program, "list"], cwd=directory, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    if b"Sanitizer" in result.stderr or b"runtime error" in result.stderr:
        raise AssertionError(result.stderr.decode("utf-8", "replace"))
    return result.stderr


def read_all(directory):
    found = {}
    for name in os.listdir(directory):
        with open(os.path.join(directory, name), "rb") as handle:
            found[name] = handle.read()
    return found


def check_state(program, work, state, kind, moments, final, colours, printout):
    """The faults found in one crash state after the next start."""
    directory = tempfile.mkdtemp(dir=work)
    try:
        materialize(directory, state)
        problems = []
        rolled = 0
        if printout:
            printed = state.get(files.PRINTER, b"")
            wrote = final.get(files.PRINTER, b"")
            if len(printed) > len(wrote) or any(
                    b not in (0, wrote[i]) for i, b in enumerate(printed)):
                problems.append("the printer file holds bytes the run never wrote there")
            for name, data in state.items():
                if name != files.PRINTER and kind.before.get(name) != data:
                    problems.append("%s changed by a printout" % name)
            return problems, rolled
        rolled = sum(1 for n in state if n.endswith(harness.JOURNAL_SUFFIX)
                     and n[:-len(harness.JOURNAL_SUFFIX)] in state
                     and in_progress(state, n[:-len(harness.JOURNAL_SUFFIX)]))
        recover(program, directory, colours)
        after = read_all(directory)
        for name, data in after.items():
            if name.endswith(harness.JOURNAL_SUFFIX):
                if name[:-len(harness.JOURNAL_SUFFIX)] in after and in_progress(
                        after, name[:-len(harness.JOURNAL_SUFFIX)]):
                    problems.append("a journal that guards a write left beside its file: " + name)
                continue
            if name == files.PRINTER:
                continue
            length = files.RECORD_LENGTHS.get(name.lower())
            if length is None and name.lower().startswith("veh"):
                length = files.SHEET_LENGTH
            if length and len(data) % length:
                problems.append("%s holds %d bytes, not whole records" % (name, len(data)))
            if name in moments and stored(data) not in moments[name]:
                problems.append("%s holds neither its old nor its new bytes (%d bytes)"
                                % (name, len(data)))
        for name, contents in moments.items():
            if name not in after and None not in contents and name != files.PRINTER:
                problems.append("%s is missing" % name)
        recover(program, directory, colours)
        if read_all(directory) != after:
            problems.append("a second recovery changed the files (a journal applied twice)")
        return problems, rolled
    finally:
        shutil.rmtree(directory)


def late_problem_file(work):
    """The import's CSV file with one more row, its mileage unreadable: the
    problem is found after the records of the rows before it went into the
    log, which must be cut back to its old length."""
    path = os.path.join(work, "late-problem.csv")
    with open(test_crash.import_file(work), encoding="utf-8") as good:
        rows = good.read()
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(rows + "3001,many,1/1/91,Service 3001,,,1,,,,\n")
    return path


def kinds(work):
    all_kinds = test_crash.kinds(work)
    printout = test_crash.Kind("printout", test_crash.base_files(),
                               test_crash.TITLE + ["6", "1", "p", "", "r"] + test_crash.FAREWELL,
                               None, files.PRINTER, [])
    late = late_problem_file(work)
    # The same rows into a vehicle without a log (the log made, then kept),
    # and with the problem at the end into both (nothing kept, the log made
    # for it removed again).
    into_new = test_crash.Kind("import into no log", test_crash.base_files(), [], None,
                               files.log_name(2), [],
                               arguments=["import", "2", test_crash.import_file(work)])
    refused = test_crash.Kind("import refused late", test_crash.base_files(test_crash.LONG_LOG),
                              [], None, files.log_name(1), [], arguments=["import", "1", late])
    refused.status = 1
    refused_new = test_crash.Kind("import refused, no log", test_crash.base_files(), [], None,
                                  files.log_name(2), [], arguments=["import", "2", late])
    refused_new.status = 1
    return all_kinds + [printout, into_new, refused, refused_new]


def run_kind(program, shim, work, kind, rng):
    directory = tempfile.mkdtemp(dir=work)
    files.write_files(directory, kind.before)
    before = {name: (os.stat(os.path.join(directory, name)).st_ino, data)
              for name, data in kind.before.items()}
    trace_path = os.path.join(work, "trace-" + kind.name.replace(" ", "-"))
    env = dict(os.environ, LD_PRELOAD=shim, ODOVANT_FS_TRACE=trace_path,
               ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
    text = "".join(line + "\n" for line in kind.lines).encode("utf-8")
    result = subprocess.run([program] + list(kind.arguments), cwd=directory, input=text, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    if result.returncode != getattr(kind, "status", 0):
        raise AssertionError("%s: the traced run ended with %d: %s"
                             % (kind.name, result.returncode, result.stderr))
    with open(trace_path) as handle:
        trace = Trace(handle.read())
    shutil.rmtree(directory)

    moments, final = clean_moments(Model(before), trace, kind.before)
    model = Model(before)
    seen = set()
    tally = {"operations": len(trace.ops), "states": 0, "distinct": 0, "rolled back": 0,
             "faults": 0}
    problems = []
    colours = kind.name == "colours"
    printout = kind.name == "printout"
    if getattr(kind, "status", 0):
        # Refused: the uninterrupted run leaves the files as they were.
        def kept(state):
            return {n: stored(d) for n, d in state.items()
                    if not n.endswith(harness.JOURNAL_SUFFIX) and stored(d) is not None}
        if kept(final) != kept(kind.before):
            problems.append((["the refused run changed the files"],
                             {n: len(d or b"") for n, d in final.items()}))
    for point in range(len(trace.ops) + 1):
        if point > 0:
            model.step(trace.ops[point - 1])
            if quiet(trace.ops[point - 1]):
                continue  # the same states as before it
        may_hold = allowed(moments, trace, point)
        for state in model.crash_states(rng):
            tally["states"] += 1
            key = hashlib.sha256(repr((sorted(state.items()), sorted(
                (n, sorted(v, key=lambda c: c or b"")) for n, v in may_hold.items())))
                .encode()).digest()
            if key in seen:
                continue
            seen.add(key)
            tally["distinct"] += 1
            found, rolled = check_state(program, work, state, kind, may_hold, final, colours,
                                        printout)
            tally["rolled back"] += rolled
            if found:
                tally["faults"] += 1
                problems.append((found, {n: len(d) for n, d in state.items()}))
    return tally, problems, trace


def main():
    program, shim = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rng = random.Random(18)
    failed = False
    with tempfile.TemporaryDirectory() as work:
        print("%-24s %10s %8s %9s %11s %7s" % ("kind of write", "operations", "states", "distinct",
                                              "rolled back", "faults"))
        for kind in kinds(work):
            tally, problems, trace = run_kind(program, shim, work, kind, rng)
            print("%-24s %10d %8d %9d %11d %7d" % (kind.name, tally["operations"], tally["states"],
                                                  tally["distinct"], tally["rolled back"],
                                                  tally["faults"]))
            if VERBOSE:
                for op in trace.ops:
                    print("    ", op[:3] if op[0] == "write" else op)
            for found, sizes in problems[:5]:
                failed = True
                print("  FAULT: %s in a state of %s" % ("; ".join(found), sizes))
            failed = failed or bool(problems)
            if kind.name != "printout" and tally["distinct"] < 2:
                print("  FAULT: no crash state other than the start was explored")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
