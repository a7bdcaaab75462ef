#include "console/key_decoder.h"

#include "base/cp437.h"

namespace odovant {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kDelete = 0x7F;
constexpr std::uint8_t kCtrlU = 0x15;

bool IsParameterOrIntermediate(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x3F;
}
bool IsFinal(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, Clock::time_point now) {
  for (const char c : bytes) Feed(static_cast<std::uint8_t>(c), now);
}

void KeyDecoder::Feed(std::uint8_t byte, Clock::time_point now) {
  // A byte that comes after the quiet time cannot belong to the sequence
  // before it.
  Tick(now);
  const bool wasAfterCr = afterCr_;
  afterCr_ = false;

  switch (state_) {
    case State::kGround:
      if (byte == kLf && wasAfterCr) return;
      Ground(byte, now);
      return;

    case State::kUtf8:
      if (byte < lowest_ || byte > highest_) {
        // The character is broken; the byte that broke it starts afresh.
        state_ = State::kGround;
        Ground(byte, now);
        return;
      }
      value_ = (value_ << 6) | (byte & 0x3F);
      lowest_ = 0x80;
      highest_ = 0xBF;
      if (--remaining_ == 0) {
        state_ = State::kGround;
        EndCharacter(value_);
      }
      return;

    case State::kEscape:
      sequenceAt_ = now;
      if (byte == '[') {
        state_ = State::kCsiEntry;
      } else if (byte == 'O') {
        state_ = State::kSs3;
      } else if (byte == kEsc) {
        // ESC ESC: still one Esc, or the prefix of an Alt chord.
      } else if (byte >= 0x20 && byte < 0x7F) {
        // An Alt chord; it means nothing here.
        state_ = State::kGround;
      } else {
        state_ = State::kGround;
        Emit(Key::Kind::kClearLine);
        Ground(byte, now);
      }
      return;

    case State::kCsiEntry:
      sequenceAt_ = now;
      if (byte == '[') {
        state_ = State::kLinuxFKey;
        return;
      }
      state_ = State::kCsi;
      [[fallthrough]];
    case State::kCsi:
      sequenceAt_ = now;
      if (IsParameterOrIntermediate(byte)) return;
      state_ = State::kGround;
      // Anything but a final byte cuts the sequence short and counts by
      // itself.
      if (!IsFinal(byte)) Ground(byte, now);
      return;

    case State::kLinuxFKey:
      state_ = State::kGround;
      if (!IsFinal(byte)) Ground(byte, now);
      return;

    case State::kSs3:
      sequenceAt_ = now;
      if (byte >= 0x30 && byte <= 0x3F) return;  // modifier parameters
      state_ = State::kGround;
      if (!IsFinal(byte)) Ground(byte, now);
      return;
  }
}

void KeyDecoder::Ground(std::uint8_t byte, Clock::time_point now) {
  if (byte >= 0x20 && byte < 0x7F) {
    Emit(Key::Kind::kChar, byte);
  } else if (byte == kCr || byte == kLf) {
    Emit(Key::Kind::kEnter);
    afterCr_ = byte == kCr;
  } else if (byte == kDelete || byte == kBackspace) {
    Emit(Key::Kind::kBackspace);
  } else if (byte == kCtrlU) {
    Emit(Key::Kind::kClearLine);
  } else if (byte == kEsc) {
    state_ = State::kEscape;
    sequenceAt_ = now;
  } else if (byte >= 0x80 && charset_ == Charset::kUtf8) {
    StartUtf8(byte);
  } else if (byte >= 0x80) {
    EightBit(byte, now);
  }
  // Other control bytes have no meaning in line input.
}

void KeyDecoder::EightBit(std::uint8_t byte, Clock::time_point now) {
  // In a set without a table any byte above ASCII may belong to a letter
  // (KOI8-R has letters where the ISO sets have C1 controls, EUC-JP starts
  // some with 0x8F): refused, never misread nor taken for a control.
  if (charset_ == Charset::kOther) {
    Emit(Key::Kind::kRefused);
    return;
  }
  constexpr std::uint8_t kCsi = 0x9B;
  constexpr std::uint8_t kSs3 = 0x8F;
  if (byte == kCsi || byte == kSs3) {
    state_ = byte == kCsi ? State::kCsiEntry : State::kSs3;
    sequenceAt_ = now;
    return;
  }
  if (byte < 0xA0) return;  // the other C1 controls
  if (const auto code = Cp437FromEightBit(charset_, byte)) {
    Emit(Key::Kind::kChar, *code);
  } else {
    Emit(Key::Kind::kRefused);
  }
}

void KeyDecoder::StartUtf8(std::uint8_t lead) {
  lowest_ = 0x80;
  highest_ = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    remaining_ = 1;
    value_ = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    remaining_ = 2;
    value_ = lead & 0x0F;
    if (lead == 0xE0) lowest_ = 0xA0;   // below is overlong
    if (lead == 0xED) highest_ = 0x9F;  // above is a surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    remaining_ = 3;
    value_ = lead & 0x07;
    if (lead == 0xF0) lowest_ = 0x90;   // below is overlong
    if (lead == 0xF4) highest_ = 0x8F;  // above is past U+10FFFF
  } else {
    // A continuation byte without a lead, an overlong lead (C0, C1) or a
    // byte that never occurs in UTF-8.
    return;
  }
  state_ = State::kUtf8;
}

void KeyDecoder::EndCharacter(char32_t cp) {
  // C1 control characters are ignored like the C0 ones.
  if (cp < 0xA0) return;
  if (const auto code = Cp437FromCodePoint(cp)) {
    Emit(Key::Kind::kChar, *code);
  } else {
    Emit(Key::Kind::kRefused);
  }
}

void KeyDecoder::Tick(Clock::time_point now) {
  const auto deadline = Deadline();
  if (!deadline || now < *deadline) return;
  if (state_ == State::kEscape) Emit(Key::Kind::kClearLine);
  // A stalled sequence is dropped; its bytes so far meant nothing.
  state_ = State::kGround;
}

std::optional<KeyDecoder::Clock::time_point> KeyDecoder::Deadline() const {
  switch (state_) {
    case State::kEscape:
      return sequenceAt_ + kEscapeQuiet;
    case State::kCsiEntry:
    case State::kCsi:
    case State::kLinuxFKey:
    case State::kSs3:
      return sequenceAt_ + kSequenceQuiet;
    case State::kGround:
    case State::kUtf8:
      break;
  }
  return std::nullopt;
}

std::optional<Key> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace odovant
