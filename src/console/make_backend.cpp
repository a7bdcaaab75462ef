#include "console/make_backend.h"

#include <unistd.h>

#include <system_error>

#include "console/line_backend.h"
#include "console/terminal_backend.h"

namespace odovant {

std::unique_ptr<Backend> MakeBackend() {
  if (isatty(STDIN_FILENO) == 1) {
    try {
      return std::make_unique<TerminalBackend>();
    } catch (const std::system_error&) {
      // No terminal to draw on after all; read lines instead.
    }
  }
  return std::make_unique<LineBackend>();
}

}  // namespace odovant
