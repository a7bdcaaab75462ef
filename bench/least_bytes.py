#!/usr/bin/env python3
"""The least bytes that bring a terminal from one screen to the next, and the
program's own bytes for the same change, side by side.

For each step of a visit (the title, the menu after it, the chooser, the
notices, a history page, a backspace, typed characters) the program runs in
an 80x25 pseudo-terminal read through pyte. The screens before and after the
step, the cursor and the colours in force are taken from pyte, and the least
byte stream for the change is worked out: a dynamic programme over

  - absolute, column, row and relative cursor moves (CSI H, G, d, A, B, C,
    D, the numbers left out where they default), BS, CR and LF (never on
    the last row, where it would scroll);
  - erasures in the colours in force: EL (to the end of the row, to its
    start, the whole row), ECH over a run, ED (the whole display, or from
    the cursor to the end of the display) where it is faithful (below);
  - colour changes (one SGR naming only what changes) and the glyphs' UTF-8
    bytes. No REP.

Its streams draw the rows from top to bottom and each row from left to
right (a row is entered once; its erasures start where the drawing stands,
or cover the whole row or its start on entering it; a whole-display erasure
comes first). That is the least over every such stream, computed exactly;
a stream that went back and forth could only be shorter by the cost of
going back, which is never less than what it saves on these screens.

A stream counts only if it gives the screen after the step both on a
terminal that erases in the colours in force (xterm, VTE, kitty and the
Linux console do, over every cell) and in pyte as it is, whose ED changes
only the cells it has stored: those written since the screen was made
(text, EL, ECH, or an ED over cells already stored). A cell pyte has never
stored stays in the default colours there, and shows the erasure's
background on the terminal: no stream may leave it like that. So the model
knows which cells pyte has stored before each step (a fresh alternate
screen has none; a line deletion brings in rows with none), and an ED
counts only over those; every other cell it covers must still be drawn.

Each least stream is replayed from the screen before the step through both
emulators, the terminal's ED and pyte's own, and must give exactly the
screen after it in each (every glyph, colour, blink and the cursor): the
figures are proved, not estimated. The program's own screens are checked
the same way, in both.

Usage: least_bytes.py [--program build/odovant] [--json out.json] [--show] [--without-ed]
                     [--jobs N]

Needs Python 3 with pyte (Debian's python3-pyte).
"""

import argparse
import copy
import heapq
import json
import os
import shutil
import sys
import tempfile
import types

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

ROWS, COLS = 25, 80
# The deletions weighed side by side (--jobs).
POOL_SIZE = 6
# A cell an ED leaves in pyte's default colours but in the erasure's on a
# terminal: right on neither for any screen the program draws.
DIVERGES = ("\0", "diverges", "diverges", False)
# Whether the least may erase the display (ED); --without-ed leaves it out.
ERASE_DISPLAY = True
ANSI_FROM_CGA = [0, 4, 2, 6, 1, 5, 3, 7]


# ---------------------------------------------------------------- the byte forms

def csi_count(count, final):
    """CSI n final, the 1 left out."""
    return "\x1b[" + ("" if count == 1 else str(count)) + final


def position(row, col):
    if row == 1 and col == 1:
        return "\x1b[H"
    if col == 1:
        return "\x1b[%dH" % row
    if row == 1:
        return "\x1b[;%dH" % col
    return "\x1b[%d;%dH" % (row, col)


_SGR = {}


def sgr(current, wanted):
    """The shortest SGR from current (fg, bg, blink; None unknown) to wanted."""
    if current == wanted:
        return ""
    known = _SGR.get((current, wanted))
    if known is not None:
        return known
    fg, bg, blink = wanted
    params = []
    if current is None or current[0] != fg:
        params.append(str((30 if fg < 8 else 90) + ANSI_FROM_CGA[fg & 7]))
    if current is None or current[1] != bg:
        params.append(str(40 + ANSI_FROM_CGA[bg]))
    if current is None or current[2] != blink:
        params.append("5" if blink else "25")
    text = "\x1b[" + ";".join(params) + "m"
    _SGR[(current, wanted)] = text
    return text


