"""The program's data files as bytes, built independently of the program,
and ways to run the program on piped input and to check what it left.

Everything here follows the stored formats: MBF single numbers, 2-byte
integers, fixed-width code page 437 texts stored left- or right-justified,
and records of 10, 33, 144 and 304 bytes.
"""

import os
import resource
import shutil
import signal
import struct
import subprocess
import tempfile
import unittest

SETTINGS = "Odovant.INI"
NAMES = "CARNAMES.001"
PRINTER = "Odovant.PRN"

COLOUR_SET = bytes([0x01, 0x00, 0x04, 0x00, 0x17, 0x00, 0x14, 0x00, 0x10, 0x00])
MONOCHROME_SET = bytes([0x00, 0x00, 0x07, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00])

LOG_LENGTH = 144
SHEET_LENGTH = 304
NAME_LENGTH = 33

RECORD_LENGTHS = {SETTINGS.lower(): 10, NAMES.lower(): NAME_LENGTH}
for _slot in range(1, 6):
    RECORD_LENGTHS["car%dfile.001" % _slot] = LOG_LENGTH
    RECORD_LENGTHS["veh%dstat.001" % _slot] = SHEET_LENGTH


def log_name(slot):
    return "Car%dFile.001" % slot


def sheet_name(slot):
    return "Veh%dStat.001" % slot


