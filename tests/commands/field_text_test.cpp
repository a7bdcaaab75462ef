/*
 * Checks the passage between the padded code page 437 bytes of a record field and UTF-8 text, in
 * both directions. FieldText leads out and ReadFieldText leads in, reporting what cannot be stored
 * or does not fit. PlainFieldText is a shortcut for printable ASCII that may decline a text, but
 * where it answers it has to agree with ReadFieldText. The last test sends single codes out and
 * back to show that nothing is lost on the way.
 */
#include "commands/field_text.h"

#include <gtest/gtest.h>

namespace odovant {
namespace {

// Blanks and zero bytes both count as padding, at the end for left-justified text and at the start
// for right-justified. Zero bytes elsewhere turn into blanks, so the text keeps its spacing.
TEST(FieldText, DropsThePaddingOnTheWritersSideOnly) {
  using J = Justify;
  const struct {
    std::string_view stored;
    Justify justify;
    std::string_view text;
  } cases[] = {
      {"Oil change    ", J::kLeft, "Oil change"},
      {"  Oil change  ", J::kLeft, "  Oil change"},
      {"  1/5/91", J::kRight, "1/5/91"},
      {"1/5/91  ", J::kRight, "1/5/91  "},  // as the correction stores a date
      {"      ", J::kLeft, ""},
      {std::string_view("\0\0\0\0", 4), J::kLeft, ""},
      {std::string_view("\0\0\0\0", 4), J::kRight, ""},
      {std::string_view("ab\0cd\0\0", 7), J::kLeft, "ab cd"},
      {std::string_view("\0\0ab", 4), J::kLeft, "  ab"},
      {"Citro\x89n", J::kLeft, "Citro\u00EBn"},
      {"\x01\x7F\xFF", J::kLeft, "\u263A\u2302\u00A0"},  // no byte yields a control character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FieldText(c.stored, c.justify), c.text);
  }
  EXPECT_EQ(DisplayName("Ford Escort" + std::string(22, ' ')), "Ford Escort");
  EXPECT_EQ(DisplayName(std::string(33, '\0')), "");
}

TEST(ReadFieldText, ConvertsChecksAndMeasuresWithoutThePadding) {
  using J = Justify;
  // The width counts code page 437 bytes after conversion: this name takes eight bytes in UTF-8
  // but seven when stored, and its trailing blanks are not counted.
  const IncomingText fits = ReadFieldText("Citro\u00EBn   ", 7, J::kLeft);
  EXPECT_FALSE(fits.failure);
  EXPECT_FALSE(fits.tooLong);
  EXPECT_EQ(fits.cp437, "Citro\x89n");

  EXPECT_TRUE(ReadFieldText("Citroens", 7, J::kLeft).tooLong);
  EXPECT_FALSE(ReadFieldText("   1/5/91", 8, J::kRight).tooLong);
  // Right-justified text loses only its leading blanks, so these three trailing ones count: 6 + 3
  // = 9, one over the width.
  EXPECT_TRUE(ReadFieldText("1/5/91   ", 8, J::kRight).tooLong);

  const IncomingText noGlyph = ReadFieldText("ab\u4E2D", 10, J::kLeft);
  ASSERT_TRUE(noGlyph.failure);
  EXPECT_EQ(noGlyph.failure->kind, Cp437Failure::Kind::kNoGlyph);
  EXPECT_EQ(noGlyph.failure->codePoint, U'\u4E2D');
  EXPECT_EQ(noGlyph.failure->offset, 2u);

  const IncomingText shifted = ReadFieldText("  a\u4E2D", 10, J::kRight);
  ASSERT_TRUE(shifted.failure);
  // The offset refers to the text as passed in, with the two dropped blanks included.
  EXPECT_EQ(shifted.failure->offset, 3u);

  const IncomingText control = ReadFieldText("a\tb", 10, J::kLeft);
  ASSERT_TRUE(control.failure);
  EXPECT_EQ(control.failure->codePoint, U'\t');

  // \xC3 opens a two-byte sequence that "(" cannot continue; the offset points at the opening
  // byte.
  const IncomingText malformed = ReadFieldText("ab\xC3(", 10, J::kLeft);
  ASSERT_TRUE(malformed.failure);
  EXPECT_EQ(malformed.failure->kind, Cp437Failure::Kind::kMalformed);
  EXPECT_EQ(malformed.failure->offset, 2u);
}

TEST(PlainFieldText, TakesPrintableAsciiAloneAndAgreesWithTheConversion) {
  using J = Justify;
  // Each byte value at each place of an eight-byte word and in the tail.
  for (int b = 0; b < 256; ++b) {
    for (const std::size_t at : {0u, 3u, 7u, 8u, 12u}) {
      std::string text = "abcdefghijklm";
      text[at] = static_cast<char>(b);
      // 0x7F is left out although it is ASCII, because that code stands for a glyph in a stored
      // field.
      const bool printable = b >= 0x20 && b <= 0x7E;
      // Width 20 exceeds the 13 characters, so a refusal can only come from the byte itself.
      const auto plain = PlainFieldText(text, 20, J::kLeft);
      ASSERT_EQ(plain.has_value(), printable) << "byte " << b << " at " << at;
      if (plain) {
        EXPECT_EQ(*plain, ReadFieldText(text, 20, J::kLeft).cp437);
      }
    }
  }
  const struct {
    std::string text;
    std::size_t width;
    Justify justify;
    std::optional<std::string> plain;
  } cases[] = {
      {"Oil change   ", 10, J::kLeft, "Oil change"},
      {"   Oil change", 10, J::kLeft, std::nullopt},  // leading blanks count on the left
      {"   1/5/91", 6, J::kRight, "1/5/91"},
      {"1/5/91   ", 6, J::kRight, std::nullopt},
      {"", 0, J::kLeft, ""},
      {"Citro\u00EBn", 10, J::kLeft, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto plain = PlainFieldText(c.text, c.width, c.justify);
    EXPECT_EQ(plain ? std::optional<std::string>(*plain) : std::nullopt, c.plain) << c.text;
    if (plain) {
      const IncomingText read = ReadFieldText(c.text, c.width, c.justify);
      // A plain answer also promises that the full reading would find the text valid and short
      // enough.
      EXPECT_FALSE(read.failure || read.tooLong) << c.text;
      EXPECT_EQ(read.cp437, *plain) << c.text;
    }
  }
}

TEST(Cp437Text, EveryCodeGoesOutAndComesBack) {
  // Starts at 1 because a lone zero byte is padding and comes out empty, as the blank does below.
  for (int code = 1; code < 256; ++code) {
    const std::string stored(1, static_cast<char>(code));
    const std::string text = FieldText(stored, Justify::kLeft);
    if (code == ' ') {
      EXPECT_EQ(text, "");
      continue;
    }
    std::string back;
    EXPECT_FALSE(AppendUtf8AsCp437(text, back)) << code;
    EXPECT_EQ(back, stored) << code;
    EXPECT_FALSE(FindMalformedUtf8(text)) << code;
  }
  // The broken sequence follows 38 ASCII bytes, past several whole eight-byte words, and is cut
  // off after two of its three bytes.
  EXPECT_EQ(FindMalformedUtf8("plain ascii and more than eight bytes \xE2\x82"), 38u);
  EXPECT_EQ(FindMalformedUtf8("\xC0\x80"), 0u);      // an overlong zero
  EXPECT_EQ(FindMalformedUtf8("\xED\xA0\x80"), 0u);  // a surrogate
}

}  // namespace
}  // namespace odovant
