"""What the crash and two-runs harnesses share: the rollback journal as the
program stores it (read and written here without the program's code), a run
killed at a chosen moment, and the time budget of a harness.

The journal of a data file is the file's name with "-journal" appended,
beside it (integers little-endian):

    0    16 bytes  "Odovant journal\\n"
    16   4         format version: 2 while it guards a write, 0 once the
                   write is done (1: the same without the write id, left by
                   an older program)
    20   4         the record length of the file
    24   8         the file's length before the write
    32   8         the offset of the saved bytes
    40   8         n, the number of saved bytes
    (version 2 only:)
    48   8         the write's id
    56   8         the file's length after the write (0: not known)
    64   8         c, the bytes of the check
    72   8         FNV-1a (64 bits) of the c bytes from the offset after the
                   write: a file that holds them (and the new length) is
                   not rolled back, the write having finished
    80   n         the saved bytes (48 in version 1)
    80+n 8         FNV-1a (64 bits) of everything before it
Bytes after the check are left from a longer journal written before and are
not part of it. A run keeps an idle journal beside a vehicle's file while it
has the vehicle open.
"""

import os
import random
import signal
import struct
import subprocess
import tempfile
import time

MAGIC = b"Odovant journal\n"
JOURNAL_SUFFIX = "-journal"


