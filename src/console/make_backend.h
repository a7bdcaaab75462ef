#pragma once

#include <memory>
#include <string_view>

#include "console/backend.h"

namespace odovant {

// The backend for this run: the terminal when standard input is one,
// otherwise whole lines read from standard input (the terminal's type and
// the locale do not matter then).
//
// A terminal that cannot show the screens ends the program here, before
// anything is drawn or any file is touched, with a line on standard error
// that says why and what to do, and exit status 2: a TERM that is unset,
// empty, "dumb" or "unknown" (no cursor addressing), or a terminal that
// cannot be set up (too few file descriptors, say). A program that reads its
// answers from the terminal never falls back to reading lines there with its
// prompts unseen.
std::unique_ptr<Backend> MakeBackend();

// Whether a terminal of type term takes cursor styles (DECSCUSR, CSI n SP q).
// Without terminfo's Ss the type's name decides: the families known to take
// them (xterm and everything that calls itself xterm-something, as VTE,
// Konsole, iTerm2, kitty and mintty do; tmux; rxvt-unicode; alacritty, foot,
// st, wezterm, contour), each by its name or its name and a '-' suffix
// (xterm-256color). Every other type gets nothing: the Linux console and
// VT100 read CSI n q as "load LEDs", and GNU screen passes nothing on.
bool TermHasCursorStyles(std::string_view term);

}  // namespace odovant
