#include "commands/html.h"

#include <cstdint>
#include <cstring>

#include "base/cp437.h"

namespace odovant {
namespace {

// The reference for a character HTML gives a meaning to, or nothing.
inline std::string_view Reference(char c) {
  if (c > '>') return {};
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return {};
  }
}

bool IsPad(char c) {
  return c == ' ' || c == '\0';
}

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// The high bit of each byte of the word that equals c.
constexpr std::uint64_t BytesEqual(std::uint64_t word, char c) {
  const std::uint64_t x = word ^ (static_cast<unsigned char>(c) * kOnes);
  return (x - kOnes) & ~x & kHighs;
}

// Whether any of the eight bytes is one HTML gives a meaning to; with
// `ascii`, also any byte outside printable ASCII (below 0x20 or from 0x7F).
template <bool ascii>
bool AnySpecial(std::uint64_t word) {
  std::uint64_t found = BytesEqual(word, '&') | BytesEqual(word, '<') | BytesEqual(word, '>') |
                        BytesEqual(word, '"') | BytesEqual(word, '\'');
  if constexpr (ascii) found |= ((word - 0x20 * kOnes) | word | (word + 0x01 * kOnes)) & kHighs;
  return found != 0;
}

// The length of the text's first stretch, a whole number of 8-byte words,
// in which no byte is special (as AnySpecial).
template <bool ascii>
std::size_t PlainWords(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (AnySpecial<ascii>(word)) break;
  }
  return i;
}

// Whether every byte is printable ASCII and none is special.
bool PlainAscii(std::string_view text) {
  std::size_t i = PlainWords<true>(text);
  if (i + 8 <= text.size()) return false;
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7F || !Reference(text[i]).empty()) return false;
  }
  return true;
}

}  // namespace

void AppendEscaped(std::string_view utf8, std::string& out) {
  // Most texts hold nothing to escape: whole words of them are passed over
  // eight bytes at a time.
  std::size_t plain = 0;
  for (std::size_t i = PlainWords<false>(utf8); i < utf8.size(); ++i) {
    const std::string_view reference = Reference(utf8[i]);
    if (reference.empty()) continue;
    out.append(utf8.substr(plain, i - plain));
    out.append(reference);
    plain = i + 1;
  }
  out.append(utf8.substr(plain));
}

void AppendEscapedCp437(std::string_view cp437, std::string& out) {
  // Printable ASCII is its own UTF-8.
  if (PlainAscii(cp437)) {
    out.append(cp437);
    return;
  }
  // The characters HTML gives a meaning to are ASCII, the same in code page
  // 437: the runs between them go through the glyph table in one piece.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const std::string_view reference = Reference(cp437[i]);
    if (reference.empty()) continue;
    AppendCp437AsUtf8(cp437.substr(plain, i - plain), out);
    out.append(reference);
    plain = i + 1;
  }
  AppendCp437AsUtf8(cp437.substr(plain), out);
}

std::string_view TrimStored(std::string_view cp437) {
  while (!cp437.empty() && IsPad(cp437.front())) cp437.remove_prefix(1);
  while (!cp437.empty() && IsPad(cp437.back())) cp437.remove_suffix(1);
  return cp437;
}

HtmlWriter& HtmlWriter::RawLong(std::string_view markup) {
  Flush();
  sink_(markup);
  return *this;
}

HtmlWriter& HtmlWriter::Escaped(std::string_view text, bool cp437) {
  scratch_.clear();
  if (cp437) {
    AppendEscapedCp437(text, scratch_);
  } else {
    AppendEscaped(text, scratch_);
  }
  return Raw(scratch_);
}

HtmlWriter& HtmlWriter::Text(std::string_view utf8) {
  // Most texts hold nothing to escape, and go in as they are.
  if (utf8.size() <= kRoom && PlainWords<false>(utf8) == utf8.size() - utf8.size() % 8) {
    bool plain = true;
    for (std::size_t i = utf8.size() - utf8.size() % 8; i < utf8.size(); ++i) {
      if (!Reference(utf8[i]).empty()) plain = false;
    }
    if (plain) return Raw(utf8);
  }
  return Escaped(utf8, false);
}

HtmlWriter& HtmlWriter::Cp437(std::string_view cp437) {
  if (cp437.size() <= kRoom && PlainAscii(cp437)) return Raw(cp437);
  return Escaped(cp437, true);
}

HtmlWriter& HtmlWriter::Stored(std::string_view cp437) {
  return Cp437(TrimStored(cp437));
}

void HtmlWriter::Flush() {
  if (used_ == 0) return;
  sink_(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

}  // namespace odovant