def across(from_col, col):
    """The shortest ways along a row from from_col (None: not known)."""
    if from_col == col:
        return ""
    ways = ["\r" if col == 1 else csi_count(col, "G")]
    if from_col is not None:
        if col > from_col:
            ways.append(csi_count(col - from_col, "C"))
        else:
            ways.append(csi_count(from_col - col, "D"))
            ways.append("\b" * (from_col - col))
    return min(ways, key=len)


def move(frm, to):
    """The shortest cursor move from frm (row, col; col None when not known,
    None when nothing is known) to to."""
    row, col = to
    best = position(row, col)
    if frm is None:
        return best
    from_row, from_col = frm
    if from_row == row:
        return min(best, across(from_col, col), key=len)
    downs = ["\x1b[%dd" % row if row != 1 else "\x1b[d"]
    if row > from_row:
        downs.append(csi_count(row - from_row, "B"))
        downs.append("\n" * (row - from_row))  # lands at most on the last row
    else:
        downs.append(csi_count(from_row - row, "A"))
    for down in downs:
        way = across(from_col, col)
        # A carriage return first, as in CR LF; the order does not matter.
        candidate = way + down if way == "\r" else down + way
        if len(candidate) < len(best):
            best = candidate
    return best


# ---------------------------------------------------------------- the programme

def glyph_bytes(cell):
    return len(cell[0].encode("utf-8"))


def face(cell):
    return (cell[1], cell[2], cell[3])


def is_blank(cell):
    return cell[0] == " "


class Plan:
    """A state's cost and how it was reached (for the stream)."""
    __slots__ = ("cost", "back", "text")

    def __init__(self, cost, back, text):
        self.cost, self.back, self.text = cost, back, text


def relax(table, key, cost, back, text):
    old = table.get(key)
    if old is None or cost < old.cost:
        table[key] = Plan(cost, back, text)


def differing(shown, want):
    return sum(1 for a, b in zip(shown, want) if a != b)


def glyphs_to_write(before, after):
    """The bytes of the glyphs any stream from before to after must write:
    every cell to show a glyph that it does not show yet (an erasure only
    leaves blanks). A lower bound for the drawing."""
    return sum(glyph_bytes(want) for shown_row, want_row in zip(before, after)
               for shown, want in zip(shown_row, want_row)
               if want != shown and not is_blank(want))


def deleted(before, stored, top, by):
    """The screen and its stored cells after CSI by M at row top."""
    moved = (before[:top - 1] + before[top - 1 + by:]
             + [[(" ", None, None, False)] * COLS for _ in range(by)])
    moved_stored = (stored[:top - 1] + stored[top - 1 + by:]
                    + [[False] * COLS for _ in range(by)])
    return moved, moved_stored


def _drawing_after_deletion(job):
    before, stored, after, cursor, attrs, target_cursor, top, by = job
    moved, moved_stored = deleted(before, stored, top, by)
    prefix = move(cursor, (top, 1)) + csi_count(by, "M")
    return prefix + least_drawing(moved, moved_stored, after, (top, 1), attrs, target_cursor)


POOL = None


def least_stream(before, stored, after, cursor, attrs, target_cursor):
    """The least stream (text) from before to after, with or without one
    line deletion first (CSI n M at a row: the rows below it move up by n,
    the n rows that come in at the bottom are the terminal's default cells,
    and the cursor goes to column 1 of that row, as xterm and pyte do).
    stored says, by row and column, which cells pyte has stored (see
    erased_row); the rows a deletion brings in have none.

    A deletion by n rows is tried at the first row of each run of rows that
    it brings closer to what they are to show (fewer cells differ than in
    place): the rows a deletion brings in are never right, so one that
    brings no row closer only adds its bytes. Those are the rows the
    renderer deletes at, too. A deletion whose glyphs still to write (a
    lower bound for what follows it) cannot beat the least found so far is
    passed over. The least is then the least over the drawings below and
    every stream the renderer sends (its deletion comes first, at such a
    row, and it draws the rows in order)."""
    best = least_drawing(before, stored, after, cursor, attrs, target_cursor)
    in_place = [differing(before[r], after[r]) for r in range(ROWS)]
    candidates = []
    for by in range(1, ROWS):
        closer = [r for r in range(1, ROWS - by + 1)
                  if differing(before[r + by - 1], after[r - 1]) < in_place[r - 1]]
        for top in (r for r in closer if r - 1 not in closer):
            moved, _ = deleted(before, stored, top, by)
            prefix = len(move(cursor, (top, 1)) + csi_count(by, "M"))
            candidates.append((prefix + glyphs_to_write(moved, after), top, by))
    candidates.sort()
    # In batches, the most promising first, so that the bound prunes.
    while candidates:
        least = len(best.encode("utf-8"))
        candidates = [c for c in candidates if c[0] < least]
        batch, candidates = candidates[:POOL_SIZE], candidates[POOL_SIZE:]
        if not batch:
            break
        jobs = [(before, stored, after, cursor, attrs, target_cursor, top, by)
                for _, top, by in batch]
        texts = POOL.map(_drawing_after_deletion, jobs) if POOL else map(
            _drawing_after_deletion, jobs)
        for text in texts:
            if len(text.encode("utf-8")) < len(best.encode("utf-8")):
                best = text
    return best


