#include "console/line_backend.h"

#include <iostream>
#include <string>

#include "base/cp437.h"

namespace odovant {

LineBackend::LineBackend() : LineBackend(std::cin, std::cout) {}

LineBackend::LineBackend(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

Key LineBackend::ReadKey() {
  if (keys_.empty()) {
    std::string line;
    // A last line without a line end still counts as a line.
    if (!std::getline(in_, line)) return Key{Key::Kind::kEndOfInput, 0};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (const char c : Utf8ToCp437(line)) {
      keys_.push_back(Key{Key::Kind::kChar, static_cast<std::uint8_t>(c)});
    }
    keys_.push_back(Key{Key::Kind::kEnter, 0});
  }
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void LineBackend::Finish(const Screen& screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string text = screen.RowText(row);
    for (char& c : text) {
      if (c == '\0') c = ' ';
    }
    text.erase(text.find_last_not_of(' ') + 1);
    out_ << Cp437ToUtf8(text) << '\n';
  }
  out_.flush();
}

}  // namespace odovant
