#include "commands/field_text.h"

namespace odovant {
namespace {

bool IsPadding(char c) {
  return c == ' ' || c == '\0';
}

}  // namespace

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
  if (into.failure) into.failure->offset += dropped;  // counted in the text as given
  into.tooLong = !into.failure && into.cp437.size() > width;
}

}  // namespace odovant