def erased_row(stored_row, erased):
    """A row below the cursor as an ED in the face erased leaves it: the
    erasure's blank where pyte has stored the cell, DIVERGES elsewhere."""
    blank = (" ",) + erased
    return [blank if kept else DIVERGES for kept in stored_row]


def least_drawing(before, stored, after, cursor, attrs, target_cursor):
    """The least stream (text) from before to after that draws the rows.

    before and after are ROWS lists of COLS cells (glyph, fg, bg, blink); the
    before cells in the terminal's default colours have None there. cursor
    and target_cursor are (row, col), 1-based; attrs the (fg, bg, blink) in
    force, or None."""
    blank_faces = {}
    for row in after:
        for cell in row:
            if is_blank(cell):
                blank_faces[face(cell)] = blank_faces.get(face(cell), 0) + 1
    screen_faces = sorted(blank_faces, key=lambda f: -blank_faces[f])[:3]

    # Layer states: (cursor, attrs, erased) -> Plan, where erased is the face
    # the rows still to come were erased to (by ED), or None.
    start = {}
    relax(start, (cursor, attrs, None), 0, None, "")
    for f in screen_faces if ERASE_DISPLAY else []:
        relax(start, (cursor, f, f), len(sgr(attrs, f)) + 4,
              (0, (cursor, attrs, None)), sgr(attrs, f) + "\x1b[2J")
    layers = [start]
    for r in range(1, ROWS + 1):
        layers.append(row_programme(r, before[r - 1], stored[r - 1], after[r - 1], layers[-1],
                                    len(layers) - 1))
    # The final move.
    best, best_key, best_text = None, None, ""
    for key, plan in layers[-1].items():
        text = move(key[0], target_cursor)
        if best is None or plan.cost + len(text) < best:
            best, best_key, best_text = plan.cost + len(text), key, text
    # Walk back.
    pieces = [best_text]
    layer, key = len(layers) - 1, best_key
    while True:
        plan = layers[layer][key]
        pieces.append(plan.text)
        if plan.back is None:
            break
        layer, key = plan.back
    return "".join(reversed(pieces))


def row_programme(r, shown, stored_row, want, entries, layer_index):
    """The states after drawing row r, from the states before it."""
    # The base each entry state sees: the row as shown, or erased by ED.
    result = {}
    by_erased = {}
    for key, plan in entries.items():
        by_erased.setdefault(key[2], []).append((key, plan))
    for erased, states in by_erased.items():
        base = shown if erased is None else erased_row(stored_row, erased)
        if all(base[c] == want[c] for c in range(COLS)):
            # Nothing to draw: the states carry over.
            for key, plan in states:
                relax(result, key, plan.cost, (layer_index, key), "")
            continue
        for key, plan in row_states(r, base, want, states, layer_index).items():
            relax(result, key, plan.cost, plan.back, plan.text)
    return result


