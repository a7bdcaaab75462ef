#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "console/eight_bit.h"
#include "console/backend.h"

namespace odovant {

// Turns the bytes a terminal sends for the keyboard into line-input keys.
//
// The terminal's character set decides how bytes above 0x7F are read. UTF-8
// is decoded strictly: a sequence broken by a bad continuation byte is
// dropped and the offending byte is read afresh, and overlong forms,
// surrogates and stray continuation bytes are dropped. In an 8-bit set a byte
// from 0xA0 up is one character of that set, 0x9B and 0x8F are the 8-bit
// forms of CSI and SS3, and the other C1 controls are ignored; in a set
// without a table (Charset::kOther) every byte above 0x7F is refused. A
// character with a code page 437 form becomes kChar, any other character
// kRefused.
//
// Escape and control sequences (cursor and function keys: CSI, SS3 and the
// Linux console's ESC [ [ A to E) are swallowed. An ESC is taken as the Esc
// key only after kEscapeQuiet without a further byte; time is passed in, so
// the decoder never waits by itself.
class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a lone ESC must stay alone to count as the Esc key.
  static constexpr std::chrono::milliseconds kEscapeQuiet{50};
  // How long a half-received sequence may stall before it is dropped.
  static constexpr std::chrono::milliseconds kSequenceQuiet{500};

  explicit KeyDecoder(Charset charset = Charset::kUtf8) : charset_(charset) {}

  void Feed(std::uint8_t byte, Clock::time_point now);
  void Feed(std::string_view bytes, Clock::time_point now);
  // No byte has come until now: settles a lone ESC or a stalled sequence.
  void Tick(Clock::time_point now);
  // When a Tick is due if no byte comes first; nothing while no sequence is
  // open.
  std::optional<Clock::time_point> Deadline() const;

  std::optional<Key> Next();

 private:
  enum class State {
    kGround,
    kUtf8,       // inside a multi-byte character
    kEscape,     // ESC has just been read
    kCsiEntry,   // ESC [ has just been read
    kCsi,        // ESC [ and at least one more byte have been read
    kLinuxFKey,  // ESC [ [ has been read; one byte names the key
    kSs3,        // ESC O has been read
  };

  void Ground(std::uint8_t byte, Clock::time_point now);
  void StartUtf8(std::uint8_t lead);
  void EightBit(std::uint8_t byte, Clock::time_point now);
  void EndCharacter(char32_t cp);
  void Emit(Key::Kind kind, std::uint8_t code = 0) { keys_.push_back(Key{kind, code}); }

  Charset charset_;
  State state_ = State::kGround;
  // The moment the last byte of an open sequence arrived.
  Clock::time_point sequenceAt_{};
  // Set right after a CR, so that the LF of a CR LF pair is not a second
  // Enter.
  bool afterCr_ = false;
  char32_t value_ = 0;
  int remaining_ = 0;
  // The range the next continuation byte must fall in; narrower than
  // 80-BF right after some lead bytes, which rules out overlong forms,
  // surrogates and values above U+10FFFF.
  std::uint8_t lowest_ = 0x80;
  std::uint8_t highest_ = 0xBF;
  std::deque<Key> keys_;
};

}  // namespace odovant
