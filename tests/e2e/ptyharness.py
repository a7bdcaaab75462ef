"""Runs the program in a pseudo-terminal and reads its screen through pyte.

The screen is an independent terminal emulator, so a test sees what a user
would see, not what the program believes it drew.
"""

import collections
import copy
import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time

import pyte
from pyte.screens import Char

# ANSI colour names as pyte gives them, by ANSI number, and the CGA colour
# number of each.
ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
CGA_FROM_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

Cell = collections.namedtuple("Cell", Char._fields + ("blink",))
Cell.__new__.__defaults__ = ("default", "default", False, False, False, False, False, False)

FULL_BLOCK = "\u2588"


class Shown(collections.namedtuple("Shown", "glyph fg bg blink")):
    """What a cell shows, in the program's terms: the glyph, the CGA
    foreground 0-15 (None for the terminal's default), the CGA background 0-7
    and blink.

    A steady full block in one of the eight dark colours and a blank on a
    background of that colour are the same cell: the program sends such
    blocks as blanks, since many fonts leave thin gaps between blocks."""

    __slots__ = ()

    def solid_colour(self):
        """The colour a steady dark full block shows, else None."""
        if self.glyph == FULL_BLOCK and not self.blink and self.fg is not None and self.fg < 8:
            return self.fg
        return None

    def __eq__(self, other):
        if not isinstance(other, tuple):
            return NotImplemented
        if tuple(self) == tuple(other):
            return True
        if not isinstance(other, Shown):
            return False
        for block, blank in ((self, other), (other, self)):
            colour = block.solid_colour()
            if colour is not None and blank.glyph == " " and not blank.blink and blank.bg == colour:
                return True
        return False

    def __ne__(self, other):
        equal = self.__eq__(other)
        return equal if equal is NotImplemented else not equal

    __hash__ = tuple.__hash__


ALTERNATE_SCREEN = 1049


class CgaScreen(pyte.Screen):
    """A pyte screen that also keeps blink, tells bright colours apart and
    has an alternate screen.

    pyte drops SGR 5 and 25 and never clears its bold flag on SGR 30-37, so
    the attributes the program uses are handled here. Mode 1049 works as in
    xterm: entering saves the cursor and shows a clear alternate screen,
    leaving brings back the ordinary screen and its cursor as they were.
    """

    def __init__(self, columns, lines):
        self.ordinary = None  # (buffer, cursor) while the alternate screen shows
        super().__init__(columns, lines)

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private") and ALTERNATE_SCREEN in modes:
            modes = tuple(mode for mode in modes if mode != ALTERNATE_SCREEN)
            if self.ordinary is None:
                self.ordinary = (self.buffer, copy.copy(self.cursor))
                self.buffer = collections.defaultdict(
                    lambda: pyte.screens.StaticDefaultDict(self.default_char))
                self.dirty.update(range(self.lines))
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private") and ALTERNATE_SCREEN in modes:
            modes = tuple(mode for mode in modes if mode != ALTERNATE_SCREEN)
            if self.ordinary is not None:
                self.buffer, cursor = self.ordinary
                self.cursor.x, self.cursor.y = cursor.x, cursor.y
                self.cursor.attrs = cursor.attrs
                self.ordinary = None
                self.dirty.update(range(self.lines))
        super().reset_mode(*modes, **kwargs)

    def erase_in_display(self, how=0, *args, **kwargs):
        """Erases as xterm does: every cell of the rows concerned, those never
        written included (pyte itself only erases the cells it has stored)."""
        if how == 0:
            rows = range(self.cursor.y + 1, self.lines)
        elif how == 1:
            rows = range(self.cursor.y)
        else:
            rows = range(self.lines)
        for y in rows:
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = self.cursor.attrs
        self.dirty.update(rows)
        if how in (0, 1):
            self.erase_in_line(how)

    @property
    def default_char(self):
        return Cell(data=" ", fg="default", bg="default", reverse=pyte.modes.DECSCNM in self.mode)

    def reset(self):
        super().reset()
        self.cursor.attrs = self.default_char

    def select_graphic_rendition(self, *attrs, **_):
        cell = self.cursor.attrs
        for code in attrs or (0,):
            if code == 0:
                cell = self.default_char
            elif 30 <= code <= 37:
                cell = cell._replace(fg=ANSI_NAMES[code - 30], bold=False)
            elif 90 <= code <= 97:
                cell = cell._replace(fg=ANSI_NAMES[code - 90], bold=True)
            elif code == 39:
                cell = cell._replace(fg="default", bold=False)
            elif 40 <= code <= 47:
                cell = cell._replace(bg=ANSI_NAMES[code - 40])
            elif code == 49:
                cell = cell._replace(bg="default")
            elif code == 5:
                cell = cell._replace(blink=True)
            elif code == 25:
                cell = cell._replace(blink=False)
            elif code == 1:
                cell = cell._replace(bold=True)
            elif code == 22:
                cell = cell._replace(bold=False)
            elif code == 7:
                cell = cell._replace(reverse=True)
            elif code == 27:
                cell = cell._replace(reverse=False)
        self.cursor.attrs = cell


