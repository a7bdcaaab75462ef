#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace odovant {
namespace {

using namespace std::chrono_literals;
using Clock = KeyDecoder::Clock;
using Kind = Key::Kind;

const Clock::time_point kStart{1000s};

std::string Describe(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) {
    if (!text.empty()) text += ' ';
    switch (key.kind) {
      case Kind::kChar:
        text += "char(" + std::to_string(key.code) + ")";
        break;
      case Kind::kRefused:
        text += "refused";
        break;
      case Kind::kEnter:
        text += "enter";
        break;
      case Kind::kBackspace:
        text += "backspace";
        break;
      case Kind::kClearLine:
        text += "clear";
        break;
      case Kind::kEndOfInput:
        text += "end";
        break;
    }
  }
  return text;
}

std::vector<Key> Drain(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (const auto key = decoder.Next()) keys.push_back(*key);
  return keys;
}

// Feeds the bytes at one moment, then lets the line go quiet for long enough
// to settle any open sequence.
std::string DecodeQuietly(std::string_view bytes, Charset charset = Charset::kUtf8) {
  KeyDecoder decoder(charset);
  decoder.Feed(bytes, kStart);
  decoder.Tick(kStart + 1s);
  auto keys = Drain(decoder);
  return Describe(keys);
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string keys;
};