def fnv1a(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value ^= byte
        value = (value * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


def encode_journal(record_length, old_length, offset, saved, version=2, write_id=7,
                   new_length=0, check_size=0, new_check=0):
    head = MAGIC + struct.pack("<IIQQQ", version, record_length, old_length, offset, len(saved))
    if version != 1:
        head += struct.pack("<QQQQ", write_id, new_length, check_size, new_check)
    body = head + saved
    return body + struct.pack("<Q", fnv1a(body))


def read_journal(data):
    """What a whole journal that guards a write says (a dict), None for one
    cut short, damaged or idle, which rolls nothing back."""
    if len(data) < 56 or not data.startswith(MAGIC):
        return None
    version, _, old_length, offset, count = struct.unpack("<IIQQQ", data[16:48])
    header = {1: 48, 2: 80}.get(version)
    if header is None or header + count + 8 > len(data):
        return None
    end = header + count
    if struct.unpack("<Q", data[end:end + 8])[0] != fnv1a(data[:end]):
        return None
    journal = {"old_length": old_length, "offset": offset, "saved": data[header:end],
               "new_length": 0, "check_size": 0, "new_check": 0}
    if version == 2:
        _, journal["new_length"], journal["check_size"], journal["new_check"] = struct.unpack(
            "<QQQQ", data[48:80])
    return journal


def decode_journal(data):
    """(old length, offset, saved bytes) of a whole journal that guards a
    write; None for one cut short, damaged or idle."""
    journal = read_journal(data)
    return None if journal is None else (journal["old_length"], journal["offset"],
                                         journal["saved"])


def write_complete(data, file_bytes):
    """Whether the file holds the state the journal's write leaves: then the
    write finished and stands (it is not rolled back)."""
    journal = read_journal(data)
    if journal is None or not journal["new_length"] or file_bytes is None:
        return False
    offset, size = journal["offset"], journal["check_size"]
    return (len(file_bytes) == journal["new_length"] and offset + size <= len(file_bytes)
            and fnv1a(file_bytes[offset:offset + size]) == journal["new_check"])


def rolls_back(data, file_bytes):
    """Whether the next opening rolls the file back with this journal."""
    return decode_journal(data) is not None and not write_complete(data, file_bytes)


def is_idle(data):
    return data.startswith(MAGIC) and data[16:20] == b"\0\0\0\0"


def journals(directory):
    """The journals in a directory that guard something (idle ones left
    out): data file name -> journal bytes."""
    found = {}
    for name in os.listdir(directory):
        if name.endswith(JOURNAL_SUFFIX):
            with open(os.path.join(directory, name), "rb") as handle:
                data = handle.read()
            if not is_idle(data):
                found[name[:-len(JOURNAL_SUFFIX)]] = data
    return found


def soak_seconds(default):
    """The time budget of a harness: ODOVANT_SOAK_SECONDS when set (a longer
    soak), otherwise the default that keeps the test command bounded."""
    value = os.environ.get("ODOVANT_SOAK_SECONDS")
    return float(value) if value else default


def seed():
    """ODOVANT_SOAK_SEED repeats a failing run; otherwise a fresh seed, which
    every failure message shows."""
    value = os.environ.get("ODOVANT_SOAK_SEED")
    return int(value) if value else random.SystemRandom().randrange(1 << 32)


class Run:
    """The program on piped input (all answers given at once), to be killed
    with SIGKILL at a moment of the caller's choosing."""

    def __init__(self, program, directory, lines, env=None, keep_input=False, arguments=()):
        """keep_input: the input stays open after the answers (the run waits
        at its next prompt) until close_input(). arguments: a command and its
        arguments, for a command instead of the screens."""
        text = "".join(line + "\n" for line in lines).encode("utf-8")
        self.errors = tempfile.TemporaryFile()
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen([program] + list(arguments), cwd=directory, stdin=subprocess.PIPE,
                                        stdout=self.output, stderr=self.errors, env=env)
        self.started = time.monotonic()
        self.process.stdin.write(text)
        self.process.stdin.flush()
        if not keep_input:
            self.close_input()
        self.killed = False

    def give(self, lines):
        """Types more answers into an input kept open."""
        self.process.stdin.write("".join(line + "\n" for line in lines).encode("utf-8"))
        self.process.stdin.flush()

    def waiting_for_input(self, timeout=10.0):
        """Waits until the run is blocked reading its standard input (it has
        read every answer given so far); False when that cannot be seen."""
        until = time.monotonic() + timeout
        while time.monotonic() < until:
            try:
                with open("/proc/%d/syscall" % self.process.pid) as handle:
                    fields = handle.read().split()
            except OSError:
                return False
            # read(0, ...): syscall 0 on x86-64, 63 on arm64.
            if len(fields) > 1 and fields[0] in ("0", "63") and int(fields[1], 16) == 0:
                return True
            time.sleep(0.002)
        return False

    def close_input(self):
        self.process.stdin.close()

    def kill_after(self, seconds):
        """Kills the run after seconds, unless it has ended by then."""
        try:
            self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            self.kill()

    def kill_when_journal(self, directory, delay):
        """Kills the run delay seconds after a journal shows in the directory
        (in the middle of a write); lets it end if none shows."""
        self._kill_when(lambda: any(name.endswith(JOURNAL_SUFFIX)
                                    for name in os.listdir(directory)), delay)

    def kill_when_changed(self, directory, names, delay):
        """Kills the run delay seconds after one of the named files changes
        (its length or time of change): in the middle of a write, journal
        or not; lets it end if none changes."""
        def look():
            seen = []
            for name in names:
                try:
                    info = os.stat(os.path.join(directory, name))
                    seen.append((info.st_size, info.st_mtime_ns, info.st_ino))
                except FileNotFoundError:
                    seen.append(None)
            return seen
        first = look()
        self._kill_when(lambda: look() != first, delay)

    def _kill_when(self, happened, delay, limit=20.0):
        until = time.monotonic() + limit
        while self.process.poll() is None and time.monotonic() < until:
            if happened():
                if delay:
                    time.sleep(delay)
                break
        self.kill()

    def kill(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.killed = self.process.wait() == -signal.SIGKILL
        self.process.wait()

    def wait(self, timeout=60):
        return self.process.wait(timeout)

    def stderr(self):
        """What the run wrote on its standard error (once it has ended)."""
        return self._collect()[1]

    def screen(self):
        """The final screen the run printed (once it has ended)."""
        return self._collect()[0].decode("utf-8", "replace")

    def _collect(self):
        if not self.output.closed:
            self.output.seek(0)
            self.errors.seek(0)
            self.collected = (self.output.read(), self.errors.read())
            self.output.close()
            self.errors.close()
        return self.collected

    def elapsed(self):
        return time.monotonic() - self.started