def row_states(r, base, want, entries, layer_index):
    cols = range(1, COLS + 1)
    T = [None] + want
    B = [None] + base
    faces = []
    for c in cols:
        if is_blank(T[c]) and face(T[c]) not in faces:
            faces.append(face(T[c]))
    # Where a blank run of each face ends: the ends an erasure may have.
    run_ends = {f: [] for f in faces}
    for c in cols:
        if is_blank(T[c]) and (c == COLS or T[c + 1] != T[c]):
            run_ends[face(T[c])].append(c)
    for f in faces:
        if COLS not in run_ends[f]:
            run_ends[f].append(COLS)

    # Whether a cell shows right as it is, and as a blank of each face.
    shown_right = [False] + [B[c] == T[c] for c in cols] + [False]
    blank_of = {f: [False] + [is_blank(T[c]) and face(T[c]) == f for c in cols] + [False]
                for f in faces}

    def correct(c, cover):
        # cover = (face, last column) of the erasure in force; it starts at
        # or before any column still to be drawn.
        if cover is not None and c <= cover[1]:
            return blank_of[cover[0]][c]
        return shown_right[c]

    def first_wrong(c, cover):
        while c <= COLS and correct(c, cover):
            c += 1
        return c

    # Row states: (c, attrs, cover, erased_below) with the cursor at column
    # c (c == COLS + 1: past the last column, where terminals differ).
    # cover = (face, to) of the last erasure in this row.
    best = {}
    heap = []
    done = {}
    counter = [0]

    def order(key):
        c, _, cover, _ = key
        return (c, -1 if cover is None else cover[1])

    def add(c, attrs, cover, erased, cost, back, text):
        if cover is not None and cover[1] < c:
            cover = None
        key = (c, attrs, cover, erased)
        old = best.get(key)
        if old is None or cost < old.cost:
            best[key] = Plan(cost, back, text)
            counter[0] += 1
            heapq.heappush(heap, (order(key), counter[0], key))

    def entry_starts(cover):
        f = first_wrong(1, cover)
        starts = {f}
        for c in range(1, f):
            if is_blank(T[c]) and (c == 1 or T[c - 1] != T[c]):
                starts.add(c)
        return starts

    for key, plan in entries:
        cursor, attrs, erased = key
        back = (layer_index, key)
        for c in entry_starts(None):
            text = move(cursor, (r, c))
            add(c, attrs, None, erased, plan.cost + len(text), ("entry", back), text)
        # Erasing the whole row, or its start, on entering it: the cursor may
        # land anywhere in the row for that.
        landings = {1, first_wrong(1, None)}
        if cursor is not None and cursor[1] is not None:
            landings.add(min(cursor[1], COLS))
        for x in landings:
            there = move(cursor, (r, x))
            for f in faces:
                for erase, cover in (("\x1b[2K", (f, COLS)), ("\x1b[1K", (f, x))):
                    text = there + sgr(attrs, f) + erase
                    w = first_wrong(1, cover)
                    if w > COLS:
                        relax(done, ((r, x), f, erased), plan.cost + len(text), ("entry", back), text)
                        continue
                    text += move((r, x), (r, w))
                    add(w, f, cover, erased, plan.cost + len(text), ("entry", back), text)

    # Every transition goes to a later column, or at the same column to a
    # cover that reaches further: taken in that order, each state is final
    # when its turn comes.
    finished = set()
    while heap:
        _, _, key = heapq.heappop(heap)
        if key in finished:
            continue
        finished.add(key)
        plan = best[key]
        c, attrs, cover, erased = key
        here = ("row", key, plan)
        if c > COLS:
            relax(done, ((r, None), attrs, erased), plan.cost, here, "")
            continue
        # Draw the cell.
        cell = T[c]
        text = sgr(attrs, face(cell)) + cell[0]
        add(c + 1, face(cell), cover, erased, plan.cost + len(text.encode("utf-8")), here, text)
        if correct(c, cover):
            w = first_wrong(c, cover)
            if w > COLS:
                relax(done, ((r, c), attrs, erased), plan.cost, here, "")
            else:
                for target in {w} | {x for x in range(c + 1, w)
                                     if is_blank(T[x]) and T[x - 1] != T[x]}:
                    text = move((r, c), (r, target))
                    add(target, attrs, cover, erased, plan.cost + len(text), here, text)
        # Erase from here, in the face of one of the row's blank runs.
        for f in faces:
            for end in run_ends[f]:
                if end < c or (cover is not None and cover[1] >= end):
                    continue
                erase = "\x1b[K" if end == COLS else csi_count(end - c + 1, "X")
                text = sgr(attrs, f) + erase
                add(c, f, (f, end), erased, plan.cost + len(text), here, text)
            if ERASE_DISPLAY and erased is None and r < ROWS:
                # To the end of the display: the rows below are erased too.
                text = sgr(attrs, f) + "\x1b[J"
                add(c, f, (f, COLS), f, plan.cost + len(text), here, text)

    # Flatten the row's chains into one piece of text per end state.
    result = {}
    for key, plan in done.items():
        pieces = [plan.text]
        back = plan.back
        while back[0] == "row":
            _, _, p = back
            pieces.append(p.text)
            back = p.back
        result[key] = Plan(plan.cost, back[1], "".join(reversed(pieces)))
    return result