TEST(KeyDecoder, DecodesTypedBytes) {
  const DecodeCase cases[] = {
      {"ascii", "aZ 9~", "char(97) char(90) char(32) char(57) char(126)"},
      // UTF-8 characters with a code page 437 form.
      {"e diaeresis", "\xC3\xAB", "char(137)"},
      {"e acute", "\xC3\xA9", "char(130)"},
      {"full block", "\xE2\x96\x88", "char(219)"},
      {"no-break space", "\xC2\xA0", "char(255)"},
      {"pound then a",
       "\xC2\xA3"
       "a",
       "char(156) char(97)"},
      // Characters without one.
      {"euro sign", "\xE2\x82\xAC", "refused"},
      {"emoji", "\xF0\x9F\x98\x80", "refused"},
      {"c1 control", "\xC2\x85", ""},
      // Malformed UTF-8 is dropped; the byte that breaks a character counts
      // by itself.
      {"overlong slash, two bytes", "\xC0\xAF", ""},
      {"overlong slash, three bytes", "\xE0\x80\xAF", ""},
      {"overlong slash, four bytes", "\xF0\x80\x80\xAF", ""},
      {"overlong e diaeresis, three bytes", "\xE0\x83\xAB", ""},
      {"overlong e diaeresis, four bytes", "\xF0\x80\x83\xAB", ""},
      {"overlong then ascii", "\xC1\x81x", "char(120)"},
      {"surrogate", "\xED\xA0\x80", ""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", ""},
      {"never in UTF-8", "\xF5\xFF\xFE", ""},
      {"stray continuation", "\x80\xBFx", "char(120)"},
      {"broken by ascii",
       "\xC3"
       "a",
       "char(97)"},
      {"broken by a new lead", "\xE2\x96\xC3\xAB", "char(137)"},
      {"truncated then enter", "\xE2\x96\r", "enter"},
      // Line ends.
      {"cr", "\r", "enter"},
      {"lf", "\n", "enter"},
      {"cr lf is one enter", "a\r\nb", "char(97) enter char(98)"},
      {"lf cr is two", "\n\r", "enter enter"},
      {"cr cr lf", "\r\r\n", "enter enter"},
      {"lf lf", "\n\n", "enter enter"},
      // Editing keys and other controls.
      {"delete and backspace", "\x7F\x08", "backspace backspace"},
      {"ctrl-u", "\x15", "clear"},
      {"other controls ignored", std::string("\x01\x09\x04\x1A", 4) + std::string(1, '\0'), ""},
      {"lone esc once quiet", "\x1B", "clear"},
      {"esc esc is one esc", "\x1B\x1B", "clear"},
      {"esc then enter", "\x1B\r", "clear enter"},
      {"esc then utf-8", "\x1B\xC3\xAB", "clear char(137)"},
      // Sequences from cursor and function keys are swallowed whole.
      {"arrow up", "\x1B[Ax", "char(120)"},
      {"ctrl-right", "\x1B[1;5Cx", "char(120)"},
      {"f5 with tilde", "\x1B[15~x", "char(120)"},
      {"private parameters", "\x1B[?1;2cx", "char(120)"},
      {"ss3 f1", "\x1BOPx", "char(120)"},
      {"ss3 with modifier", "\x1BO5Rx", "char(120)"},
      {"ss3 keypad enter", "\x1BOM", ""},
      {"linux f1", "\x1B[[Ax", "char(120)"},
      {"linux f5", "\x1B[[Ex", "char(120)"},
      {"alt chord", "\x1Bxy", "char(121)"},
      {"alt arrow", "\x1B\x1B[Dx", "char(120)"},
      {"sequence cut by enter", "\x1B[12\rx", "enter char(120)"},
      {"stalled sequence dropped", "\x1B[1;", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeQuietly(c.bytes), c.keys) << c.name;
  }
}

TEST(KeyDecoder, DecodesBytesOfAnEightBitSet) {
  struct EightBitCase {
    Charset charset;
    std::string bytes;
    std::string keys;
  };
  const EightBitCase cases[] = {
      // Citro\xEBn: the e with diaeresis, 0xEB in both Latin sets.
      {Charset::kLatin1, "Citro\xEBn",
       "char(67) char(105) char(116) char(114) char(111) char(137) char(110)"},
      {Charset::kLatin9, "\xEB", "char(137)"},
      // The C locale: an 8-bit terminal sends Latin-1.
      {Charset::kAscii, "\xEB\xE9\xA3", "char(137) char(130) char(156)"},
      {Charset::kLatin1, "\xA0\xBD\xDF", "char(255) char(171) char(225)"},
      // Latin-9 has the euro and the OE ligature where Latin-1 has \xA4 and
      // one half; code page 437 has neither.
      {Charset::kLatin9, "\xA4\xBD", "refused refused"},
      {Charset::kLatin1, "\xA4", "refused"},
      // What would start a UTF-8 character is a letter here.
      {Charset::kLatin1, "\xC3\xAB", "refused char(174)"},
      // C1 controls: 8-bit CSI and SS3 start sequences, the rest are ignored.
      {Charset::kLatin1,
       "\x9B"
       "Ax\x8FPy\x85z",
       "char(120) char(121) char(122)"},
      {Charset::kAscii, "\x7F\r", "backspace enter"},
      // A set without a table (ISO-8859-2's a with ogonek and e acute, say):
      // refused, never read as the Latin-1 letters of the same bytes.
      {Charset::kOther, "\xB1\xE9x", "refused refused char(120)"},
      {Charset::kOther,
       "\x9B"
       "A",
       "refused char(65)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeQuietly(c.bytes, c.charset), c.keys) << c.bytes;
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheQuietTimeWithoutBlocking) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.Deadline()) << "nothing open, nothing to wait for";
  decoder.Feed(0x1B, kStart);
  ASSERT_TRUE(decoder.Deadline());
  EXPECT_EQ(*decoder.Deadline(), kStart + KeyDecoder::kEscapeQuiet);

  decoder.Tick(kStart + 49ms);
  EXPECT_EQ(Describe(Drain(decoder)), "") << "too early to tell a lone ESC";
  decoder.Tick(kStart + 50ms);
  EXPECT_EQ(Describe(Drain(decoder)), "clear");
  EXPECT_FALSE(decoder.Deadline());
}

TEST(KeyDecoder, TimingDecidesBetweenEscAndASequence) {
  {
    // A sequence whose bytes arrive in separate reads close together.
    KeyDecoder decoder;
    decoder.Feed(0x1B, kStart);
    decoder.Feed('[', kStart + 10ms);
    decoder.Feed('A', kStart + 20ms);
    decoder.Tick(kStart + 2s);
    EXPECT_EQ(Describe(Drain(decoder)), "");
  }
  {
    // A byte after the quiet time: the ESC was a key and the byte is typed.
    KeyDecoder decoder;
    decoder.Feed(0x1B, kStart);
    decoder.Feed('[', kStart + 60ms);
    EXPECT_EQ(Describe(Drain(decoder)), "clear char(91)");
  }
  {
    // A sequence that stalls is dropped, and typing goes on normally.
    KeyDecoder decoder;
    decoder.Feed("\x1B[2", kStart);
    ASSERT_TRUE(decoder.Deadline());
    EXPECT_EQ(*decoder.Deadline(), kStart + KeyDecoder::kSequenceQuiet);
    decoder.Feed('A', kStart + KeyDecoder::kSequenceQuiet + 1ms);
    EXPECT_EQ(Describe(Drain(decoder)), "char(65)");
  }
}

TEST(KeyDecoder, CrLfPairSplitAcrossReadsIsOneEnter) {
  KeyDecoder decoder;
  decoder.Feed('\r', kStart);
  EXPECT_EQ(Describe(Drain(decoder)), "enter") << "Enter is not held back for a possible LF";
  decoder.Feed('\n', kStart + 5ms);
  decoder.Feed('\n', kStart + 10ms);
  EXPECT_EQ(Describe(Drain(decoder)), "enter") << "only the LF right after the CR is dropped";
}

TEST(KeyDecoder, Utf8SplitAcrossReads) {
  KeyDecoder decoder;
  decoder.Feed('\xE2', kStart);
  decoder.Feed('\x96', kStart + 100ms);
  EXPECT_FALSE(decoder.Next());
  decoder.Feed('\x91', kStart + 200ms);
  EXPECT_EQ(Describe(Drain(decoder)), "char(176)");
}

}  // namespace
}  // namespace odovant
