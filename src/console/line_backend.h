#pragma once

#include <deque>
#include <iosfwd>
#include <memory>
#include <streambuf>

#include "console/backend.h"

namespace odovant {

// The backend for a standard input that is not a terminal (a file or a
// pipe): every input line is typed as a whole, nothing is drawn while the
// program runs, and at the end the final screen goes to the output as 25
// lines of plain text without escape sequences.
class LineBackend : public Backend {
 public:
  // Reads standard input (its descriptor, through a buffer of its own) and
  // writes standard output.
  LineBackend();
  LineBackend(std::istream& in, std::ostream& out);
  ~LineBackend() override;

  void Present(const Screen&) override {}
  Key ReadKey() override;
  // An answer has arrived when a key of it is here or a byte of it can be
  // read without waiting.
  bool AnswerTypedAhead() override;
  void Bell() override {}
  // Nobody watches the pauses, so there is no waiting.
  void Sleep(int) override {}
  std::string Today() override { return LocalDate(); }
  void Finish(const Screen& screen) override;

 private:
  std::unique_ptr<std::streambuf> ownInput_;
  std::unique_ptr<std::istream> ownStream_;
  std::istream& in_;
  std::ostream& out_;
  std::deque<Key> keys_;
};

}  // namespace odovant
