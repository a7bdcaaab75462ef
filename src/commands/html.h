#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace odovant {

// Builds an HTML document a piece at a time and hands it on in large
// pieces, so that a long document is never held whole.
class HtmlWriter {
 public:
  using Sink = std::function<void(std::string_view)>;
  explicit HtmlWriter(Sink sink) : sink_(std::move(sink)) {}

  // Markup, as it is.
  HtmlWriter& Raw(std::string_view markup);
  // UTF-8 text, escaped.
  HtmlWriter& Text(std::string_view utf8);
  // A code page 437 text in UTF-8, escaped, blanks and all.
  HtmlWriter& Cp437(std::string_view cp437);
  // A stored code page 437 text, less the blanks that pad it, in UTF-8 and
  // escaped.
  HtmlWriter& Stored(std::string_view cp437);
  // Hands on whatever is held.
  void Flush();

 private:
  void Spill() {
    if (buffer_.size() >= kSpillSize) Flush();
  }

  static constexpr std::size_t kSpillSize = 64 * 1024;
  Sink sink_;
  std::string buffer_;
};

// Appends UTF-8 text with &, <, >, " and ' written as references, so that
// it is safe in element content and in quoted attributes alike.
void AppendEscaped(std::string_view utf8, std::string& out);
// A code page 437 text in UTF-8, escaped the same way. Every code becomes
// its glyph, so no control character can reach the document.
void AppendEscapedCp437(std::string_view cp437, std::string& out);

// A stored text less the blanks (and the zero bytes of a field never
// written) that pad it on either side.
std::string_view TrimStored(std::string_view cp437);

}  // namespace odovant