def single(value):
    """The value rounded to the nearest single-precision number."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def mbf(value):
    """The 4 stored bytes of a number."""
    value = single(value)
    if value == 0 or abs(value) < 2.0 ** -126:
        return bytes(4)
    bits = struct.unpack("<I", struct.pack("<f", value))[0]
    sign = bits >> 31
    exponent = (bits >> 23) & 0xFF
    fraction = bits & 0x7FFFFF
    assert exponent + 2 <= 255, "too large to store"
    return bytes([fraction & 0xFF, (fraction >> 8) & 0xFF,
                  (sign << 7) | ((fraction >> 16) & 0x7F), exponent + 2])


def mbf_value(data):
    """The value of 4 stored bytes (exact, as a Python float)."""
    if data[3] == 0:
        return 0.0
    fraction = ((data[2] & 0x7F) << 16) | (data[1] << 8) | data[0]
    magnitude = (2 ** 23 + fraction) * 2.0 ** (data[3] - 152)
    return -magnitude if data[2] & 0x80 else magnitude


def cp437(text):
    """A text as code page 437 bytes; bytes pass unchanged."""
    return text if isinstance(text, bytes) else text.encode("cp437")


def left(text, width):
    data = cp437(text)[:width]
    return data + b" " * (width - len(data))


def right(text, width):
    data = cp437(text)[:width]
    return b" " * (width - len(data)) + data


def name_record(text):
    return left(text, NAME_LENGTH)


def entry_record(mileage=0, date="", description="", dealer="", location="", cost=0,
                 doc1="", type1="", doc2="", type2=""):
    """A maintenance record as the entry form stores it: date and document
    numbers right-justified."""
    data = (mbf(mileage) + right(date, 8) + left(description, 50) + left(dealer, 25)
            + left(location, 25) + mbf(cost) + right(doc1, 6) + left(type1, 8)
            + right(doc2, 6) + left(type2, 8))
    assert len(data) == LOG_LENGTH
    return data


def corrected_record(mileage=0, date="", description="", dealer="", location="", cost=0,
                     doc1="", type1="", doc2="", type2=""):
    """A maintenance record as the correction stores it: every text
    left-justified."""
    data = (mbf(mileage) + left(date, 8) + left(description, 50) + left(dealer, 25)
            + left(location, 25) + mbf(cost) + left(doc1, 6) + left(type1, 8)
            + left(doc2, 6) + left(type2, 8))
    assert len(data) == LOG_LENGTH
    return data


# The sheet's items in record order: (name, width or "number", right-justified).
SHEET_ITEMS = [
    ("make", 12, False), ("year", 2, False), ("model", 16, False), ("body", 4, False),
    ("vin", 18, False), ("license", 7, False), ("state", 2, False), ("weight", 6, True),
    ("warranty", 10, False), ("interval", "number", False), ("purchase_mileage", "number", False),
    ("options", 50, False), ("dealer", 20, False), ("dealer_address", 20, False),
    ("salesman", 20, False), ("purchase_date", 8, False), ("purchase_cost", "number", False),
    ("lender", 20, False), ("lender_address", 20, False), ("rate", 5, False),
    ("sale_date", 8, True), ("sale_price", "number", False), ("buyer", 20, False),
    ("buyer_address", 20, False),
]


def sheet_record(unset=b" ", **items):
    """A sheet record with the given items; the others 0 and their texts
    filled with unset (blanks, or zero bytes where a never-saved sheet
    kept them)."""
    data = b""
    for name, width, justified_right in SHEET_ITEMS:
        value = items.pop(name, None)
        if width == "number":
            data += mbf(value or 0)
        elif value is None:
            data += unset * width
        else:
            data += (right if justified_right else left)(value, width)
    assert not items, "unknown items: %r" % items
    assert len(data) == SHEET_LENGTH
    return data


def is_idle_journal(name, data):
    """A journal that guards nothing: a run keeps one beside a vehicle's file
    from its first write until it closes the vehicle (version 0 at byte 16:
    the write it guarded is done)."""
    return (name.endswith("-journal") and data[:16] == b"Odovant journal\n"
            and data[16:20] == b"\0\0\0\0")


def read_files(directory):
    """Every regular file of the directory, idle journals left out: name ->
    bytes."""
    files = {}
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        if os.path.isfile(path):
            with open(path, "rb") as handle:
                data = handle.read()
            if not is_idle_journal(name, data):
                files[name] = data
    return files


def tree(root):
    """Every regular file under root (symbolic links left out): relative
    path -> bytes."""
    found = {}
    for top, _, names in os.walk(root):
        for name in names:
            path = os.path.join(top, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as handle:
                    found[os.path.relpath(path, root)] = handle.read()
    return found


class DataDirectoryCase(unittest.TestCase):
    """A test with a scratch root of its own, removed after it, holding the
    data directory `data` (self.directory), empty at the start."""

    def setUp(self):
        holder = tempfile.TemporaryDirectory()
        self.addCleanup(holder.cleanup)
        self.root = holder.name
        self.directory = os.path.join(self.root, "data")
        os.mkdir(self.directory)


def run_command(program, arguments, cwd, env=None, stdin=None, preexec=None, timeout=120):
    """Runs the program with the given arguments as a user would from cwd,
    ODOVANT_DIR taken out of the environment unless env sets it; returns
    the CompletedProcess with standard output and error as bytes."""
    environment = {k: v for k, v in os.environ.items() if k != "ODOVANT_DIR"}
    environment.update(env or {})
    return subprocess.run([program] + list(arguments), cwd=cwd, env=environment, input=stdin,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=preexec,
                          timeout=timeout)


def write_files(directory, files):
    for name, data in files.items():
        with open(os.path.join(directory, name), "wb") as handle:
            handle.write(data)


def describe_difference(expected, actual):
    """A short account of how two file maps differ, for a failing check."""
    lines = []
    for name in sorted(set(expected) | set(actual)):
        want, got = expected.get(name), actual.get(name)
        if want == got:
            continue
        if want is None:
            lines.append("%s: not expected, holds %d bytes" % (name, len(got)))
        elif got is None:
            lines.append("%s: missing, expected %d bytes" % (name, len(want)))
        else:
            first = next((i for i in range(min(len(want), len(got))) if want[i] != got[i]),
                         min(len(want), len(got)))
            lines.append("%s: %d bytes, expected %d; first difference at byte %d: %r / %r"
                         % (name, len(got), len(want), first, got[first:first + 16],
                            want[first:first + 16]))
    return "\n".join(lines)


def whole_records(files):
    """Files whose length is not a whole number of records."""
    bad = []
    for name, data in files.items():
        length = RECORD_LENGTHS.get(name.lower())
        if length and len(data) % length:
            bad.append("%s holds %d bytes" % (name, len(data)))
    return bad


def file_size_limit(limit):
    """A child set-up that limits the size of every file the child writes,
    as a disk with no room left past that size; writes past it fail with
    EFBIG instead of raising SIGXFSZ."""
    def set_up():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return set_up


def run_lines(program, directory, lines, preexec=None, timeout=60, env=None):
    """Runs the program on piped input, one typed answer a line; returns
    (exit status, final screen text). The program draws nothing while it
    runs and prints its final screen at the end."""
    text = "".join(line + "\n" for line in lines)
    result = subprocess.run([program], cwd=directory, input=text.encode("utf-8"),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            preexec_fn=preexec, timeout=timeout, env=env)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr


def control_problems(output):
    """What in a byte stream bound for a terminal is not text, a known
    escape sequence, a bell or a cursor motion (BS, CR, LF): raw control
    bytes, C1 controls, DEL, broken UTF-8, unknown sequences. The known CSI
    sequences are cursor positions, rows, columns and relative moves,
    colours, erasing (lines, characters, the display), modes, deleting
    lines (rows that scrolled are moved, not drawn again), the scroll
    margins, the window size request and the cursor style."""
    problems = []
    i = 0
    data = bytes(output)
    while i < len(data):
        byte = data[i]
        if byte == 0x1B:
            if i + 1 < len(data) and data[i + 1] == ord("["):
                j = i + 2
                while j < len(data) and (0x30 <= data[j] <= 0x3F):
                    j += 1
                if j < len(data) and data[j] in b"HGdABCDmJKXhlMrt":
                    i = j + 1
                    continue
                if data[j:j + 2] == b" q":  # the cursor style (DECSCUSR)
                    i = j + 2
                    continue
            problems.append("escape sequence %r at %d" % (data[i:i + 12], i))
            i += 1
            continue
        if byte < 0x20:
            if byte not in (0x07, 0x08, 0x0A, 0x0D):
                problems.append("control byte %#04x at %d" % (byte, i))
            i += 1
            continue
        if byte == 0x7F:
            problems.append("DEL at %d" % i)
            i += 1
            continue
        if byte < 0x80:
            i += 1
            continue
        length = 2 if byte >> 5 == 0b110 else 3 if byte >> 4 == 0b1110 else 4 if byte >> 3 == 0b11110 else 0
        try:
            character = data[i:i + length].decode("utf-8") if length else None
        except UnicodeDecodeError:
            character = None
        if character is None or len(character) != 1:
            problems.append("broken UTF-8 %r at %d" % (data[i:i + 4], i))
            i += 1
            continue
        if 0x80 <= ord(character) <= 0x9F:
            problems.append("C1 control U+%04X at %d" % (ord(character), i))
        i += length
    return problems


def chromium():
    """The browser the report tests print with, found on PATH (None when
    there is none)."""
    return shutil.which("chromium") or shutil.which("chromium-browser")


def chromium_flags(profile):
    """Headless Chromium's flags for a test: a profile of its own, nothing
    fetched in the background, and the sandbox off only for root (Chromium
    refuses to start as root with it)."""
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    return flags
