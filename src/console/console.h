#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/printer.h"
#include "console/screen.h"

namespace odovant {

// Raised by every input when the keys run out (end of standard input, or the
// end of a test's script). The application ends cleanly on it.
struct EndOfInput {};

struct InputOptions {
  // Write "? " after the prompt.
  bool questionMark = false;
  // After ENTER, leave the cursor after the typed text instead of moving to
  // column 1 of the next row.
  bool stayOnLine = false;
};

// The console: the screen model plus keyboard input, bell, date, pauses and
// the printer. Screens draw through the Screen operations and read answers
// through the inputs below.
class Console : public Screen {
 public:
  static constexpr int kLongestAnswer = 255;

  Console(Backend& backend, std::unique_ptr<PrinterSink> printerSink);

  // Whole-line input: prompt, optional "? ", echoed typing, ENTER.
  std::string LineInput(std::string_view prompt, InputOptions options = {});
  // Parsed inputs of exactly one item; an empty line gives 0 or empty text.
  // Anything else is refused with the bell and a short message, and asked
  // again at the same place.
  float InputNumber(std::string_view prompt, InputOptions options = {});
  int InputInteger(std::string_view prompt, InputOptions options = {});
  std::string InputItem(std::string_view prompt, InputOptions options = {});

  void Bell();
  void Pause(int milliseconds);
  std::string Today();

  Printer& Print() { return printer_; }
  Backend& Output() { return backend_; }
  // The next answer has already arrived and nothing drawn before it will be
  // seen (Backend::AnswerTypedAhead): a page that the next one covers whole
  // may be passed over.
  bool AnswerTypedAhead() { return backend_.AnswerTypedAhead(); }

  // Shows the final screen and gives the terminal back.
  void Finish();

 private:
  template <typename Parse>
  auto ParsedInput(std::string_view prompt, InputOptions options, Parse parse,
                   std::string_view message);
  std::string ReadAnswer();

  Backend& backend_;
  Printer printer_;
  // The screen as the answer being read began, for its undo.
  std::unique_ptr<Screen> answerStart_;
};

// The parsers behind the parsed inputs: an answer gives a value, or nothing
// when it is not exactly one item of the kind.
std::optional<float> ParseNumber(std::string_view answer);
std::optional<int> ParseInteger(std::string_view answer);
std::optional<std::string> ParseItem(std::string_view answer);

}  // namespace odovant
