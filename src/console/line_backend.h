#pragma once

#include <deque>
#include <iosfwd>

#include "console/backend.h"

namespace odovant {

// The backend for a standard input that is not a terminal (a file or a
// pipe): every input line is typed as a whole, nothing is drawn while the
// program runs, and at the end the final screen goes to the output as 25
// lines of plain text without escape sequences.
class LineBackend : public Backend {
 public:
  // Reads standard input and writes standard output.
  LineBackend();
  LineBackend(std::istream& in, std::ostream& out);

  void Present(const Screen&) override {}
  Key ReadKey() override;
  void Bell() override {}
  // Nobody watches the pauses, so there is no waiting.
  void Sleep(int) override {}
  std::string Today() override { return LocalDate(); }
  void Finish(const Screen& screen) override;

 private:
  std::istream& in_;
  std::ostream& out_;
  std::deque<Key> keys_;
};

}  // namespace odovant
