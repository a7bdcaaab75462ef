#pragma once

#include <cstdint>
#include <string>

#include "base/local_date.h"
#include "console/screen.h"

namespace odovant {

// One key of line input, already decoded from the terminal's bytes.
struct Key {
  enum class Kind {
    kChar,     // a character with a code page 437 form, in code
    kRefused,  // a character without a code page 437 form
    kEnter,
    kBackspace,
    kClearLine,  // Esc or Ctrl-U: drop the typed answer
    kEndOfInput,
  };
  Kind kind = Kind::kEndOfInput;
  std::uint8_t code = 0;
};

// Where the screen model is shown and keys come from. The console calls
// Present whenever the user may look at the screen (before every key read,
// at pauses and at the end); a backend shows what changed since its last
// Present.
class Backend {
 public:
  virtual ~Backend() = default;

  virtual void Present(const Screen& screen) = 0;
  // Called once per line input, after its prompt has been drawn and before
  // the first key is read.
  virtual void BeginInput(const Screen& screen) { Present(screen); }
  virtual Key ReadKey() = 0;
  // True when the next line input's answer has already arrived and nothing
  // drawn before it can ever be seen (the backend shows only the final
  // screen): a screen that later writes will cover whole need not be drawn.
  virtual bool AnswerTypedAhead() { return false; }
  virtual void Bell() = 0;
  virtual void Sleep(int milliseconds) = 0;
  // Today's date as MM-DD-YYYY.
  virtual std::string Today() = 0;
  // The program is ending: show the final screen and give the terminal back.
  virtual void Finish(const Screen& screen) = 0;
};

}  // namespace odovant