# ---------------------------------------------------------------- pyte screens

def screen_cells(ptyharness, screen):
    """A pyte screen as ROWS lists of (glyph, fg, bg, blink)."""
    holder = types.SimpleNamespace(screen=screen)
    rows = []
    for row in range(1, ROWS + 1):
        line = []
        for col in range(1, COLS + 1):
            shown = ptyharness.PtyProgram.cell(holder, row, col)
            line.append((shown.glyph or " ", shown.fg, shown.bg, shown.blink))
        rows.append(line)
    return rows


def attributes(screen, ptyharness):
    """The colours in force in a pyte screen, or None when any is the
    terminal's default."""
    attrs = screen.cursor.attrs
    if attrs.fg not in ptyharness.ANSI_NAMES or attrs.bg not in ptyharness.ANSI_NAMES:
        return None
    fg = ptyharness.CGA_FROM_ANSI[ptyharness.ANSI_NAMES.index(attrs.fg)] + (8 if attrs.bold else 0)
    bg = ptyharness.CGA_FROM_ANSI[ptyharness.ANSI_NAMES.index(attrs.bg)]
    return (fg, bg, bool(getattr(attrs, "blink", False)))


def stored_cells(screen):
    """Which cells a pyte screen has stored, as ROWS lists of COLS flags."""
    return [[col in screen.buffer[row] for col in range(COLS)] for row in range(ROWS)]


def emulators(ptyharness):
    """The two screens every stream is checked in: the harness's, which
    erases the display as xterm does, and one with pyte's own ED."""
    return ptyharness.CgaScreen(COLS, ROWS), ptyharness.StoredEraseScreen(COLS, ROWS)


def replay(screen, text):
    """Feeds text to a copy of a pyte screen; returns the copy."""
    import pyte
    copied = copy.deepcopy(screen)
    pyte.ByteStream(copied).feed(text.encode("utf-8"))
    return copied


class Steps:
    """Runs the program and measures each step against its least stream."""

    def __init__(self, ptyharness, program, directory, show=False):
        import pyte
        self.show = show
        self.ptyharness = ptyharness
        self.program = ptyharness.PtyProgram([program], directory)
        # The program's output also goes to a screen with pyte's own ED.
        _, self.own = emulators(ptyharness)
        self.own_stream = pyte.ByteStream(self.own)
        self.fed = 0
        self.rows = []

    def settle(self):
        self.program.settle(0.3)
        output = self.program.output
        self.own_stream.feed(bytes(output[self.fed:]))
        self.fed = len(output)

    def step(self, name, action):
        p = self.program
        screens_before = (copy.deepcopy(p.screen), copy.deepcopy(self.own))
        mark = len(p.output)
        action()
        self.settle()
        self.measure(name, len(p.output) - mark, screens_before)

    def measure(self, name, sent, screens_before):
        """screens_before: the screen before the step in the terminal's ED
        and in pyte's own (see emulators)."""
        p = self.program
        terminal_before, own_before = screens_before
        before = screen_cells(self.ptyharness, terminal_before)
        cursor = (terminal_before.cursor.y + 1, terminal_before.cursor.x + 1)
        attrs = attributes(terminal_before, self.ptyharness)
        after = screen_cells(self.ptyharness, p.screen)
        target = p.cursor()
        if screen_cells(self.ptyharness, self.own) != after:
            raise RuntimeError("the program's screen for %r is not the same in pyte's own ED"
                               % name)
        stream = least_stream(before, stored_cells(own_before), after, cursor, attrs, target)
        for screen in (terminal_before, own_before):
            proof = replay(screen, stream)
            if (screen_cells(self.ptyharness, proof) != after
                    or (proof.cursor.y + 1, proof.cursor.x + 1) != target):
                raise RuntimeError("the least stream for %r does not give the screen after it"
                                   % name)
        least = len(stream.encode("utf-8"))
        self.rows.append({"step": name, "bytes": sent, "least": least,
                          "ratio": sent / least if least else 1.0})
        if self.show:
            print("== %s\n  sent:  %r\n  least: %r" % (name, bytes(p.output[-sent:]) if sent else b"",
                                                      stream))

    def close(self):
        self.program.close()


