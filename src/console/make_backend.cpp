/*
 * Chooses the backend by what standard input is: anything but a terminal gets a LineBackend at
 * once, without a look at TERM. For a terminal, TERM is checked before the character set is set up
 * and a TerminalBackend is built. An unfit TERM, or a std::system_error during that construction,
 * ends the process with a message on stderr and status 2.
 */
#include "console/make_backend.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "console/line_backend.h"
#include "console/terminal_backend.h"
#include "console/terminal_charset.h"

namespace odovant {
namespace {

constexpr int kUnusableTerminal = 2;

// Being noreturn, it lets the catch block in MakeBackend end without a return value.
[[noreturn]] void Refuse(const std::string& message) {
  std::fputs(("odovant: " + message + "\n").c_str(), stderr);
  std::exit(kUnusableTerminal);
}

// Why TERM names no terminal with cursor addressing, or nothing when it
// names one.
std::string TermProblem() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return "TERM is not set";
  if (*term == '\0') return "TERM is empty";
  if (std::strcmp(term, "dumb") == 0 || std::strcmp(term, "unknown") == 0) {
    return std::string("TERM is \"") + term + "\", a terminal without cursor addressing";
  }
  return "";
}

}  // namespace

bool TermHasCursorStyles(std::string_view term) {
  static constexpr std::string_view kFamilies[] = {
      "xterm", "tmux", "rxvt-unicode", "alacritty", "foot", "st", "wezterm", "contour",
  };
  for (const std::string_view family : kFamilies) {
    if (term.substr(0, family.size()) != family) continue;
    // The name must end here or go on with "-": "st-256color" matches "st", but "sterm" does not.
    if (term.size() == family.size() || term[family.size()] == '-') return true;
  }
  return false;
}

std::unique_ptr<Backend> MakeBackend() {
  if (isatty(STDIN_FILENO) != 1) return std::make_unique<LineBackend>();
  if (const std::string problem = TermProblem(); !problem.empty()) {
    Refuse(problem +
           ".\nOdovant draws its screens on a terminal with cursor addressing: start it in one "
           "(such as xterm), or pipe the answers in, as in: odovant < answers.txt");
  }
  const Charset charset = SetUpTerminalCharset();
  try {
    // TermProblem has already ruled out an unset TERM, so getenv gives no null pointer to the
    // string_view.
    return std::make_unique<TerminalBackend>(charset, TermHasCursorStyles(std::getenv("TERM")));
  } catch (const std::system_error& error) {
    std::string message = std::string("cannot set up the terminal: ") + error.what();
    if (error.code().value() == EMFILE || error.code().value() == ENFILE) {
      rlimit limit{};
      getrlimit(RLIMIT_NOFILE, &limit);
      message += ".\nToo few files may be open at once";
      // RLIM_INFINITY is a marker, not a count, so no number is shown for it.
      if (limit.rlim_cur != RLIM_INFINITY) {
        message += " (ulimit -n is " + std::to_string(limit.rlim_cur) + ")";
      }
      message += ": raise the limit and start again";
    }
    Refuse(message + ".");
  }
}

}  // namespace odovant
