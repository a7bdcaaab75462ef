#include "commands/html.h"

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

}  // namespace

void AppendEscaped(std::string_view utf8, std::string& out) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const std::string_view reference = Reference(utf8[i]);
    if (reference.empty()) continue;
    out.append(utf8.substr(plain, i - plain));
    out.append(reference);
    plain = i + 1;
  }
  out.append(utf8.substr(plain));
}

void AppendEscapedCp437(std::string_view cp437, std::string& out) {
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

HtmlWriter& HtmlWriter::Raw(std::string_view markup) {
  buffer_.append(markup);
  Spill();
  return *this;
}

HtmlWriter& HtmlWriter::Text(std::string_view utf8) {
  AppendEscaped(utf8, buffer_);
  Spill();
  return *this;
}

HtmlWriter& HtmlWriter::Cp437(std::string_view cp437) {
  AppendEscapedCp437(cp437, buffer_);
  Spill();
  return *this;
}

HtmlWriter& HtmlWriter::Stored(std::string_view cp437) {
  AppendEscapedCp437(TrimStored(cp437), buffer_);
  Spill();
  return *this;
}

void HtmlWriter::Flush() {
  if (buffer_.empty()) return;
  sink_(buffer_);
  buffer_.clear();
}

}  // namespace odovant