def measure(program, show=False):
    import ptyharness
    import odovantfiles as files
    directory = tempfile.mkdtemp(prefix="odovant-least-")
    try:
        names = [files.name_record(n) for n in ("1990 Sedan", "Pickup", "", "", "")]
        log = b"".join(files.entry_record(mileage=1000 + 250 * n, date="03/%02d/91" % (n + 1),
                                          description="Oil, filter and lube %d" % n,
                                          dealer="Northside Motors", location="Springfield",
                                          cost=19.95 + n) for n in range(12))
        files.write_files(directory, {files.SETTINGS: files.COLOUR_SET,
                                      files.NAMES: b"".join(names),
                                      files.log_name(1): log,
                                      files.log_name(2): b""})
        steps = Steps(ptyharness, program, directory, show)
        p = steps.program
        try:
            if not p.wait_for_text("Press ENTER to continue..."):
                raise RuntimeError("no title screen")
            steps.settle()
            # The title is the first screen: measured from the empty
            # alternate screen, without the terminal set-up before it.
            import pyte
            output = bytes(p.output)
            setup = max(output.find(b"\x1b[?25l"), 0)
            fresh = emulators(ptyharness)
            for screen in fresh:
                pyte.ByteStream(screen).feed(output[:setup])
            steps.measure("title (the first screen, a full draw)", len(output) - setup, fresh)
            steps.step("menu after the title", lambda: p.type("\r"))
            steps.step("typed '2' at the menu prompt", lambda: p.type("2"))
            steps.step("chooser over the menu", lambda: p.type("\r"))
            steps.step("typed '1' at the chooser", lambda: p.type("1"))
            steps.step("typed 'x', the next character", lambda: p.type("x"))
            steps.step("typed '\u00e9', the next character", lambda: p.type("\u00e9"))
            steps.step("backspace", lambda: p.type("\x7f"))
            steps.step("backspace", lambda: p.type("\x7f"))
            steps.step("history page 1", lambda: p.type("\r"))
            steps.step("history page 2", lambda: p.type("\r"))
            steps.step("last records, reminder, hard copy question", lambda: p.type("\r"))
            # Each answer is typed, then entered: the echo and the drawing
            # after ENTER are two renderings, each measured on its own.
            steps.step("typed 'n' at the hard copy question", lambda: p.type("n"))
            steps.step("cost analysis question (the window scrolls)", lambda: p.type("\r"))
            steps.step("typed 'n' at the cost analysis question", lambda: p.type("n"))
            steps.step("menu after the history (a full draw)", lambda: p.type("\r"))
            steps.step("typed '2' at the menu prompt, again", lambda: p.type("2"))
            steps.step("chooser over the menu, again", lambda: p.type("\r"))
            steps.step("typed '2' at the chooser", lambda: p.type("2"))
            steps.step("notice: no data for an empty log", lambda: p.type("\r"))
            steps.step("menu after the notice", lambda: p.type("\r"))
            return steps.rows
        finally:
            steps.close()
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def main():
    global ERASE_DISPLAY, POOL, POOL_SIZE
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "odovant"))
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--show", action="store_true", help="print both streams of every step")
    parser.add_argument("--without-ed", action="store_true",
                        help="the least without erasing the display (ED)")
    parser.add_argument("--jobs", type=int, default=POOL_SIZE,
                        help="processes weighing deletions side by side (default %d)" % POOL_SIZE)
    args = parser.parse_args()
    ERASE_DISPLAY = not args.without_ed
    POOL_SIZE = max(1, args.jobs)
    if POOL_SIZE > 1:
        import multiprocessing
        POOL = multiprocessing.get_context("fork").Pool(POOL_SIZE)
    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        sys.exit("no program at %s (build it first, or give --program)" % program)
    rows = measure(program, args.show)
    print("%-48s %7s %7s %6s" % ("step", "sent", "least", "ratio"))
    for row in rows:
        print("%-48s %7d %7d %6.2f" % (row["step"], row["bytes"], row["least"], row["ratio"]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(rows, f, indent=2)


if __name__ == "__main__":
    main()