class StoredEraseScreen(CgaScreen):
    """The same screen with pyte's own erasure of the display, which changes
    only the cells pyte has stored (those written since the screen was made,
    a line deletion bringing in rows with none): a cell never written keeps
    the default colours, where a terminal shows the erasure's background."""

    erase_in_display = pyte.Screen.erase_in_display


class PtyProgram:
    """A program running in a pseudo-terminal of the given size.

    Use it as a context manager: the child is killed at the end if it is
    still running.
    """

    def __init__(self, argv, cwd, rows=25, cols=80, env=None, preexec=None, term="xterm",
                 locale="C.UTF-8"):
        """preexec, when given, runs in the child just before the program
        starts (to lower its privileges or limit its file sizes, say).

        The terminal type and the locale are the test's own, never what the
        test was started with: TERM is term (unset when None) and LC_ALL is
        locale, every other locale variable removed. A locale that is not
        UTF-8 makes the screen read bytes as ISO-8859-1, as an 8-bit
        terminal does."""
        self.rows = rows
        self.cols = cols
        self.screen = CgaScreen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.utf8 = locale is None or "utf" in locale.lower().replace("-", "")
        if not self.utf8:
            self.stream.select_other_charset("@")
        self.output = bytearray()
        self.status = None
        environment = dict(os.environ if env is None else env)
        for name in list(environment):
            if name == "LANG" or name == "LANGUAGE" or name.startswith("LC_"):
                del environment[name]
        if locale is not None:
            environment["LC_ALL"] = locale
        if term is None:
            environment.pop("TERM", None)
        else:
            environment["TERM"] = term
        size = struct.pack("HHHH", rows, cols, 0, 0)
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, size)
                os.chdir(cwd)
                if preexec is not None:
                    preexec()
                os.execve(argv[0], argv, environment)
            finally:
                os._exit(127)
        self.pid = pid
        self.fd = fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, size)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                os.waitpid(self.pid, 0)
            except ChildProcessError:
                pass
            self.status = -signal.SIGKILL
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1

    def pump(self, seconds=0.0):
        """Reads what the program writes, for up to seconds (at least once)."""
        until = time.monotonic() + seconds
        while True:
            left = max(0.0, until - time.monotonic())
            ready, _, _ = select.select([self.fd], [], [], min(left, 0.05))
            if ready:
                try:
                    data = os.read(self.fd, 65536)
                except OSError:  # EIO: the program has closed the terminal
                    data = b""
                if not data:
                    return False
                self.output.extend(data)
                self.stream.feed(data)
            elif time.monotonic() >= until:
                return True

    def type(self, text):
        data = text.encode("utf-8") if isinstance(text, str) else text
        # A pty takes a few kilobytes at a time; keep reading meanwhile so
        # that the program is never stuck writing to a full terminal.
        while data:
            _, ready, _ = select.select([], [self.fd], [], 0.05)
            if ready:
                written = os.write(self.fd, data[:512])
                data = data[written:]
            else:
                self.pump(0.0)

    def settle(self, quiet=0.15, timeout=10.0):
        """Reads until the program has written nothing for quiet seconds
        (it waits for a key, or sleeps); False on a timeout."""
        until = time.monotonic() + timeout
        while time.monotonic() < until:
            mark = len(self.output)
            if not self.pump(quiet):
                return True
            if len(self.output) == mark:
                return True
        return False

    def answer(self, text, prompt=None, row=None, col=None, timeout=10.0):
        """Waits for a prompt (anywhere, or at row, col), then types text
        and ENTER."""
        if prompt is not None and not self.wait_for_text(prompt, row, col, timeout):
            raise AssertionError("no %r on the screen:\n%s" % (prompt, self.screen_text()))
        self.settle()
        self.type(text + "\r")

    def screen_text(self):
        return "\n".join(self.screen.display)

    def cells(self):
        """Every cell of the screen, row by row, as Shown values."""
        return [[self.cell(row, col) for col in range(1, self.cols + 1)]
                for row in range(1, self.rows + 1)]

    def terminal_modes(self):
        """The terminal's current modes (termios attributes), read through
        the slave side of the pseudo-terminal."""
        request = getattr(termios, "TIOCGPTN", 0x80045430)  # Linux
        number = struct.unpack("I", fcntl.ioctl(self.fd, request, b"\0" * 4))[0]
        slave = os.open("/dev/pts/%d" % number, os.O_RDWR | os.O_NOCTTY)
        try:
            return termios.tcgetattr(slave)
        finally:
            os.close(slave)

    def resize(self, rows, cols):
        self.rows, self.cols = rows, cols
        self.screen.resize(rows, cols)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def wait_until(self, predicate, timeout=10.0):
        """Pumps output until predicate() holds; False on a timeout."""
        until = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() >= until:
                return False
            if not self.pump(0.05) and not predicate():
                return predicate()
        return True

    def wait_for_text(self, text, row=None, col=None, timeout=10.0):
        """Waits until text shows at row, col (1-based), or anywhere."""
        if row is None:
            return self.wait_until(lambda: any(text in line for line in self.screen.display), timeout)
        return self.wait_until(lambda: self.text_at(row, col, len(text)) == text, timeout)

    def text_at(self, row, col, length):
        line = self.screen.display[row - 1]
        return line[col - 1:col - 1 + length]

    def cell(self, row, col):
        """The cell at row, col (1-based) in the program's colour terms."""
        char = self.screen.buffer[row - 1][col - 1]
        fg = None
        if char.fg in ANSI_NAMES:
            fg = CGA_FROM_ANSI[ANSI_NAMES.index(char.fg)] + (8 if char.bold else 0)
        bg = CGA_FROM_ANSI[ANSI_NAMES.index(char.bg)] if char.bg in ANSI_NAMES else None
        return Shown(char.data, fg, bg, bool(getattr(char, "blink", False)))

    def cursor(self):
        """The terminal cursor as (row, col), 1-based."""
        return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    def wait_exit(self, timeout=10.0):
        """Waits for the program to end, reading its output; returns the
        wait status, or None on a timeout."""
        until = time.monotonic() + timeout
        while self.status is None:
            self.pump(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = status
                break
            if time.monotonic() >= until:
                return None
        self.pump(0.1)
        return self.status


class Display:
    """A second pseudo-terminal that only shows output: given to a program
    as its standard output while it reads its keys from another one."""

    def __init__(self, rows=25, cols=80):
        self.rows, self.cols = rows, cols
        self.screen = CgaScreen(cols, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.output = bytearray()
        self.fd, self.slave = os.openpty()
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def close(self):
        for fd in (self.fd, self.slave):
            if fd >= 0:
                os.close(fd)
        self.fd = self.slave = -1

    # Reading works as for the program's own terminal.
    pump = PtyProgram.pump
    settle = PtyProgram.settle
    wait_until = PtyProgram.wait_until
    wait_for_text = PtyProgram.wait_for_text
    text_at = PtyProgram.text_at
    cell = PtyProgram.cell
    cursor = PtyProgram.cursor
    screen_text = PtyProgram.screen_text


def fresh_terminal_modes():
    """The modes of a pseudo-terminal nobody has changed."""
    master, slave = os.openpty()
    try:
        return termios.tcgetattr(slave)
    finally:
        os.close(master)
        os.close(slave)


def unprivileged():
    """A child set-up that drops root's privileges (user and group nobody),
    so that file permissions hold; None when not running as root."""
    if os.geteuid() != 0:
        return None
    user = group = 65534

    def set_up():
        os.setgroups([])
        os.setgid(group)
        os.setuid(user)
    return set_up


def unprivileged_ids():
    """The user and group the unprivileged child runs as."""
    return (65534, 65534) if os.geteuid() == 0 else (os.geteuid(), os.getegid())
