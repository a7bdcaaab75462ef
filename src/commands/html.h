#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace odovant {

// Builds an HTML document a piece at a time and hands it on in large
// pieces, so that a long document is never held whole.
class HtmlWriter {
 public:
  using Sink = std::function<void(std::string_view)>;
  explicit HtmlWriter(Sink sink) : sink_(std::move(sink)), buffer_(kSpillSize + kRoom, '\0') {}

  // Markup, as it is. A short piece is copied straight in: the buffer
  // always has room for one.
  HtmlWriter& Raw(std::string_view markup) {
    if (markup.size() > kRoom) return RawLong(markup);
    std::memcpy(buffer_.data() + used_, markup.data(), markup.size());
    used_ += markup.size();
    Spill();
    return *this;
  }
  // UTF-8 text, escaped.
  HtmlWriter& Text(std::string_view utf8);
  // A code page 437 text in UTF-8, escaped, blanks and all.
  HtmlWriter& Cp437(std::string_view cp437);
  // A stored code page 437 text, less the blanks that pad it, in UTF-8 and
  // escaped.
  HtmlWriter& Stored(std::string_view cp437);
  // Hands on whatever is held.
  void Flush();

  // A piece written in place, for long tables: at most kRoom bytes from
  // Room(), then Wrote() with the end of what was written.
  static constexpr std::size_t kRoom = 1024;
  char* Room() { return buffer_.data() + used_; }
  HtmlWriter& Wrote(const char* end) {
    used_ = static_cast<std::size_t>(end - buffer_.data());
    Spill();
    return *this;
  }

 private:
  void Spill() {
    if (used_ >= kSpillSize) Flush();
  }
  HtmlWriter& RawLong(std::string_view markup);
  // Text or code page 437 text escaped in `scratch_`, then copied in.
  HtmlWriter& Escaped(std::string_view text, bool cp437);

  // Pieces of at most 256 KiB: few writes, and still a fixed amount of memory.
  static constexpr std::size_t kSpillSize = 256 * 1024 - kRoom;
  Sink sink_;
  std::string buffer_;  // its first used_ bytes are held
  std::size_t used_ = 0;
  std::string scratch_;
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
