/*
 * Converts field texts between the padded CP437 bytes of the records and UTF-8. Reading out trims
 * the padding and converts; taking in trims blanks, converts and reports a failure or excess
 * length. FittedFieldText and PlainFieldText are shortcuts that return a view of the caller's text
 * instead of a copy.
 */
#include "commands/field_text.h"

#include <cstdint>
#include <cstring>

namespace odovant {
namespace {

bool IsPadding(char c) {
  return c == ' ' || c == '\0';
}

// Whether every byte of text is printable ASCII (0x20 to 0x7E), eight at a
// time.
bool AllPrintableAscii(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, text.data() + i, sizeof bytes);
    // A byte below 0x20 borrows in the subtraction; 0x7F turns 0x80 when
    // one is added; a byte from 0x80 up has its high bit already.
    const std::uint64_t low = bytes - 0x20 * kOnes;
    const std::uint64_t del = bytes + kOnes;
    // Borrows and carries cross into a neighbour only from a byte that already fails, so the
    // whole-word answer is exact.
    if (((bytes | low | del) & kHighs) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    // Bytes from 0x80 up fail either way: negative where char is signed, above '~' where it is
    // not.
    if (text[i] < ' ' || text[i] > '~') return false;
  }
  return true;
}

}  // namespace

// Trims blanks and NULs on the padded side only and appends to `out`, keeping what it holds.
void AppendFieldText(std::string_view stored, Justify justify, std::string& out) {
  if (justify == Justify::kLeft) {
    while (!stored.empty() && IsPadding(stored.back())) stored.remove_suffix(1);
  } else {
    while (!stored.empty() && IsPadding(stored.front())) stored.remove_prefix(1);
  }
  AppendCp437AsUtf8(stored, out);
}

std::string FieldText(std::string_view stored, Justify justify) {
  std::string out;
  AppendFieldText(stored, justify, out);
  return out;
}

std::string DisplayName(std::string_view storedName) {
  return FieldText(storedName, Justify::kLeft);
}

IncomingText ReadFieldText(std::string_view utf8, std::size_t width, Justify justify) {
  IncomingText text;
  ReadFieldText(utf8, width, justify, text);
  return text;
}

void ReadFieldText(std::string_view utf8, std::size_t width, Justify justify, IncomingText& into) {
  std::size_t dropped = 0;
  if (justify == Justify::kLeft) {
    while (!utf8.empty() && utf8.back() == ' ') utf8.remove_suffix(1);
  } else {
    while (!utf8.empty() && utf8.front() == ' ') {
      utf8.remove_prefix(1);
      ++dropped;
    }
  }
  into.cp437.clear();
  into.failure = AppendUtf8AsCp437(utf8, into.cp437);
  // For right-justified text with two leading blanks, a failure at offset 3 of the trimmed text is
  // reported as 5.
  if (into.failure) into.failure->offset += dropped;  // counted in the text as given
  // Length is counted in CP437 bytes after conversion: "é" is two bytes in UTF-8 but fits a field
  // of width 1. A failed conversion is not also called too long.
  into.tooLong = !into.failure && into.cp437.size() > width;
}

std::optional<std::string_view> FittedFieldText(std::string_view text, std::size_t width,
                                                Justify justify) {
  if (justify == Justify::kLeft) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  } else {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  // No value means too long; an empty view is a valid, blank field.
  if (text.size() > width) return std::nullopt;
  return text;
}

std::optional<std::string_view> PlainFieldText(std::string_view utf8, std::size_t width,
                                               Justify justify) {
  const auto fitted = FittedFieldText(utf8, width, justify);
  // Printable ASCII has the same bytes in CP437, so the view needs no conversion. No value does
  // not tell whether length or a character was the cause; ReadFieldText does.
  if (!fitted || !AllPrintableAscii(*fitted)) return std::nullopt;
  return fitted;
}

}  // namespace odovant
